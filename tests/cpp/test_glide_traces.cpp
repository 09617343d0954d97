// RF traces of the nearfield imaging plug-ins against independent computations:
// glideduet against a direct fnm_tsd echo, the shift that a delay causes, the
// sums that relate glideduet, glidechannels and glidesum, and fluxchannels
// (responses recomputed per A-line) against glidechannels (responses shifted).
#include "echo_fixture.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace echotest;

namespace {

using Args = std::vector<const mxArray*>;

constexpr double kFs = 50e6;
constexpr double kF0 = 5e6;
constexpr double kPw = 0.61e-6;

class GlideTraces : public ::testing::Test {
protected:
    Arena arena;

    std::vector<mxArray*> run(const char* name, int nlhs, const Args& args) {
        mexhost::Plugin plugin(mexhost::plugin_path(name));
        mexhost::clear_transcript();
        std::vector<mxArray*> out;
        const std::string e = testutil::call_error(plugin, arena, nlhs, args, &out);
        EXPECT_EQ(e, "") << name;
        if (!e.empty()) out.assign(static_cast<std::size_t>(nlhs), nullptr);
        return out;
    }
    // The nine imaging arguments.
    Args imaging(const mxArray* tx, const mxArray* rx, const mxArray* sc, int nal, const mxArray* tx_exc = nullptr,
                 const mxArray* rx_exc = nullptr) {
        return {tx,
                rx,
                sc,
                medium(arena),
                arena.scalar(kFs),
                arena.scalar(6),
                arena.scalar(nal),
                tx_exc != nullptr ? tx_exc : pulse(arena, kF0, kPw),
                rx_exc != nullptr ? rx_exc : pulse(arena, kF0, kPw)};
    }
    Args with(Args a, std::initializer_list<double> extra) {
        for (double v : extra) a.push_back(arena.scalar(v));
        return a;
    }
};

double nearfield_scale(double fs) {
    const double dt = 1.0 / fs;
    return dt / (2 * kDensity * kSoundSpeed * kSoundSpeed);
}

// Pressure of a 1 x 0.5 mm rectangle at the origin (unit amplitude, no delay)
// at point p, by fnm_tsd on the samples ib .. ie - 1 of its window at fs.
std::vector<double> direct_response(Arena& arena, const double p[3], int* ib) {
    std::vector<double> h;
    mxArray* med = medium(arena);
    mxArray* exc = pulse(arena, kF0, kPw);
    mexhost::run_call([&] {
        CoordinateGrid grid;
        const mxArray* m = med;
        Medium medium_(&m);
        NumericalIntegration rule;
        rule.allocate_memory(6);
        rule.gauss_quadrature();
        TimeSamples tv;
        std::vector<ExcitationFunction*> ex;
        ExcitationFunction::excitation_vector(&ex, exc, 1);
        RectangularTransducer r(1e-3, 0.5e-3);
        r.set_center(0.0, 0.0, 0.0);
        r.set_euler(0.0, 0.0, 0.0);
        r.set_amplitude(1.0);
        r.set_time_delay(0.0);
        r.set_global_coordinate_grid(&grid);
        r.set_time_vector(&tv);
        r.set_medium(&medium_);
        r.set_integral_pointer(&rule);
        r.excitation = ex[0];
        grid.SinglePoint(p[0], p[1], p[2]);
        r.impulse_begin_and_end_times();
        const double dt = 1.0 / kFs;
        *ib = static_cast<int>(std::floor(r.get_impulse_begin_time() * kFs));
        const int ie = static_cast<int>(std::ceil((r.get_impulse_end_time() + kPw) * kFs));
        tv.generatetimevectorfromminmaxdeltat(dt, *ib * dt, ie * dt);
        std::vector<double> buffer(static_cast<std::size_t>(tv.nt), 0.0);
        r.set_transient_pressure_pointer(buffer.data());
        r.fnm_tsd();
        h.assign(buffer.begin(), buffer.begin() + (ie - *ib));
        r.set_transient_pressure_pointer(nullptr);
        delete ex[0];
    });
    return h;
}

std::vector<double> column(const mxArray* a, std::size_t c, std::size_t rows) {
    const double* p = mxGetPr(a) + c * rows;
    return std::vector<double>(p, p + rows);
}

double max_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

TEST_F(GlideTraces, GlideduetMatchesDirectFnmTsdEcho) {
    const double p[3] = {0.2e-3, 0.1e-3, 4.3e-3};
    mxArray* el = transducer_array(arena, {rect(0.0, {1.0}, {0.0})});
    mxArray* sc = scatterers(arena, {{p[0], p[1], p[2], 0.7}});
    const std::vector<mxArray*> out = run("glideduet", 2, with(imaging(el, el, sc, 1), {1, 64 * kFs}));
    ASSERT_NE(out[0], nullptr);
    const std::size_t rows = mxGetM(out[0]);
    EXPECT_EQ(dims(out[0]), (std::vector<mwSize>{rows, 1}));
    EXPECT_EQ(mxGetScalar(out[1]), 0.0);

    int ib = 0;
    const std::vector<double> h = direct_response(arena, p, &ib);
    std::vector<double> col(rows, 0.0);
    const std::vector<double> v = convolve(h, h);
    for (std::size_t m = 0; m < v.size(); ++m)
        if (2 * ib + m < rows) col[2 * ib + m] = 0.7 * v[m];
    std::vector<double> want = gradient(col, 1.0 / kFs);
    for (double& x : want) x *= nearfield_scale(kFs);

    const std::vector<double> got = values(out[0]);
    ASSERT_GT(max_abs(want), 0.0);
    EXPECT_LT(max_difference(got, want), 1e-4 * max_abs(want));
    // The span: twice the samples of the two windows.
    const double tfar = std::sqrt(std::pow(0.5e-3 + p[0], 2) + std::pow(0.25e-3 + p[1], 2) + p[2] * p[2]) / kSoundSpeed;
    EXPECT_EQ(rows, static_cast<std::size_t>(2 * std::ceil(2 * (tfar + kPw) * kFs)));
}

TEST_F(GlideTraces, DelaysShiftTheTraceByTheirSamples) {
    // A-line 1 delays the transmit element by 7 and the receive element by 3
    // samples: its trace is that of A-line 0 moved by 10 rows (5 with dec 2).
    mxArray* tx = transducer_array(arena, {rect(0.0, {1.0, 1.0}, {0.0, 7 / kFs})});
    mxArray* rx = transducer_array(arena, {rect(0.0, {1.0, 1.0}, {0.0, 3 / kFs})});
    mxArray* sc = scatterers(arena, {{0.3e-3, 0.0, 4.1e-3, 1.0}});
    for (int dec : {1, 2}) {
        const std::vector<mxArray*> out = run("glideduet", 1, with(imaging(tx, rx, sc, 2), {double(dec), 16 * kFs}));
        ASSERT_NE(out[0], nullptr);
        const std::size_t rows = mxGetM(out[0]);
        const std::vector<double> a = column(out[0], 0, rows), b = column(out[0], 1, rows);
        const std::size_t shift = static_cast<std::size_t>(10 / dec);
        ASSERT_GT(max_abs(a), 0.0);
        for (std::size_t q = 0; q + shift < rows; ++q) EXPECT_NEAR(b[q + shift], a[q], 1e-6 * max_abs(a)) << dec << " " << q;
        for (std::size_t q = 0; q < shift; ++q) EXPECT_EQ(b[q], 0.0);
    }
}

TEST_F(GlideTraces, DecimatedRowsHoldTheEchoAtTheirOwnTimes) {
    // As for echoduet: each decimated row holds the dec_factor 1 trace at the
    // row's own time (oracle and tolerance in expect_decimated_rows_at_their_times).
    for (const DecimationScene& scene : decimation_scenes()) {
        SCOPED_TRACE(scene.name);
        expect_decimated_rows_at_their_times(
            arena, [&](const Args& a, int dec) { return run("glideduet", 2, with(a, {double(dec)})); }, 6, scene,
            nearfield_scale(scene.fs));
    }
}

// Two transmit and two receive elements, two A-lines with their own amplitudes
// (a zero among them) and delays, two scatterers.
struct Scene {
    mxArray* tx;
    mxArray* rx;
    mxArray* sc;
};

Scene scene(Arena& arena) {
    return {transducer_array(arena, {rect(-1e-3, {1.0, 0.5}, {0.0, 30e-9}), rect(1e-3, {0.8, 1.0}, {20e-9, 0.0})}),
            transducer_array(arena, {rect(-0.5e-3, {1.0, 0.0}, {0.0, 0.0}), rect(0.7e-3, {0.6, 1.0}, {10e-9, 0.0})}),
            scatterers(arena, {{0.3e-3, 0.0, 5.1e-3, 1.0}, {-0.8e-3, 0.2e-3, 6.3e-3, 0.5}})};
}

TEST_F(GlideTraces, ChannelsSumTransmitPairsAndSumAddsChannels) {
    const Scene s = scene(arena);
    const Args base = imaging(s.tx, s.rx, s.sc, 2);
    const std::vector<mxArray*> duet = run("glideduet", 1, with(base, {1, 4 * kFs}));
    const std::vector<mxArray*> ch = run("glidechannels", 1, base);
    const std::vector<mxArray*> sum = run("glidesum", 2, base);
    ASSERT_NE(duet[0], nullptr);
    ASSERT_NE(ch[0], nullptr);
    ASSERT_NE(sum[0], nullptr);
    const std::size_t rows = mxGetM(duet[0]);
    EXPECT_EQ(dims(duet[0]), (std::vector<mwSize>{rows, 2, 2, 2}));
    EXPECT_EQ(dims(ch[0]), (std::vector<mwSize>{rows, 2, 2}));
    EXPECT_EQ(dims(sum[0]), (std::vector<mwSize>{rows, 2}));
    EXPECT_EQ(dims(sum[1]), (std::vector<mwSize>{1, 1}));
    EXPECT_EQ(mxGetScalar(sum[1]), 0.0);

    const double tol = 1e-9 * max_abs(values(ch[0]));
    ASSERT_GT(tol, 0.0);
    for (std::size_t k = 0; k < 2; ++k) {
        std::vector<double> summed(rows, 0.0);
        for (std::size_t r = 0; r < 2; ++r) {
            const std::vector<double> c = column(ch[0], k * 2 + r, rows);
            std::vector<double> pairs(rows, 0.0);
            for (std::size_t e = 0; e < 2; ++e) {
                const std::vector<double> d = column(duet[0], (k * 2 + r) * 2 + e, rows);
                for (std::size_t q = 0; q < rows; ++q) pairs[q] += d[q];
            }
            EXPECT_LT(max_difference(c, pairs), tol) << k << " " << r;
            for (std::size_t q = 0; q < rows; ++q) summed[q] += c[q];
        }
        EXPECT_LT(max_difference(column(sum[0], k, rows), summed), tol) << k;
    }
    // Receive element 0 is silent in A-line 1: its traces stay exactly 0.
    for (double v : column(ch[0], 1 * 2 + 0, rows)) EXPECT_EQ(v, 0.0);
    for (std::size_t e = 0; e < 2; ++e)
        for (double v : column(duet[0], (1 * 2 + 0) * 2 + e, rows)) EXPECT_EQ(v, 0.0);

    // fs_sim defaults to 4 fs; another fs_sim keeps the output size.
    const std::vector<mxArray*> ch4 = run("glidechannels", 1, with(base, {4 * kFs}));
    EXPECT_EQ(values(ch4[0]), values(ch[0]));
    const std::vector<mxArray*> ch8 = run("glidechannels", 1, with(base, {8 * kFs}));
    EXPECT_EQ(dims(ch8[0]), dims(ch[0]));
}

TEST_F(GlideTraces, FluxchannelsAgreesWithFinelySampledGlidechannels) {
    const Scene s = scene(arena);
    // Delays that are no whole number of samples, both sides.
    mxArray* tx = transducer_array(arena, {rect(-1e-3, {1.0, 0.5}, {0.0, 33e-9}), rect(1e-3, {0.8, 1.0}, {21e-9, 0.0})});
    const Args base = imaging(tx, s.rx, s.sc, 2);
    const std::vector<mxArray*> flux = run("fluxchannels", 2, base);
    const std::vector<mxArray*> glide = run("glidechannels", 2, with(base, {64 * kFs}));
    ASSERT_NE(flux[0], nullptr);
    ASSERT_NE(glide[0], nullptr);
    EXPECT_EQ(dims(flux[0]), dims(glide[0]));
    EXPECT_EQ(mxGetScalar(flux[1]), 0.0);
    const std::vector<double> f = values(flux[0]), g = values(glide[0]);
    ASSERT_GT(max_abs(f), 0.0);
    EXPECT_LT(max_difference(f, g), 2e-4 * max_abs(f));
    // The coarse default rate interpolates less exactly (the burst ends in a
    // jump, which linear interpolation smears over a step of fs_sim).
    const std::vector<mxArray*> coarse = run("glidechannels", 1, base);
    const double err = max_difference(f, values(coarse[0]));
    EXPECT_GT(err, max_difference(f, g));
    EXPECT_LT(err, 0.2 * max_abs(f));
}

TEST_F(GlideTraces, SampledExcitationSideUsesItsOwnOperation) {
    // A transmit side driven by a sampled tone burst (complex decomposition)
    // and an analytic receive side: fluxchannels and glidechannels agree.
    std::vector<double> signal;
    const double ts = 1.0 / 400e6;
    for (int i = 0; i * ts < kPw; ++i) signal.push_back(std::sin(2 * kPi * kF0 * i * ts));
    mxArray* exc = sampled(arena, signal, ts, kPw);
    const Scene s = scene(arena);
    const Args base = imaging(s.tx, s.rx, s.sc, 2, exc, nullptr);
    const std::vector<mxArray*> flux = run("fluxchannels", 1, base);
    const std::vector<mxArray*> glide = run("glidechannels", 1, with(base, {64 * kFs}));
    const std::vector<mxArray*> analytic = run("fluxchannels", 1, imaging(s.tx, s.rx, s.sc, 2));
    ASSERT_NE(flux[0], nullptr);
    ASSERT_NE(glide[0], nullptr);
    const std::vector<double> f = values(flux[0]);
    ASSERT_GT(max_abs(f), 0.0);
    EXPECT_LT(max_difference(f, values(glide[0])), 2e-4 * max_abs(f));
    // The sampled burst is close to, but not the same as, the analytic one.
    const std::vector<double> a = values(analytic[0]);
    EXPECT_NE(f, a);
}

TEST_F(GlideTraces, NegativeDelaysGiveStartIndexAndWarning) {
    const double z = 5.1e-3, d = -400 / kFs;
    mxArray* late = transducer_array(arena, {rect(0.0, {1.0}, {d})});
    mxArray* el = transducer_array(arena, {rect(0.0, {1.0}, {0.0})});
    mxArray* sc = scatterers(arena, {{0.0, 0.0, z, 1.0}});
    const int a = static_cast<int>(std::floor((z / kSoundSpeed + d) * kFs));
    const int b = static_cast<int>(std::floor((z / kSoundSpeed + 0.0) * kFs));
    ASSERT_LT(a + b, 0);
    std::ostringstream text;
    text << "Due to negative time delays and the proximity of scatterers to the transducer face, "
            "image_data starts at t = "
         << (a + b) * (1.0 / kFs) << " seconds.";

    for (const char* name : {"glidechannels", "glidesum", "fluxchannels"}) {
        const std::vector<mxArray*> out = run(name, 2, imaging(late, el, sc, 1));
        ASSERT_NE(out[1], nullptr) << name;
        EXPECT_EQ(mxGetScalar(out[1]), a + b) << name;
        EXPECT_EQ(mexhost::warnings(), std::vector<std::string>{text.str()}) << name;
    }
    const std::vector<mxArray*> duet = run("glideduet", 2, with(imaging(late, el, sc, 1), {3}));
    ASSERT_NE(duet[1], nullptr);
    EXPECT_EQ(mxGetScalar(duet[1]), (a + b) / 3);

    // The early trace is the undelayed one moved up by 400 rows.
    const std::vector<mxArray*> early = run("glidechannels", 1, imaging(late, el, sc, 1));
    const std::vector<mxArray*> ref = run("glidechannels", 1, imaging(el, el, sc, 1));
    const std::vector<double> e = values(early[0]), r = values(ref[0]);
    ASSERT_GT(max_abs(r), 0.0);
    // Row q of the early trace stands for sample q + a + b, row q of the
    // reference for sample q; the delay moves the echo by -400 samples.
    for (std::size_t q = 0; q < r.size(); ++q) {
        const long moved = static_cast<long>(q) - 400 - (a + b);
        if (moved >= 1 && moved + 1 < static_cast<long>(e.size()) && q >= 1 && q + 1 < r.size()) {
            EXPECT_NEAR(e[static_cast<std::size_t>(moved)], r[q], 1e-6 * max_abs(r)) << q;
        }
    }
}

TEST_F(GlideTraces, SilentAlinesStayZeroAndMemoryIsReturned) {
    // A-line 1 has no transmitting element: its traces stay 0 in every plug-in.
    mxArray* tx = transducer_array(arena, {rect(0.0, {1.0, 0.0}, {0.0, 0.0})});
    mxArray* rx = transducer_array(arena, {rect(0.0, {1.0, 1.0}, {0.0, 0.0})});
    mxArray* sc = scatterers(arena, {{0.0, 0.0, 4e-3, 1.0}});
    for (const char* name : {"glidechannels", "glidesum", "fluxchannels"}) {
        const std::vector<mxArray*> out = run(name, 1, imaging(tx, rx, sc, 2));
        ASSERT_NE(out[0], nullptr) << name;
        const std::size_t rows = mxGetM(out[0]);
        EXPECT_GT(max_abs(column(out[0], 0, rows)), 0.0) << name;
        for (double v : column(out[0], 1, rows)) EXPECT_EQ(v, 0.0) << name;
    }
    const Args args = with(imaging(tx, rx, sc, 2), {1});
    const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    const std::vector<mxArray*> duet = run("glideduet", 1, args);
    const std::size_t rows = mxGetM(duet[0]);
    for (double v : column(duet[0], 1, rows)) EXPECT_EQ(v, 0.0);
    // Only the output outlives the call.
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays + 1);
}

