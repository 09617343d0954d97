#include "trace_convolution.h"

#include "core/interrupt.h"
#include "core/matlab_calls.h"
#include "core/mex_arrays.h"

#include <algorithm>
#include <cmath>

namespace {

// Lengths above this do not fit the 32-bit arithmetic the lengths are defined in.
const std::int64_t kLargestTransform = std::int64_t(1) << 31;

// floor(n / d) and ceil(n / d) for d > 0, n of either sign.
std::int64_t floor_quotient(std::int64_t n, std::int64_t d) { return n / d - (n % d < 0 ? 1 : 0); }
std::int64_t ceil_quotient(std::int64_t n, std::int64_t d) { return -floor_quotient(-n, d); }

// The rows of a decimated column (row r standing for sample r * dec) receive
// the differences of the full-rate derivative of the result c[0 .. count-1]
// (sample first_sample + k; 0 outside) at their own times, weighted as the
// samples themselves would be: (d * g) * amplitude.  The derivative of the
// call's full-rate trace is one-sided at its first and last row, central
// between them; rows past that trace's end, a time the dec_factor 1 output
// does not reach, take central differences too.
void add_full_rate_differences(const ConvolutionSettings& s, const ResultValues& c, std::int64_t count, double g,
                               double amplitude, double* column, std::size_t rows, std::int64_t first_sample) {
    const std::int64_t dec = s.dec_factor;
    // A full-rate trace has an even number of rows; with fewer than two (none
    // given) every difference is central.
    const bool ends = s.full_rate.rows >= 2;
    const std::int64_t first = s.full_rate.first;
    const std::int64_t last = s.full_rate.first + s.full_rate.rows - 1;
    auto at = [&](std::int64_t k) { return k >= 0 && k < count ? c.real(static_cast<std::size_t>(k)) : 0.0; };
    // The samples t with one of c[t - first_sample - 1 .. t - first_sample + 1]
    // inside the result.
    const std::int64_t row_begin = std::max<std::int64_t>(ceil_quotient(first_sample - 1, dec), 0);
    const std::int64_t row_end =
        std::min<std::int64_t>(floor_quotient(first_sample + count, dec) + 1, static_cast<std::int64_t>(rows));
    for_each_polled_in(row_begin, row_end, [&](std::int64_t row) {
        const std::int64_t t = row * dec;
        const std::int64_t k = t - first_sample;
        double d;
        if (ends && t == first)
            d = at(k + 1) - at(k);
        else if (ends && t == last)
            d = at(k) - at(k - 1);
        else
            d = (at(k + 1) - at(k - 1)) * 0.5;
        column[row] += (d * g) * amplitude;
    });
}

}  // namespace

ConvolutionSettings echoduet_convolution(const double* pulse, std::size_t pulse_length, int dec_factor,
                                         FullRateTrace full_rate) {
    return {TransformLength::power_of_two_above, pulse, pulse_length, true, dec_factor, full_rate};
}

ConvolutionSettings echochannels_convolution(const double* pulse, std::size_t pulse_length) {
    return {TransformLength::power_of_two_at_least, pulse, pulse_length, true, 1, {}};
}

ConvolutionSettings echosum_convolution(const double* pulse, std::size_t pulse_length) {
    return {TransformLength::power_of_two_above, pulse, pulse_length, false, 1, {}};
}

ConvolutionSettings glideduet_convolution(int dec_factor, FullRateTrace full_rate) {
    return {TransformLength::power_of_two_above, nullptr, 0, false, dec_factor, full_rate};
}

ConvolutionSettings nearfield_convolution() { return {TransformLength::power_of_two_above, nullptr, 0, false, 1, {}}; }

std::size_t transform_length(TransformLength rule, std::int64_t x) {
    // The smallest power of two greater than y (y >= 0), or not less than x.
    std::int64_t y = rule == TransformLength::power_of_two_above ? x : x - 1;
    if (y < 0) return 1;
    if (y >= kLargestTransform) mexErrMsgTxt("Convolution transform length exceeds 2^31 samples.");
    std::uint32_t v = static_cast<std::uint32_t>(y);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<std::size_t>(v) + 1;
}

std::int64_t last_result_index(const ConvolutionSettings& s, std::int64_t a, std::int64_t b) {
    std::int64_t x = a + b;
    if (s.pulse_in_range) x += static_cast<std::int64_t>(s.pulse_length) - 1;
    return x;
}

