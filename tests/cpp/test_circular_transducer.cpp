// CW field of the flat circular piston: the nearfield sums against their closed
// form on the axis and against the Rayleigh integral off it, the radially
// weighted piston two ways, the four-lane forms against the double ones.
#include "address_space.h"
#include "circ_fixture.h"
#include "transducers/circular_transducer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace circtest;

namespace {

const double a = 5e-3;  // disc radius, m

int fnm(Transducer& t) { return t.fnm_cw(); }
int fnm_sse(Transducer& t) { return t.fnm_cw_sse(); }
int fnm_apodized(Transducer& t) { return t.fnm_cw_apodized(); }
int rayleigh(Transducer& t) { return t.rayleigh_cw(); }
int rayleigh_sse(Transducer& t) { return t.rayleigh_cw_sse(); }
int taper(Transducer& t) { return t.taperwave(); }

// World position of the local point (x, y, z) of an element with the given
// centre and Euler angles: centre + x row1 + y row2 + z row3 of the rotation.
Point world(Point c, double ea, double eb, double eg, Point l) {
    const double sa = std::sin(ea), ca = std::cos(ea), sb = std::sin(eb), cb = std::cos(eb), sg = std::sin(eg),
                 cg = std::cos(eg);
    const double r[3][3] = {{ca * cg + sa * sb * sg, cb * sg, ca * sb * sg - sa * cg},
                            {sa * sb * cg - ca * sg, cb * cg, sa * sg + ca * sb * cg},
                            {sa * cb, -sb, ca * cb}};
    return {c.x + l.x * r[0][0] + l.y * r[1][0] + l.z * r[2][0], c.y + l.x * r[0][1] + l.y * r[1][1] + l.z * r[2][1],
            c.z + l.x * r[0][2] + l.y * r[1][2] + l.z * r[2][2]};
}

// gamma = alpha + ik: the nearfield sums carry the prefactor rho0 c w, the
// Rayleigh integral i rho0 f0 w (2 pi) = rho0 c w (ik); they agree after the
// factor ik/gamma, which is 1 without attenuation.
cplx rayleigh_over_nearfield(const Medium& m) {
    const cplx ik(0.0, wavenumber(m));
    return ik / (attenuation(m) + ik);
}

// Pressure on the axis of a disc whose velocity is weighted by A(r): the
// Rayleigh integral i rho0 f0 w 2 pi int_0^a A(r) r e^{-gamma R}/R dr, by
// composite Simpson with many intervals.
cplx axis_pressure(const Medium& m, cplx w, int index, double z) {
    piston_apodization A;
    const int n = 20000;
    const double h = a / n;
    cplx sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double r = i * h;
        const double R = std::sqrt(z * z + r * r);
        const double wgt = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        // The weighting is taken from the inside at the rim.
        const double A_r = (i == n) ? A.evaluate(index, r * (1 - 1e-15), a) : A.evaluate(index, r, a);
        sum += wgt * A_r * r * E(m, R) / R;
    }
    sum *= h / 3;
    return cplx(0.0, m._rho_density * m._f0) * w * 2.0 * M_PI * sum;
}

