// Counts of samples taken from a duration: a quotient within rounding of an
// integer counts as that integer, so that a pulse width of n * ts, n / fs and
// n * (1 / fs) gives n samples alike; a "ts" or "w" given in single is compared
// within the precision of its class; and the refusals of the comparisons show
// two different numbers as different.
#include "echo_fixture.h"

#include "core/excitation_pulses.h"
#include "core/mex_values.h"
#include "core/numeric_helpers.h"
#include "core/pulse_window.h"
#include "core/time_samples.h"
#include "imaging_arguments.h"
#include "two_way_pulse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace echotest;

namespace {

// Sampling frequencies of the tables: round ones and odd ones.
const double kRates[] = {20e6, 25e6, 27.3e6, 33e6, 40e6, 50e6, 64e6, 77.7e6, 100e6, 123.4e6};

TEST(WholeCounts, QuotientsWithinRoundingOfAnIntegerCountAsIt) {
    const double single = kQuotientRounding + FLT_EPSILON;
    const double big = 1048576.0;  // 2^20: 8 ulps of it are 1.9e-9, beyond the lattice lift of 1e-10
    struct Case {
        const char* what;
        double q, relative, floor, ceil, trunc;
    } cases[] = {
        {"13 (1/20e6) 20e6 = 12.999999999999998", 13 * (1 / 20e6) * 20e6, kQuotientRounding, 13, 13, 13},
        {"one ulp above 13", std::nextafter(13.0, 14.0), kQuotientRounding, 13, 13, 13},
        {"within the lattice lift of 1e-10", 3.0 - 0.5e-10, kQuotientRounding, 3, 3, 3},
        {"1e-4 below 13", 12.9999, kQuotientRounding, 12, 13, 12},
        {"1e-4 above 13", 13.0001, kQuotientRounding, 13, 14, 13},
        {"halfway", 10.5, kQuotientRounding, 10, 11, 10},
        {"4 ulps below 2^20", big - 4 * (big * DBL_EPSILON / 2), kQuotientRounding, big, big, big},
        {"1e-6 below 2^20", big - 1e-6, kQuotientRounding, big - 1, big, big - 1},
        {"single rounding below 30, single", 30 * (1 - 5e-8), single, 30, 30, 30},
        {"single rounding below 30, double", 30 * (1 - 5e-8), kQuotientRounding, 29, 30, 29},
        {"negative", -13 * (1 / 20e6) * 20e6, kQuotientRounding, -13, -13, -13},
        {"negative halfway", -10.5, kQuotientRounding, -11, -10, -10},
        {"zero", 0.0, kQuotientRounding, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(whole_floor(c.q, c.relative), c.floor);
        EXPECT_EQ(whole_ceil(c.q, c.relative), c.ceil);
        EXPECT_EQ(whole_trunc(c.q, c.relative), c.trunc);
    }
    // The cases hold what they say.
    EXPECT_LT(13 * (1 / 20e6) * 20e6, 13.0);
    EXPECT_LT(big - 4 * (big * DBL_EPSILON / 2), big - 1e-10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(whole_floor(nan)) && std::isnan(whole_ceil(nan)) && std::isnan(whole_trunc(nan)));
    // Never more than a quarter sample, whatever the precision.
    EXPECT_EQ(whole_floor(1e9 - 0.3, FLT_EPSILON), 1e9 - 1);
    EXPECT_EQ(whole_ceil(1e9 + 0.3, FLT_EPSILON), 1e9 + 1);
}

TEST(WholeCounts, ClassPrecisions) {
    mexhost::run_call([] {
        mxArray* d = mxCreateDoubleScalar(1.0);
        mxArray* s = mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL);
        mxArray* i = mxCreateNumericMatrix(1, 1, mxINT8_CLASS, mxREAL);
        mxArray* u = mxCreateNumericMatrix(1, 1, mxUINT32_CLASS, mxREAL);
        mxArray* l = mxCreateLogicalScalar(true);
        EXPECT_EQ(class_precision(d), DBL_EPSILON);
        EXPECT_EQ(class_precision(s), FLT_EPSILON);
        EXPECT_EQ(class_precision(i), 0.0);
        EXPECT_EQ(class_precision(u), 0.0);
        EXPECT_EQ(class_precision(l), 0.0);
        EXPECT_EQ(class_precision(nullptr), DBL_EPSILON);
        for (mxArray* a : {d, s, i, u, l}) mxDestroyArray(a);
    });
}

// The end of a pulse's samples: whole_floor(q) + 1, and the sample that stands
// for the pulse width when q counts as an integer from either side; the
// single-precision forms allow single's rounding.
TEST(WholeCounts, PulseEndsAtTheSampleThatStandsForItsWidth) {
    const ToneBurst x(1.0, 5e6, 29 / 20e6, 0.0, 1);
    struct Case {
        const char* what;
        double q, precision, end, width_sample;
    } cases[] = {
        {"116 intervals at 80 MHz, 29 * (1 / 20e6)", 29 * (1 / 20e6) * 80e6, 0.0, 117, 116},
        {"an integer", 116.0, 0.0, 117, 116},
        {"one ulp above", std::nextafter(116.0, 117.0), 0.0, 117, 116},
        {"within the lift of 1e-10 below", 116.0 - 0.5e-10, 0.0, 117, 116},
        {"1e-6 below", 116.0 - 1e-6, 0.0, 116, -1},
        {"1e-6 below, single", 116.0 - 1e-6, FLT_EPSILON, 117, 116},
        {"1e-6 above", 116.0 + 1e-6, 0.0, 117, -1},
        {"halfway", 116.5, FLT_EPSILON, 117, -1},
        {"before the first sample", -3.0, 0.0, -2, -1},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0.0, std::numeric_limits<double>::quiet_NaN(), -1},
        {"infinite", std::numeric_limits<double>::infinity(), 0.0, std::numeric_limits<double>::infinity(), -1},
    };
    ASSERT_LT(29 * (1 / 20e6) * 80e6, 116.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PulseEnd e = pulse_end(x, c.q, c.precision);
        if (std::isnan(c.end))
            EXPECT_TRUE(std::isnan(e.end));
        else
            EXPECT_EQ(e.end, c.end);
        EXPECT_EQ(e.width_sample, c.width_sample);
    }
    // The tone burst's support is open: its value at the sample that stands for
    // its width is 0 whichever side of the width the sample's time fell.
    const PulseEnd e = pulse_end(x, 116.0);
    const double pw = x.pulse_width;
    for (double t : {std::nextafter(pw, 0.0), pw, std::nextafter(pw, 1.0)}) {
        EXPECT_EQ(pulse_value(x, e, 116, t), 0.0);
        EXPECT_EQ(pulse_derivative(x, e, 116, t), x.derivative(pw));
    }
    EXPECT_EQ(pulse_value(x, e, 115, std::nextafter(pw, 0.0)), x.at(std::nextafter(pw, 0.0)));
    EXPECT_NE(x.at(std::nextafter(pw, 0.0)), 0.0);
}