void fft_convolve(const ConvolutionSettings& s, const double* u, std::int64_t a, const double* v, std::int64_t b,
                  double amplitude, double* column, std::size_t rows, std::int64_t first_sample) {
    if (s.dec_factor < 1) mexErrMsgTxt("dec_factor must be a real number greater than 1.\n");
    const std::int64_t x = last_result_index(s, a, b);
    if (x < 0) return;
    // A convolution with an empty pulse is empty.
    if (s.pulse != nullptr && s.pulse_length == 0) return;

    const std::size_t n = transform_length(s.rule, x);
    const double nd = static_cast<double>(n);
    const double f = 1e15 / nd;
    const double g = nd * nd / 1e30;

    // Each segment zero-padded to n samples (a length above n, possible only when
    // the other segment is empty, is cut: the convolution is zero anyway).
    auto copied = [n](std::int64_t len) { return len <= 0 ? std::size_t(0) : std::min(static_cast<std::size_t>(len), n); };
    mxArray* x1 = create_real_column(u, copied(a), n);
    mxArray* n1 = mxCreateDoubleScalar(nd);
    mxArray* spectrum1 = matlab_fft(x1, n1, n);
    mxArray* x2 = create_real_column(v, copied(b), n);
    mxArray* n2 = mxCreateDoubleScalar(nd);
    mxArray* spectrum2 = matlab_fft(x2, n2, n);

    // Product of the two spectra, each scaled by f; a real spectrum has zero
    // imaginary parts.
    mxArray* product = create_complex_matrix(static_cast<mwSize>(n), 1);
    mxComplexDouble* p = mxGetComplexDoubles(product);
    const ResultValues bins1(spectrum1), bins2(spectrum2);
    for_each_polled(static_cast<long long>(n), [&](std::size_t k) {
        std::complex<double> z1 = bins1[k], z2 = bins2[k];
        double ar = z1.real() * f, ai = z1.imag() * f;
        double br = z2.real() * f, bi = z2.imag() * f;
        p[k].real = ar * br - ai * bi;
        p[k].imag = ar * bi + ai * br;
    });
    mxArray* n3 = mxCreateDoubleScalar(nd);
    mxArray* inverse = matlab_ifft(product, n3, n);

    mxArray* pulse = nullptr;
    mxArray* result = inverse;
    if (s.pulse != nullptr) {
        pulse = create_real_column(s.pulse, s.pulse_length, s.pulse_length);
        result = matlab_specfold(inverse, pulse);
    }

    // Row r stands for sample r * dec, result sample k for first_sample + k.
    // Samples past the end of the result lie beyond the end of the linear
    // convolution, where it is zero.
    const std::size_t available = mxGetNumberOfElements(result);
    const ResultValues values(result);
    if (s.dec_factor == 1) {
        // Each row from first_sample to first_sample + x takes its result sample.
        const std::int64_t row_begin = std::max<std::int64_t>(first_sample, 0);
        const std::int64_t row_end = std::min<std::int64_t>(first_sample + x + 1, static_cast<std::int64_t>(rows));
        for_each_polled_in(row_begin, row_end, [&](std::int64_t row) {
            const std::size_t index = static_cast<std::size_t>(row - first_sample);
            if (index < available) column[row] += (values.real(index) * g) * amplitude;
        });
    } else {
        add_full_rate_differences(s, values, std::min<std::int64_t>(x + 1, static_cast<std::int64_t>(available)), g,
                                  amplitude, column, rows, first_sample);
    }

    mxDestroyArray(x1);
    mxDestroyArray(n1);
    mxDestroyArray(spectrum1);
    mxDestroyArray(x2);
    mxDestroyArray(n2);
    mxDestroyArray(spectrum2);
    mxDestroyArray(product);
    mxDestroyArray(n3);
    mxDestroyArray(inverse);
    if (pulse != nullptr) {
        mxDestroyArray(pulse);
        mxDestroyArray(result);
    }
}

void differentiate_and_scale(double* data, std::size_t columns, std::size_t rows, double pre_factor, double step,
                             double scale) {
    if (rows == 0) return;
    for (std::size_t c = 0; c < columns; ++c) {
        poll_interrupt();
        double* column = data + c * rows;
        mxArray* x = create_real_matrix(static_cast<mwSize>(rows), 1);
        double* xv = mxGetPr(x);
        for_each_polled(static_cast<long long>(rows), [&](std::size_t i) { xv[i] = column[i] * pre_factor; });
        mxArray* h = mxCreateDoubleScalar(step);
        mxArray* y = matlab_gradient(x, h);
        const ResultValues slope(y);
        for_each_polled(static_cast<long long>(rows), [&](std::size_t i) { column[i] = slope.real(i) * scale; });
        mxDestroyArray(x);
        mxDestroyArray(h);
        mxDestroyArray(y);
    }
}

void finish_rf_columns(const ConvolutionSettings& s, double* data, std::size_t columns, std::size_t rows,
                       double pre_factor, double dt, double scale) {
    if (s.dec_factor == 1) {
        differentiate_and_scale(data, columns, rows, pre_factor, dt, scale);
        return;
    }
    // The factor first: a row times it is the output value itself, which stays
    // in the double range where the output does; value * pre_factor / dt could
    // pass the range on the way.
    const double factor = pre_factor * (scale / dt);
    const std::size_t n = columns * rows;
    for_each_polled(static_cast<long long>(n), [&](std::size_t i) { data[i] *= factor; });
}

double impulse_response_echo_scale(double density, double soundspeed, double dt) {
    return ((density * std::pow(dt, 3.0)) * 0.5) / (soundspeed * soundspeed);
}

double nearfield_echo_scale(double density, double soundspeed, double dt) {
    return (((dt * dt) / density) * 0.5 / dt) / (soundspeed * soundspeed);
}
