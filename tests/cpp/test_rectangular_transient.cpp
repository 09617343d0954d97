// The rectangle's transient nearfield methods: the direct method against the
// pressure built from the analytic impulse response, rho (h * v'), the
// decomposed methods against the direct one, the single-precision form
// against double, and the reusable work buffers against fnm_tsd.
#include "mexhost.h"
#include "rectangle_fixture.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rectfix;

using Factory = std::function<ExcitationFunction*()>;

// Time-vector settings handed to generatetimevectorfromminmaxdeltat as (dt, tmin, tmax). The
// defaults give a 2e-8 s step from 0 to 12 µs, about 600 samples.
struct Window {
    double dt = 2e-8, tmin = 0.0, tmax = 12e-6;
};

// One run's output. The sample times come from TimeSamples, and the pressure uses the same
// sample-major layout the transducer writes. For example, with np = 6, sample 3 of point 2 is p[3
// * 6 + 2] = p[20].
struct Traces {
    std::vector<double> t;  // sample times
    std::vector<double> p;  // sample-major, npoints per sample
    std::size_t np = 0;
    double at(std::size_t k, std::size_t i) const { return p[k * np + i]; }
};

// Runs one transient method of an element built from s at the given local
// points; the output buffer starts at `fill`.  body, when given, replaces the
// single method call (it receives the wired element).
Traces run(const Piston& s, const std::vector<Vec3>& local, const Factory& make, Method method, Window w,
           double delay = 0.0, double fill = 0.0,
           const std::function<void(RectangularTransducer&, TimeSamples&)>& body = nullptr) {
    // Test points are written in the element frame and mapped through to_world. The grid and the
    // transducer's own center and Euler angles then decide where they fall relative to the face.
    std::vector<Vec3> world;
    for (const Vec3& p : local) world.push_back(s.to_world(p));
    Traces out;
    out.np = local.size();
    // All library work happens inside mexhost::run_call. A library error ends the call there, and
    // the tests below catch it from run as mexhost::CallError.
    mexhost::run_call([&] {
        CoordinateGrid grid;
        fill_grid(grid, world);
        Medium medium = make_medium(s);
        NumericalIntegration q;
        // The quadrature is sized to the fixture's ndiv and its Gauss points are computed before
        // the transducer gets a pointer to it.
        q.allocate_memory(s.ndiv);
        q.gauss_quadrature();
        TimeSamples ts;
        ts.generatetimevectorfromminmaxdeltat(w.dt, w.tmin, w.tmax);
        for (int k = 0; k < ts.nt; ++k) out.t.push_back(ts.time_index_value(k));
        // The buffer is sized nt times the number of points, and every entry starts at fill. A
        // nonzero fill shows whether a method adds to the output or overwrites it.
        out.p.assign(static_cast<std::size_t>(ts.nt) * local.size(), fill);
        // A null factory leaves the excitation null. The impulse-response run relies on this, and
        // so does the test that expects an unwired excitation to end the call.
        std::unique_ptr<ExcitationFunction> e(make ? make() : nullptr);
        RectangularTransducer t(s.width, s.height);
        double center[3] = {s.center.x, s.center.y, s.center.z};
        double euler[3] = {s.euler.x, s.euler.y, s.euler.z};
        t.set_center(center);
        t.set_euler(euler);
        t.set_amplitude(s.amplitude);
        t.set_time_delay(delay);
        t.set_global_coordinate_grid(&grid);
        t.set_time_vector(&ts);
        t.set_medium(&medium);
        t.set_integral_pointer(&q);
        // The transducer writes straight into out.p's storage, so out.p must not be resized while
        // the lambda runs.
        t.set_transient_pressure_pointer(out.p.data());
        t.excitation = e.get();
        // When body is given, method is not called and may be null. Any checks inside body run
        // within the same run_call.
        if (body)
            body(t, ts);
        else
            EXPECT_EQ((t.*method)(), 0);
    });
    return out;
}

// Shared carrier frequency and pulse width. The analytic HanningPulse objects built inside the
// tests use the same values, so they reproduce the excitation the transducer sees.
const double kF0 = 1e6, kPulse = 2e-6;

