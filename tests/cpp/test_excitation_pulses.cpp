// The analytic pulses: values, derivatives, and time-space decompositions in
// double and single precision that sum to the delayed pulse.
#include "mx_fixture.h"

#include "core/excitation_pulses.h"
#include "core/time_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testutil::call_error;

namespace {

// The tone-burst derivative at 0 is checked against the amplitude times 2π f0, here 2π · 2 · 1e6 ≈
// 1.2566e7.
const double kTwoPi = 6.283185307179586;

// One pulse kind for the loops below. make returns a new heap pulse that the caller owns and wraps
// in a unique_ptr. terms is the number of time-space terms its decomposition must report.
struct PulseCase {
    const char* name;
    std::function<ExcitationFunction*()> make;
    int terms;
};

// Each pulse gets distinct parameters. The term counts 2, 6 and 8 differ, so later code can
// recognise the t-cubed pulse by its count of 8.
std::vector<PulseCase> pulses() {
    return {
        {"ToneBurst", [] { return new ToneBurst(2.0, 1e6, 3e-6, 0.0, 1); }, 2},
        {"HanningPulse", [] { return new HanningPulse(1.5, 2e6, 2.5e-6, 0.0, 2); }, 6},
        // A0 chosen so that the pulse peaks near 1: t^3 e^-Bt is about 1e-20 near t = 3/B.
        {"TCubedPulse", [] { return new TCubedPulse(2e20, 1e6, 4e-6, 5e6, 3); }, 8},
    };
}

// The largest |at| over the support, for tolerances relative to the pulse.
double peak(const ExcitationFunction& e) {
    // Samples 999 interior points at i/1000 of the width and skips both ends, where the pulses are
    // zero. For a 3e-6 s tone the step is 3e-9 s.
    double m = 0.0;
    for (int i = 1; i < 1000; ++i) m = std::max(m, std::fabs(e.at(e.pulse_width * i / 1000.0)));
    return m;
}

// A 1 MHz tone has a quarter period of 0.25e-6 s, so sin = 1 there and the value is the amplitude,
// 2. The derivative is still nonzero at the end of the support, 3e-6 s, and is zero just past it.
TEST(Pulses, EdgeValues) {
    ToneBurst tone(2.0, 1e6, 3e-6, 0.0, 1);
    EXPECT_EQ(tone.at(0.0), 0.0);
    EXPECT_EQ(tone.at(3e-6), 0.0);
    EXPECT_NEAR(tone.at(0.25e-6), 2.0, 1e-12);
    EXPECT_NEAR(tone.derivative(0.0), kTwoPi * 2.0 * 1e6, 1e-3);
    EXPECT_NE(tone.derivative(3e-6), 0.0);
    EXPECT_EQ(tone.derivative(3.0000001e-6), 0.0);
    EXPECT_EQ(tone.number_of_tsd_terms(), 2);
    EXPECT_EQ(tone.w0, 1e6 * 6.28318530717958);
    EXPECT_EQ(tone.ww, 6.28318530717958 / 3e-6);

    HanningPulse hann(1.5, 2e6, 2.5e-6, 0.0, 2);
    // At the middle of the support the Hanning window's factor is 2, so the value is 2 · amplitude
    // · carrier.
    EXPECT_NEAR(hann.at(1.25e-6), 2 * 1.5 * std::sin(hann.w0 * 1.25e-6), 1e-12);
    EXPECT_EQ(hann.derivative(0.0), 0.0);
    EXPECT_EQ(hann.at(2.5e-6), 0.0);

    // With B = 0 the exponential factor is 1, so the pulse reduces to 3 t^3 sin(w0 t) and its
    // derivative follows the product rule. The tolerances are absolute: t^3 is about 2.2e-18 here.
    TCubedPulse cubed(3.0, 1e6, 4e-6, 0.0, 3);
    const double t = 1.3e-6, w0 = cubed.w0;
    EXPECT_NEAR(cubed.at(t), 3.0 * t * t * t * std::sin(w0 * t), 1e-30);
    EXPECT_NEAR(cubed.derivative(t), 3.0 * (3 * t * t * std::sin(w0 * t) + w0 * t * t * t * std::cos(w0 * t)), 1e-24);
    EXPECT_EQ(cubed.at(0.0), 0.0);
    EXPECT_EQ(cubed.derivative(4e-6), 0.0);
}

TEST(Pulses, DerivativesMatchCentralDifferences) {
    for (const PulseCase& c : pulses()) {
        std::unique_ptr<ExcitationFunction> e(c.make());
        // peak · w0 is the slope scale of a carrier of that amplitude. The tolerance is 1e-5 of
        // it, and the step h = 1e-12 s keeps the truncation error far below this.
        const double scale = peak(*e) * e->w0, h = 1e-12;
        // The fractions stay inside the support, away from the ends where the derivative jumps.
        for (double frac : {0.13, 0.41, 0.77}) {
            const double t = e->pulse_width * frac;
            EXPECT_NEAR(e->derivative(t), (e->at(t + h) - e->at(t - h)) / (2 * h), 1e-5 * scale) << c.name << " " << t;
        }
        EXPECT_EQ(e->number_of_tsd_terms(), c.terms) << c.name;
    }
}

// Sum of the decomposition at sample i, in the precision of T.
template <typename T>
double decomposition_sum(const std::vector<T>& s, const std::vector<T>& tt, int terms, int n, int i) {
    T sum = 0;
    // Term m of the temporal factors starts at offset m · n. The sum accumulates in T, so the
    // float case measures a single-precision sum.
    for (int m = 0; m < terms; ++m) sum += s[m] * tt[static_cast<std::size_t>(m) * n + i];
    return static_cast<double>(sum);
}

TEST(Pulses, DecompositionSumsToTheDelayedPulse) {
    for (const PulseCase& c : pulses()) {
        std::unique_ptr<ExcitationFunction> e(c.make());
        const int M = e->number_of_tsd_terms();
        const double p = peak(*e);
        const double t0 = 1.7e-6;
        const int n = 203;  // not a multiple of four
        mexhost::run_call([&] {
            TimeSamples T;
            // 203 samples with a step of 5e-8 s give u from 0 to 1.01e-5 s. The latest delay plus
            // the longest width is 4.2e-6 + 4e-6 = 8.2e-6 s, which still fits.
            T.generatetimevectorfromminmaxdeltat(5e-8, t0, t0 + (n - 1) * 5e-8);
            std::vector<double> td(static_cast<std::size_t>(M) * n);
            std::vector<float> tf(static_cast<std::size_t>(M) * n);
            // The temporal factors are computed once per precision and reused for every delay. The
            // float cast of t0 selects the single-precision overload.
            e->temporal_tsd(td.data(), &T, n, t0);
            e->temporal_tsd(tf.data(), &T, n, static_cast<float>(t0));
            for (double tau : {0.0, 0.31e-6, 1.93e-6, 4.2e-6}) {
                std::vector<double> sd(M);
                std::vector<float> sf(M);
                e->spatial_tsd(sd.data(), tau);
                e->spatial_tsd(sf.data(), static_cast<float>(tau));
                int checked = 0;
                for (int i = 0; i < n; ++i) {
                    const double u = T.time_index_value(i) - t0;
                    // Outside the delayed support the pulse is zero while the sum of factors need
                    // not be, so only samples strictly inside are compared.
                    if (!(u - tau > 0.0 && u - tau < e->pulse_width)) continue;
                    ++checked;
                    const double want = e->at(u - tau);
                    // The t-cubed binomial terms cancel by up to ((u + tau) / (u - tau))^3,
                    // so its tolerances are wider.
                    const bool cubed = c.terms == 8;
                    EXPECT_NEAR(decomposition_sum(sd, td, M, n, i), want, (cubed ? 1e-11 : 1e-12) * p)
                        << c.name << " double, tau " << tau << " sample " << i;
                    EXPECT_NEAR(decomposition_sum(sf, tf, M, n, i), want, (cubed ? 3e-3 : 1e-5) * p)
                        << c.name << " single, tau " << tau << " sample " << i;
                }
                // The supports span 60, 50 and 80 samples (width over 5e-8 s), so requiring more
                // than 20 keeps the comparison from passing vacuously.
                EXPECT_GT(checked, 20) << c.name;
            }
        });
    }
}

TEST(Pulses, SingleToneBurstWritesExactlyNValuesPerTerm) {
    ToneBurst tone(1.0, 3e6, 2e-6, 0.0, 1);
    // n = 1 and 4 through 9 cover counts below, at and between multiples of four.
    for (int n : {1, 4, 5, 6, 7, 8, 9}) {
        mexhost::run_call([&] {
            TimeSamples T;
            T.generatetimevectorfromminmaxdeltat(1.3e-8, 0.2e-6, 0.2e-6 + 19 * 1.3e-8);
            const float t0 = 0.05e-6f;
            // Four sentinel floats follow the 2 terms × n entries, and they must survive the call
            // untouched.
            std::vector<float> f(2 * n + 4, 123.0f);
            std::vector<double> d(2 * n);
            tone.temporal_tsd(f.data(), &T, n, t0);
            tone.temporal_tsd(d.data(), &T, n, static_cast<double>(t0));
            // The amplitude is 1, so 2e-6 is close to single-precision rounding of the float
            // factors against the double ones.
            for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(f[i], d[i], 2e-6) << "n " << n << " entry " << i;
            for (int i = 2 * n; i < 2 * n + 4; ++i) EXPECT_EQ(f[i], 123.0f) << "n " << n << " wrote past 2n";
        });
    }
}

TEST(Pulses, TCubedDecompositionRefusesOverflowingExponentials) {
    // B = 1e7, so tau = 1e-5 gives B·tau = 100, and tau = 1e-4 gives 1000.
    TCubedPulse cubed(1.0, 1e6, 4e-6, 1e7, 3);
    double sd[8];
    float sf[8];
    // B tau = 100: fine in double, beyond single precision.
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(sd, 1e-5); }), "");
    // An accepted call must have written a finite factor.
    EXPECT_TRUE(std::isfinite(sd[3]));
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(sf, 1e-5f); }),
              "T-cubed pulse decomposition out of range: exp(B*tau) overflows for B*tau = 100 (limit 88.72 in "
              "single precision).");
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(sd, 1e-4); }),
              "T-cubed pulse decomposition out of range: exp(B*tau) overflows for B*tau = 1000 (limit 709.78 in "
              "double precision).");
    // Samples far before t0 make exp(-B u) overflow.
    std::string message;
    mexhost::run_call([&] {
        TimeSamples T;
        // Four samples at 0, 1, 2 and 3 µs. With t0 = 1e-4 each u is about -1e-4, so -B·u is about
        // 1000, beyond the double limit. With t0 = 1e-6 it is at most 10. The float call with t0 =
        // 2e-5 reaches 200, past the single limit of 88.72.
        T.generatetimevectorfromminmaxdeltat(1e-6, 0.0, 3e-6);
        std::vector<double> out(8 * 4);
        message = call_error([&] { cubed.temporal_tsd(out.data(), &T, 4, 1e-4); });
        EXPECT_EQ(call_error([&] { cubed.temporal_tsd(out.data(), &T, 4, 1e-6); }), "");
        std::vector<float> outf(8 * 4);
        EXPECT_NE(call_error([&] { cubed.temporal_tsd(outf.data(), &T, 4, 2e-5f); }), "");
    });
    EXPECT_EQ(message,
              "T-cubed pulse decomposition out of range: exp(-B*u) overflows for -B*u = 1000 (limit 709.78 in "
              "double precision).");
}