// Bound on |fnm_cw_sse - fnm_cw| at the local point q (weight magnitude w,
// N-point rule).  Per node the four-lane code forms t = W g (E(R) - E(z)),
// g = n (1/D), n = C rho - a, D = Q - C2 rho, Q = rho^2 + a^2,
// R = sqrt(z^2 + D), in single precision (u = 2^-24), with 1/D from the
// approximate reciprocal, whose relative error is at most 1.5 2^-12 on any
// processor and nothing tighter.  So the bound is
//   1.5 2^-12 sum |t^|                                   (the reciprocal)
//   + sum (|W| (|g^ - g| |E^ - Ez^| + |g| e_E) + 3u |t^|)  (rounding per node)
//   + (ceil(N/4) + 2) sqrt(2) u sum |t^|       (lane sums, then two additions)
// ^ marking float values, bounded through the exact ones and the count of
// roundings in each formula (rounded up; the double sum's own rounding, 2^-29
// of these, lies in that margin).  e_E bounds the error of E^ - Ez^: the path
// length's error times k and alpha, 2 ulp of exp_ps, 2e-6 per part of
// sincos_ps (the bound its test holds it to for phases up to 1e5) and the
// products.  Next to the rim the float D may round to zero or below (exact
// D <= e_D) and the node is left out, its exact term being the error then; a
// positive float D is at least u Q / 4 (a difference of floats near Q), which
// bounds |g^|.
double fnm_sse_error_bound(const Medium& m, int N, Point q, double w) {
    const double u = std::ldexp(1.0, -24);
    const double rcp = 1.5 * std::ldexp(1.0, -12);
    const double sincos_error = 2e-6;
    const double k = wavenumber(m), alpha = attenuation(m);
    // Error of the float e^{-(alpha + ik) d} when the float path length is off
    // by at most ed (its products with alpha and k round three more times).
    auto propagation_error = [&](double d, double ed) {
        const double dd = ed + 3 * u * d;
        EXPECT_LE(k * (d + dd), 1e5) << "beyond the documented range of sincos_ps";
        return std::exp(-alpha * (d - dd)) * (std::expm1(alpha * dd) + k * dd + std::sqrt(2.0) * sincos_error + 8 * u);
    };
    std::vector<double> C(N), W(N);
    mexhost::run_call([&] {
        NumericalIntegration rule;
        rule.allocate_memory(N);
        rule.gauss_quadrature();
        disc_field::angle_nodes(rule, C.data(), W.data());
    });
    const double rho = std::hypot(q.x, q.y), z = q.z;
    const double Q = rho * rho + a * a;
    const double eEz = propagation_error(z, 0.0);
    double terms = 0, bound = 0;
    for (int j = 0; j < N; ++j) {
        const double C2rho = std::fabs(2 * a * C[j]) * rho;
        const double D = Q - 2 * a * C[j] * rho;
        const double n = C[j] * rho - a;
        const double eD = 7 * u * (Q + C2rho);
        const double en = 7 * u * (std::fabs(C[j]) * rho + a);
        const double inv_hi = 1 / std::max(D - eD, u * Q / 4);  // largest 1 / (float D)
        const double g = n / D;
        const double eg = en * inv_hi + std::fabs(n) * eD * inv_hi / D;  // |n^/D^ - g|
        const double R = std::sqrt(z * z + D);
        const double es = 5 * u * z * z + 8 * u * (Q + C2rho);  // error of z^2 + D
        const double eR = std::min(es / R, std::sqrt(es)) + u * (R + std::sqrt(es));
        const double diff = std::abs(E(m, R) - E(m, z));
        const double eE = propagation_error(R, eR) + eEz + 2 * u * (std::exp(-alpha * R) + std::exp(-alpha * z));
        // |t^| (before the reciprocal's error), by way of g or of n^ and D^.
        const double kept = std::fabs(W[j]) * std::min(std::fabs(g) + eg, (std::fabs(n) + en) * inv_hi) * (diff + eE);
        const double t = std::fabs(W[j] * g) * diff;
        const double err = std::min(std::fabs(W[j]) * (eg * (diff + eE) + std::fabs(g) * eE), t + kept) +
                           (rcp + 3 * u) * kept;
        bound += D > eD ? err : std::max(err, t);
        terms += kept;
    }
    bound += ((N + 3) / 4 + 2) * u * std::sqrt(2.0) * terms;
    return m._rho_density * m._soundspeed * (a / M_PI) * w * bound;
}

std::vector<Point> off_axis_points() {
    return {{2 * a, a, a},          {0.5 * a, 0.2 * a, 2 * a}, {0, a, 3 * a}, {4 * a, -3 * a, 10 * a},
            {0.1 * a, 0, 30 * a},   {0.7 * a, -0.4 * a, 1.5 * a}};
}

}  // namespace

TEST(CircularFnmCw, OnAxisEqualsClosedFormWithAttenuation) {
    const Medium m = water(0.5);
    const Point c{1e-3, -2e-3, 3e-3};
    const double ea = 0.3, eb = -0.2, eg = 0.1;
    const std::vector<double> depths = {0, 1e-4, 2e-3, 5e-3, 2.5e-2, 0.2};
    std::vector<Point> pts;
    for (double z : depths) pts.push_back(world(c, ea, eb, eg, {0, 0, z}));
    for (int N : {1, 7, 20}) {
        CircularTransducer t(a, 1.3, 0.4);
        t.set_center(c.x, c.y, c.z);
        t.set_euler(ea, eb, eg);
        CwResult r = run_cw(t, fnm, pts, m, N);
        ASSERT_EQ(r.status, 0);
        const cplx w = std::polar(1.3, 0.4);
        for (std::size_t i = 0; i < depths.size(); ++i) {
            const double z = depths[i];
            const cplx want = m._rho_density * m._soundspeed * w * (E(m, z) - E(m, std::sqrt(z * z + a * a)));
            EXPECT_LE(std::abs(r.p[i] - want), 1e-12 * std::abs(want)) << "N " << N << " z " << z;
        }
    }
}