Factory hanning(double A0 = 1.0) {
    // Each call of the factory builds a fresh pulse, so every run owns its own excitation through
    // its unique_ptr.
    return [A0] { return new HanningPulse(A0, kF0, kPulse, 0.0, 2); };
}
Factory tone(double A0 = 1.0) {
    return [A0] { return new ToneBurst(A0, kF0, kPulse, 0.0, 1); };
}
// A tone burst built with the default constructor and given its parameters
// member by member, as library code may do; its type number stays unset.
Factory hand_built_tone() {
    return [] {
        ToneBurst* e = new ToneBurst();
        e->A0 = 1.2;
        e->f0 = kF0;
        e->pulse_width = kPulse;
        // The angular frequencies are derived by hand because the default constructor sets none of
        // them. Here w0 = 2π·1e6 ≈ 6.28e6 rad/s, and ww = 2π/2e-6 ≈ 3.14e6 rad/s.
        e->w0 = kF0 * 6.28318530717958;
        e->ww = 6.28318530717958 / kPulse;
        return e;
    };
}
Factory tcubed() {
    // A0 scaled so that the peak is of order 1.
    return [] { return new TCubedPulse(1e18, kF0, kPulse, 1.5e6, 3); };
}

// A Hanning-weighted two-cycle burst sampled every ts, as the sampled excitation.
Factory sampled(double ts, int n) {
    // Samples 0 to n-1 span T = (n-1)·ts. With ts = 2e-8 and n = 101, T = 2 µs, which is two 1 MHz
    // cycles under a Hanning window that is zero at both ends.
    return [ts, n] {
        mxArray* sig = mxCreateDoubleMatrix(1, n, mxREAL);
        double* v = mxGetPr(sig);
        for (int i = 0; i < n; ++i) {
            const double t = i * ts, T = (n - 1) * ts;
            v[i] = 0.5 * (1 - std::cos(2 * kPi * t / T)) * std::sin(2 * kPi * kF0 * t);
        }
        // The duration passed is (n-1)·ts, the same T that the window uses.
        return new ExcitationFunction(sig, ts, (n - 1) * ts, 0.0, 0);
    };
}

// Largest absolute pressure over all samples and points. It scales the relative tolerances, and it
// is 0 for an all-zero run.
double peak(const Traces& r) {
    double m = 0;
    for (double v : r.p) m = std::max(m, std::fabs(v));
    return m;
}

// Points in the element frame (a = 2 mm, b = 3 mm): on axis, inside, near a
// corner inside, beside an edge, beyond a corner, on an edge line.
std::vector<Vec3> points() {
    return {{0, 0, 5e-3},       {0.7e-3, -1.1e-3, 2e-3}, {1.5e-3, 2.4e-3, 3e-3},
            {4e-3, 1e-3, 3e-3}, {-5e-3, -6e-3, 4e-3},    {2e-3, 0.5e-3, 6e-3}};
}

// ---------------------------------------------------------------------------