// A pulse whose parameters change after a delay was served checks the next delay
// against the new parameters.
TEST(Pulses, TCubedRangeFollowsChangedParameters) {
    // The first call accepts B·tau = 100. The next steps change the public fields directly, and
    // both decomposition_fits and spatial_tsd must judge them as they stand now.
    TCubedPulse cubed(1.0, 5e6, 1e-6, 1e7, 3);
    double S[8];
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(S, 1e-5); }), "");
    EXPECT_TRUE(cubed.decomposition_fits(1e-5));
    cubed.B = 7.2e7;
    EXPECT_FALSE(cubed.decomposition_fits(1e-5));
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(S, 1e-5); }),
              "T-cubed pulse decomposition out of range: exp(B*tau) overflows for B*tau = 720 (limit 709.78 in double "
              "precision).");
    // B·tau = 660 is below the exp limit, but exp(660) ≈ 4.31e286 times A0 = 1e20 gives 4.31e306.
    // That is the largest factor, at tau^0 since tau < 1, and it exceeds 2^-64 · 1.8e308 ≈
    // 9.7e288.
    cubed.B = 6.6e7;
    cubed.A0 = 1e20;
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(S, 1e-5); }),
              "T-cubed pulse decomposition out of range: the delay factor A0*tau^k*exp(B*tau) reaches 4.31e+306 at tau = "
              "1e-05 s (B*tau = 660), above 2^-64 of the largest double precision number.");
    cubed.A0 = 1.0;
    cubed.B = 1e7;
    EXPECT_EQ(call_error([&] { cubed.spatial_tsd(S, 1e-5); }), "");
    // With A0 = 1, 1e-15 is tau^3 for tau = 1e-5.
    const double want = 1e-15 * std::exp(100.0) * std::cos(cubed.w0 * 1e-5);
    EXPECT_NEAR(S[3], want, 1e-13 * want);
}