TEST(CircularFnmCw, OffAxisAgreesWithRayleighIntegral) {
    const Medium m = water(0.5);
    CircularTransducer t(a, 0.8, -1.1);
    const std::vector<Point> pts = off_axis_points();
    CwResult f = run_cw(t, fnm, pts, m, 64);
    CwResult r = run_cw(t, rayleigh, pts, m, 600);
    const double scale = m._rho_density * m._soundspeed * 0.8;
    for (std::size_t i = 0; i < pts.size(); ++i)
        EXPECT_LE(std::abs(f.p[i] * rayleigh_over_nearfield(m) - r.p[i]), 2e-4 * scale) << "point " << i;
}

TEST(CircularCw, PointsBehindTheFaceGetNothingAndTheFaceItselfDoes) {
    const Medium m = water(0.5);
    const std::vector<Point> pts = {{0.2 * a, 0.1 * a, -1e-9}, {0.2 * a, 0.1 * a, 0.0}, {3 * a, 0, 0}};
    const std::vector<std::pair<const char*, std::function<int(Transducer&)>>> ops = {
        {"fnm_cw", fnm},           {"fnm_cw_sse", fnm_sse}, {"fnm_cw_apodized", fnm_apodized},
        {"rayleigh_cw", rayleigh}, {"taperwave", taper},    {"rayleigh_cw_sse", rayleigh_sse}};
    for (auto& op : ops) {
        CircularTransducer t(a, 1.0, 0.0);
        t.set_piston_apodization_index(2);
        CwResult r = run_cw(t, op.second, pts, m, 9);
        EXPECT_EQ(r.status, 0) << op.first;
        EXPECT_EQ(r.p[0], cplx(0.0, 0.0)) << op.first;
        for (int i : {1, 2}) {
            EXPECT_TRUE(std::isfinite(r.p[i].real()) && std::isfinite(r.p[i].imag())) << op.first;
            EXPECT_GT(std::abs(r.p[i]), 0.0) << op.first << " point " << i;
        }
    }
}

TEST(CircularFnmCw, SilentElementAddsNothingButStillWarnsOnMissingFrequency) {
    Medium m = water(0.5, 0.0);
    CircularTransducer t(a, 1e-11, 0.0);
    mexhost::clear_transcript();
    CwResult r = run_cw(t, fnm, {{0, 0, a}, {a, a, a}}, m, 8);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.p[0], cplx(0.0, 0.0));
    EXPECT_EQ(r.p[1], cplx(0.0, 0.0));
    EXPECT_EQ(mexhost::warnings(),
              std::vector<std::string>{"f0 not set; using default of 1 MHz to calculate wavelength."});
    // The other nearfield and Rayleigh operations with a guard add nothing either.
    for (auto op : {fnm_apodized, rayleigh, taper, rayleigh_sse}) {
        CwResult s = run_cw(t, op, {{0, 0, a}}, water(), 8);
        EXPECT_EQ(s.p[0], cplx(0.0, 0.0));
    }
}

TEST(CircularFnmCw, MissingFrequencyTakesOneMegahertzForTheWavenumberOnly) {
    Medium m = water(0.5, 0.0);  // attenuation follows the stored f0 of 0: none
    CircularTransducer t(a, 1.0, 0.0);
    mexhost::clear_transcript();
    CwResult r = run_cw(t, fnm, {{0, 0, 2 * a}}, m, 8);
    EXPECT_EQ(mexhost::warnings().size(), 1u);
    const Medium lossless = water(0.0, 1e6);
    const double z = 2 * a;
    const cplx want = 1000.0 * 1500.0 * (E(lossless, z) - E(lossless, std::sqrt(z * z + a * a)));
    EXPECT_LE(std::abs(r.p[0] - want), 1e-12 * std::abs(want));
}

