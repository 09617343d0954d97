#include "arguments.h"

#include <cmath>

int truncate_to_int32(double v) {
    // NaN and values whose truncation does not fit 32 bits give the most negative
    // integer, as the processor's own conversion does, so that every count and
    // selector check after it refuses them.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return -2147483647 - 1;
    return static_cast<int>(v);
}

bool has_scalar(const mxArray* a) {
    return a != nullptr && (mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a)) && !mxIsEmpty(a);
}

bool display_flag_set(const mxArray* a) { return has_scalar(a) && mxGetScalar(a) != 0.0; }
