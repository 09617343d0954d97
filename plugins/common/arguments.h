// Small readers of gateway arguments shared by the plug-ins.
#ifndef QUARN_PLUGINS_ARGUMENTS_H
#define QUARN_PLUGINS_ARGUMENTS_H

#include "mex.h"

// A value truncated toward zero to a 32-bit integer, as MATLAB counts are read.
// NaN and values beyond the 32-bit range read as the most negative integer, so
// that the range check after it refuses them (the conversion is never undefined).
int truncate_to_int32(double v);

// True for a non-empty numeric, logical or char array, whose first element
// mxGetScalar can read.
bool has_scalar(const mxArray* a);

// The deprecated display flag: set when it holds a value that is not 0 (NaN counts as set).
bool display_flag_set(const mxArray* a);

#endif
