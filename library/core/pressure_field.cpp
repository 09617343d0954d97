/*
 * Holds a complex array that accumulates contributions. preAllocate sizes and zeroes it once,
 * setPoint adds into an entry, and readPoint reads either by flat index or by row_length * i + j.
 * setRowLength must be called before the two-index read is meaningful.
 */
#include "core/pressure_field.h"

#include "mex.h"

#include <cstddef>
#include <limits>
#include <new>

PressureField::PressureField() : allocated(false), values(nullptr), row_length(0), npoints(0) {}

PressureField::~PressureField() { delete[] values; }

bool PressureField::preAllocate(int n) {
    // A later call with a different n keeps the first size.
    if (allocated) return true;
    std::complex<double>* v = nullptr;
    try {
        // A negative or overflowing size makes array new throw (bad_array_new_length
        // is a bad_alloc).
        std::size_t count = n < 0 ? std::numeric_limits<std::size_t>::max() / sizeof(std::complex<double>) + 1
                                  : static_cast<std::size_t>(n);
        v = new std::complex<double>[count];
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Zeroing is needed because setPoint adds to the entry rather than replacing it.
    for (int i = 0; i < n; ++i) v[i] = std::complex<double>(0.0, 0.0);
    values = v;
    npoints = n;
    allocated = true;
    return true;
}

bool PressureField::setPoint(int i, std::complex<double> v) {
    if (i < 0 || i >= npoints) return false;
    // Repeated calls for the same index sum their values.
    values[i] += v;
    return true;
}

std::complex<double> PressureField::readPoint(int i) const {
    if (i < 0 || i >= npoints) {
        mexPrintf("index %d > %d out of bounds\n", i, npoints);
        return {0.0, 0.0};
    }
    return values[i];
}

std::complex<double> PressureField::readPoint(int i, int j) const {
    // Formed in 64 bits so that a large row length cannot wrap into range.
    const long long k = static_cast<long long>(row_length) * i + j;
    if (k < 0 || k >= npoints) {
        mexPrintf("index (%d, %d) = %lld > %d out of bounds\n", i, j, k, npoints);
        return {0.0, 0.0};
    }
    return values[k];
}

void PressureField::setRowLength(int n) { row_length = n; }
