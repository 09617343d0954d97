#include "core/excitation_pulses.h"

#include "core/interrupt.h"
#include "core/sse_math.h"
#include "core/time_samples.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

const double kPi = 3.14159265358979;
const double kTwoPi = 6.28318530717958;

void store_parameters(ExcitationFunction& e, double A0, double f0, double pulse_width, double B, int type) {
    e.A0 = A0;
    e.f0 = f0;
    e.pulse_width = pulse_width;
    e.type = type;
    e.B = B;
    e.w0 = f0 * kTwoPi;
    e.ww = kTwoPi / pulse_width;
}

bool inside_open(double t, double width) { return t > 0.0 && t < width; }

// ---- range and rounding of the t-cubed decomposition
//
// For a delay tau the decomposition forms, at every sample u = tau + s of its
// window (0 <= s <= pulse_width), the sum over k of the products
//     A0 tau^k e^(B tau) * C(3,k) (-1)^(3-k) u^(3-k) e^(-B u)   (times sines and cosines),
// whose magnitudes add up to A0 (|tau| + |u|)^3 e^(-B s) while the sum, the pulse,
// is A0 s^3 e^(-B s).  Where a factor underflows it carries an absolute error of
// up to about the smallest subnormal number eta instead of a relative one, and the
// other factor of its product multiplies that error.  Per unit of A0 the error of
// the sum is at most
//     c eta e^(B tau) (1 + |tau|)^3                  (time factors underflow)
//   + c eta e^(-B u) (1 + |u|)^3 / |A0|              (delay factors underflow)
//   + c eps (2|tau| + s)^3 e^(-B s)                  (independent roundings, cancelling)
//   + eps (|B| + w0) (2|tau| + s) s^3 e^(-B s)       (rounded arguments of exp, sin, cos,
//                                                     common to all terms),
// with eps the unit roundoff and c = 16 covering the roundings of each product
// (powers, binomial factor, exponential, sine or cosine, the element's node weight)
// and of the eight-term sum.  A delay is refused when this bound, at its worst
// sample, exceeds 1e-4 of the peak of the envelope t^3 e^(-B t) over the pulse,
// or when a delay factor A0 tau^k e^(B tau) exceeds 2^-64 of the largest number,
// so that its product with an element's node weight (below 2^64) stays finite.
// The single-precision forms, which no plug-in uses and which agree with double
// only to single-precision accuracy, bound the two underflow terms only and keep
// their delay factors finite, without headroom for the node weights.

const double kTCubedAccuracy = 1e-4;
const double kRoundingCount = 16.0;
const double kLog2 = 0.693147180559945309;

struct Precision {
    double eps;   // unit roundoff
    double eta;   // smallest subnormal number
    double big;   // largest finite number
    const char* name;
    int headroom_bits;     // the delay factors stay below big / 2^headroom_bits
    bool bound_roundings;  // also bound the rounding terms
};
const Precision kDoublePrecision{0x1p-53, 0x1p-1074, DBL_MAX, "double", 64, true};
const Precision kSinglePrecision{0x1p-24, 0x1p-149, FLT_MAX, "single", 0, false};

[[noreturn]] void refuse_tcubed(const std::string& condition) {
    const std::string text = "T-cubed pulse decomposition out of range: " + condition;
    mexErrMsgTxt(text.c_str());
    std::abort();  // not reached: mexErrMsgTxt ends the call
}

[[noreturn]] void refuse_exponent(const char* what, double value, const Precision& p) {
    char text[200];
    std::snprintf(text, sizeof text, "exp(%s) overflows for %s = %g (limit %.2f in %s precision).", what, what,
                  value, std::log(p.big), p.name);
    refuse_tcubed(text);
}

[[noreturn]] void refuse_time_factor(double u, double B, const Precision& p) {
    char text[200];
    std::snprintf(text, sizeof text, "a time factor 3*u^k*exp(-B*u) overflows for u = %g s (-B*u = %g) in %s precision.",
                  u, -B * u, p.name);
    refuse_tcubed(text);
}

