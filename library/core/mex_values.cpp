/*
 * Reads MATLAB numeric and logical arrays as doubles and turns read faults into the text of
 * refusals. read_number and read_numbers check, in order, for a missing array, then a readable
 * class, then a non-zero imaginary part; only then does element_value convert elements by class.
 * read_triple_value builds on read_numbers and adds the count, shape and finiteness checks. The
 * *_fault_text functions map each fault to the text that follows a value's name, and they use
 * array_size_text for sizes.
 */
#include "core/mex_values.h"

#include "core/numeric_helpers.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace {

// The element i of a real (or the real part of a complex) numeric or logical
// array as a double.
double element_value(const mxArray* a, std::size_t i) {
    const void* data = mxGetData(a);
    // With interleaved storage, element 2 of a complex array has its real part at index 4 and its
    // imaginary part at index 5.
    const std::size_t stride = mxIsComplex(a) ? 2 : 1;  // interleaved real and imaginary parts
    const std::size_t k = i * stride;
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS: return static_cast<const double*>(data)[k];
        case mxSINGLE_CLASS: return static_cast<const float*>(data)[k];
        case mxINT8_CLASS: return static_cast<const std::int8_t*>(data)[k];
        case mxUINT8_CLASS: return static_cast<const std::uint8_t*>(data)[k];
        case mxINT16_CLASS: return static_cast<const std::int16_t*>(data)[k];
        case mxUINT16_CLASS: return static_cast<const std::uint16_t*>(data)[k];
        case mxINT32_CLASS: return static_cast<const std::int32_t*>(data)[k];
        case mxUINT32_CLASS: return static_cast<const std::uint32_t*>(data)[k];
        // Conversion to double rounds 64-bit integers beyond 2^53 in magnitude to the nearest
        // double.
        case mxINT64_CLASS: return static_cast<double>(static_cast<const std::int64_t*>(data)[k]);
        case mxUINT64_CLASS: return static_cast<double>(static_cast<const std::uint64_t*>(data)[k]);
        // Logical arrays are never complex, so k equals i here.
        case mxLOGICAL_CLASS: return static_cast<const mxLogical*>(data)[i] ? 1.0 : 0.0;
        // readable_class lets only the classes above through, so the readers never reach this
        // case.
        default: return 0.0;
    }
}

// The imaginary part of element i of a complex numeric array, as a double.
double imaginary_value(const mxArray* a, std::size_t i) {
    const void* data = mxGetData(a);
    const std::size_t k = 2 * i + 1;
    switch (mxGetClassID(a)) {
        case mxDOUBLE_CLASS: return static_cast<const double*>(data)[k];
        case mxSINGLE_CLASS: return static_cast<const float*>(data)[k];
        default: return 0.0;  // complex integer arrays are refused before they are read
    }
}

bool readable_class(const mxArray* a) {
    // Complex integer classes are refused because imaginary_value reads only double and single
    // data.
    return a != nullptr && (mxIsNumeric(a) || mxIsLogical(a)) && !mxIsSparse(a) &&
           (!mxIsComplex(a) || mxIsDouble(a) || mxIsSingle(a));
}

bool has_imaginary_part(const mxArray* a) {
    if (!mxIsComplex(a)) return false;
    const std::size_t n = mxGetNumberOfElements(a);
    // An empty complex array has no parts to scan and counts as real.
    for (std::size_t i = 0; i < n; ++i)
        if (imaginary_value(a, i) != 0.0) return true;
    return false;
}

}  // namespace

NumberFault read_number(const mxArray* a, double* value) {
    if (a == nullptr) return NumberFault::missing;
    if (!readable_class(a)) return NumberFault::not_numeric;
    // The imaginary part is tested before the count, so a complex 1 x 2 array with non-zero
    // imaginary parts reports complex rather than not_one.
    if (has_imaginary_part(a)) return NumberFault::complex;
    // An empty array is refused here as not_one.
    if (mxGetNumberOfElements(a) != 1) return NumberFault::not_one;
    *value = element_value(a, 0);
    return NumberFault::none;
}

