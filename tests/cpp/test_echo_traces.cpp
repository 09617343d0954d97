// RF traces of echoduet, echochannels and echosum against echoes computed here
// from the closed-form impulse responses, and the relations between the three
// plug-ins, the delays and the start index.
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace echotest;

namespace {

constexpr double kFs = 50e6;
constexpr double kF0 = 5e6;
constexpr double kPw = 0.61e-6;   // 30.5 samples: 31 derivative samples per side
constexpr double kDepth = 5.1e-3; // arrival 165.58 samples after emission
constexpr double kHalfWidth = 0.5e-3, kHalfHeight = 0.25e-3;

class EchoTraces : public ::testing::Test {
protected:
    mexhost::Plugin duet{mexhost::plugin_path("echoduet")};
    mexhost::Plugin channels{mexhost::plugin_path("echochannels")};
    mexhost::Plugin sum{mexhost::plugin_path("echosum")};
    Arena arena;

    // The nine imaging arguments.
    std::vector<const mxArray*> args(const std::vector<Element>& tx, const std::vector<Element>& rx,
                                     const std::vector<std::vector<double>>& points, int nal,
                                     const mxArray* tx_pulse = nullptr, const mxArray* rx_pulse = nullptr) {
        return imaging_arguments(arena, transducer_array(arena, tx), transducer_array(arena, rx),
                                 scatterers(arena, points), kFs, 4, nal,
                                 tx_pulse != nullptr ? tx_pulse : pulse(arena, kF0, kPw),
                                 rx_pulse != nullptr ? rx_pulse : pulse(arena, kF0, kPw));
    }

    std::vector<mxArray*> run(const mexhost::Plugin& p, std::vector<const mxArray*> a, int nlhs = 2, int dec = 0) {
        if (dec > 0) a.push_back(arena.scalar(dec));
        mexhost::clear_transcript();
        std::vector<mxArray*> out;
        const std::string error = testutil::call_error(p, arena, nlhs, a, &out);
        // A failed call ends the test (gtest reports the exception).
        if (!error.empty()) throw std::runtime_error("call failed: " + error);
        return out;
    }

    // The rectangle's window and response for a scatterer on its axis.
    static AxisWindow rect_window(double delay, double amplitude, double z = kDepth) {
        const double c = kSoundSpeed;
        const double tfar = std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + z * z) / c;
        return axis_window([z, c](double t) { return rect_axis_response(t, kHalfWidth, kHalfHeight, z, c); }, z / c,
                           tfar, delay, amplitude, kPw, kFs);
    }
};

void expect_close(const std::vector<double>& got, const std::vector<double>& want, double rel = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    const double tol = rel * std::max(max_abs(want), 1e-300);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], tol) << "at " << i;
}

std::vector<double> column(const mxArray* a, std::size_t rows, std::size_t index) {
    const double* p = mxGetPr(a) + index * rows;
    return std::vector<double>(p, p + rows);
}

TEST_F(EchoTraces, OneRectangleOnAxisEqualsDerivativeOfResponsesAndTwoWayPulse) {
    // The same rectangle transmits and receives; one scatterer of weight 0.7 on
    // its axis.
    const double amp = 0.7;
    AxisWindow w = rect_window(0.0, 1.0);
    const std::vector<double> d = tone_burst_derivative(kF0, kPw, kFs);
    ASSERT_EQ(d.size(), 31u);
    std::vector<double> v = convolve(convolve(w.samples, w.samples), convolve(d, d));
    for (double& x : v) x *= amp;
    const double tfar = std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + kDepth * kDepth) / kSoundSpeed;
    const std::size_t rows = 2 * static_cast<std::size_t>(std::ceil(2 * (tfar + kPw) * kFs));
    const std::vector<double> want = rf_trace(v, 2L * w.begin, 0, rows, kFs);
    ASSERT_GT(max_abs(want), 0.0);

    auto a = args({rect(0, {1}, {0})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, amp}}, 1);
    for (const mexhost::Plugin* p : {&duet, &channels, &sum}) {
        std::vector<mxArray*> out = run(*p, a, 2, p == &duet ? 1 : 0);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(mxGetM(out[0]), rows);
        EXPECT_EQ(mxGetNumberOfElements(out[0]), rows);
        EXPECT_EQ(mxGetNumberOfElements(out[1]), 1u);
        EXPECT_EQ(*mxGetPr(out[1]), 0.0);
        expect_close(values(out[0]), want);
        // Fewer than 1001 scatterers: no progress line, nothing flushed.
        EXPECT_EQ(mexhost::printed(), "");
        EXPECT_TRUE(mexhost::evaluated().empty());
        EXPECT_TRUE(mexhost::warnings().empty());
    }
}

