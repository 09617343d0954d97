// Spatial impulse response of the flat circular piston: the plane-wave window on
// the axis, the arc of the circle s = sqrt(c^2 t^2 - z^2) that lies on the disc
// off it, its time integral and spectrum against the CW field, the window of an
// element over a grid, and points behind the face.
#include "circ_fixture.h"
#include "transducers/circular_transducer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace circtest;

namespace {

const double a = 5e-3;
const double c = 1500;

// Velocity-potential impulse response at projected radius rho and height z:
// c times the share of the circle of radius s about the projection that lies on
// the disc, counted over M directions.
double arc_oracle(double rho, double z, double t, int M = 5000) {
    const double s2 = c * c * t * t - z * z;
    if (t < 0 || s2 < 0) return 0.0;
    const double s = std::sqrt(s2);
    int inside = 0;
    for (int j = 0; j < M; ++j) {
        const double th = 2 * M_PI * (j + 0.5) / M;
        const double u = rho + s * std::cos(th), v = s * std::sin(th);
        if (u * u + v * v < a * a) ++inside;
    }
    return c * inside / M;
}

double sample(const TransientResult& r, std::size_t npoints, std::size_t k, std::size_t i) {
    return r.h[k * npoints + i];
}

}  // namespace

TEST(CircularImpulseResponse, OnAxisIsTheSoundSpeedBetweenFaceAndRimArrivals) {
    const Medium m = water(0.0);
    const double z = 0.02, delay = 2e-6, amp = 0.7;
    CircularTransducer t(a);
    t.set_amplitude(amp);
    t.set_time_delay(delay);
    // The point in front and its mirror image behind the face.
    TransientResult r = run_impulse(t, {{0, 0, z}, {0, 0, -z}}, m, 1e-8, 14e-6, 17e-6);
    ASSERT_EQ(r.status, 0);
    const double t1 = z / c, t2 = std::sqrt(z * z + a * a) / c;
    EXPECT_EQ(r.begin, t1 + delay);
    EXPECT_EQ(r.end, t2 + delay);
    int on = 0;
    for (std::size_t k = 0; k < r.t.size(); ++k) {
        const double tk = r.t[k] - delay;
        const double want = (t1 <= tk && tk <= t2) ? amp * c : 0.0;
        on += want != 0.0;
        EXPECT_EQ(sample(r, 2, k, 0), want) << "t " << r.t[k];
        EXPECT_EQ(sample(r, 2, k, 1), want) << "behind the face, t " << r.t[k];
    }
    EXPECT_GT(on, 30);
    EXPECT_LT(on, static_cast<int>(r.t.size()) - 30);
}

TEST(CircularImpulseResponse, OffAxisIsTheShareOfTheArcOnTheDisc) {
    const Medium m = water(0.0);
    CircularTransducer t(a);
    t.set_amplitude(1.0);
    struct Case {
        const char* name;
        Point p;
    };
    const std::vector<Case> cases = {{"inside", {0.4 * a, 0.3 * a, 1.5 * a}},
                                     {"inside, on the face", {0.5 * a, 0, 0}},
                                     {"outside", {1.8 * a, 0, 0.7 * a}},
                                     {"outside, behind", {0, -1.8 * a, -0.7 * a}},
                                     {"on the rim", {a, 0, a}},
                                     {"far outside", {6 * a, 2 * a, 10 * a}}};
    for (const Case& cs : cases) {
        const double rho = std::hypot(cs.p.x, cs.p.y), z = std::fabs(cs.p.z);
        const double tmin = z / c - 2e-7, tmax = std::sqrt((rho + a) * (rho + a) + z * z) / c + 2e-7;
        TransientResult r = run_impulse(t, {cs.p}, m, 7.3e-9, tmin, tmax);
        int nonzero = 0;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            if (std::fabs(c * c * r.t[k] * r.t[k] - z * z) < 1e-12) continue;  // s = 0: the arc degenerates
            const double want = arc_oracle(rho, z, r.t[k]);
            EXPECT_NEAR(r.h[k], want, 6e-4 * c) << cs.name << " t " << r.t[k];
            nonzero += r.h[k] != 0.0;
        }
        EXPECT_GT(nonzero, 20) << cs.name;
    }
}

TEST(CircularImpulseResponse, OnTheRimTheFirstSampleIsTheSoundSpeedAndThenHalfOfIt) {
    CircularTransducer t(a);
    t.set_amplitude(1.0);
    TransientResult r = run_impulse(t, {{0, a, 0}}, water(0.0), 1e-9, 0.0, 1e-8);
    ASSERT_GE(r.t.size(), 3u);
    EXPECT_EQ(r.h[0], c);
    EXPECT_NEAR(r.h[1], c / 2, 1e-3 * c);
    EXPECT_LT(r.h[2], r.h[1]);
}