// A sampled signal's support [0, w] ends at w within rounding of a sample: a
// time a part of a sample past w that counts as none (the rounding of a time
// near w) is inside; 1e-12 s past it is not.
TEST(WholeCounts, SampledSupportEndsAtItsDurationWithinRounding) {
    mexhost::run_call([] {
        const double fs = 20e6, ts = 1 / fs;
        mxArray* row = mxCreateDoubleMatrix(1, 13, mxREAL);
        for (int i = 0; i < 13; ++i) mxGetPr(row)[i] = 1.0 + 0.1 * i;
        const ExcitationFunction x(row, ts, 13 * (1 / fs), 0.0, 0);
        const double w = x.pulse_width;
        const double near = w + 4 * DBL_EPSILON * w;
        EXPECT_NE(x.at(w), 0.0);
        EXPECT_NEAR(x.at(near), x.at(w), 1e-9);
        EXPECT_NE(x.derivative(near), 0.0);
        EXPECT_EQ(x.at(w + 1e-12), 0.0);
        EXPECT_EQ(x.derivative(w + 1e-12), 0.0);
        EXPECT_EQ(x.at(-1e-12), 0.0);
        EXPECT_EQ(x.at(std::numeric_limits<double>::quiet_NaN()), 0.0);
        mxDestroyArray(row);
    });
}

