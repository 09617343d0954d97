#include "two_way_pulse.h"

#include "trace_convolution.h"

#include "core/interrupt.h"
#include "core/pulse_window.h"
#include "core/excitation_function.h"
#include "core/matlab_calls.h"
#include "core/mex_arrays.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace {

// Number of derivative samples of element 0's excitation of one side at 0, dt,
// ...: trunc(pw / dt) + 1 for an analytic pulse, trunc(pw / dt) signal values
// for a sampled one (none for a negative pulse width).
// At most kMostExcitationSteps (check_two_way_pulse_lengths runs first).
int side_count(const ImagingCall& call, const ImagingSide& side, bool sampled) {
    const double steps = excitation_steps(*side.excitations.front(), call.dt);
    const int n = steps >= 0.0 ? static_cast<int>(steps) : -1;
    return sampled ? std::max(n, 0) : n + 1;
}

// The count derivative samples of element 0's excitation of one side, at 0, dt,
// ... (an mxCalloc array in *samples).
void side_samples(const ImagingCall& call, const ImagingSide& side, bool sampled, const mxArray* structure,
                  int count, double** samples) {
    const ExcitationFunction* x = side.excitations.front();
    *samples = static_cast<double*>(mxCalloc(static_cast<std::size_t>(std::max(count, 1)), sizeof(double)));
    if (!sampled) {
        for_each_polled(count, [&](int i) { (*samples)[i] = x->derivative(excitation_instant(*x, i, call.dt)); });
        return;
    }
    if (count == 0) return;
    // The first count values of the signal, spaced dt; a shorter signal is
    // continued with zeros.
    // The excitation holds the signal's samples as doubles, whatever their class.
    (void)structure;
    const double* signal = x->input_signal;
    const std::size_t available = x->get_nxtimesamples() > 0 ? static_cast<std::size_t>(x->get_nxtimesamples()) : 0;
    const std::size_t n_copy = std::min(available, static_cast<std::size_t>(count));
    // Every "gradient" value is a difference of two samples over dt or 2 dt, at
    // most 2 max|x| / dt: the derivative of samples that are finite (checked
    // when the excitation was made) can still leave the range of doubles.
    double largest = 0.0;
    for_each_polled(static_cast<long long>(n_copy),
                    [&](std::size_t i) { largest = std::max(largest, std::fabs(signal[i])); });
    const double bound = 2.0 * largest / call.dt;
    check_excitation_samples(&bound, 1);
    mxArray* values = create_real_column(n_copy > 0 ? signal : nullptr, n_copy,
                                         static_cast<std::size_t>(count));
    mxArray* step = mxCreateDoubleScalar(call.dt);
    mxArray* derivative = matlab_gradient(values, step);
    const ResultValues slope(derivative);
    for_each_polled(count, [&](std::size_t i) { (*samples)[i] = slope.real(i); });
    mxDestroyArray(values);
    mxDestroyArray(step);
    mxDestroyArray(derivative);
}

// "fft"(samples zero-padded to n, n) with every value times 1/n.
mxArray* scaled_spectrum(const double* samples, int count, std::size_t n) {
    mxArray* x = create_real_column(samples, static_cast<std::size_t>(count), n);
    mxArray* length = mxCreateDoubleScalar(static_cast<double>(n));
    mxArray* spectrum = matlab_fft(x, length, n);
    mxDestroyArray(x);
    mxDestroyArray(length);
    const double f = 1.0 / static_cast<double>(n);
    if (mxIsComplex(spectrum)) {
        mxComplexDouble* z = mxGetComplexDoubles(spectrum);
        for_each_polled(static_cast<long long>(n), [&](std::size_t k) {
            z[k].real *= f;
            z[k].imag *= f;
        });
    } else {
        double* v = mxGetPr(spectrum);
        for_each_polled(static_cast<long long>(n), [&](std::size_t k) { v[k] *= f; });
    }
    return spectrum;
}

}  // namespace