TEST_F(EchoTraces, OneDiscOnAxisEqualsDerivativeOfResponsesAndTwoWayPulse) {
    // A disc transmits, a rectangle receives, with amplitudes 2 and 0.5.
    const double radius = 1e-3, c = kSoundSpeed;
    const double tfar_disc = std::sqrt(kDepth * kDepth + radius * radius) / c;
    AxisWindow wt = axis_window([radius, c](double t) { return disc_axis_response(t, radius, kDepth, c); },
                                kDepth / c, tfar_disc, 0.0, 2.0, kPw, kFs);
    AxisWindow wr = rect_window(0.0, 0.5);
    const std::vector<double> d = tone_burst_derivative(kF0, kPw, kFs);
    const std::vector<double> v = convolve(convolve(wt.samples, wr.samples), convolve(d, d));
    const double tfar_rect =
        std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + kDepth * kDepth) / kSoundSpeed;
    const std::size_t rows = 2 * static_cast<std::size_t>(std::ceil(((tfar_disc + kPw) + (tfar_rect + kPw)) * kFs));
    const std::vector<double> want = rf_trace(v, wt.begin + wr.begin, 0, rows, kFs);

    auto a = args({disc(radius, 0, {2}, {0})}, {rect(0, {0.5}, {0})}, {{0, 0, kDepth, 1}}, 1);
    std::vector<mxArray*> out = run(duet, a, 1, 1);
    expect_close(values(out[0]), want);
    out = run(channels, a, 1);
    expect_close(values(out[0]), want);
}

TEST_F(EchoTraces, OneRingOnAxisIsTheOuterDiscMinusTheInnerDisc) {
    const double inner = 0.5e-3, outer = 1e-3, c = kSoundSpeed;
    const double tfar = std::sqrt(kDepth * kDepth + outer * outer) / c;
    AxisWindow wt = axis_window(
        [inner, outer, c](double t) {
            return disc_axis_response(t, outer, kDepth, c) - disc_axis_response(t, inner, kDepth, c);
        },
        kDepth / c, tfar, 0.0, 1.0, kPw, kFs);
    AxisWindow wr = rect_window(0.0, 1.0);
    const std::vector<double> d = tone_burst_derivative(kF0, kPw, kFs);
    const std::vector<double> v = convolve(convolve(wt.samples, wr.samples), convolve(d, d));
    const double tfar_rect =
        std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + kDepth * kDepth) / kSoundSpeed;
    const std::size_t rows = 2 * static_cast<std::size_t>(std::ceil(((tfar + kPw) + (tfar_rect + kPw)) * kFs));
    const std::vector<double> want = rf_trace(v, wt.begin + wr.begin, 0, rows, kFs);
    ASSERT_GT(max_abs(want), 0.0);

    Element ring;
    ring.shape = "ring";
    ring.geometry = {{"inner_radius", inner}, {"outer_radius", outer}};
    std::vector<mxArray*> out = run(duet, args({ring}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1), 1, 1);
    expect_close(values(out[0]), want);
}