// A window from sample ib to sample ib + n holds n + 1 time samples, also where
// its ends lie far from t = 0 and their difference loses digits.  The table
// reaches quotients the lattice lift of 1e-10 alone would floor to n - 1.
TEST(WholeCounts, TimeVectorsHoldEveryWindowSample) {
    int below_lift = 0, cases = 0;
    mexhost::run_call([&] {
        TimeSamples t;
        for (double fs : kRates) {
            const double dt = 1.0 / fs;
            for (long ib : {0L, 1000L, 123457L, 1000003L, 20000011L}) {
                for (int n = 1; n < 3000; n += 37) {
                    const double tmin = static_cast<double>(ib) * dt, tmax = static_cast<double>(ib + n) * dt;
                    if ((tmax - tmin) / dt + 1e-10 < n) ++below_lift;
                    ++cases;
                    ASSERT_TRUE(t.generatetimevectorfromminmaxdeltat(dt, tmin, tmax));
                    ASSERT_EQ(t.nt, n + 1) << "fs " << fs << ", ib " << ib << ", n " << n;
                }
            }
        }
        // The small cases keep the lattice rule: 0.3 / 0.1 holds 4 values.
        ASSERT_TRUE(t.generatetimevectorfromminmaxdeltat(0.1, 0.0, 0.3));
        EXPECT_EQ(t.nt, 4);
    });
    EXPECT_GT(below_lift, cases / 20);
}

// excitation_steps of a pulse width of n samples in its three spellings, over
// many (fs, n) pairs: n every time, where trunc of the quotient gives n - 1 for
// some of them (counted, so that the table is known to reach them).
TEST(SampleCounts, PulseWidthsOfNSamplesGiveNSteps) {
    int below = 0, single_below = 0;
    for (double fs : kRates) {
        const double ts = 1.0 / fs;
        for (int n = 1; n <= 2000; ++n) {
            for (double w : {n * ts, n / fs, n * (1.0 / fs)}) {
                ToneBurst x(1.0, 5e6, w, 0.0, 1);
                ASSERT_EQ(excitation_steps(x, ts), n) << "fs " << fs << ", n " << n << ", w " << w;
                if (std::trunc(w / ts) < n) ++below;
                // The last instant lies within the pulse, where its derivative is taken.
                EXPECT_LE(excitation_instant(x, n, ts), w);
                EXPECT_EQ(excitation_instant(x, n - 1, ts), (n - 1) * ts);
            }
            // A duration given in single carries single's rounding.
            ToneBurst x(1.0, 5e6, static_cast<float>(n / fs), 0.0, 1);
            if (std::trunc(x.pulse_width / ts) < n) ++single_below;
            x.pulse_width_precision = FLT_EPSILON;
            ASSERT_EQ(excitation_steps(x, ts), n) << "single, fs " << fs << ", n " << n;
        }
    }
    EXPECT_GT(below, 100);
    EXPECT_GT(single_below, 100);
    // Away from an integer the count is trunc, as it always was.
    ToneBurst half(1.0, 5e6, 10.5 / 50e6, 0.0, 1);
    EXPECT_EQ(excitation_steps(half, 1 / 50e6), 10);
    ToneBurst negative(1.0, 5e6, -2.5 / 50e6, 0.0, 1);
    EXPECT_EQ(excitation_steps(negative, 1 / 50e6), -2);
}

// A 1 x 1 single holding v.
mxArray* single_scalar(Arena& arena, double v) {
    mxArray* a = arena.own(mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL));
    *static_cast<float*>(mxGetData(a)) = static_cast<float>(v);
    return a;
}

// A sampled excitation with ts and w given as arrays (of any class).
mxArray* sampled_with(Arena& arena, const std::vector<double>& signal, mxArray* ts, mxArray* w) {
    mxArray* sig = arena.own(row(signal));
    return arena.structure({{"signal", sig}, {"ts", ts}, {"w", w}, {"clip_threshold", arena.scalar(0.0)}});
}

std::vector<double> sine(int n, double fs) {
    std::vector<double> x;
    for (int i = 0; i < n; ++i) x.push_back(std::sin(2 * kPi * 5e6 * i / fs));
    return x;
}

class SampleCountRuns : public ::testing::Test {
protected:
    Arena arena;