// The rectangle is covered above; here the other four shapes, as pairs.
TEST_F(GlideTraces, EveryShapeAgreesBetweenShiftAndRecomputation) {
    Element ring = disc(0.0, 0.4e-3, {1.0, 0.7}, {0.0, 17e-9});
    ring.shape = "ring";
    ring.geometry = {{"inner_radius", 0.2e-3}, {"outer_radius", 0.6e-3}};
    Element shell = disc(0.0, 0.3e-3, {0.9, 1.0}, {5e-9, 0.0});
    shell.shape = "shel";
    shell.geometry = {{"radius", 1e-3}, {"rad_curvature", 8e-3}};
    Element annulus = shell;
    annulus.shape = "sph ring";
    annulus.geometry = {{"inner_radius", 0.4e-3}, {"outer_radius", 1.2e-3}, {"geometric_focus", 9e-3}};
    mxArray* sc = scatterers(arena, {{0.2e-3, -0.1e-3, 4.7e-3, 1.0}});
    const std::vector<std::pair<Element, Element>> pairs = {
        {disc(0.5e-3, -0.6e-3, {1.0, 0.4}, {12e-9, 0.0}), ring}, {shell, annulus}};
    for (const auto& p : pairs) {
        // Three whole cycles: the burst starts and ends without a jump.
        const Args base = imaging(transducer_array(arena, {p.first}), transducer_array(arena, {p.second}), sc, 2,
                                  pulse(arena, kF0, 0.6e-6), pulse(arena, kF0, 0.6e-6));
        const std::vector<mxArray*> flux = run("fluxchannels", 1, base);
        const std::vector<mxArray*> glide = run("glidechannels", 1, with(base, {64 * kFs}));
        ASSERT_NE(flux[0], nullptr) << p.first.shape;
        ASSERT_NE(glide[0], nullptr) << p.first.shape;
        const std::vector<double> f = values(flux[0]);
        ASSERT_GT(max_abs(f), 0.0) << p.first.shape;
        EXPECT_LT(max_difference(f, values(glide[0])), 2e-4 * max_abs(f)) << p.first.shape;
    }
}

