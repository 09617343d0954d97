// Convolution of a transmit and a receive trace segment through MATLAB's "fft"
// and "ifft" (followed, in the impulse-response plug-ins, by the convolution with
// the two-way pulse through specfold), added into one output column; and the final
// time derivative and scale of every output column through "gradient".
#ifndef QUARN_COMMON_TRACE_CONVOLUTION_H
#define QUARN_COMMON_TRACE_CONVOLUTION_H

#include "mex.h"

#include <cstddef>
#include <cstdint>

// How the transform length N follows from the last result index x.
enum class TransformLength {
    power_of_two_above,     // the smallest power of two greater than x
    power_of_two_at_least,  // the smallest power of two not less than x
};

// What one plug-in's convolution does.  With segment lengths a and b the last
// result index is x = a + b, plus Lp - 1 where the pulse length enters; N follows
// from x by rule, and the result samples c[0 .. x] are added to the rows that
// stand for their times: every one with dec_factor 1, every dec_factor-th one of
// the time axis otherwise (see fft_convolve).
struct ConvolutionSettings {
    TransformLength rule;
    const double* pulse;        // the two-way pulse (impulse-response plug-ins), or null
    std::size_t pulse_length;   // Lp, its number of samples
    bool pulse_in_range;        // whether Lp - 1 is added to x
    int dec_factor;             // 1, except in the decimating pairwise plug-ins
};

// The settings of each imaging plug-in.
ConvolutionSettings echoduet_convolution(const double* pulse, std::size_t pulse_length, int dec_factor);
ConvolutionSettings echochannels_convolution(const double* pulse, std::size_t pulse_length);
ConvolutionSettings echosum_convolution(const double* pulse, std::size_t pulse_length);
ConvolutionSettings glideduet_convolution(int dec_factor);
ConvolutionSettings nearfield_convolution();  // glidechannels, glidesum, fluxchannels

// The transform length of the rule for last index x >= 0 (at least 1).  The
// lengths are those of 32-bit arithmetic; a length beyond 2^31 ends the call.
std::size_t transform_length(TransformLength rule, std::int64_t x);

// The last result index x of a convolution of segments of lengths a and b.
std::int64_t last_result_index(const ConvolutionSettings& s, std::int64_t a, std::int64_t b);

// Convolves u[0 .. a-1] with v[0 .. b-1] (and the pulse where the settings carry
// one) and adds the result, weighted by amplitude, into column at the rows that
// stand for its samples' times.  Times are counted in samples at fs from the time
// of the column's row 0: row r stands for sample r * dec, and result sample k for
// sample first_sample + k.  So row r receives (c[r * dec - first_sample] * g) *
// amplitude, g = N * N / 1e30, for every r in [0, rows) with 0 <= r * dec -
// first_sample <= x; with dec 1 that is c[k] in row first_sample + k for k = 0 ..
// x.  A result sample between two rows' times is not added anywhere.  A segment
// of length 0 or less contributes nothing, and when x < 0 nothing is done.  Every
// temporary array is destroyed before returning.
void fft_convolve(const ConvolutionSettings& s, const double* u, std::int64_t a, const double* v, std::int64_t b,
                  double amplitude, double* column, std::size_t rows, std::int64_t first_sample);

// Replaces each of the columns columns of rows rows of data (column-major) by
// "gradient"(column * pre_factor, step) * scale.
void differentiate_and_scale(double* data, std::size_t columns, std::size_t rows, double pre_factor, double step,
                             double scale);

// The pulse-echo scales: rho dt^3 / (2 c^2) for the impulse-response plug-ins and
// dt / (2 rho c^2) for the nearfield plug-ins, in their evaluation order.
double impulse_response_echo_scale(double density, double soundspeed, double dt);
double nearfield_echo_scale(double density, double soundspeed, double dt);

#endif