// The time factors are refused at the first sample that fails, whatever fails
// later: a factor that overflows (u^3 beyond the double range while exp(-B u) is
// finite), or the exponential itself.
TEST(Pulses, TCubedTimeFactorsRefuseTheFirstFailingSample) {
    const std::string factor = "T-cubed pulse decomposition out of range: a time factor 3*u^k*exp(-B*u) overflows for ";
    const std::string exponent = "T-cubed pulse decomposition out of range: exp(-B*u) overflows for ";
    // times are taken directly as u, since t0 is 0 below. want is empty when the call must be
    // accepted.
    struct Case {
        double B;
        std::vector<double> times;
        std::string want;
    };
    // With B = 0, -B·u prints as -0 or 0 depending on the sign of u. 1e120 cubed is 1e360, past
    // the double range, while (1e40)^3 and (-1e100)^3 are finite. With B = -1e-200, u = 1e203
    // gives -B·u = 1000, and whichever sample comes first decides the message.
    const Case cases[] = {
        {0.0, {1, 2, 3}, ""},
        // |u| beyond 1e30, every factor still finite.
        {0.0, {1, 1e40, -1e100, 3}, ""},
        {0.0, {1, 2, 1e120, 3}, factor + "u = 1e+120 s (-B*u = -0) in double precision."},
        {0.0, {-1e120, 2, 1e120}, factor + "u = -1e+120 s (-B*u = 0) in double precision."},
        // A factor overflows before the exponential does, and the other way round.
        {-1e-200, {1, 1e120, 1e203}, factor + "u = 1e+120 s (-B*u = 1e-80) in double precision."},
        {-1e-200, {1, 1e203, 1e120}, exponent + "-B*u = 1000 (limit 709.78 in double precision)."},
        {1e7, {0, -1e-4, -1e120}, exponent + "-B*u = 1000 (limit 709.78 in double precision)."},
    };
    for (const Case& c : cases) {
        const TCubedPulse cubed(1.0, 1e6, 4e-6, c.B, 3);
        std::string message;
        mexhost::run_call([&] {
            TimeSamples T;
            std::vector<double> times = c.times;
            // The samples are given explicitly, and n is read back from T.
            T.vectoroftimevalues(times.data(), static_cast<int>(times.size()));
            const int n = T.nt;
            std::vector<double> out(8 * static_cast<std::size_t>(n));
            message = call_error([&] { cubed.temporal_tsd(out.data(), &T, n, 0.0); });
            if (!message.empty()) return;
            // Accepted: every factor as the sample's own formula gives it.
            for (int i = 0; i < n; ++i) {
                const double u = c.times[i], F = std::exp(-c.B * u);
                // Term 0 must be u^3 · F · sin(w0 u) and term 7 must be F · cos(w0 u), both bit
                // for bit with this formula.
                EXPECT_EQ(out[static_cast<std::size_t>(i)], u * u * u * F * std::sin(cubed.w0 * u)) << u;
                EXPECT_EQ(out[7 * static_cast<std::size_t>(n) + i], F * std::cos(cubed.w0 * u)) << u;
            }
        });
        // The message is compared outside run_call. An empty want means every sample was accepted.
        EXPECT_EQ(message, c.want) << "B " << c.B << " first time " << c.times[0];
    }
}

}  // namespace