// Just outside the rim, at the first arrival, c^2 t^2 - z^2 and rho^2 - a^2 can
// both round to 0; the arc then has no radius and the response must be 0, not
// the arc cosine of 0/0.
TEST(CircularImpulseResponse, DegenerateArcAtTheFirstArrivalGivesZeroNotNaN) {
    double rho = a, z = 0;
    bool found = false;
    for (int j = 0; j < 30 && !found; ++j) {
        rho = std::nextafter(rho, 1.0);
        for (int i = 1; i < 200000 && !found; ++i) {
            z = i * 1e-7;
            const double t1 = std::sqrt((rho - a) * (rho - a) + z * z) / c;
            const double s2 = c * c * t1 * t1 - z * z;
            found = s2 <= 0 && rho * rho + s2 - a * a == 0.0;
        }
    }
    ASSERT_TRUE(found) << "no depth gives the degenerate arc";
    CircularTransducer t(a);
    t.set_amplitude(1.0);
    const double t1 = std::sqrt((rho - a) * (rho - a) + z * z) / c;
    TransientResult r = run_impulse(t, {{rho, 0, z}}, water(0.0), 1e-9, t1, t1 + 5e-9);
    EXPECT_EQ(r.t[0], t1);
    for (double h : r.h) EXPECT_TRUE(std::isfinite(h));
    EXPECT_EQ(r.h[0], 0.0);
}

// The pressure of a CW drive w e^{i omega t} is i omega rho0 w H(omega), H the
// Fourier transform of the impulse response; at omega = 0, H is the time
// integral, which on the axis is sqrt(z^2 + a^2) - z.
TEST(CircularImpulseResponse, SpectrumMatchesTheNearfieldCwFieldAndTimeIntegralTheStaticField) {
    const Medium m = water(0.0);
    const std::vector<Point> pts = {{0, 0, 2 * a},           {0.3 * a, 0.2 * a, a}, {1.7 * a, 0, 0.8 * a},
                                    {0.9 * a, -0.6 * a, 4 * a}, {0, 0, -3 * a}};
    CircularTransducer t(a, 1.0, 0.0);
    CwResult cw = run_cw(t, [](Transducer& e) { return e.fnm_cw(); }, pts, m, 64);
    const double omega = 2 * M_PI * m._f0;
    const double dt = 1e-11;
    // A sampled sum misses each jump of the response by at most c dt.
    const double tolerance = 2 * m._rho_density * omega * c * dt;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point p = pts[i];
        const double rho = std::hypot(p.x, p.y), z = std::fabs(p.z);
        TransientResult r = run_impulse(t, {p}, m, dt, z / c - 1e-8, std::sqrt((rho + a) * (rho + a) + z * z) / c + 1e-8);
        cplx H = 0.0;
        double integral = 0.0;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            H += r.h[k] * std::exp(cplx(0.0, -omega * r.t[k])) * dt;
            integral += r.h[k] * dt;
        }
        if (rho == 0) {
            EXPECT_NEAR(integral, std::sqrt(z * z + a * a) - z, 2 * c * dt);
        }
        if (p.z < 0) continue;  // the CW field has no value behind the face
        const cplx p_ir = cplx(0.0, omega * m._rho_density) * H;
        EXPECT_LE(std::abs(p_ir - cw.p[i]), tolerance) << "point " << i;
    }
}

TEST(CircularImpulseBeginAndEndTimes, SpanAllPointsFromNearestToFarthestArrival) {
    const double delay = 1e-6;
    const std::vector<Point> pts = {{0.2 * a, 0, 3 * a}, {3 * a, 0, 0.5 * a}, {0, 1.5 * a, -2 * a}, {0, 0, 8 * a}};
    double begin = 1e9, end = -1e9;
    for (const Point& p : pts) {
        const double rho = std::hypot(p.x, p.y), z = std::fabs(p.z);
        const double b = (rho <= a ? z : std::hypot(rho - a, z)) / c;
        begin = std::fmin(begin, b);
        end = std::fmax(end, std::hypot(rho + a, z) / c);
    }
    for (double amp : {1.0, 0.0}) {
        CircularTransducer t(a);
        t.set_amplitude(amp);
        t.set_time_delay(delay);
        TransientResult r = run_impulse(t, pts, water(0.0), 1e-7, 0, 2e-5);
        EXPECT_NEAR(r.begin, begin + delay, 1e-18);
        EXPECT_NEAR(r.end, end + delay, 1e-18);
        TransientResult again = run_impulse(t, pts, water(0.0), 1e-7, 0, 2e-5);
        EXPECT_EQ(again.begin, r.begin);
        EXPECT_EQ(again.end, r.end);
        if (amp == 0.0) {
            for (double h : r.h) EXPECT_EQ(h, 0.0);
        }
    }
}

TEST(CircularImpulseBeginAndEndTimes, PointsBehindTheFaceNeverStartBeforeTheDelay) {
    const double delay = 3e-6;
    CircularTransducer t(a);
    t.set_amplitude(1.0);
    t.set_time_delay(delay);
    TransientResult r = run_impulse(t, {{0.1 * a, 0, -4 * a}}, water(0.0), 1e-8, 0, 3e-5);
    EXPECT_EQ(r.begin, 4 * a / c + delay);
    for (std::size_t k = 0; k < r.t.size(); ++k)
        if (r.t[k] < r.begin) {
            EXPECT_EQ(r.h[k], 0.0) << "t " << r.t[k];
        }
}
