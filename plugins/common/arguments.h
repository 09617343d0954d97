// Small readers of gateway arguments shared by the plug-ins.
#ifndef QUARN_PLUGINS_ARGUMENTS_H
#define QUARN_PLUGINS_ARGUMENTS_H

#include "mex.h"

// A value truncated toward zero to a 32-bit integer, as MATLAB counts are read.
// Values beyond the 32-bit range saturate and NaN reads as 0, so that a range
// check after it refuses them instead of the conversion being undefined.
int truncate_to_int32(double v);

// True for a non-empty numeric, logical or char array, whose first element
// mxGetScalar can read.
bool has_scalar(const mxArray* a);

// The deprecated display flag: set when it holds a value that is not 0 (NaN counts as set).
bool display_flag_set(const mxArray* a);

#endif