TEST(RectangleTransient, DirectMethodEqualsDensityTimesImpulseResponseConvolvedWithVelocityDerivative) {
    Piston s;
    s.center = {1e-3, 2e-3, -3e-3};
    s.euler = {0.2, 0.4, -0.3};
    s.amplitude = 1.3;
    const std::vector<Vec3> pts = points();
    const double delay = 1.2e-6;
    Window w;
    w.dt = 2e-8;
    w.tmin = 0.4e-6;
    w.tmax = 12e-6;

    // h on a fine grid, and v' on the same grid: p(t) = rho sum_j h(t_j) v'(t - t_d - t_j) dth.
    const double dth = 5e-11;
    Window fine;
    fine.dt = dth;
    fine.tmin = 0;
    fine.tmax = 10e-6;
    // With a null excitation and fine.tmin = 0, h.at(j, i) is the impulse response at t = j·dth.
    // This is what the sum below treats it as.
    const Traces h = run(s, pts, nullptr, &RectangularTransducer::impulse_response, fine);
    HanningPulse v(1.0, kF0, kPulse, 0.0, 2);
    // nv = 2e-6 / 5e-11 + 1 = 40001 samples, covering the whole pulse derivative from 0 to kPulse.
    const int nv = static_cast<int>(std::lround(kPulse / dth)) + 1;
    std::vector<double> dv(nv);
    for (int j = 0; j < nv; ++j) dv[j] = v.derivative(j * dth);

    const Traces got = run(s, pts, hanning(), &RectangularTransducer::fnm_transient, w, delay);
    // Tolerance scale.
    const double scale = s.rho * s.c * s.amplitude * 2.0;  // rho c times the pulse peak
    const std::size_t nh = h.t.size();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        int nonzero = 0;
        for (std::size_t k = 0; k < got.t.size(); ++k) {
            // m is the fine-grid index of t - delay. The coarse step 2e-8 is 400 fine steps, and
            // tmin - delay = -0.8e-6 is -16000 of them, so every coarse time lands on the fine
            // grid.
            const long m = std::lround((got.t[k] - delay) / dth);
            ASSERT_NEAR(m * dth, got.t[k] - delay, 1e-15);
            double sum = 0;
            // The bounds keep m - j within [0, nv-1] and j inside the impulse response. For
            // negative m, for example m = -16000 at t = 0.4 µs, the loop is empty and the expected
            // pressure is 0.
            for (long j = std::max(0L, m - nv + 1); j <= m && j < static_cast<long>(nh); ++j)
                sum += h.at(j, i) * dv[m - j];
            const double want = s.rho * sum * dth;
            EXPECT_NEAR(got.at(k, i), want, 5e-4 * scale) << "point " << i << " t " << got.t[k];
            // The count guards against a vacuous pass. More than 20 samples per point must carry
            // at least 1% of the scale.
            if (std::fabs(want) > 0.01 * scale) ++nonzero;
        }
        EXPECT_GT(nonzero, 20) << "point " << i;
    }
}

TEST(RectangleTransient, DecompositionEqualsDirectEvaluationForEveryPulse) {
    Piston s;
    s.ndiv = 24;
    s.center = {0.5e-3, -1e-3, 1e-3};
    s.euler = {-0.3, 0.2, 0.5};
    s.amplitude = 0.8;
    std::vector<Vec3> pts = points();
    // The extra point behind the face is checked below to give zero at every sample.
    pts.push_back({0.3e-3, 0.2e-3, -1e-3});  // behind the face
    Window w;
    w.dt = 1.7e-8;
    w.tmin = 1.1e-6;
    w.tmax = 11e-6;
    struct Case {
        const char* name;
        Factory make;
    };
    // Each case runs with both delays. The hand-built tone burst checks that a pulse whose type
    // number was never set still works in the decomposed paths.
    const Case cases[] = {{"tone burst", tone(1.5)},
                          {"hanning", hanning(0.7)},
                          {"t-cubed", tcubed()},
                          {"hand-built tone burst", hand_built_tone()}};
    for (const Case& c : cases)
        for (double delay : {0.0, 0.9e-6}) {
            const Traces ref = run(s, pts, c.make, &RectangularTransducer::fnm_transient, w, delay);
            const Traces tsd = run(s, pts, c.make, &RectangularTransducer::fnm_tsd, w, delay);
            const Traces fd = run(s, pts, c.make, &RectangularTransducer::fnm_fdtsd, w, delay);
            // The tolerance is relative to the direct result's peak. The ASSERT rules out a zero
            // peak, which would make the tolerance zero and the comparison empty.
            const double tol = 1e-9 * peak(ref);
            ASSERT_GT(peak(ref), 0.0);
            for (std::size_t j = 0; j < ref.p.size(); ++j) {
                EXPECT_NEAR(tsd.p[j], ref.p[j], tol) << c.name << " delay " << delay << " entry " << j;
                EXPECT_EQ(fd.p[j], tsd.p[j]) << "an analytic pulse has only the real decomposition";
            }
            // pts.size() - 1 is the point behind the face.
            for (std::size_t k = 0; k < ref.t.size(); ++k) EXPECT_EQ(tsd.at(k, pts.size() - 1), 0.0);
        }
}