// log(sum of e^x over the terms) without overflow; -inf terms count as zero.
double log_sum_exp(std::initializer_list<double> terms) {
    double m = -HUGE_VAL;
    for (double x : terms) m = std::max(m, x);
    if (std::isinf(m)) return m;
    double sum = 0.0;
    for (double x : terms) sum += std::exp(x - m);
    return m + std::log(sum);
}

// Natural logarithm of the peak of t^3 e^(-B t) over 0 < t <= pw (pw > 0).
double log_envelope_peak(double B, double pw) {
    const double t = (B > 0.0 && 3.0 / B < pw) ? 3.0 / B : pw;
    return 3.0 * std::log(t) - B * t;
}

// What keeps the decomposition from serving a delay, if anything.
enum class DelayFault { none, exponent, factor, accuracy };

// Delays the bound is taken over: B tau between least and most, |tau| at most
// a.  One delay is the span {B tau, B tau, |tau|}.
struct DelaySpan {
    double most, least, a;
};

// What keeps the decomposition from serving the delays of span d, with each
// limit lowered by margin (natural logarithm), if anything; *log_value receives
// the natural logarithm of the delay factor (factor) or of the error ratio
// (accuracy).  Each term of the bound is taken at its worst over the span: the
// terms grow with |tau|, and with B tau or with -B tau.  A bound that is NaN
// counts as a fault when nan_fails, and as none otherwise (as for one delay).
DelayFault span_fault(const ExcitationFunction& e, DelaySpan d, const Precision& p, double margin, bool nan_fails,
                      double* log_value) {
    const auto over = [&](double x, double limit) { return nan_fails ? !(x <= limit - margin) : x > limit - margin; };
    if (!(d.most <= std::log(p.big) - margin)) return DelayFault::exponent;
    // A silent pulse has exact zeros for factors; a pulse without support is never used.
    if (e.A0 == 0.0 || !(e.pulse_width > 0.0)) return DelayFault::none;
    const double B = e.B, pw = e.pulse_width, a = d.a;
    const double log_A0 = std::log(std::fabs(e.A0));

    const double log_factor = log_A0 + d.most + 3.0 * std::log(std::max(1.0, a));
    if (over(log_factor, std::log(p.big) - p.headroom_bits * kLog2)) {
        *log_value = log_factor;
        return DelayFault::factor;
    }

    const double log_c = std::log(kRoundingCount);
    const double time_underflow = log_c + std::log(p.eta) + d.most + 3.0 * std::log1p(a);
    const double delay_underflow =
        log_c + std::log(p.eta) + std::max(-d.least, -d.least - B * pw) + 3.0 * std::log1p(a + pw) - log_A0;
    double roundings = -HUGE_VAL, arguments = -HUGE_VAL;
    if (p.bound_roundings) {
        // (2a + s)^3 e^(-B s) peaks at s = 3/B - 2a.
        const double s = B > 0.0 ? std::min(pw, std::max(0.0, 3.0 / B - 2.0 * a)) : pw;
        roundings = log_c + std::log(p.eps) + 3.0 * std::log(2.0 * a + s) - B * s;
        arguments = std::log(p.eps) + std::log((std::fabs(B) + std::fabs(e.w0)) * (2.0 * a + pw)) +
                    log_envelope_peak(B, pw);
    }
    const double log_ratio =
        log_sum_exp({time_underflow, delay_underflow, roundings, arguments}) - log_envelope_peak(B, pw);
    if (over(log_ratio, std::log(kTCubedAccuracy))) {
        *log_value = log_ratio;
        return DelayFault::accuracy;
    }
    return DelayFault::none;
}

// Whether the decomposition at tau stays finite and within kTCubedAccuracy of
// the pulse's peak (see above); *log_value as for span_fault.
DelayFault tcubed_delay_fault(const ExcitationFunction& e, double tau, const Precision& p, double* log_value) {
    const double Btau = e.B * tau;
    return span_fault(e, {Btau, Btau, std::fabs(tau)}, p, 0.0, false, log_value);
}

