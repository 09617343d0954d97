// Transient field and impulse response of the flat ring: every method against
// the outer disc minus the inner disc, the degenerate radii, the closed form on
// the axis and the impulse window.
#include "circ_transient_fixture.h"
#include "transducers/circular_transducer.h"
#include "transducers/ring_transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace circtest;

namespace {

// Inner radius below the outer one; ZeroInnerRadius and RingImpulse set other radii themselves.
const double ra = 2e-3, rb = 5e-3;  // inner and outer radius, m
// Sound speed used for the rim arrival times in the on-axis closed form.
const double c = 1500;
const double dt = 2e-8;

// In the element frame: on the axis, over the ring, over the hole, on the face,
// outside the shadow, far off.
std::vector<Point> points() {
    // The fourth point sits 1e-6 in front of the face, close to z = 0 but not behind it.
    return {{0, 0, 9e-3},           {0.7 * rb, 0.2 * rb, 1.2 * rb}, {0.1 * rb, 0.2 * rb, 0.8 * rb},
            {0.5 * rb, 0, 1e-6},   {1.6 * rb, -0.5 * rb, 0.9 * rb}, {5 * rb, 2 * rb, 9 * rb}};
}

// Amplitude and time delay are set with the placement, so every trace compared in the first test
// shares them.
void place(Transducer& t, double amplitude, double delay) {
    t.set_center(-1e-3, 0.5e-3, 2e-3);
    t.set_euler(-0.25, 0.4, 1.1);
    t.set_amplitude(amplitude);
    t.set_time_delay(delay);
}

// The world points that the placement maps to the local points.
std::vector<Point> world(const std::vector<Point>& local) {
    // Same angles and centre as place(); each local point becomes the centre plus l.x, l.y and l.z
    // times the rows of r.
    const double sa = std::sin(-0.25), ca = std::cos(-0.25), sb = std::sin(0.4), cb = std::cos(0.4),
                 sg = std::sin(1.1), cg = std::cos(1.1);
    const double r[3][3] = {{ca * cg + sa * sb * sg, cb * sg, ca * sb * sg - sa * cg},
                            {sa * sb * cg - ca * sg, cb * cg, sa * sg + ca * sb * cg},
                            {sa * cb, -sb, ca * cb}};
    std::vector<Point> out;
    for (Point l : local)
        out.push_back({-1e-3 + l.x * r[0][0] + l.y * r[1][0] + l.z * r[2][0],
                       0.5e-3 + l.x * r[0][1] + l.y * r[1][1] + l.z * r[2][1],
                       2e-3 + l.x * r[0][2] + l.y * r[1][2] + l.z * r[2][2]});
    return out;
}

// The medium and the 48 passed to run_transient are fixed here, so compared traces differ only in
// the transducer, operation, excitation and sampling.
Trace run(Transducer& e, int (*op)(Transducer&), const std::vector<Point>& pts, const MakeExcitation& make,
          double step = dt, double tmax = 5e-5) {
    return run_transient(e, op, pts, water(0.0), 48, make, step, 0.0, tmax);
}

// Elementwise x - y over x's length; y must hold at least as many samples.
std::vector<double> difference(const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> d(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - y[i];
    return d;
}

}  // namespace

TEST(RingTransient, EveryMethodIsTheOuterDiscMinusTheInnerDisc) {
    const std::vector<Point> pts = world(points());
    // The Hanning pulse sampled at 2.5e-8 s into 121 values, which fnm_fdtsd takes as a sampled
    // excitation.
    const MakeExcitation signal = sampled_from(hanning(1.3), 2.5e-8, 121);
    struct Case {
        const char* name;
        int (*op)(Transducer&);
        int (*disc_op)(Transducer&);  // the disc operation it is compared with
        MakeExcitation make;
        double step;
        double tolerance;  // relative to the trace's peak
    };
    const std::vector<Case> cases = {
        {"fnm_tsd, Hanning", op_tsd, op_tsd, hanning(1.3), dt, 1e-12},
        {"fnm_tsd, tone burst", op_tsd, op_tsd, tone_burst(0.9), dt, 1e-12},
        {"fnm_fdtsd, sampled", op_fdtsd, op_fdtsd, signal, dt, 1e-12},
        {"fnm_fdtsd, pulse", op_fdtsd, op_tsd, hanning(1.3), dt, 1e-12},
        {"fnm_transient", op_transient, op_transient, tone_burst(0.9), dt, 1e-12},
        // Single-precision geometry against the double discs.
        {"fnm_tsd_low_precision", op_low_precision, op_tsd, hanning(1.3), dt, 2e-5},
        {"impulse_response", op_impulse, op_impulse, hanning(), 1e-9, 1e-12},
    };
    for (const Case& cs : cases) {
        RingTransducer ring(ra, rb);
        CircularTransducer outer(rb), inner(ra);
        place(ring, 0.7, 1.2e-6);
        place(outer, 0.7, 1.2e-6);
        place(inner, 0.7, 1.2e-6);
        // The impulse response runs on 1e-9 steps, so its time span is shortened to 4e-5 s.
        const double tmax = cs.op == op_impulse ? 4e-5 : 5e-5;
        const Trace r = run(ring, cs.op, pts, cs.make, cs.step, tmax);
        const Trace o = run(outer, cs.disc_op, pts, cs.make, cs.step, tmax);
        const Trace i = run(inner, cs.disc_op, pts, cs.make, cs.step, tmax);
        ASSERT_EQ(r.status, 0) << cs.name;
        const std::vector<double> want = difference(o.p, i.p);
        double peak = 0;
        for (double v : want) peak = std::fmax(peak, std::fabs(v));
        // A peak above 1e3 keeps the relative tolerance from passing on a near-empty trace.
        EXPECT_GT(peak, 1e3) << cs.name;
        EXPECT_LE(max_abs_difference(r.p, want), cs.tolerance * peak) << cs.name;
        // Each point on its own is nonzero: both discs take part everywhere.
        for (std::size_t p = 0; p < pts.size(); ++p) {
            double m = 0;
            for (std::size_t k = 0; k < r.t.size(); ++k) m = std::fmax(m, std::fabs(r.at(k, p)));
            EXPECT_GT(m, 0.0) << cs.name << " point " << p;
        }
        // The window of the ring is that of the outer disc.
        EXPECT_EQ(r.begin, o.begin) << cs.name;
        EXPECT_EQ(r.end, o.end) << cs.name;
    }
}

TEST(RingTransient, ZeroInnerRadiusIsTheDiscAndEqualRadiiCancel) {
    const std::vector<Point> pts = points();
    for (auto op : {op_tsd, op_fdtsd, op_transient, op_low_precision, op_impulse}) {
        // The impulse response again uses finer steps and a shorter span than the other methods.
        const double step = op == op_impulse ? 1e-9 : dt;
        const double tmax = op == op_impulse ? 4e-5 : 5e-5;
        RingTransducer disc_like(0.0, rb), empty(rb, rb);
        CircularTransducer disc(rb);
        for (Transducer* t : {static_cast<Transducer*>(&disc_like), static_cast<Transducer*>(&empty),
                              static_cast<Transducer*>(&disc)})
            t->set_time_delay(0.4e-6);
        // The low-precision method has no disc counterpart of its own, so its disc runs fnm_tsd in
        // double precision.
        const Trace d = run(disc, op == op_low_precision ? op_tsd : op, pts, hanning(1.3), step, tmax);
        const Trace r0 = run(disc_like, op, pts, hanning(1.3), step, tmax);
        const Trace rr = run(empty, op, pts, hanning(1.3), step, tmax);
        // A zero tolerance means the double-precision methods must reproduce the disc exactly when
        // the inner radius is 0.
        const double tolerance = op == op_low_precision ? 2e-5 : 0.0;
        EXPECT_LE(max_abs_difference(r0.p, d.p), tolerance * d.peak());
        // Equal radii cancel to within 1e-9 of the disc's peak, not exactly.
        EXPECT_LE(rr.peak(), 1e-9 * d.peak());
        EXPECT_GT(d.peak(), 1e3);
    }
}

TEST(RingTransient, OnTheAxisTheTraceIsTheDifferenceOfTheTwoRimArrivals) {
    const double z = 9e-3, amp = 0.7, delay = 1.2e-6;
    // The same pulse evaluated directly, for the closed form.
    std::unique_ptr<ExcitationFunction> v(hanning(1.3)());
    for (auto op : {op_tsd, op_transient, op_low_precision}) {
        RingTransducer ring(ra, rb);
        ring.set_amplitude(amp);
        ring.set_time_delay(delay);
        const Trace r = run(ring, op, {{0, 0, z}}, hanning(1.3));
        const double tolerance = op == op_low_precision ? 2e-5 : 1e-9;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            // Each rim contributes a copy of the pulse delayed by its distance over c plus the
            // element delay. At z = 9 mm, hypot(9, 2) = 9.22 mm gives 6.15 us and hypot(9, 5) =
            // 10.30 mm gives 6.86 us, each plus 1.2 us.
            const double want = amp * 1000 * c *
                                (v->at(r.t[k] - std::hypot(z, ra) / c - delay) - v->at(r.t[k] - std::hypot(z, rb) / c - delay));
            // The absolute tolerance is scaled by the same 1000 * c factor as the trace.
            EXPECT_NEAR(r.p[k], want, tolerance * 1000 * c) << "t " << r.t[k];
        }
    }
}

