// Creation of MATLAB arrays that every host gets right.
#ifndef QUARN_CORE_MEX_ARRAYS_H
#define QUARN_CORE_MEX_ARRAYS_H

#include "mex.h"

// A zero-filled complex double array of the given dimensions.  Every complex
// array of the project is made here: some hosts (Octave 7.3) allocate only
// half the storage a complex array needs, so the data is a block of the right
// size of the project's own.  Its zeros are written in chunks that poll for an
// interrupt.
mxArray* create_complex_array(mwSize ndim, const mwSize* dims);
mxArray* create_complex_matrix(mwSize m, mwSize n);

// A zero-filled real double array of the given dimensions, its zeros written in
// chunks that poll for an interrupt (a host's own creation zeroes the data in
// one go): for the arrays of a call's size (outputs, work arrays, arguments of
// calls by name).
mxArray* create_real_array(mwSize ndim, const mwSize* dims);
mxArray* create_real_matrix(mwSize m, mwSize n);

// True for a real, full (not sparse) double array: one double per element in its
// data.  A sparse array's data holds only its nonzero values, and a complex one
// interleaves real and imaginary parts, so neither can be read as plain doubles.
bool is_full_real_double(const mxArray* a);

#endif
