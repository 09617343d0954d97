#include "core/mex_arrays.h"

mxArray* create_complex_array(mwSize ndim, const mwSize* dims) {
    mxArray* a = mxCreateNumericArray(ndim, dims, mxDOUBLE_CLASS, mxCOMPLEX);
    size_t n = mxGetNumberOfElements(a);
    mxComplexDouble* old = mxGetComplexDoubles(a);
    mxSetComplexDoubles(a, static_cast<mxComplexDouble*>(mxCalloc(n == 0 ? 1 : n, sizeof(mxComplexDouble))));
    mxFree(old);
    return a;
}

bool is_full_real_double(const mxArray* a) {
    return a != nullptr && mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

mxArray* create_complex_matrix(mwSize m, mwSize n) {
    mwSize dims[2] = {m, n};
    return create_complex_array(2, dims);
}