// Refuses the delay tau unless the decomposition at tau stays finite and within
// kTCubedAccuracy of the pulse's peak (see above).
void check_tcubed_delay(const ExcitationFunction& e, double tau, const Precision& p) {
    double log_value = 0.0;
    const DelayFault fault = tcubed_delay_fault(e, tau, p, &log_value);
    const double Btau = e.B * tau;
    char text[240];
    switch (fault) {
        case DelayFault::none: return;
        case DelayFault::exponent: refuse_exponent("B*tau", Btau, p);
        case DelayFault::factor:
            std::snprintf(text, sizeof text,
                          "the delay factor A0*tau^k*exp(B*tau) reaches %.3g at tau = %g s (B*tau = %g), above 2^-%d "
                          "of the largest %s precision number.",
                          std::exp(log_value), tau, Btau, p.headroom_bits, p.name);
            refuse_tcubed(text);
        case DelayFault::accuracy:
            std::snprintf(text, sizeof text,
                          "at tau = %g s (B*tau = %g) its error in %s precision can reach %.2g of the pulse's peak, "
                          "above %g.",
                          tau, Btau, p.name, std::exp(log_value), kTCubedAccuracy);
            refuse_tcubed(text);
    }
}

// Whether the decomposition serves every delay of [lo, hi] with a margin of
// kServedMargin below each limit: the bound at any delay inside is at most the
// span's, and the margin covers the rounding of either evaluation (of order
// 1e-13 on logarithms below 1e3), so each such delay passes tcubed_delay_fault.
const double kServedMargin = 1e-6;

bool serves_all(const ExcitationFunction& e, double lo, double hi, const Precision& p) {
    const DelaySpan d{std::max(e.B * lo, e.B * hi), std::min(e.B * lo, e.B * hi),
                      std::max(std::fabs(lo), std::fabs(hi))};
    double log_value = 0.0;
    return span_fault(e, d, p, kServedMargin, true, &log_value) == DelayFault::none;
}