TEST(CircularRayleighCw, MissingSoundSpeedWarnsAndUses1500ForTheWavenumber) {
    Medium unset = water(0.5);
    unset._soundspeed = 0;
    CircularTransducer t(a, 1.0, 0.3);
    const std::vector<Point> pts = {{0.3 * a, 0.2 * a, 2 * a}};
    mexhost::clear_transcript();
    CwResult r = run_cw(t, rayleigh, pts, unset, 12);
    EXPECT_EQ(mexhost::warnings(),
              std::vector<std::string>{"Sound speed not set; using default of 1500 m/s to calculate wavenumber."});
    CwResult s = run_cw(t, rayleigh, pts, water(0.5), 12);
    EXPECT_EQ(r.p[0], s.p[0]);
}

TEST(CircularRayleighCw, OneCellHoldsTheHalfDiscAtHalfRadius) {
    const Medium m = water(0.5);
    CircularTransducer t(a, 1.0, 0.0);
    const Point q{0.4 * a, 0.3 * a, 2 * a};
    CwResult r = run_cw(t, rayleigh, {q}, m, 1);
    // The cell centre lies at radius a/2, angle pi/2 from the point's azimuth.
    const double rho = std::hypot(q.x, q.y);
    const double R = std::sqrt(q.z * q.z + rho * rho + a * a / 4);
    const cplx want = cplx(0.0, 2 * m._rho_density * m._f0) * (M_PI * a * a / 2) * E(m, R) / R;
    EXPECT_LE(std::abs(r.p[0] - want), 1e-12 * std::abs(want));
}

TEST(CircularTaperwave, UniformSelectorEqualsRayleighAndConvergesOnAxisAsInverseSquare) {
    const Medium m = water(0.5);
    const double z = 2 * a;
    const cplx want = axis_pressure(m, 1.0, 0, z);
    // The uniform disc's closed form, for the Simpson reference itself.
    const cplx ik(0.0, wavenumber(m));
    const cplx closed = cplx(0.0, m._rho_density * m._f0) * 2.0 * M_PI *
                        (E(m, z) - E(m, std::sqrt(z * z + a * a))) / (attenuation(m) + ik);
    ASSERT_LE(std::abs(want - closed), 1e-10 * std::abs(closed));
    double err[3];
    int k = 0;
    for (int N : {16, 32, 64}) {
        for (int index : {0, 9}) {
            CircularTransducer t(a, 1.0, 0.0);
            t.set_piston_apodization_index(index);
            CwResult tw = run_cw(t, taper, {{0, 0, z}, {a, 0.5 * a, z}}, m, N);
            CwResult ry = run_cw(t, rayleigh, {{0, 0, z}, {a, 0.5 * a, z}}, m, N);
            EXPECT_EQ(tw.p[0], ry.p[0]);
            EXPECT_EQ(tw.p[1], ry.p[1]);
            err[k] = std::abs(tw.p[0] - closed) / std::abs(closed);
        }
        ++k;
    }
    EXPECT_LT(err[2], 1e-3);
    for (int i : {0, 1}) {
        const double ratio = err[i] / err[i + 1];
        EXPECT_GT(ratio, 3.8) << "halving the cells should quarter the error";
        EXPECT_LT(ratio, 4.2);
    }
}

TEST(CircularTaperwave, WeightedSelectorsAgreeWithNearfieldAndDirectIntegralOnAxis) {
    const Medium m = water(0.5);
    const cplx w = std::polar(1.2, 0.7);
    std::vector<Point> pts;
    const std::vector<double> depths = {0.5 * a, 3 * a, 20 * a};
    for (double z : depths) pts.push_back({0, 0, z});
    for (int index = 1; index <= 4; ++index) {
        CircularTransducer t(a, 1.2, 0.7);
        t.set_piston_apodization_index(index);
        CwResult tw = run_cw(t, taper, pts, m, 500);
        CwResult fa = run_cw(t, fnm_apodized, pts, m, 40);
        for (std::size_t i = 0; i < depths.size(); ++i) {
            const cplx want = axis_pressure(m, w, index, depths[i]);
            EXPECT_LE(std::abs(tw.p[i] - want), 5e-5 * std::abs(want)) << "index " << index << " z " << depths[i];
            EXPECT_LE(std::abs(fa.p[i] * rayleigh_over_nearfield(m) - want), 1e-9 * std::abs(want))
                << "index " << index << " z " << depths[i];
        }
        // The weights lie between 0 and 1: a weighted disc is quieter far away.
        CircularTransducer uniform(a, 1.2, 0.7);
        CwResult u = run_cw(uniform, taper, {pts.back()}, m, 100);
        EXPECT_LT(std::abs(tw.p.back()), std::abs(u.p[0]));
    }
}

