// Convolution of a transmit and a receive trace segment through MATLAB's "fft"
// and "ifft" (followed, in the impulse-response plug-ins, by the convolution with
// the two-way pulse through specfold), added into one output column; and the final
// time derivative and scale of every output column through "gradient" (in
// decimated columns the derivative is taken at the full rate as the values are
// added, and the final pass only scales).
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

// The trace a decimating call would return with dec_factor 1, on the time axis
// of the decimated column: its first row stands for sample first (counted at fs
// from the time of the decimated column's row 0, so first <= 0), and it has rows
// rows.  Its final derivative takes one-sided differences at its first and last
// row and central differences between them.
struct FullRateTrace {
    std::int64_t first = 0;
    std::int64_t rows = 0;
};

// What one plug-in's convolution does.  With segment lengths a and b the last
// result index is x = a + b, plus Lp - 1 where the pulse length enters; N follows
// from x by rule.  With dec_factor 1 the result samples c[0 .. x] are added to
// the rows that stand for their times; with a larger dec_factor every row takes
// the time derivative of the result at its own time, at the full rate, as the
// dec_factor 1 trace of the call (full_rate) would have it (see fft_convolve).
struct ConvolutionSettings {
    TransformLength rule;
    const double* pulse;        // the two-way pulse (impulse-response plug-ins), or null
    std::size_t pulse_length;   // Lp, its number of samples
    bool pulse_in_range;        // whether Lp - 1 is added to x
    int dec_factor;             // 1, except in the decimating pairwise plug-ins
    FullRateTrace full_rate;    // with dec_factor > 1: the call's dec_factor 1 trace
};

// The settings of each imaging plug-in.
ConvolutionSettings echoduet_convolution(const double* pulse, std::size_t pulse_length, int dec_factor,
                                         FullRateTrace full_rate = {});
ConvolutionSettings echochannels_convolution(const double* pulse, std::size_t pulse_length);
ConvolutionSettings echosum_convolution(const double* pulse, std::size_t pulse_length);
ConvolutionSettings glideduet_convolution(int dec_factor, FullRateTrace full_rate = {});
ConvolutionSettings nearfield_convolution();  // glidechannels, glidesum, fluxchannels

// The transform length of the rule for last index x >= 0 (at least 1).  The
// lengths are those of 32-bit arithmetic; a length beyond 2^31 ends the call.
std::size_t transform_length(TransformLength rule, std::int64_t x);

// The last result index x of a convolution of segments of lengths a and b.
std::int64_t last_result_index(const ConvolutionSettings& s, std::int64_t a, std::int64_t b);

// Convolves u[0 .. a-1] with v[0 .. b-1] (and the pulse where the settings carry
// one) and adds the result, weighted by amplitude, into column at the rows that
// stand for its samples' times.  Times are counted in samples at fs from the time
// of the column's row 0: row r stands for sample t = r * dec, and result sample k
// for sample first_sample + k; g = N * N / 1e30.
//   dec 1: row r receives (c[r - first_sample] * g) * amplitude for every r in
//     [0, rows) with 0 <= r - first_sample <= x.
//   dec > 1: row r receives (d * g) * amplitude, d the difference that the final
//     derivative of the full-rate trace takes at sample t, with k = t -
//     first_sample and c read as 0 outside 0 .. x: c[k + 1] - c[k] at the full-
//     rate trace's first row (t = full_rate.first), c[k] - c[k - 1] at its last,
//     (c[k + 1] - c[k - 1]) / 2 elsewhere; for every r in [0, rows) where one of
//     the three samples lies in 0 .. x.  The derivative being linear, the rows
//     then hold the full-rate trace's differences at their times, and the final
//     pass (finish_rf_columns) divides them by dt.
// A segment of length 0 or less contributes nothing, and when x < 0 nothing is
// done.  Every temporary array is destroyed before returning.
void fft_convolve(const ConvolutionSettings& s, const double* u, std::int64_t a, const double* v, std::int64_t b,
                  double amplitude, double* column, std::size_t rows, std::int64_t first_sample);

// Replaces each of the columns columns of rows rows of data (column-major) by
// "gradient"(column * pre_factor, step) * scale.
void differentiate_and_scale(double* data, std::size_t columns, std::size_t rows, double pre_factor, double step,
                             double scale);

// The final pass of a call whose columns were filled by fft_convolve with s:
// with dec_factor 1, differentiate_and_scale with step dt; with a larger
// dec_factor, whose rows already hold differences at the full rate, every value
// is multiplied by pre_factor * (scale / dt), with no further array.
void finish_rf_columns(const ConvolutionSettings& s, double* data, std::size_t columns, std::size_t rows,
                       double pre_factor, double dt, double scale);

// The pulse-echo scales: rho dt^3 / (2 c^2) for the impulse-response plug-ins and
// dt / (2 rho c^2) for the nearfield plug-ins, in their evaluation order.
double impulse_response_echo_scale(double density, double soundspeed, double dt);
double nearfield_echo_scale(double density, double soundspeed, double dt);

#endif