TEST(RectangleTransient, ComplexDecompositionOfASampledSignalEqualsDirectEvaluation) {
    Piston s;
    s.ndiv = 8;
    s.euler = {0.1, -0.2, 0.3};
    s.amplitude = 1.4;
    const std::vector<Vec3> pts = points();
    Window w;
    w.dt = 2e-8;
    w.tmin = 0.5e-6;
    w.tmax = 8e-6;
    // The signal is sampled at the window's own step, 2e-8 s, over 101 samples, so this case uses
    // the complex decomposition.
    const Factory make = sampled(2e-8, 101);
    for (double delay : {0.0, 0.35e-6}) {
        const Traces ref = run(s, pts, make, &RectangularTransducer::fnm_transient, w, delay);
        const Traces fd = run(s, pts, make, &RectangularTransducer::fnm_fdtsd, w, delay);
        const double tol = 1e-9 * peak(ref);
        // The peak must exceed 0.1·rho·c, so a near-silent field cannot pass the relative check.
        ASSERT_GT(peak(ref), 0.1 * s.rho * s.c);
        for (std::size_t j = 0; j < ref.p.size(); ++j) EXPECT_NEAR(fd.p[j], ref.p[j], tol) << "entry " << j;
    }
}

TEST(RectangleTransient, SinglePrecisionAgreesWithDouble) {
    Piston s;
    s.ndiv = 20;
    s.center = {1e-3, 0, 2e-3};
    s.euler = {0.3, 0.1, -0.4};
    const std::vector<Vec3> pts = points();
    Window w;
    w.dt = 1.3e-8;
    w.tmin = 0.2e-6;
    w.tmax = 11e-6;
    for (const Factory& make : {tone(), hanning(), tcubed()}) {
        const Traces ref = run(s, pts, make, &RectangularTransducer::fnm_tsd, w, 0.7e-6);
        // Single precision is held to 5e-5 of the double-precision peak, for each of the three
        // analytic pulses with a 0.7 µs delay.
        const Traces got = run(s, pts, make, &RectangularTransducer::fnm_tsd_low_precision, w, 0.7e-6);
        const double tol = 5e-5 * peak(ref);
        for (std::size_t j = 0; j < ref.p.size(); ++j) EXPECT_NEAR(got.p[j], ref.p[j], tol) << "entry " << j;
    }
}

