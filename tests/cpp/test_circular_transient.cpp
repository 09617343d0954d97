// Transient field of the flat circular piston: every method against the
// pressure rho0 d/dt (h * v) built from the disc's own impulse response h, the
// decompositions against the direct evaluation, single against double
// precision, the Rayleigh sum's convergence, the sample windows at the edges of
// the time vector, and the region and silence rules.
#include "circ_transient_fixture.h"
#include "transducers/circular_transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace circtest;

namespace {

const double a = 5e-3;
const double c = 1500;

// Points in the element frame (the element sits at the origin unless placed):
// on the axis, inside the shadow of the face, on the face, outside the shadow.
std::vector<Point> field_points() {
    return {{0, 0, 12e-3}, {0.4 * a, 0.3 * a, 1.5 * a}, {0.5 * a, 0, 0}, {1.8 * a, 0, 0.7 * a}, {6 * a, 2 * a, 10 * a}};
}

// The same with the point on the face lifted off it, so that a placed element
// does not see it behind the face through rounding.
std::vector<Point> lifted_field_points() {
    std::vector<Point> pts = field_points();
    pts[2].z = 1e-6;
    return pts;
}

void place(Transducer& t) {
    t.set_center(1e-3, -2e-3, 0.5e-3);
    t.set_euler(0.3, -0.2, 0.7);
}

// The world point that the placement of place() maps to local point l.
Point to_world(Point l) {
    const double sa = std::sin(0.3), ca = std::cos(0.3), sb = std::sin(-0.2), cb = std::cos(-0.2), sg = std::sin(0.7),
                 cg = std::cos(0.7);
    const double r[3][3] = {{ca * cg + sa * sb * sg, cb * sg, ca * sb * sg - sa * cg},
                            {sa * sb * cg - ca * sg, cb * cg, sa * sg + ca * sb * cg},
                            {sa * cb, -sb, ca * cb}};
    return {1e-3 + l.x * r[0][0] + l.y * r[1][0] + l.z * r[2][0], -2e-3 + l.x * r[0][1] + l.y * r[1][1] + l.z * r[2][1],
            0.5e-3 + l.x * r[0][2] + l.y * r[1][2] + l.z * r[2][2]};
}

struct Drive {
    double amplitude = 0.8;
    double delay = 1.5e-6;
    double dt = 2e-8;
};

// The pressure rho0 d/dt (h * v) = rho0 (h * v') at the sample times of `out`,
// h being the element's own impulse response (amplitude and delay included),
// sampled every 5e-11 s over its window.  Each jump of h costs at most
// rho0 c 5e-11 max|v'|, a few 1e-4 of the peak pressure.
std::vector<double> impulse_oracle(Transducer& e, const std::vector<Point>& pts, const Medium& m,
                                   const MakeExcitation& make, const Trace& out) {
    std::unique_ptr<ExcitationFunction> v(make());
    std::vector<double> p(out.p.size(), 0.0);
    const double dth = 5e-11;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        Trace one = run_transient(e, op_impulse, {pts[i]}, m, 8, make, 1.0, 0.0, 0.0);
        Trace h = run_transient(e, op_impulse, {pts[i]}, m, 8, make, dth, one.begin - 2 * dth, one.end + 2 * dth);
        for (std::size_t k = 0; k < out.t.size(); ++k) {
            if (out.t[k] < one.begin || out.t[k] > one.end + v->pulse_width) continue;
            double sum = 0;
            for (std::size_t j = 0; j < h.t.size(); ++j)
                if (h.p[j] != 0.0) sum += h.p[j] * v->derivative(out.t[k] - h.t[j]);
            p[k * pts.size() + i] = m._rho_density * sum * dth;
        }
    }
    return p;
}

Trace run(Transducer& e, int (*op)(Transducer&), const std::vector<Point>& pts, const MakeExcitation& make,
          const Drive& s = Drive(), int N = 96, double tmin = 0.0, double tmax = 5e-5) {
    return run_transient(e, op, pts, water(0.0), N, make, s.dt, tmin, tmax);
}

struct Pulse {
    const char* name;
    MakeExcitation make;
};

