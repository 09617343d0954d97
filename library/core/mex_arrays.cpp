#include "core/mex_arrays.h"

#include "core/work_array.h"

#include <cstddef>

namespace {

// A double array of the given dimensions, real or complex, whose data is a
// block of the call's memory zeroed in chunks that poll for an interrupt.  The
// array is made empty and given its block and dimensions afterwards: hosts zero
// the data of a new array in one go, which for an output of gigabytes, its
// pages touched for the first time, takes seconds without a poll, and some
// (Octave 7.3) allocate only half the storage a complex array needs.
mxArray* create_double_array(mwSize ndim, const mwSize* dims, bool complex) {
    std::size_t n = 1;
    for (mwSize d = 0; d < ndim; ++d) n *= static_cast<std::size_t>(dims[d]);
    const std::size_t values = complex ? 2 * n : n;
    const bool small = values <= static_cast<std::size_t>(kPollStride);
    // A real array of a few values the host makes and zeroes itself, in one call.
    if (small && !complex) return mxCreateNumericArray(ndim, dims, mxDOUBLE_CLASS, mxREAL);
    double* data = nullptr;
    if (small) {
        data = static_cast<double*>(mxCalloc(values == 0 ? 1 : values, sizeof(double)));
    } else {
        data = static_cast<double*>(mxMalloc(values * sizeof(double)));
        clear_polled(data, static_cast<long long>(values));
    }
    mxArray* a = mxCreateNumericMatrix(0, 0, mxDOUBLE_CLASS, complex ? mxCOMPLEX : mxREAL);
    if (complex) {
        mxComplexDouble* old = mxGetComplexDoubles(a);
        mxSetComplexDoubles(a, reinterpret_cast<mxComplexDouble*>(data));
        mxFree(old);
    } else {
        double* old = mxGetDoubles(a);
        mxSetDoubles(a, data);
        mxFree(old);
    }
    mxSetDimensions(a, dims, ndim);
    return a;
}

}  // namespace

mxArray* create_complex_array(mwSize ndim, const mwSize* dims) { return create_double_array(ndim, dims, true); }

mxArray* create_complex_matrix(mwSize m, mwSize n) {
    mwSize dims[2] = {m, n};
    return create_complex_array(2, dims);
}

mxArray* create_real_array(mwSize ndim, const mwSize* dims) { return create_double_array(ndim, dims, false); }

mxArray* create_real_matrix(mwSize m, mwSize n) {
    mwSize dims[2] = {m, n};
    return create_real_array(2, dims);
}

bool is_full_real_double(const mxArray* a) {
    return a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}