TEST(CircularTaperwave, WeightedSelectorsAgreeWithNearfieldOffAxis) {
    const Medium m = water(0.5);
    const std::vector<Point> pts = off_axis_points();
    for (int index = 1; index <= 4; ++index) {
        CircularTransducer t(a, 1.0, 0.0);
        t.set_piston_apodization_index(index);
        CwResult tw = run_cw(t, taper, pts, m, 400);
        CwResult fa = run_cw(t, fnm_apodized, pts, m, 64);
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_LE(std::abs(fa.p[i] * rayleigh_over_nearfield(m) - tw.p[i]),
                      1e-4 * m._rho_density * m._soundspeed)
                << "index " << index << " point " << i;
    }
}

TEST(CircularFnmCwApodized, UniformSelectorGivesTheDiscField) {
    const Medium m = water(0.5);
    std::vector<Point> pts = off_axis_points();
    pts.push_back({0, 0, 2 * a});
    pts.push_back({a, 0, 0});
    CircularTransducer disc(a, 0.9, 2.0);
    CwResult want = run_cw(disc, fnm, pts, m, 24);
    for (int index : {0, 5, -1}) {
        CircularTransducer t(a, 0.9, 2.0);
        t.set_piston_apodization_index(index);
        CwResult r = run_cw(t, fnm_apodized, pts, m, 24);
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_LE(std::abs(r.p[i] - want.p[i]), 1e-12 * std::abs(want.p[i])) << "index " << index;
    }
}

TEST(CircularFnmCwSse, AgreesWithDoublePrecisionWithinTheApproximateReciprocal) {
    const Medium m = water(0.5);
    std::vector<Point> pts = off_axis_points();
    for (Point p : std::vector<Point>{{0, 0, 0}, {0, 0, 0.3 * a}, {0.5 * a, 0, 0}, {0.3 * a, 0.3 * a, 0.05 * a},
                                      {1.5 * a, 0.2 * a, 0.1 * a}, {0, 0, 40 * a}})
        pts.push_back(p);
    for (int N : {1, 3, 5, 16, 61}) {
        CircularTransducer t(a, 1.5, -0.6);
        CwResult d = run_cw(t, fnm, pts, m, N);
        CwResult s = run_cw(t, fnm_sse, pts, m, N);
        EXPECT_EQ(s.status, 0);
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_LE(std::abs(s.p[i] - d.p[i]), fnm_sse_error_bound(m, N, pts[i], 1.5)) << "N " << N << " point " << i;
    }
}

TEST(CircularFnmCwSse, NodesNextToTheRimAreLeftOutInsteadOfGivingInfinity) {
    const Medium m = water(0.5);
    std::vector<Point> pts;
    for (double d : {-1e-6, -1e-7, 0.0, 1e-7, 1e-6})
        for (double z : {0.0, 1e-3 * a, 0.1 * a}) pts.push_back({a * (1 + d), 0, z});
    pts.push_back({a * std::cos(0.3), a * std::sin(0.3), 0.0});
    CircularTransducer t(a, 1.0, 0.0);
    const int N = 2000;
    CwResult d = run_cw(t, fnm, pts, m, N);
    CwResult s = run_cw(t, fnm_sse, pts, m, N);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        ASSERT_TRUE(std::isfinite(s.p[i].real()) && std::isfinite(s.p[i].imag())) << "point " << i;
        EXPECT_LE(std::abs(s.p[i] - d.p[i]), fnm_sse_error_bound(m, N, pts[i], 1.0)) << "point " << i;
    }
}

TEST(CircularRayleighCwSse, AgreesWithDoublePrecision) {
    const Medium m = water(0.5);
    std::vector<Point> pts = off_axis_points();
    pts.push_back({0, 0, 0.5 * a});
    for (int N : {1, 3, 6, 17, 40}) {
        CircularTransducer t(a, 1.1, 0.2);
        CwResult d = run_cw(t, rayleigh, pts, m, N);
        CwResult s = run_cw(t, rayleigh_sse, pts, m, N);
        EXPECT_EQ(s.status, 0);
        // Single-precision distances: a phase error of about k R 6e-8.
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_LE(std::abs(s.p[i] - d.p[i]), 1e-4 * std::abs(d.p[i])) << "N " << N << " point " << i;
    }
}