TEST(RectangleTransient, WorkBuffersGiveFnmTsdAndAreAllReturned) {
    Piston s;
    s.ndiv = 12;
    s.euler = {0.2, 0.0, 0.1};
    s.amplitude = 1.1;
    const std::vector<Vec3> pts = points();
    Window w;
    w.dt = 2e-8;
    w.tmin = 0.0;
    w.tmax = 10e-6;
    const double delay = 0.5e-6;
    const Traces ref = run(s, pts, hanning(), &RectangularTransducer::fnm_tsd, w, delay);

    // init, two calls (contributions add), free: the host's block count is back
    // where it was.
    const Traces twice = run(s, pts, hanning(), nullptr, w, delay, 0.0, [](RectangularTransducer& t, TimeSamples&) {
        const std::size_t blocks = mexhost::live_blocks();
        EXPECT_EQ(t.init_fnm_tsd(), 0);
        // The count of 12 is the number of host allocations that init_fnm_tsd makes, as this test
        // pins it.
        EXPECT_EQ(mexhost::live_blocks(), blocks + 12);
        EXPECT_EQ(t.call_fnm_tsd(), 0);
        EXPECT_EQ(t.call_fnm_tsd(), 0);
        EXPECT_EQ(mexhost::live_blocks(), blocks + 12) << "calls take no memory of their own that outlives them";
        EXPECT_EQ(t.free_fnm_tsd(), 0);
        EXPECT_EQ(mexhost::live_blocks(), blocks);
        EXPECT_EQ(t.free_fnm_tsd(), 0) << "a second free releases nothing twice";
        EXPECT_EQ(mexhost::live_blocks(), blocks);
    });
    // The buffer starts at zero and each call adds one full field, so two calls give twice the
    // single-call result.
    for (std::size_t j = 0; j < ref.p.size(); ++j) EXPECT_NEAR(twice.p[j], 2 * ref.p[j], 1e-12 * peak(ref));

    // A shorter refresh of the time vector: the first nt_local samples are
    // computed over the shorter vector, the rest of the output is untouched.
    Window shorter = w;
    shorter.tmax = 6e-6;
    // The reference for the partial refresh is computed directly over the shorter 6 µs vector.
    const Traces part = run(s, pts, hanning(), &RectangularTransducer::fnm_tsd, shorter, delay);
    // The transducer is wired with the full 10 µs vector, so the output keeps its full length
    // after the time vector is shortened. Entries past the shorter vector must keep their fill of
    // 0.
    const Traces local = run(s, pts, hanning(), nullptr, w, delay, 0.0, [&](RectangularTransducer& t, TimeSamples& ts) {
        const std::size_t blocks = mexhost::live_blocks();
        t.init_fnm_tsd();
        t.init_fnm_tsd();  // a repeated init returns the earlier buffers first
        ts.updatetimevectorfromminmaxdeltat(shorter.dt, shorter.tmin, shorter.tmax);
        EXPECT_EQ(t.call_fnm_tsd(), 0);
        t.free_fnm_tsd();
        EXPECT_EQ(mexhost::live_blocks(), blocks);
    });
    const std::size_t nloc = part.t.size();
    // This confirms the shorter window really has fewer samples, so the untouched tail is not
    // empty.
    ASSERT_LT(nloc, local.t.size());
    for (std::size_t k = 0; k < local.t.size(); ++k)
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_EQ(local.at(k, i), k < nloc ? part.at(k, i) : 0.0) << k << " " << i;
}

TEST(RectangleTransient, WorkBufferMisuseEndsTheCallWithAMessage) {
    Piston s;
    s.ndiv = 4;
    const std::vector<Vec3> pts = {{0, 0, 2e-3}};
    Window w;
    w.tmax = 2e-6;
    // Returns the message of the error that ended the call, or an empty string if the body ran
    // without one.
    auto error_of = [&](const std::function<void(RectangularTransducer&, TimeSamples&)>& body) {
        try {
            run(s, pts, hanning(), nullptr, w, 0.0, 0.0, body);
        } catch (const mexhost::CallError& e) {
            return e.message();
        }
        return std::string();
    };
    EXPECT_EQ(error_of([](RectangularTransducer& t, TimeSamples&) { t.call_fnm_tsd(); }),
              "call_fnm_tsd: the work buffers are not set up; call init_fnm_tsd first.\n");
    const std::string too_big =
        "call_fnm_tsd: the quadrature order, the excitation's number of terms or the number of time samples exceeds "
        "what init_fnm_tsd sized the work buffers for.\n";
    EXPECT_EQ(error_of([](RectangularTransducer& t, TimeSamples& ts) {
                  t.init_fnm_tsd();
                  // At init the window was 0 to 2 µs at 2e-8 s, about 100 samples. This vector has
                  // about 400 samples at 1e-8 s, more than the buffers were sized for.
                  ts.generatetimevectorfromminmaxdeltat(1e-8, 0, 4e-6);  // more samples than at init
                  t.call_fnm_tsd();
              }),
              too_big);
    EXPECT_EQ(error_of([](RectangularTransducer& t, TimeSamples&) {
                  t.init_fnm_tsd();
                  t.free_fnm_tsd();
                  t.call_fnm_tsd();
              }),
              "call_fnm_tsd: the work buffers are not set up; call init_fnm_tsd first.\n");
}

TEST(RectangleTransient, UnwiredExcitationEndsTheCall) {
    // init_fnm_tsd is listed with the methods because it also needs the excitation before it can
    // size its buffers.
    const Method all[] = {&RectangularTransducer::fnm_transient, &RectangularTransducer::fnm_tsd,
                          &RectangularTransducer::fnm_fdtsd, &RectangularTransducer::fnm_tsd_low_precision,
                          &RectangularTransducer::init_fnm_tsd};
    Piston s;
    s.ndiv = 4;
    for (Method m : all) {
        std::string message;
        try {
            // The null factory leaves the excitation unset, and Window() uses the defaults.
            run(s, {{0, 0, 2e-3}}, nullptr, m, Window());
        } catch (const mexhost::CallError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, "A transient field operation needs the element's excitation.");
    }
}