void check_two_way_pulse_lengths(const ImagingCall& call) {
    for (const ImagingSide* side : {&call.transmit, &call.receive}) {
        if (side->excitations.empty()) continue;
        if (!(excitation_steps(*side->excitations.front(), call.dt) <= kMostExcitationSteps))
            mexErrMsgTxt("The excitation pulse width spans too many samples at this fs.\n");
    }
}

TwoWayPulse::~TwoWayPulse() { release_memory(); }

void TwoWayPulse::release_memory() {
    if (pulse != nullptr) mxFree(pulse);
    if (transmit != nullptr) mxFree(transmit);
    if (receive != nullptr) mxFree(receive);
    pulse = transmit = receive = nullptr;
}

void size_two_way_pulse(const ImagingCall& call, TwoWayPulse& out) {
    if (call.transmit.excitations.empty())
        mexErrMsgTxt("At least one non-zero transmit transducer amplitude required.\n");
    if (call.receive.excitations.empty())
        mexErrMsgTxt("At least one non-zero receive transducer amplitude required.\n");
    check_two_way_pulse_lengths(call);
    out.ntx = side_count(call, call.transmit, call.transmit.sampled_excitation);
    out.nrx = side_count(call, call.receive, call.receive.sampled_excitation);
    const long long l = static_cast<long long>(out.ntx) + out.nrx - 1;
    out.length = l > 0 ? static_cast<std::size_t>(l) : 0;
}

void build_two_way_pulse(const ImagingCall& call, const mxArray* transmit_excitation,
                         const mxArray* receive_excitation, TwoWayPulse& out) {
    side_samples(call, call.transmit, call.transmit.sampled_excitation, transmit_excitation, out.ntx, &out.transmit);
    side_samples(call, call.receive, call.receive.sampled_excitation, receive_excitation, out.nrx, &out.receive);

    const long long l = static_cast<long long>(out.length);
    out.pulse = static_cast<double*>(mxCalloc(std::max<std::size_t>(out.length, 1), sizeof(double)));
    out.peak = 0.0;
    if (out.length == 0) return;

    // The linear convolution of the two sample runs, through transforms of a
    // power-of-two length above L.
    const std::size_t n = transform_length(TransformLength::power_of_two_above, l);
    mxArray* tx = scaled_spectrum(out.transmit, out.ntx, n);
    mxArray* rx = scaled_spectrum(out.receive, out.nrx, n);
    mxArray* product = create_complex_matrix(static_cast<mwSize>(n), 1);
    mxComplexDouble* p = mxGetComplexDoubles(product);
    const ResultValues tx_bins(tx), rx_bins(rx);
    for_each_polled(static_cast<long long>(n), [&](std::size_t k) {
        const std::complex<double> z = tx_bins[k] * rx_bins[k];
        p[k].real = z.real();
        p[k].imag = z.imag();
    });
    // Spectra of finite samples can still multiply beyond the range of doubles.
    check_excitation_samples(reinterpret_cast<const double*>(p), 2 * n);
    mxArray* length = mxCreateDoubleScalar(static_cast<double>(n));
    mxArray* result = matlab_ifft(product, length, n);
    const double nn = static_cast<double>(n) * static_cast<double>(n);
    const ResultValues convolution(result);
    for_each_polled(static_cast<long long>(out.length),
                    [&](std::size_t i) { out.pulse[i] = convolution.real(i) * nn; });
    mxDestroyArray(tx);
    mxDestroyArray(rx);
    mxDestroyArray(product);
    mxDestroyArray(length);
    mxDestroyArray(result);
    // The inverse transform times N^2 can leave the range of doubles.
    check_excitation_samples(out.pulse, out.length);

    for_each_polled(static_cast<long long>(out.length),
                    [&](std::size_t i) { out.peak = std::max(out.peak, out.pulse[i]); });
    // A pulse without a positive value is kept as it is (pre_factor 1), so that
    // the traces still carry the convolution with the unnormalised pulse.
    if (out.peak > 0.0) {
        const double scale = 1.0 / out.peak;
        for_each_polled(static_cast<long long>(out.length), [&](std::size_t i) { out.pulse[i] *= scale; });
    }
}