TEST_F(EchoTraces, DecimationKeepsTheClosedFormEchoAtTheRowsTimes) {
    // Row r stands for sample r * dec (start index 0), so it holds the closed-form
    // RF trace (the derivative of the pair echo v placed from sample begin) at
    // sample r * dec.  At 5.1 mm the pair starts at sample begin = 330, a
    // multiple of 2 and 3; at 5.156 mm at 334, which is not a multiple of 3 or 4:
    // there keeping v[0], v[dec], ... from row ceil(begin / dec) would put the
    // echo up to dec - 1 samples late.
    const std::vector<double> d = tone_burst_derivative(kF0, kPw, kFs);
    for (double z : {kDepth, 5.156e-3}) {
        AxisWindow w = rect_window(0.0, 1.0, z);
        const std::vector<double> v = convolve(convolve(w.samples, w.samples), convolve(d, d));
        const double tfar = std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + z * z) / kSoundSpeed;
        const long begin = 2L * w.begin;
        ASSERT_EQ(begin, z == kDepth ? 330 : 334);
        const std::size_t rows1 = 2 * static_cast<std::size_t>(std::ceil(2 * (tfar + kPw) * kFs));
        const std::vector<double> full = rf_trace(v, begin, 0, rows1, kFs);
        for (int dec : {2, 3, 4, 5}) {
            SCOPED_TRACE("z " + std::to_string(z) + ", dec_factor " + std::to_string(dec));
            const std::size_t rows = 2 * static_cast<std::size_t>(std::ceil(2 * (tfar + kPw) * kFs / dec));
            std::vector<double> want;
            for (std::size_t r = 0; r < rows; ++r) want.push_back(r * dec < rows1 ? full[r * dec] : 0.0);
            std::vector<mxArray*> out =
                run(duet, args({rect(0, {1}, {0})}, {rect(0, {1}, {0})}, {{0, 0, z, 1}}, 1), 2, dec);
            EXPECT_EQ(*mxGetPr(out[1]), 0.0);
            expect_close(values(out[0]), want);
        }
    }
}

TEST_F(EchoTraces, DecimatedRowsHoldTheEchoAtTheirOwnTimes) {
    // Scatterers and delays at fractions of a sample, so that the pairs' first
    // samples fall at every remainder modulo dec_factor, and start indices below
    // 0: each decimated row must hold the dec_factor 1 trace at the row's own
    // time (oracle and tolerance in expect_decimated_rows_at_their_times).
    for (const DecimationScene& scene : decimation_scenes()) {
        SCOPED_TRACE(scene.name);
        expect_decimated_rows_at_their_times(
            arena, [&](const std::vector<const mxArray*>& a, int dec) { return run(duet, a, 2, dec); }, 4, scene,
            echo_scale(scene.fs));
    }
}

TEST_F(EchoTraces, SampledExcitationsUseTheGradientOfTheirFirstSamples) {
    // w = 10.5 samples: the first 10 signal values, differentiated with spacing dt.
    std::vector<double> signal;
    for (int i = 0; i < 16; ++i) signal.push_back(std::sin(0.7 * i) * std::exp(-0.1 * i));
    const double w = 10.5 / kFs;
    const mxArray* s = sampled(arena, signal, 1.0 / kFs, w);
    std::vector<double> head(signal.begin(), signal.begin() + 10);
    const std::vector<double> d = gradient(head, 1.0 / kFs);

    const double c = kSoundSpeed;
    const double tfar = std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + kDepth * kDepth) / c;
    AxisWindow win =
        axis_window([c](double t) { return rect_axis_response(t, kHalfWidth, kHalfHeight, kDepth, c); }, kDepth / c,
                    tfar, 0.0, 1.0, w, kFs);
    const std::vector<double> v = convolve(convolve(win.samples, win.samples), convolve(d, d));
    const std::size_t rows = 2 * static_cast<std::size_t>(std::ceil(2 * (tfar + w) * kFs));
    const std::vector<double> want = rf_trace(v, 2L * win.begin, 0, rows, kFs);

    std::vector<mxArray*> out = run(duet, args({rect(0, {1}, {0})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1, s, s), 1, 1);
    expect_close(values(out[0]), want);
}