std::vector<Pulse> pulses() { return {{"Hanning", hanning(1.3)}, {"tone burst", tone_burst(0.9)}}; }

}  // namespace

TEST(CircularTransient, EveryMethodIsRhoTimesTheDerivativeOfImpulseResponseConvolvedWithTheDrive) {
    const Drive s;
    std::vector<Point> pts;
    for (Point l : lifted_field_points()) pts.push_back(to_world(l));
    struct Method {
        const char* name;
        int (*op)(Transducer&);
        double tolerance;  // relative to the trace's peak
    };
    const std::vector<Method> methods = {{"fnm_tsd", op_tsd, 5e-4},
                                         {"fnm_fdtsd", op_fdtsd, 5e-4},
                                         {"fnm_transient", op_transient, 5e-4},
                                         {"fnm_tsd_low_precision", op_low_precision, 5e-4},
                                         {"fnm_tsd_sse", op_sse, 5e-4}};
    for (const Pulse& pulse : pulses()) {
        CircularTransducer e(a);
        place(e);
        e.set_amplitude(s.amplitude);
        e.set_time_delay(s.delay);
        const Trace reference = run(e, op_tsd, pts, pulse.make, s);
        const std::vector<double> want = impulse_oracle(e, pts, water(0.0), pulse.make, reference);
        for (const Method& method : methods) {
            // The tone burst's kink at its start needs many nodes off the axis.
            const Trace r = run(e, method.op, pts, pulse.make, s, 400);
            ASSERT_EQ(r.status, 0);
            for (std::size_t i = 0; i < pts.size(); ++i) {
                double peak = 0, err = 0;
                for (std::size_t k = 0; k < r.t.size(); ++k) {
                    peak = std::fmax(peak, std::fabs(want[k * pts.size() + i]));
                    err = std::fmax(err, std::fabs(r.at(k, i) - want[k * pts.size() + i]));
                }
                EXPECT_GT(peak, 1e4) << pulse.name << " point " << i;
                EXPECT_LE(err, method.tolerance * peak) << method.name << ", " << pulse.name << ", point " << i;
            }
        }
    }
}

TEST(CircularTransient, OnTheAxisTheTraceIsTheDifferenceOfTwoDelayedPulses) {
    const Drive s;
    const double z = 12e-3;
    for (const Pulse& pulse : pulses()) {
        std::unique_ptr<ExcitationFunction> v(pulse.make());
        CircularTransducer e(a);
        e.set_amplitude(s.amplitude);
        e.set_time_delay(s.delay);
        for (auto op : {op_tsd, op_transient}) {
            const Trace r = run(e, op, {{0, 0, z}}, pulse.make, s, 16);
            double peak = 0;
            for (std::size_t k = 0; k < r.t.size(); ++k) {
                const double want = s.amplitude * 1000 * c *
                                    (v->at(r.t[k] - z / c - s.delay) - v->at(r.t[k] - std::hypot(z, a) / c - s.delay));
                peak = std::fmax(peak, std::fabs(want));
                EXPECT_NEAR(r.p[k], want, 1e-9 * 1000 * c) << pulse.name << " t " << r.t[k];
            }
            EXPECT_GT(peak, 0.5 * 1000 * c);
        }
    }
}

// A disc of zero radius has no area: every method adds exactly nothing, also on its
// axis where the rim distance of every node is 0.
TEST(CircularTransient, ZeroRadiusDiscAddsNothing) {
    const Drive s;
    for (auto op : {op_tsd, op_transient, op_low_precision, op_sse, op_rayleigh}) {
        CircularTransducer e(0.0);
        const Trace r = run(e, op, {{0, 0, 5e-3}, {1e-3, 0, 5e-3}}, pulses()[0].make, s, 8);
        for (double v : r.p) EXPECT_EQ(v, 0.0);
    }
}