TEST(CircularCw, SharedRuleIsLeftOnTheUnitInterval) {
    mexhost::run_call([] {
        NumericalIntegration rule;
        rule.allocate_memory(5);
        rule.gauss_quadrature();
        std::vector<double> x0, w0;
        for (int j = 0; j < 5; ++j) {
            x0.push_back(rule.get_abscissa(j));
            w0.push_back(rule.get_weight(j));
        }
        CoordinateGrid grid;
        grid.SinglePoint(0.2 * a, 0.1 * a, a);
        Medium m = water(0.5);
        double re = 0, im = 0;
        CircularTransducer t(a, 1.0, 0.0);
        t.set_piston_apodization_index(3);
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&rule);
        t.set_medium(&m);
        t.set_complex_pressure_pointers(&re, &im);
        t.fnm_cw();
        t.fnm_cw_sse();
        t.fnm_cw_apodized();
        t.rayleigh_cw();
        t.taperwave();
        t.rayleigh_cw_sse();
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(rule.get_abscissa(j), x0[j]);
            EXPECT_EQ(rule.get_weight(j), w0[j]);
        }
    });
}

TEST(CircularTransducer, PlaceholdersWriteNothingAndWorkBufferOperationsEndTheCall) {
    CircularTransducer t(a, 1.0, 0.0);
    const std::vector<std::pair<const char*, int (Transducer::*)()>> placeholders = {
        {"farfield_cw", &Transducer::farfield_cw},
        {"floatwave", &Transducer::floatwave},
        {"lanewave", &Transducer::lanewave},
        {"radiator_cw", &Transducer::radiator_cw},
        {"fnm_transient_behind_source", &Transducer::fnm_transient_behind_source},
        {"fnm_tsd_behind_source", &Transducer::fnm_tsd_behind_source}};
    for (auto& p : placeholders) {
        CwResult r = run_cw(t, [&](Transducer& e) { return (e.*p.second)(); }, {{0, 0, a}}, water(), 4);
        EXPECT_EQ(r.status, 1) << p.first;
        EXPECT_EQ(r.p[0], cplx(0.0, 0.0)) << p.first;
    }
    for (auto op : {&Transducer::init_fnm_tsd, &Transducer::call_fnm_tsd, &Transducer::free_fnm_tsd}) {
        try {
            mexhost::run_call([&] { (t.*op)(); });
            ADD_FAILURE() << "the call should have ended";
        } catch (const mexhost::CallError& e) {
            EXPECT_EQ(e.message(), "Transducer shape not supported for this function\n");
        }
    }
}

TEST(CircularTransducer, DumpsEndWithTheRadius) {
    CircularTransducer t(a, 1.0, 0.0);
    mexhost::clear_transcript();
    mexhost::run_call([&] { t.mex_debug(1); });
    const std::string printed = mexhost::printed();
    const std::string tail = "radius: 0.005000\n";
    ASSERT_GE(printed.size(), tail.size());
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
    testing::internal::CaptureStdout();
    t.debug(1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("radius: 0.005\n"), std::string::npos);
}

// A failed request of the host's allocator ends the call; fnm_cw must let that
// through rather than take it for a standard allocation failure and report
// status 2.  Run in a child whose address space is capped just above its use.
namespace {

void fnm_cw_beyond_the_address_space_cap() {
    if (!testutil::cap_address_space(std::size_t(256) << 20)) std::exit(3);
    int status = -1;
    bool ended = false;
    try {
        mexhost::run_call([&] {
            CoordinateGrid grid;
            grid.SinglePoint(0, 0, a);
            NumericalIntegration rule;
            rule.allocate_memory(4);
            rule.gauss_quadrature();
            rule.npoints = 1 << 28;  // 2 GiB per work table: beyond the cap
            Medium m = water();
            double re = 0, im = 0;
            CircularTransducer t(a, 1.0, 0.0);
            t.set_global_coordinate_grid(&grid);
            t.set_integral_pointer(&rule);
            t.set_medium(&m);
            t.set_complex_pressure_pointers(&re, &im);
            status = t.fnm_cw();
            rule.npoints = 4;
        });
    } catch (const mexhost::CallError&) {
        ended = true;
    }
    std::exit(ended && status == -1 ? 0 : 1);
}

}  // namespace

TEST(CircularFnmCwDeathTest, HostOutOfMemoryEndsTheCallInsteadOfBeingAbsorbed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space cap conflicts with the sanitizer's shadow memory";
#endif
    EXPECT_EXIT(fnm_cw_beyond_the_address_space_cap(), ::testing::ExitedWithCode(0), "");
}
