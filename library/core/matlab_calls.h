// Every MATLAB function that the library and the plug-ins call by name, and the
// statement that flushes MATLAB's command window, in one place.  Each call takes
// the input arrays the caller created, makes the call with exactly one output
// (none for yieldtick) and hands that output to the caller, who destroys it.
//
// A call whose function fails ends the plug-in call inside the host.  A host that
// returns instead with a failure status ends the call here, and so does a result
// that is not what the caller reads: every result is checked before it is read,
// and must be a full (not sparse) double array, real where the caller reads a
// signal ("gradient"), with exactly the number of values asked for, each a finite
// number.  The message names the function, for example
// "MATLAB function "fft" returned a sparse array where a full one was expected.":
// a function of the caller's own that shadows MATLAB's is never read past its
// data, and never passes NaN or Inf into the results.
//
// Before "fft" or "ifft" is handed an N-point transform, the work memory that the
// host will need for it is asked of the system allocator and given back at once
// (see transform_work_bytes).  When it cannot be had the call ends with
// "Out of memory." instead: a host's FFT library may end the whole process when
// its own allocation fails (Octave's FFTW asserts), whereas this refusal ends
// only the call.  The system allocator is asked rather than mxMalloc because the
// hosts' mxMalloc ends the call with a message of its own when it fails
// (Octave: "<plug-in>: failed to allocate N bytes of memory") and never returns
// null; both draw on the same process memory.
#ifndef QUARN_CORE_MATLAB_CALLS_H
#define QUARN_CORE_MATLAB_CALLS_H

#include "mex.h"

#include <complex>
#include <cstddef>

// The bytes asked for before an n-point transform: four n-point arrays of complex
// doubles, for the host's copy of the input, its result, the FFT library's plan
// buffers and the copy of the result handed back.  Octave 7 was measured to need
// about two such arrays for transforms of 2^20 to 2^26 points (and, at the first
// transform of a session, a fixed amount for FFTW's worker threads); the
// project's own host needs three and the plan's buffers.  0 when the count does
// not fit in a size_t.
std::size_t transform_work_bytes(std::size_t n);

// Ends the call with the plug-ins' out-of-memory message, "Out of memory.".
[[noreturn]] void refuse_out_of_memory();

// "fft"(x): the discrete Fourier transform of the values of x, as many bins as
// x has values (real or complex).
mxArray* matlab_fft(mxArray* x);

// "fft"(x, N): the N-point discrete Fourier transform (N bins, real or complex).
// length is a 1 x 1 array holding N.
mxArray* matlab_fft(mxArray* x, mxArray* length, std::size_t n);

// "ifft"(X, N): the N-point inverse transform, including its division by N.
mxArray* matlab_ifft(mxArray* spectrum, mxArray* length, std::size_t n);

// "gradient"(x, h): the derivative of x on a uniform axis of spacing h, as many
// values as x (real).
mxArray* matlab_gradient(mxArray* x, mxArray* step);

// specfold(X, p): the full linear convolution of X and p, numel(X) + numel(p) - 1
// values (toolbox function).
mxArray* matlab_specfold(mxArray* x, mxArray* pulse);

// yieldtick(): lets MATLAB refresh its display and handle interrupts (toolbox
// function, no arrays either way).
void matlab_yieldtick();

// Evaluates "pause(.0001);" so that MATLAB shows pending command-window output at
// once.  Its status is not examined.
void matlab_flush_command_window();

// Arrays handed to the calls above.
// A rows x 1 real double array holding the first count values of v (count <=
// rows) followed by zeros.
mxArray* create_real_column(const double* v, std::size_t count, std::size_t rows);

// Reading results.  A result may come back real or complex whatever the inputs
// were; ResultValues reads either kind.  It takes the data pointer once: a host
// may do work on every request for it (Octave looks the pointer up in its list
// of the call's memory), which per value would cost more than the reading.
class ResultValues {
public:
    explicit ResultValues(const mxArray* a)
        : complex_(mxIsComplex(a) ? mxGetComplexDoubles(a) : nullptr), real_(complex_ ? nullptr : mxGetPr(a)) {}
    // Value i (i < mxGetNumberOfElements of the array), and its real part.
    std::complex<double> operator[](std::size_t i) const {
        return complex_ ? std::complex<double>(complex_[i].real, complex_[i].imag) : std::complex<double>(real_[i]);
    }
    double real(std::size_t i) const { return complex_ ? complex_[i].real : real_[i]; }

private:
    const mxComplexDouble* complex_;
    const double* real_;
};

#endif