TEST(CircularTransient, DecompositionsAgreeWithTheDirectEvaluation) {
    const Drive s;
    const std::vector<Point> pts = field_points();
    struct Case {
        const char* name;
        MakeExcitation make;
        int (*op)(Transducer&);
    };
    // The complex decomposition of a sampled signal; an analytic pulse has
    // none, and fnm_fdtsd then gives the real decomposition's result.
    const MakeExcitation signal = sampled_from(hanning(1.3), 2.5e-8, 121);
    const std::vector<Case> cases = {{"Hanning, real", hanning(1.3), op_tsd},
                                     {"tone burst, real", tone_burst(0.9), op_tsd},
                                     {"t-cubed, real", t_cubed(1e18, 1e6, 3e-6, 1.5e6), op_tsd},
                                     {"tone burst, complex form of a pulse", tone_burst(0.9), op_fdtsd},
                                     {"sampled Hanning, complex", signal, op_fdtsd}};
    for (const Case& cs : cases) {
        CircularTransducer e(a);
        e.set_amplitude(s.amplitude);
        e.set_time_delay(s.delay);
        const Trace direct = run(e, op_transient, pts, cs.make, s);
        const Trace r = run(e, cs.op, pts, cs.make, s);
        ASSERT_EQ(r.status, 0);
        EXPECT_GT(direct.peak(), 1e5) << cs.name;
        EXPECT_LE(max_abs_difference(r.p, direct.p), 1e-7 * direct.peak()) << cs.name;
    }
}

TEST(CircularTransient, SinglePrecisionAgreesWithDoubleToSinglePrecision) {
    const Drive s;
    const std::vector<Point> pts = field_points();
    for (const Pulse& pulse : pulses()) {
        CircularTransducer e(a);
        e.set_amplitude(s.amplitude);
        e.set_time_delay(s.delay);
        const Trace twice = run(e, op_tsd, pts, pulse.make, s);
        const Trace low = run(e, op_low_precision, pts, pulse.make, s);
        const Trace sse = run(e, op_sse, pts, pulse.make, s);
        EXPECT_LE(max_abs_difference(low.p, twice.p), 2e-5 * twice.peak()) << pulse.name;
        EXPECT_LE(max_abs_difference(sse.p, twice.p), 2e-5 * twice.peak()) << pulse.name;
        EXPECT_LE(max_abs_difference(sse.p, low.p), 2e-5 * twice.peak()) << pulse.name;
    }
}

// The midpoint sum converges as 1/N^2 for the Hanning pulse, whose derivative is
// continuous, and only as 1/N for the tone burst, whose derivative jumps at
// both ends.
TEST(CircularTransient, RayleighSumConvergesToTheNearfieldResult) {
    const Drive s;
    // The Rayleigh sum's 1/R makes the face itself a poor place for it.
    const std::vector<Point> pts = {{0, 0, 12e-3}, {0.4 * a, 0.3 * a, 1.5 * a}, {1.8 * a, 0, 0.7 * a}};
    struct Case {
        Pulse pulse;
        double ratio;  // of the errors at N and 2N
        double final_error;
    };
    for (const Case& cs : {Case{{"Hanning", hanning(1.3)}, 0.3, 4e-4}, Case{{"tone burst", tone_burst(0.9)}, 0.6, 3e-2}}) {
        CircularTransducer e(a);
        e.set_amplitude(s.amplitude);
        e.set_time_delay(s.delay);
        const Trace want = run(e, op_tsd, pts, cs.pulse.make, s, 400);
        double previous = INFINITY;
        for (int N : {20, 40, 80}) {
            const Trace r = run(e, op_rayleigh, pts, cs.pulse.make, s, N);
            ASSERT_EQ(r.status, 0);
            const double err = max_abs_difference(r.p, want.p) / want.peak();
            EXPECT_LT(err, previous * cs.ratio) << cs.pulse.name << " N " << N;
            previous = err;
        }
        EXPECT_LT(previous, cs.final_error) << cs.pulse.name;
    }
}