NumberFault read_numbers(const mxArray* a, std::vector<double>* values) {
    if (a == nullptr) return NumberFault::missing;
    if (!readable_class(a)) return NumberFault::not_numeric;
    if (has_imaginary_part(a)) return NumberFault::complex;
    const std::size_t n = mxGetNumberOfElements(a);
    // An empty array yields an empty vector and NumberFault::none.
    values->resize(n);
    for (std::size_t i = 0; i < n; ++i) (*values)[i] = element_value(a, i);
    return NumberFault::none;
}

TripleFault read_triple_value(const mxArray* a, double out[3]) {
    if (a == nullptr) return TripleFault::missing;
    std::vector<double> values;
    // Any fault from read_numbers folds into not_real, and so does a short array: a 1 x 2 array is
    // not_real, not not_three.
    if (read_numbers(a, &values) != NumberFault::none || values.size() < 3) return TripleFault::not_real;
    // A 1 x 3 or a 3 x 1 array passes; a 1 x 1 x 3 array has three dimensions and is refused as
    // not_three.
    const bool row_or_column = mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) == 1 || mxGetN(a) == 1);
    if (values.size() != 3 || !row_or_column) return TripleFault::not_three;
    // With n = 3 there are no steps of eight, so all_finite checks the three values in its scalar
    // loop.
    if (!all_finite(values.data(), 3)) return TripleFault::not_finite;
    for (std::size_t k = 0; k < 3; ++k) out[k] = values[k];
    return TripleFault::none;
}

std::string triple_fault_text(TripleFault fault, const mxArray* a) {
    switch (fault) {
        case TripleFault::none: return "";
        case TripleFault::missing: return "is missing.";
        case TripleFault::not_real: return "must hold three real values.";
        case TripleFault::not_three:
            // A 2 x 2 array, for example, gives "not a 2 x 2 array.".
            return "must hold three values, a row or a column, not a " + array_size_text(a) + " array.";
        case TripleFault::not_finite: return "must hold three finite numbers.";
    }
    // This is reached only by a value outside the enumerators.
    return "";
}

std::string numbers_fault_text(NumberFault fault, const mxArray* a) {
    switch (fault) {
        case NumberFault::none: return "";
        case NumberFault::missing: return "is missing.";
        case NumberFault::not_numeric:
            // Sparse is tested first because a sparse double is numeric and would otherwise be
            // named by its class. A complex int8 array gives "not a complex int8 array.".
            if (mxIsSparse(a)) return "must be a full array, not a sparse one.";
            return std::string("must hold real numbers, not a ") +
                   (mxIsComplex(a) ? "complex " : "") + mxGetClassName(a) + " array.";
        case NumberFault::complex: return "must hold real numbers, not complex ones.";
        case NumberFault::not_one: return "";  // read_numbers reads any count
    }
    return "";
}

std::string array_size_text(const mxArray* a) {
    const mwSize nd = mxGetNumberOfDimensions(a);
    const mwSize* d = mxGetDimensions(a);
    std::string text;
    // Dimensions 2, 3 and 4 give "2 x 3 x 4".
    for (mwSize k = 0; k < nd; ++k) text += (k > 0 ? " x " : "") + std::to_string(static_cast<long long>(d[k]));
    return text;
}

std::string several_structures_text(const char* name, const mxArray* a) {
    // An empty structure array also returns "", so a caller must refuse zero elements itself, as
    // Medium does.
    if (mxGetNumberOfElements(a) <= 1) return "";
    return std::string(name) + " must be one structure, not a " + array_size_text(a) + " structure array.";
}

std::string number_fault_text(NumberFault fault, const mxArray* a) {
    switch (fault) {
        case NumberFault::none: return "";
        case NumberFault::missing: return "is missing.";
        case NumberFault::not_numeric: return "must be a number.";
        case NumberFault::complex: return "must be a real number, not a complex one.";
        case NumberFault::not_one: return "must be one number, not a " + array_size_text(a) + " array.";
    }
    return "";
}

double class_precision(const mxArray* a) {
    // A missing array is given double's precision.
    if (a == nullptr || mxIsDouble(a)) return DBL_EPSILON;
    if (mxIsSingle(a)) return FLT_EPSILON;
    // Integer and logical classes reach this line, since neither test above matches them.
    return 0.0;
}