    std::vector<const mxArray*> args(double fs, const mxArray* tx_pulse, const mxArray* rx_pulse) {
        return imaging_arguments(arena, transducer_array(arena, {rect(0.0, {1.0}, {0.0})}),
                                 transducer_array(arena, {rect(0.0, {1.0}, {0.0})}),
                                 scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}), fs, 4, 1, tx_pulse, rx_pulse);
    }

    // The call's outputs (echoduet and glideduet with dec_factor 1); a refusal
    // ends the test.
    std::vector<double> run(const char* name, const std::vector<const mxArray*>& a) {
        std::vector<mxArray*> out;
        const std::string error = call(name, a, &out);
        if (!error.empty()) throw std::runtime_error(std::string(name) + " failed: " + error);
        return values(out[0]);
    }

    std::string call(const char* name, std::vector<const mxArray*> a, std::vector<mxArray*>* out = nullptr) {
        const mexhost::Plugin p(mexhost::plugin_path(name));
        if (std::string(name) == "echoduet" || std::string(name) == "glideduet") a.push_back(arena.scalar(1));
        return testutil::call_error(p, arena, 1, a, out);
    }

    // Runs the front end on a and sizes the two-way pulse, then body.
    static void with_pulse(const std::vector<const mxArray*>& a,
                           const std::function<void(ImagingCall&, TwoWayPulse&)>& body) {
        mexhost::run_call([&] {
            ImagingCall call;
            read_imaging_arguments(call, 1, 9, const_cast<const mxArray**>(a.data()), {9, 9, "nine"});
            read_imaging_sides(call, const_cast<const mxArray**>(a.data()));
            TwoWayPulse pulse;
            size_two_way_pulse(call, pulse);
            body(call, pulse);
        });
    }
};

// The two-way pulse takes n signal values for every spelling of w = n samples,
// and n + 1 derivative samples of a tone burst of 0.6 us at 50 MHz (30
// intervals, 0.6e-6 / 2e-8 = 29.999999999999996), the last at the pulse width.
TEST_F(SampleCountRuns, TwoWayPulseTakesNSamples) {
    const double fs = 20e6;
    const int n = 13;
    for (double w : {n * (1.0 / fs), n / fs}) {
        mxArray* x = sampled(arena, sine(n, fs), 1.0 / fs, w);
        with_pulse(args(fs, x, x), [&](ImagingCall&, TwoWayPulse& pulse) {
            EXPECT_EQ(pulse.ntx, n) << "w " << w;
            EXPECT_EQ(pulse.nrx, n) << "w " << w;
        });
    }
    const double f0 = 5e6, pw = 0.6e-6;
    ASSERT_LT(pw / (1 / 50e6), 30.0);
    const std::vector<const mxArray*> a = args(50e6, pulse(arena, f0, pw), pulse(arena, f0, pw));
    with_pulse(a, [&](ImagingCall& call, TwoWayPulse& pulse) {
        ASSERT_EQ(pulse.ntx, 31);
        build_two_way_pulse(call, a[7], a[8], pulse);
        // The tone burst's derivative at its closed end, 2 pi f0 cos(2 pi f0 pw).
        EXPECT_NEAR(pulse.transmit[30], 2 * kPi * f0 * std::cos(2 * kPi * f0 * pw), 1e-6 * 2 * kPi * f0);
        EXPECT_GT(std::fabs(pulse.transmit[30]), 0.5 * 2 * kPi * f0);
    });
}