// The largest t (at most 1e6 s) for which the decomposition serves every delay
// between 0 and direction * t, to a relative 2^-24 (delays between that and the
// limit are checked in full); 0 when no t from 1e-9 s on is found.  The bound
// grows with the interval, so doubling and then halving the step finds it.
double served_reach(const ExcitationFunction& e, double direction, const Precision& p) {
    double good = 0.0, bad = 1e-9;
    while (bad < 1e6 && serves_all(e, std::min(0.0, direction * bad), std::max(0.0, direction * bad), p)) {
        good = bad;
        bad *= 2.0;
    }
    if (bad >= 1e6) return good;
    for (int step = 0; step < 24; ++step) {
        const double mid = 0.5 * (good + bad);
        if (serves_all(e, std::min(0.0, direction * mid), std::max(0.0, direction * mid), p))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

}  // namespace

// ---------------------------------------------------------------- tone burst

ToneBurst::ToneBurst(double A0_, double f0_, double pulse_width_, double B_, int type_) {
    store_parameters(*this, A0_, f0_, pulse_width_, B_, type_);
}

double ToneBurst::at(double const& t) const {
    if (!inside_open(t, pulse_width)) return 0.0;
    return A0 * std::sin(w0 * t);
}

double ToneBurst::derivative(double const& t) const {
    if (!(t >= 0.0 && t <= pulse_width)) return 0.0;
    return std::cos(t * (f0 * kTwoPi)) * ((A0 + A0) * kPi * f0);
}

void ToneBurst::spatial_tsd(double* out, double const& tau) const {
    const double x = w0 * tau;
    out[0] = A0 * std::cos(x);
    out[1] = A0 * std::sin(x);
}

void ToneBurst::spatial_tsd(float* out, float const& tau) const {
    const double x = w0 * static_cast<double>(tau);
    out[0] = static_cast<float>(A0 * std::cos(x));
    out[1] = static_cast<float>(A0 * std::sin(x));
}

// The time factors of every pulse, sines, cosines and exponentials at each of
// the caller's samples, are filled in chunks that poll for an interrupt.
void ToneBurst::temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const {
    if (t == nullptr) return;
    for_each_polled(n, [&](long long j) {
        const int i = static_cast<int>(j);
        const double x = w0 * (t->time_index_value(i) - t0);
        out[i] = std::sin(x);
        out[n + i] = -std::cos(x);
    });
}

void ToneBurst::temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const {
    if (t == nullptr) return;
    // Four samples at a time through the four-lane sine and cosine, the rest
    // one at a time in double.  The chunks' length, a multiple of four, leaves
    // the rest to the last chunk.
    const __m128 w = _mm_set1_ps(static_cast<float>(w0));
    const double start = static_cast<double>(t0);
    for_each_chunk(n, [&](long long begin, long long end) {
        const int stop = static_cast<int>(end);
        int i = static_cast<int>(begin);
        for (; i + 4 <= stop; i += 4) {
            const __m128 u = _mm_setr_ps(static_cast<float>(t->time_index_value(i) - start),
                                         static_cast<float>(t->time_index_value(i + 1) - start),
                                         static_cast<float>(t->time_index_value(i + 2) - start),
                                         static_cast<float>(t->time_index_value(i + 3) - start));
            __m128 s, c;
            sincos_ps(_mm_mul_ps(u, w), &s, &c);
            _mm_storeu_ps(out + i, s);
            _mm_storeu_ps(out + n + i, _mm_sub_ps(_mm_setzero_ps(), c));
        }
        for (; i < stop; ++i) {
            const float u = static_cast<float>(t->time_index_value(i) - start);
            const double x = static_cast<double>(u) * w0;
            out[i] = static_cast<float>(std::sin(x));
            out[n + i] = static_cast<float>(-std::cos(x));
        }
    });
}

// ---------------------------------------------------------------- Hanning pulse

HanningPulse::HanningPulse(double A0_, double f0_, double pulse_width_, double B_, int type_) {
    store_parameters(*this, A0_, f0_, pulse_width_, B_, type_);
}

double HanningPulse::at(double const& t) const {
    if (!inside_open(t, pulse_width)) return 0.0;
    return A0 * (1.0 - std::cos(ww * t)) * std::sin(w0 * t);
}

double HanningPulse::derivative(double const& t) const {
    if (!inside_open(t, pulse_width)) return 0.0;
    return A0 * ((1.0 - std::cos(ww * t)) * w0 * std::cos(w0 * t) + ww * std::sin(ww * t) * std::sin(w0 * t));
}

namespace {

template <typename T>
void hanning_spatial(T* out, double A0, double w0, double ww, double tau) {
    const double c0 = std::cos(w0 * tau), s0 = std::sin(w0 * tau);
    const double cw = std::cos(ww * tau), sw = std::sin(ww * tau);
    out[0] = static_cast<T>(A0 * c0);
    out[1] = static_cast<T>(A0 * s0);
    out[2] = static_cast<T>(A0 * cw * c0);
    out[3] = static_cast<T>(A0 * cw * s0);
    out[4] = static_cast<T>(A0 * sw * c0);
    out[5] = static_cast<T>(A0 * sw * s0);
}

template <typename T>
void hanning_temporal(T* out, std::ptrdiff_t n, std::ptrdiff_t i, double w0, double ww, double u) {
    const double C0 = std::cos(w0 * u), S0 = std::sin(w0 * u);
    const double Cw = std::cos(ww * u), Sw = std::sin(ww * u);
    out[i] = static_cast<T>(S0);
    out[n + i] = static_cast<T>(-C0);
    out[2 * n + i] = static_cast<T>(-Cw * S0);
    out[3 * n + i] = static_cast<T>(Cw * C0);
    out[4 * n + i] = static_cast<T>(-Sw * S0);
    out[5 * n + i] = static_cast<T>(Sw * C0);
}

}  // namespace

void HanningPulse::spatial_tsd(double* out, double const& tau) const { hanning_spatial(out, A0, w0, ww, tau); }

void HanningPulse::spatial_tsd(float* out, float const& tau) const {
    hanning_spatial(out, A0, w0, ww, static_cast<double>(tau));
}

void HanningPulse::temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const {
    if (t == nullptr) return;
    for_each_polled(n, [&](long long i) {
        hanning_temporal(out, n, i, w0, ww, t->time_index_value(static_cast<int>(i)) - t0);
    });
}

void HanningPulse::temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const {
    if (t == nullptr) return;
    const double start = static_cast<double>(t0);
    for_each_polled(n, [&](long long i) {
        const float u = static_cast<float>(t->time_index_value(static_cast<int>(i)) - start);
        hanning_temporal(out, n, i, w0, ww, static_cast<double>(u));
    });
}

// ---------------------------------------------------------------- t-cubed pulse

TCubedPulse::TCubedPulse(double A0_, double f0_, double pulse_width_, double B_, int type_) {
    store_parameters(*this, A0_, f0_, pulse_width_, B_, type_);
}

double TCubedPulse::at(double const& t) const {
    if (!inside_open(t, pulse_width)) return 0.0;
    return A0 * std::pow(t, 3.0) * std::exp(-B * t) * std::sin(w0 * t);
}

double TCubedPulse::derivative(double const& t) const {
    if (!inside_open(t, pulse_width)) return 0.0;
    const double t3 = std::pow(t, 3.0);
    const double s = std::sin(w0 * t), c = std::cos(w0 * t);
    return A0 * (3.0 * t * t * s - B * t3 * s + w0 * t3 * c) * std::exp(-B * t);
}

bool TCubedPulse::ServedDelays::find(const ExcitationFunction& e, double tau, bool single) const {
    // First use, or parameters changed since.
    const Precision& p = single ? kSinglePrecision : kDoublePrecision;
    A0 = e.A0;
    B = e.B;
    pulse_width = e.pulse_width;
    w0 = e.w0;
    if (serves_all(e, 0.0, 0.0, p)) {
        lo = -served_reach(e, -1.0, p);
        hi = served_reach(e, 1.0, p);
    } else {
        lo = 1.0;
        hi = 0.0;
    }
    return tau >= lo && tau <= hi;
}

bool TCubedPulse::decomposition_fits(double tau) const {
    if (served_double_.covers(*this, tau, false)) return true;
    double log_value = 0.0;
    return tcubed_delay_fault(*this, tau, kDoublePrecision, &log_value) == DelayFault::none;
}

void TCubedPulse::spatial_tsd(double* out, double const& tau) const {
    if (!served_double_.covers(*this, tau, false)) check_tcubed_delay(*this, tau, kDoublePrecision);
    const double E = std::exp(B * tau);
    const double c0 = std::cos(w0 * tau), s0 = std::sin(w0 * tau);
    const double t1 = tau, t2 = tau * tau, t3 = t2 * tau;
    out[0] = A0 * E * c0;
    out[1] = A0 * t1 * E * c0;
    out[2] = A0 * t2 * E * c0;
    out[3] = A0 * t3 * E * c0;
    out[4] = A0 * E * s0;
    out[5] = A0 * t1 * E * s0;
    out[6] = A0 * t2 * E * s0;
    out[7] = A0 * t3 * E * s0;
}

void TCubedPulse::spatial_tsd(float* out, float const& tau) const {
    const double td = static_cast<double>(tau);
    if (!served_single_.covers(*this, td, true)) check_tcubed_delay(*this, td, kSinglePrecision);
    const float E = static_cast<float>(std::exp(B * td));
    const float c0 = static_cast<float>(std::cos(w0 * td)), s0 = static_cast<float>(std::sin(w0 * td));
    const float a = static_cast<float>(A0);
    const float t1 = tau, t2 = tau * tau, t3 = t2 * tau;
    out[0] = a * E * c0;
    out[1] = a * t1 * E * c0;
    out[2] = a * t2 * E * c0;
    out[3] = a * t3 * E * c0;
    out[4] = a * E * s0;
    out[5] = a * t1 * E * s0;
    out[6] = a * t2 * E * s0;
    out[7] = a * t3 * E * s0;
}

namespace {

// The eight time factors at u, in double, given F = exp(-B u).
void tcubed_factors(double* f, double w0, double u, double F) {
    const double S0 = std::sin(w0 * u), C0 = std::cos(w0 * u);
    const double u2 = u * u, u3 = u2 * u;
    f[0] = u3 * F * S0;
    f[1] = -3.0 * u2 * F * S0;
    f[2] = 3.0 * u * F * S0;
    f[3] = -F * S0;
    f[4] = -u3 * F * C0;
    f[5] = 3.0 * u2 * F * C0;
    f[6] = -3.0 * u * F * C0;
    f[7] = F * C0;
}

// The eight time factors at u, in double; refuses an exponential or a factor
// that overflows.
void tcubed_temporal(double* f, double w0, double B, double u) {
    const double F = std::exp(-B * u);
    if (std::isinf(F)) refuse_exponent("-B*u", -B * u, kDoublePrecision);
    tcubed_factors(f, w0, u, F);
    for (int m = 0; m < 8; ++m)
        if (std::isinf(f[m])) refuse_time_factor(u, B, kDoublePrecision);
}

// Refuses the first of samples 0 .. end - 1 of out (temporal_tsd's layout, n
// samples a factor) that holds an infinite factor, if any.
void refuse_first_infinite_factor(const double* out, int n, int end, TimeSamples const* t, double t0, double B) {
    for (int i = 0; i < end; ++i)
        for (int m = 0; m < 8; ++m)
            if (std::isinf(out[static_cast<std::ptrdiff_t>(m) * n + i]))
                refuse_time_factor(t->time_index_value(i) - t0, B, kDoublePrecision);
}

}  // namespace

void TCubedPulse::temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const {
    if (t == nullptr) return;
    // Refuses as tcubed_temporal would at the first sample that fails, without
    // testing every factor: with |u| <= 1e30 and F <= 1e200 every factor stays
    // below 3e290, so the factors are searched only when the largest |u| or F of
    // the samples exceeds those, or before an exponential that overflows.
    double f[8];
    double most_u = 0.0, most_F = 0.0;
    for_each_polled(n, [&](long long j) {
        const int i = static_cast<int>(j);
        const double u = t->time_index_value(i) - t0;
        const double F = std::exp(-B * u);
        if (std::isinf(F)) {
            refuse_first_infinite_factor(out, n, i, t, t0, B);
            refuse_exponent("-B*u", -B * u, kDoublePrecision);
        }
        tcubed_factors(f, w0, u, F);
        for (int m = 0; m < 8; ++m) out[static_cast<std::ptrdiff_t>(m) * n + i] = f[m];
        most_u = std::max(most_u, std::fabs(u));
        most_F = std::max(most_F, F);
    });
    if (!(most_u <= 1e30 && most_F <= 1e200)) refuse_first_infinite_factor(out, n, n, t, t0, B);
}

void TCubedPulse::temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const {
    if (t == nullptr) return;
    const double start = static_cast<double>(t0);
    double f[8];
    for_each_polled(n, [&](long long i) {
        const double u = static_cast<double>(static_cast<float>(t->time_index_value(static_cast<int>(i)) - start));
        tcubed_temporal(f, w0, B, u);
        for (int m = 0; m < 8; ++m) {
            const float v = static_cast<float>(f[m]);
            if (std::isinf(v)) refuse_time_factor(u, B, kSinglePrecision);
            out[static_cast<std::ptrdiff_t>(m) * n + i] = v;
        }
    });
}