TEST(RectangleTransient, OutputIsAddedToAndSilentOrUnreachableTermsAddNothing) {
    const Method all[] = {&RectangularTransducer::fnm_transient, &RectangularTransducer::fnm_tsd,
                          &RectangularTransducer::fnm_fdtsd, &RectangularTransducer::fnm_tsd_low_precision};
    Piston s;
    s.ndiv = 6;
    const std::vector<Vec3> pts = {{0, 0, 2e-3}, {0, 0, -2e-3}};
    Window w;
    w.dt = 2e-8;
    w.tmax = 5e-6;
    for (Method m : all) {
        // Filling with 3.0 instead of 0 shows each method adds its field onto the buffer. The
        // second point, behind the face, must stay at zero.
        const Traces clean = run(s, pts, hanning(), m, w);
        const Traces onto = run(s, pts, hanning(), m, w, 0.0, 3.0);
        for (std::size_t j = 0; j < clean.p.size(); ++j) EXPECT_NEAR(onto.p[j], clean.p[j] + 3.0, 1e-9);
        for (std::size_t k = 0; k < clean.t.size(); ++k) EXPECT_EQ(clean.at(k, 1), 0.0) << "behind the face";
        EXPECT_GT(peak(clean), 0.0);

        const Traces silent = run(s, pts, hanning(), m, w, 0.0, 0.0, [&](RectangularTransducer& t, TimeSamples&) {
            // At this amplitude each method is expected to write exact zeros and allocate nothing
            // that outlives the call.
            t.set_amplitude(1e-11);
            const std::size_t blocks = mexhost::live_blocks();
            EXPECT_EQ((t.*m)(), 0);
            EXPECT_EQ(mexhost::live_blocks(), blocks);
        });
        for (double v : silent.p) EXPECT_EQ(v, 0.0);
        // Delays far beyond either end of the time vector, a zero sound speed:
        // every window is empty, nothing overflows.
        for (double delay : {1e300, -1e300, HUGE_VAL, -HUGE_VAL, 1e15, -1e15}) {
            const Traces far = run(s, pts, hanning(), m, w, delay);
            for (double v : far.p) EXPECT_EQ(v, 0.0) << delay;
        }
        Piston mute = s;
        // With a zero sound speed only finiteness is required, not particular values.
        mute.c = 0.0;
        const Traces r = run(mute, pts, hanning(), m, w);
        for (double v : r.p) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(RectangleTransient, InsideTheShadowThePlaneWaveArrivesAtDepthOverSoundSpeed) {
    // Before the first edge arrival the pressure on axis is the plane wave
    // rho c v(t - z/c) alone.
    Piston s;
    // A 20 mm square face makes the on-axis point at 3 mm deep lie well inside the shadow of the
    // edges.
    s.ndiv = 32;
    s.width = 20e-3;
    s.height = 20e-3;
    const double z = 3e-3;
    Window w;
    w.dt = 1e-8;
    w.tmax = 6e-6;
    const Traces r = run(s, {{0, 0, z}}, hanning(), &RectangularTransducer::fnm_tsd, w);
    HanningPulse v(1.0, kF0, kPulse, 0.0, 2);
    // The nearest edges are 10 mm off axis, so the first edge wave arrives at sqrt(3² + 10²) mm ≈
    // 10.44 mm divided by c. Only samples before that time are compared with the plane wave.
    const double t_edge = std::sqrt(z * z + 10e-3 * 10e-3) / s.c;
    for (std::size_t k = 0; k < r.t.size() && r.t[k] < t_edge; ++k)
        EXPECT_NEAR(r.p[k], s.rho * s.c * v.at(r.t[k] - z / s.c), 1e-6 * s.rho * s.c) << r.t[k];
}

}  // namespace