// A time vector that starts after the first arrivals and ends before the last
// ones gives the samples of a complete run at those times.
TEST(CircularTransient, TracesAreCutAtBothEndsOfTheTimeVector) {
    Drive s;
    s.dt = 2.5e-8;
    const std::vector<Point> pts = field_points();
    const double tmax = 4e-5;
    for (auto op : {op_tsd, op_fdtsd, op_transient, op_low_precision, op_sse, op_rayleigh}) {
        CircularTransducer e(a);
        e.set_amplitude(s.amplitude);
        e.set_time_delay(s.delay);
        const Trace full = run(e, op, pts, hanning(1.3), s, 24, 0.0, tmax);
        const std::size_t first = 400, last = 700;  // samples 1e-5 to 1.75e-5 s
        const Trace cut = run(e, op, pts, hanning(1.3), s, 24, first * s.dt, last * s.dt);
        ASSERT_EQ(cut.t.size(), last - first + 1);
        double d = 0;
        for (std::size_t k = 0; k < cut.t.size(); ++k)
            for (std::size_t i = 0; i < pts.size(); ++i)
                d = std::fmax(d, std::fabs(cut.at(k, i) - full.at(first + k, i)));
        EXPECT_LE(d, 1e-6 * full.peak());
        // Wholly before every arrival or wholly after: zeros.
        for (double t0 : {0.0, 1e-3}) {
            const Trace none = run(e, op, pts, hanning(1.3), s, 24, t0, t0 + 1e-6);
            EXPECT_EQ(none.peak(), 0.0);
        }
    }
}

TEST(CircularTransient, PointsBehindTheFaceAndSilentElementsGetNothing) {
    const std::vector<Point> pts = {{0, 0, -1e-3}, {0.2 * a, 0, 4 * a}, {0.2 * a, 0, -1e-12}};
    for (auto op : {op_tsd, op_fdtsd, op_transient, op_low_precision, op_sse, op_rayleigh}) {
        CircularTransducer e(a);
        e.set_amplitude(1.0);
        const Trace r = run(e, op, pts, hanning(), Drive(), 16, 0, 3e-5);
        double behind = 0;
        for (std::size_t k = 0; k < r.t.size(); ++k) behind = std::fmax(behind, std::fabs(r.at(k, 0)) + std::fabs(r.at(k, 2)));
        EXPECT_EQ(behind, 0.0);
        EXPECT_GT(r.peak(), 0.0);
        e.set_amplitude(1e-11);
        const Trace silent = run(e, op, pts, hanning(), Drive(), 16, 0, 3e-5);
        EXPECT_EQ(silent.status, 0);
        EXPECT_EQ(silent.peak(), 0.0);
    }
}

TEST(CircularTransient, RealDecompositionOfASampledSignalEndsTheCall) {
    CircularTransducer e(a);
    const MakeExcitation signal = sampled_from(hanning(), 2.5e-8, 121);
    for (auto op : {op_tsd, op_low_precision, op_sse}) {
        const std::string msg = transient_error(e, op, {{0, 0, 1e-2}}, water(0.0), 8, signal, 2e-8, 0, 1e-5);
        EXPECT_NE(msg.find("no real time-space decomposition"), std::string::npos) << msg;
    }
}

// Window bounds far beyond the range of a 32-bit index (a point 1 km away,
// sampled every picosecond), and a sound speed of 0 (infinite delays), give
// empty windows rather than wrapped indices.
TEST(CircularTransient, WindowsBeyondTheIndexRangeAndInfiniteDelaysAreEmpty) {
    for (auto op : {op_tsd, op_fdtsd, op_transient, op_low_precision, op_sse, op_rayleigh}) {
        CircularTransducer e(a);
        const Trace far = run_transient(e, op, {{0, 0, 1e3}, {2 * a, 0, 1e3}}, water(0.0), 8, hanning(), 1e-12, 0.0,
                                        1e-9);
        EXPECT_EQ(far.status, 0);
        EXPECT_EQ(far.peak(), 0.0);
        Medium still = water(0.0);
        still._soundspeed = 0;
        const Trace r = run_transient(e, op, {{0, 0, 0}, {0.5 * a, 0, 1e-3}, {2 * a, 0, 1e-3}}, still, 8, hanning(),
                                      1e-8, 0.0, 1e-5);
        EXPECT_EQ(r.status, 0);
        for (double v : r.p) EXPECT_TRUE(std::isfinite(v));
    }
}