TEST(RingImpulse, WindowIsTheUnionOfBothDiscsAndSilenceAddsNothing) {
    const std::vector<Point> pts = {{0.2 * rb, 0, 2 * rb}, {3 * rb, 0, 0.5 * rb}, {0, 0, 6 * rb}};
    // An inner radius above the outer one still gives outer minus inner, over
    // the larger (inner) disc's window.
    for (double inner : {ra, 1.4 * rb}) {
        RingTransducer ring(inner, rb);
        // The window reference is a disc of the larger of the two radii, the outer one for ra and
        // the inner one for 1.4 rb.
        CircularTransducer big(std::fmax(inner, rb));
        ring.set_time_delay(1e-6);
        big.set_time_delay(1e-6);
        const Trace r = run(ring, op_impulse, pts, hanning(), 1e-7, 4e-5);
        const Trace d = run(big, op_impulse, pts, hanning(), 1e-7, 4e-5);
        // Begin and end must match exactly, sample for sample.
        EXPECT_EQ(r.begin, d.begin);
        EXPECT_EQ(r.end, d.end);
    }
    // Zero amplitude still computes a window, with end after begin and status 0, but every sample
    // stays zero.
    RingTransducer ring(ra, rb);
    ring.set_amplitude(0.0);
    const Trace silent = run(ring, op_impulse, pts, hanning(), 1e-8, 4e-5);
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.peak(), 0.0);
    EXPECT_GT(silent.end, silent.begin);
}

TEST(RingTransient, PointsBehindTheFaceGetNothing) {
    for (auto op : {op_tsd, op_fdtsd, op_transient, op_low_precision}) {
        RingTransducer ring(ra, rb);
        // One point 1 mm behind the face and its mirror 1 mm in front.
        const Trace r = run(ring, op, {{0.5 * rb, 0, -1e-3}, {0.5 * rb, 0, 1e-3}}, hanning());
        double behind = 0, front = 0;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            behind = std::fmax(behind, std::fabs(r.at(k, 0)));
            front = std::fmax(front, std::fabs(r.at(k, 1)));
        }
        // Exactly zero behind the face, while the mirrored point in front is nonzero.
        EXPECT_EQ(behind, 0.0);
        EXPECT_GT(front, 0.0);
    }
}