// The calls of the Octave test (tests/octave/test_glide.m), whose values it
// checks under Octave: both hosts must give the same numbers.
TEST_F(GlideTraces, PinnedValuesSharedWithOctave) {
    const Scene s = scene(arena);
    mxArray* tx = transducer_array(arena, {rect(-1e-3, {1.0, 0.5}, {0.0, 33e-9}), rect(1e-3, {0.8, 1.0}, {21e-9, 0.0})});
    const Args base = imaging(tx, s.rx, s.sc, 2);
    const std::vector<mxArray*> sum = run("glidesum", 1, base);
    const std::vector<mxArray*> flux = run("fluxchannels", 1, base);
    ASSERT_NE(sum[0], nullptr);
    ASSERT_NE(flux[0], nullptr);
    const std::vector<double> v = values(sum[0]), f = values(flux[0]);
    double total = 0.0, flux_total = 0.0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        total += std::fabs(v[i]);
        if (std::fabs(v[i]) > std::fabs(v[where])) where = i;
    }
    for (double x : f) flux_total += std::fabs(x);
    EXPECT_EQ(mxGetM(sum[0]), 992u);
    EXPECT_NEAR(total, 13126.895524899188, 1e-10 * 13126.9);
    EXPECT_EQ(where + 1, 365u);  // as MATLAB counts
    EXPECT_NEAR(v[where], 307.04635379616263, 1e-10 * 307.05);
    EXPECT_NEAR(flux_total, 14876.171306679438, 1e-10 * 14876.2);
}

}  // namespace