TEST_F(EchoTraces, PulsesShorterThanOneSampleKeepTheWholeEcho) {
    // trunc(0.4) = 0: one derivative sample per side, 2 pi f0 at t = 0.
    const double pw = 0.4 / kFs, c = kSoundSpeed;
    const double tfar = std::sqrt(kHalfWidth * kHalfWidth + kHalfHeight * kHalfHeight + kDepth * kDepth) / c;
    AxisWindow w = axis_window([c](double t) { return rect_axis_response(t, kHalfWidth, kHalfHeight, kDepth, c); },
                               kDepth / c, tfar, 0.0, 1.0, pw, kFs);
    const double d = 2 * kPi * kF0;
    std::vector<double> v = convolve(w.samples, w.samples);
    for (double& x : v) x *= d * d;
    const std::size_t rows = 2 * static_cast<std::size_t>(std::ceil(2 * (tfar + pw) * kFs));
    const std::vector<double> want = rf_trace(v, 2L * w.begin, 0, rows, kFs);
    const mxArray* p = pulse(arena, kF0, pw);
    auto a = args({rect(0, {1}, {0})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1, p, p);
    for (const mexhost::Plugin* plugin : {&duet, &channels, &sum}) {
        std::vector<mxArray*> out = run(*plugin, a, 1, plugin == &duet ? 1 : 0);
        expect_close(values(out[0]), want);
    }
}

TEST_F(EchoTraces, ScattererBehindADiscStaysInsideItsBuffers) {
    // Behind a disc the response starts at z / c < 0 without any negative delay:
    // the traces still hold the whole window and the output keeps its start 0.
    auto a = args({disc(1e-3, 0, {1}, {0})}, {disc(1e-3, 0, {1}, {0})}, {{0.2e-3, 0, -2e-3, 1}, {0, 0, kDepth, 1}}, 1);
    for (const mexhost::Plugin* plugin : {&duet, &channels, &sum}) {
        std::vector<mxArray*> out = run(*plugin, a, 2, plugin == &duet ? 1 : 0);
        EXPECT_EQ(*mxGetPr(out[1]), 0.0);
        const std::vector<double> v = values(out[0]);
        for (double x : v) ASSERT_TRUE(std::isfinite(x));
        EXPECT_GT(max_abs(v), 0.0);
    }
}

TEST_F(EchoTraces, EveryShapeCodeMakesItsElement) {
    Element ring;
    ring.shape = "ring";
    ring.geometry = {{"inner_radius", 0.5e-3}, {"outer_radius", 1e-3}};
    Element shell;
    shell.shape = "shel";
    shell.geometry = {{"radius", 1e-3}, {"rad_curvature", 6e-3}};
    Element annulus;
    annulus.shape = "sph ring";
    annulus.geometry = {{"inner_radius", 0.5e-3}, {"outer_radius", 1e-3}, {"geometric_focus", 6e-3}};
    for (const Element& e : {ring, shell, annulus, disc(1e-3, 0, {1}, {0}), rect(0, {1}, {0})}) {
        SCOPED_TRACE(e.shape);
        std::vector<mxArray*> out = run(channels, args({e}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1), 1);
        EXPECT_GT(max_abs(values(out[0])), 0.0);
    }
}

TEST_F(EchoTraces, AnnuliEqualTheirOuterMinusInnerElements) {
    // Summed on the transmit side, an outer element with amplitude 1 and an
    // inner one with amplitude -1 give the annulus of the two radii.
    Element ring, outer_disc = disc(1e-3, 0, {1}, {0}), inner_disc = disc(0.5e-3, 0, {-1}, {0});
    ring.shape = "ring";
    ring.geometry = {{"inner_radius", 0.5e-3}, {"outer_radius", 1e-3}};
    Element annulus, outer_cap, inner_cap;
    annulus.shape = "sph ring";
    annulus.geometry = {{"inner_radius", 0.5e-3}, {"outer_radius", 1e-3}, {"geometric_focus", 6e-3}};
    outer_cap.shape = inner_cap.shape = "shel";
    outer_cap.geometry = {{"radius", 1e-3}, {"rad_curvature", 6e-3}};
    inner_cap.geometry = {{"radius", 0.5e-3}, {"rad_curvature", 6e-3}};
    inner_cap.amplitude = {-1};
    const std::vector<std::vector<double>> points = {{0.4e-3, 0.1e-3, kDepth, 1}, {-1.5e-3, 0, 7e-3, 0.5}};
    const std::vector<std::pair<std::vector<Element>, std::vector<Element>>> cases = {
        {{ring}, {outer_disc, inner_disc}}, {{annulus}, {outer_cap, inner_cap}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first[0].shape);
        std::vector<mxArray*> one = run(channels, args(c.first, {rect(0, {1}, {0})}, points, 1), 1);
        std::vector<mxArray*> two = run(channels, args(c.second, {rect(0, {1}, {0})}, points, 1), 1);
        ASSERT_GT(max_abs(values(one[0])), 0.0);
        expect_close(values(one[0]), values(two[0]), 1e-8);
    }
}

// Two transmit and two receive rectangles off the scatterers' axes, two A-lines
// with their own amplitudes and delays; receive element 0 is silent in A-line 1.
class EchoArrays : public EchoTraces {
protected:
    std::vector<const mxArray*> array_args() {
        return args({rect(-1e-3, {1, 0.5}, {0, 30e-9}), rect(1e-3, {0.8, 1}, {20e-9, 0})},
                    {rect(-0.5e-3, {1, 0}, {0, 0}), rect(0.7e-3, {0.6, 1}, {10e-9, 0})},
                    {{0.3e-3, 0, 5.1e-3, 1}, {-0.8e-3, 0.2e-3, 6.3e-3, 0.5}}, 2);
    }
};

TEST_F(EchoArrays, ChannelsSumPairsAndSumAddsChannels) {
    const auto a = array_args();
    std::vector<mxArray*> d = run(duet, a, 2, 1), c = run(channels, a), s = run(sum, a);
    const std::vector<mwSize> dd = dims(d[0]), dc = dims(c[0]), ds = dims(s[0]);
    ASSERT_EQ(dd.size(), 4u);
    const std::size_t rows = dd[0];
    EXPECT_EQ(dd, (std::vector<mwSize>{rows, 2, 2, 2}));
    EXPECT_EQ(dc, (std::vector<mwSize>{rows, 2, 2}));
    EXPECT_EQ(ds, (std::vector<mwSize>{rows, 2}));
    EXPECT_EQ(rows % 2, 0u);

    for (std::size_t n = 0; n < 2; ++n) {
        std::vector<double> all(rows, 0.0);
        for (std::size_t r = 0; r < 2; ++r) {
            std::vector<double> pairs(rows, 0.0);
            for (std::size_t i = 0; i < 2; ++i) {
                const std::vector<double> p = column(d[0], rows, (n * 2 + r) * 2 + i);
                for (std::size_t q = 0; q < rows; ++q) pairs[q] += p[q];
            }
            const std::vector<double> ch = column(c[0], rows, n * 2 + r);
            if (n == 1 && r == 0) {
                EXPECT_EQ(max_abs(ch), 0.0);
                EXPECT_EQ(max_abs(pairs), 0.0);
            } else {
                ASSERT_GT(max_abs(ch), 0.0);
                expect_close(ch, pairs);
            }
            for (std::size_t q = 0; q < rows; ++q) all[q] += ch[q];
        }
        expect_close(column(s[0], rows, n), all);
    }
}

TEST_F(EchoArrays, SilentTransmitALineLeavesItsTracesZero) {
    auto a = args({rect(-1e-3, {1, 0}, {0, 0}), rect(1e-3, {1, 0}, {0, 0})}, {rect(0, {1, 1}, {0, 0})},
                  {{0, 0, kDepth, 1}}, 2);
    std::vector<mxArray*> c = run(channels, a), s = run(sum, a);
    const std::size_t rows = mxGetM(c[0]);
    EXPECT_GT(max_abs(column(c[0], rows, 0)), 0.0);
    EXPECT_EQ(max_abs(column(c[0], rows, 1)), 0.0);
    EXPECT_GT(max_abs(column(s[0], rows, 0)), 0.0);
    EXPECT_EQ(max_abs(column(s[0], rows, 1)), 0.0);
}

TEST_F(EchoTraces, DelaysShiftTracesByTheirSampleCount) {
    auto base = args({rect(0, {1}, {0})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1);
    std::vector<mxArray*> plain = run(duet, base, 2, 1);
    const std::vector<double> p = values(plain[0]);

    // 7 samples later on transmit, 5 on receive: 12 rows later.
    std::vector<mxArray*> late =
        run(duet, args({rect(0, {1}, {7 / kFs})}, {rect(0, {1}, {5 / kFs})}, {{0, 0, kDepth, 1}}, 1), 2, 1);
    const std::vector<double> l = values(late[0]);
    ASSERT_GE(l.size(), p.size() + 24);
    EXPECT_EQ(*mxGetPr(late[1]), 0.0);
    for (std::size_t q = 0; q < 12; ++q) ASSERT_EQ(l[q], 0.0);
    expect_close(std::vector<double>(l.begin() + 12, l.begin() + 12 + static_cast<long>(p.size())), p);

    // 7 samples earlier on transmit: every window still starts after t = 0; no
    // warning and start 0.
    std::vector<mxArray*> early =
        run(duet, args({rect(0, {1}, {-7 / kFs})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1), 2, 1);
    EXPECT_TRUE(mexhost::warnings().empty());
    EXPECT_EQ(*mxGetPr(early[1]), 0.0);
    // The span is 7 samples shorter, so R is 14 rows shorter.
    const std::vector<double> e = values(early[0]);
    ASSERT_EQ(e.size() + 14, p.size());
    expect_close(e, std::vector<double>(p.begin() + 7, p.begin() + 7 + static_cast<long>(e.size())));
}

TEST_F(EchoTraces, NegativeDelaysMoveTheStartIndexAndWarn) {
    // 400 samples earlier on transmit: the pair starts at floor(165.58 - 400) +
    // 165 = -70, i.e. t = -1.4e-06 s.
    std::vector<mxArray*> plain =
        run(channels, args({rect(0, {1}, {0})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1));
    const std::vector<double> p = values(plain[0]);
    const auto a = args({rect(0, {1}, {-400 / kFs})}, {rect(0, {1}, {0})}, {{0, 0, kDepth, 1}}, 1);
    const std::string warning =
        "Due to negative time delays and the proximity of scatterers to the transducer face, image_data starts at "
        "t = -1.4e-06 seconds.";
    for (const mexhost::Plugin* plugin : {&duet, &channels, &sum}) {
        std::vector<mxArray*> out = run(*plugin, a, 2, plugin == &duet ? 1 : 0);
        EXPECT_EQ(mexhost::warnings(), std::vector<std::string>{warning});
        EXPECT_EQ(*mxGetPr(out[1]), -70.0);
        // Row q stands for absolute sample q - 70, which the undelayed trace
        // holds at row q - 70 + 400.  The echo starts at row 0 here, so row 0 has a
        // one-sided derivative: compare from row 1.
        const std::vector<double> o = values(out[0]);
        ASSERT_GE(o.size() + 331, p.size());
        expect_close(std::vector<double>(o.begin() + 1, o.begin() + static_cast<long>(p.size()) - 330),
                     std::vector<double>(p.begin() + 331, p.end()));
    }
    // With dec_factor 3 the start index is -70 / 3 = -23.
    std::vector<mxArray*> out = run(duet, a, 2, 3);
    EXPECT_EQ(*mxGetPr(out[1]), -23.0);
}

}  // namespace

namespace {

// The values that tests/octave/test_echoduet.m expects from Octave for the same
// echosum call: both hosts give the same numbers.
TEST_F(EchoArrays, SummedTraceMatchesTheValuesPinnedForOctave) {
    std::vector<mxArray*> s = run(sum, array_args(), 1);
    const std::vector<double> v = values(s[0]);
    double total = 0.0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        total += std::fabs(v[i]);
        if (std::fabs(v[i]) > std::fabs(v[where])) where = i;
    }
    EXPECT_EQ(mxGetM(s[0]), 992u);
    EXPECT_NEAR(total, 15579.128889406364, 1e-10 * 15579.13);
    EXPECT_EQ(where + 1, 365u);  // MATLAB index
    EXPECT_NEAR(v[where], 314.54730345284139, 1e-10 * 314.55);
    EXPECT_NEAR(v[where + 5], -283.47070924262721, 1e-10 * 314.55);
}

}  // namespace