// echosum answers alike for w = n ts, n / fs and n (1 / fs), over many (fs, n)
// pairs: the same samples, windows and rows give the same output bit for bit.
// That the n-th sample is read: raising it by 1 (the sine's amplitude) changes
// the output by 1 % of its peak or more (reading n - 1 samples made 13 samples
// at 20 MHz differ by 5.7 % of the peak).
TEST_F(SampleCountRuns, EchosumAnswersAlikeForEverySpellingOfNSamples) {
    int pairs = 0;
    for (double fs : {20e6, 27.3e6, 50e6, 77.7e6, 100e6}) {
        const double ts = 1.0 / fs;
        for (int n = 4; n <= 40; n += 3) {
            SCOPED_TRACE("fs " + std::to_string(fs) + ", n " + std::to_string(n));
            const std::vector<double> x = sine(n, fs);
            std::vector<double> first;
            for (double w : {n * ts, n / fs, n * (1.0 / fs)}) {
                mxArray* e = sampled(arena, x, ts, w);
                const std::vector<double> got = run("echosum", args(fs, e, e));
                if (first.empty()) {
                    first = got;
                    ASSERT_GT(max_abs(first), 0.0);
                } else {
                    ASSERT_EQ(got, first) << "w " << w;
                }
            }
            std::vector<double> raised = x;
            raised.back() += 1.0;
            mxArray* e = sampled(arena, raised, ts, n * ts);
            const std::vector<double> changed = run("echosum", args(fs, e, e));
            ASSERT_EQ(changed.size(), first.size());
            double d = 0.0;
            for (std::size_t i = 0; i < first.size(); ++i) d = std::max(d, std::fabs(changed[i] - first[i]));
            EXPECT_GT(d, 0.01 * max_abs(first));
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 65);
}

// ts = single(1/50e6) lies 6.1e-9 from 1/fs, within single's precision: the
// impulse-response plug-ins take it and answer as for the double 1/fs (they
// read the samples as spaced 1/fs); the others take a 30-sample signal with
// w = 30/fs and a single ts, which spans 30 single(1/fs), 6.1e-9 short of w.
TEST_F(SampleCountRuns, SingleTsIsTakenAsItsClassAllows) {
    const double fs = 50e6;
    const std::vector<double> x = sine(30, fs);
    mxArray* with_single = sampled_with(arena, x, single_scalar(arena, 1.0 / fs), arena.scalar(30 / fs));
    mxArray* with_double = sampled(arena, x, 1.0 / fs, 30 / fs);
    ASSERT_GT(std::fabs(static_cast<float>(1.0 / fs) - 1.0 / fs), 1e-9 / fs);
    for (const char* name : {"echoduet", "echochannels", "echosum"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(name, args(fs, with_single, with_single)), run(name, args(fs, with_double, with_double)));
    }
    // The nearfield plug-ins build the excitation's spectrum with ts: its
    // relative change of 6.1e-9 moves bin k's phase at time t by k 2 pi t / (N
    // ts) times 6.1e-9, at most pi fs t 6.1e-9 < 1e-6 rad over the microsecond
    // of one element response (t counted from the response's start); the
    // traces, sums and derivatives of such responses move by a few times that
    // relative to their peak (1.3e-7 here), well under the 1e-5 allowed.
    for (const char* name : {"glideduet", "glidechannels", "glidesum", "fluxchannels"}) {
        SCOPED_TRACE(name);
        const std::vector<double> got = run(name, args(fs, with_single, with_single));
        const std::vector<double> want = run(name, args(fs, with_double, with_double));
        ASSERT_EQ(got.size(), want.size());
        const double peak = max_abs(want);
        ASSERT_GT(peak, 0.0);
        for (std::size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5 * peak) << "row " << i;
    }
}

// The nearfield plug-ins compute each element's pressure on samples from its
// first arrival on; a pulse arriving there ends n fs_sim / fs samples later,
// at a sample that the window of the pulse holds and where the pulse is taken
// at its width, however pw was spelled: n / fs, n * (1 / fs) (a few ulps
// shorter for some pairs: the sample was dropped, which moved glidesum by 34 %
// of its peak for a tone burst of 29 samples at 20 MHz), or in single.  Over
// many (fs, n) pairs, for a rectangle, a disc and a spherical cap, with the
// scatterer on the axis (inside the face's footprint, where the plane wave
// ends at that sample) and beside the face:
// - a tone burst answers bit for bit alike: its decomposition does not read
//   pw, and its value at the width is 0 (open support);
// - a sampled signal with ts = 1 / fs and w = n / fs or n * (1 / fs): the two
//   spellings lie at most 2 ulps apart and move only the signal's value at the
//   sample that stands for w, by at most max |x'| |dw| <= pi / ts * n ts *
//   2^-51 times the signal's spectral sum, below 1e-13 of its peak for n <= 40
//   and a sine; the responses, their sums, the convolution and the derivative
//   carry that to the output at most a few times larger, against 1e-11 of the
//   peak allowed;
// - ts and w in single: within 1e-5 of the peak, as
//   SingleTsIsTakenAsItsClassAllows derives.
TEST_F(SampleCountRuns, NearfieldPluginsAnswerAlikeForEverySpellingOfNSamples) {
    const char* const names[] = {"glideduet", "glidechannels", "glidesum", "fluxchannels"};
    const std::pair<const char*, Element> shapes[] = {
        {"rectangle", rect(0.0, {1.0}, {0.0})},
        {"disc", disc(0.6e-3, 0.0, {1.0}, {0.0})},
        {"cap", shaped("shel", {{"radius", 1e-3}, {"rad_curvature", 8e-3}})},
    };
    const std::vector<std::vector<double>> places[] = {{{0.0, 0.0, 5e-3, 1.0}}, {{1.7e-3, 0.3e-3, 4e-3, 1.0}}};
    int pairs = 0, below = 0, single_below = 0;
    for (double fs : {20e6, 27.3e6, 50e6, 77.7e6, 100e6}) {
        const double ts = 1.0 / fs;
        const float single_ts = static_cast<float>(ts);
        for (int n = 5; n <= 40; n += 7) {
            const float single_w = static_cast<float>(n) * single_ts;
            below += (n * ts * 4 * fs < 4 * n);
            single_below += (static_cast<double>(single_w) * 4 * fs < 4 * n);
            const std::vector<double> x = sine(n, fs);
            auto tone = [&](mxArray* width) {
                return arena.structure({{"type", arena.scalar(1)}, {"A0", arena.scalar(1)},
                                        {"f0", arena.scalar(5.3e6)}, {"pulse_width", width}, {"B", arena.scalar(0)}});
            };
            mxArray* tones[] = {tone(arena.scalar(n / fs)), tone(arena.scalar(n * ts)),
                                tone(single_scalar(arena, single_w))};
            mxArray* signals[] = {sampled(arena, x, ts, n / fs), sampled(arena, x, ts, n * ts),
                                  sampled_with(arena, x, single_scalar(arena, single_ts),
                                               single_scalar(arena, single_w))};
            for (const auto& shape : shapes) {
                mxArray* array = transducer_array(arena, {shape.second});
                for (const auto& place : places) {
                    mxArray* sc = scatterers(arena, place);
                    for (const char* name : names) {
                        SCOPED_TRACE(std::string(name) + ", " + shape.first + ", scatterer x " +
                                     std::to_string(place[0][0]) + ", fs " + std::to_string(fs) + ", n " +
                                     std::to_string(n));
                        auto answer = [&](mxArray* e) {
                            return run(name, imaging_arguments(arena, array, array, sc, fs, 4, 1, e, e));
                        };
                        const std::vector<double> want = answer(tones[0]);
                        ASSERT_GT(max_abs(want), 0.0);
                        for (int k = 1; k < 3; ++k) ASSERT_EQ(answer(tones[k]), want) << "tone burst, spelling " << k;
                        const std::vector<double> base = answer(signals[0]);
                        const double peak = max_abs(base);
                        ASSERT_GT(peak, 0.0);
                        const double bounds[] = {0.0, 1e-11, 1e-5};
                        for (int k = 1; k < 3; ++k) {
                            const std::vector<double> got = answer(signals[k]);
                            ASSERT_EQ(got.size(), base.size()) << "signal, spelling " << k;
                            for (std::size_t i = 0; i < got.size(); ++i)
                                ASSERT_NEAR(got[i], base[i], bounds[k] * peak) << "signal, spelling " << k << ", row "
                                                                                << i;
                        }
                    }
                }
            }
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 30);
    // The table reaches durations that fall short of n samples at fs_sim.
    EXPECT_GT(below, 3);
    EXPECT_GT(single_below, 3);
}

// Refusals compare two numbers with the digits that tell them apart, and the
// relative difference where six digits would show them equal.
TEST_F(SampleCountRuns, RefusalsShowTheDifference) {
    const double fs = 50e6;
    const std::vector<double> x = sine(30, fs);
    const std::string ts_head =
        "Excitation function field \"ts\" must equal 1/fs: this plug-in takes the signal's samples as spaced 1/fs ";
    const std::string w_head = "Excitation function field \"w\" must not exceed the signal's length, 30 samples at ";
    struct Case {
        const char* plugin;
        mxArray* ts;
        mxArray* w;
        std::string message;
    } cases[] = {
        {"echosum", arena.scalar(2.0000001e-08), arena.scalar(30 / fs),
         ts_head + "(ts = 2.0000001e-08 s, 1/fs = 2e-08 s; relative difference 5e-08)."},
        {"echoduet", single_scalar(arena, 2.00002e-08), arena.scalar(30 / fs),
         ts_head + "(ts = 2.00002e-08 s, 1/fs = 2e-08 s)."},
        {"echochannels", arena.scalar(1e-9), arena.scalar(30 / fs), ts_head + "(ts = 1e-09 s, 1/fs = 2e-08 s)."},
        {"fluxchannels", arena.scalar(1 / fs), arena.scalar(30 / fs * (1 + 1e-8)),
         w_head + "ts = 2e-08 s (6e-07 s): beyond it the signal would repeat (w = 6.0000001e-07 s; relative "
                  "difference 1e-08)."},
        {"glidesum", single_scalar(arena, 1 / fs), arena.scalar(30 / fs * (1 + 3e-7)),
         w_head + "ts = 2e-08 s (6e-07 s): beyond it the signal would repeat (w = 6.000002e-07 s; relative "
                  "difference 3.1e-07)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        mxArray* e = sampled_with(arena, x, c.ts, c.w);
        EXPECT_EQ(call(c.plugin, args(fs, e, e)), c.message);
    }
}

}  // namespace
