// The rectangular piston: CW nearfield family against a brute-force Rayleigh
// integral and against each other, far field, impulse response against an
// independent arc-length form and its spectrum against the CW field.
#include "mexhost.h"
#include "rectangle_fixture.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using namespace rectfix;

// ---------------------------------------------------------------------------
// Brute-force Rayleigh integral of the face, written independently of the
// library: composite Gauss-Legendre rules graded geometrically towards the
// projection of the point, in both directions.

struct Rule {
    std::vector<double> x, w;
};

// n-point Gauss-Legendre rule on [-1, 1] by Newton's method in long double.
Rule gauss_legendre(int n) {
    Rule r;
    for (int i = 0; i < n; ++i) {
        long double x = std::cos(kPi * (i + 0.75) / (n + 0.5));
        long double dp = 0;
        for (int it = 0; it < 100; ++it) {
            long double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            long double dx = p1 / dp;
            x -= dx;
            if (std::fabs(static_cast<double>(dx)) < 1e-19) break;
        }
        r.x.push_back(static_cast<double>(x));
        r.w.push_back(static_cast<double>(2 / ((1 - x * x) * dp * dp)));
    }
    return r;
}

void add_panel(Rule& out, const Rule& g, double lo, double hi, double hmax) {
    const int pieces = std::max(1, static_cast<int>(std::ceil((hi - lo) / hmax)));
    const double h = (hi - lo) / pieces;
    for (int p = 0; p < pieces; ++p) {
        const double l = lo + p * h;
        for (std::size_t j = 0; j < g.x.size(); ++j) {
            out.x.push_back(l + (g.x[j] + 1) * 0.5 * h);
            out.w.push_back(g.w[j] * 0.5 * h);
        }
    }
}

// Rule on [lo, hi] graded geometrically towards `end` (lo or hi).
void add_graded(Rule& out, const Rule& g, double lo, double hi, bool toward_lo, double hmax) {
    const double L = hi - lo;
    if (!(L > 0)) return;
    double t = L;
    while (t > L * 1e-9) {
        const double tn = t * 0.2;
        if (toward_lo)
            add_panel(out, g, lo + tn, lo + t, hmax);
        else
            add_panel(out, g, hi - t, hi - tn, hmax);
        t = tn;
    }
    if (toward_lo)
        add_panel(out, g, lo, lo + t, hmax);
    else
        add_panel(out, g, hi - t, hi, hmax);
}

// Rule on [-a, a] graded towards the point of the interval nearest to x0.
Rule axis_rule(double a, double x0, double hmax) {
    static const Rule g = gauss_legendre(20);
    Rule r;
    if (x0 > -a && x0 < a) {
        add_graded(r, g, -a, x0, false, hmax);
        add_graded(r, g, x0, a, true, hmax);
    } else if (x0 >= a) {
        add_graded(r, g, -a, a, false, hmax);
    } else {
        add_graded(r, g, -a, a, true, hmax);
    }
    return r;
}

// The integral over the face of exp(-(alpha + i k) R) / R, R the distance from
// (x, y, z) in the element frame.
C face_integral(const Piston& s, Vec3 p, double k, double alpha) {
    const double a = s.width / 2, b = s.height / 2;
    const double hmax = s.lambda() / 3;
    const Rule rx = axis_rule(a, p.x, hmax), ry = axis_rule(b, p.y, hmax);
    long double sr = 0, si = 0;
    for (std::size_t i = 0; i < rx.x.size(); ++i) {
        const double dx = rx.x[i] - p.x;
        long double rr = 0, ri = 0;
        for (std::size_t j = 0; j < ry.x.size(); ++j) {
            const double dy = ry.x[j] - p.y;
            const double R = std::sqrt(dx * dx + dy * dy + p.z * p.z);
            const double e = std::exp(-alpha * R) / R * ry.w[j];
            rr += e * std::cos(k * R);
            ri -= e * std::sin(k * R);
        }
        sr += rr * rx.w[i];
        si += ri * rx.w[i];
    }
    return C(static_cast<double>(sr), static_cast<double>(si));
}

// Rayleigh pressure i rho f0 w * integral.
C rayleigh(const Piston& s, Vec3 p) {
    return C(0, s.rho * s.f0) * s.weight() * face_integral(s, p, s.k(), s.alpha());
}

// ---------------------------------------------------------------------------
// fnm_cw against the Rayleigh integral

TEST(RectangleFnmCw, EqualsBruteForceRayleighIntegral) {
    Piston s;
    s.ndiv = 128;
    s.center = {1e-3, -2e-3, 0.5e-3};
    s.euler = {0.3, -0.2, 0.7};
    s.amplitude = 1.7;
    s.phase = 0.4;
    const double lam = s.lambda();
    // Inside, near a corner inside, beside an edge, beyond a corner (a = 2 mm, b = 3 mm).
    const std::vector<std::pair<double, double>> xy = {
        {0.5e-3, -1e-3}, {1.4e-3, 2.2e-3}, {3.2e-3, 1e-3}, {-1e-3, -4.4e-3}, {3e-3, 4.5e-3}, {-3.5e-3, -5e-3}};
    const std::vector<double> zs = {lam / 10, lam, 5 * lam, 50 * lam};
    for (double dB : {0.0, 0.7}) {
        s.dB = dB;
        std::vector<Vec3> pts;
        for (double z : zs)
            for (auto& q : xy) pts.push_back({q.first, q.second, z});
        const std::vector<C> got = cw_field(s, pts, &RectangularTransducer::fnm_cw);
        // With attenuation the fast nearfield sum is the Rayleigh integral times
        // (k - i alpha) / k exactly.
        const C factor(1.0, -s.alpha() / s.k());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const C want = rayleigh(s, pts[i]) * factor;
            EXPECT_LT(std::abs(got[i] - want), 1e-10 * std::abs(want))
                << "dB " << dB << " point (" << pts[i].x << ", " << pts[i].y << ", " << pts[i].z << "): got "
                << got[i] << " want " << want;
        }
    }
}

// ---------------------------------------------------------------------------
// The single-precision and four-lane members against fnm_cw

struct Member {
    const char* name;
    Method method;
    double tolerance;  // in units of rho c |w|
};

TEST(RectangleFnmCw, SinglePrecisionMembersAgreeWithDouble) {
    const Member members[] = {{"floatwave", &RectangularTransducer::floatwave, 2e-5},
                              {"fnm_cw_sse", &RectangularTransducer::fnm_cw_sse, 1e-4},
                              {"lanewave", &RectangularTransducer::lanewave, 1e-4}};
    Piston s;
    s.amplitude = 2.5;
    s.phase = -1.1;
    const double a = s.width / 2, b = s.height / 2, lam = s.lambda();
    const double zmax = 1000.0 / s.k();  // kr up to 1000
    // Inside, on the edge lines x = a and y = -b, on a corner, beside, beyond a
    // corner, at the centre.
    const std::vector<std::pair<double, double>> xy = {
        {0.3e-3, 0.7e-3}, {a, 1e-3}, {-0.5e-3, -b}, {a, b}, {-a, -b}, {5e-3, 0.2e-3}, {-4e-3, 7e-3}, {0, 0}};
    const std::vector<double> zs = {0.0, lam / 10, 2 * lam, 20 * lam, zmax / 4, zmax / 2, zmax};
    std::vector<Vec3> pts;
    for (double z : zs)
        for (auto& q : xy) pts.push_back({q.first, q.second, z});
    for (int ndiv : {1, 3, 5, 6, 8, 13, 24})
        for (double dB : {0.0, 0.5}) {
            s.ndiv = ndiv;
            s.dB = dB;
            const std::vector<C> ref = cw_field(s, pts, &RectangularTransducer::fnm_cw);
            for (const Member& m : members) {
                const std::vector<C> got = cw_field(s, pts, m.method);
                const double tol = m.tolerance * s.rho * s.c * std::abs(s.weight());
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(got[i].real()) && std::isfinite(got[i].imag()))
                        << m.name << " ndiv " << ndiv << " point " << i;
                    // floatwave rounds z^2 and r to single precision as the
                    // method prescribes; the phase error this gives grows as
                    // k r 2^-24 and exceeds 2e-5 rho c |w| beyond k r = 500.
                    const double kr = s.k() * std::sqrt(pts[i].x * pts[i].x + pts[i].y * pts[i].y + pts[i].z * pts[i].z);
                    const double grow = m.method == &RectangularTransducer::floatwave ? std::max(1.0, kr / 500) : 1.0;
                    EXPECT_LT(std::abs(got[i] - ref[i]), tol * grow)
                        << m.name << " ndiv " << ndiv << " dB " << dB << " point (" << pts[i].x << ", " << pts[i].y
                        << ", " << pts[i].z << "): got " << got[i] << " want " << ref[i];
                }
            }
        }
}

TEST(RectangleFnmCw, RotatedElementAgreesAcrossMembers) {
    Piston s;
    s.ndiv = 7;
    s.dB = 0.3;
    s.center = {2e-3, 1e-3, -1e-3};
    s.euler = {0.5, 0.25, -0.6};
    const std::vector<Vec3> pts = {{0.1e-3, 0.2e-3, 3e-3}, {4e-3, -5e-3, 20e-3}, {-1e-3, 1e-3, 60e-3}};
    const std::vector<C> ref = cw_field(s, pts, &RectangularTransducer::fnm_cw);
    for (Method m : {&RectangularTransducer::floatwave, &RectangularTransducer::fnm_cw_sse,
                     &RectangularTransducer::lanewave}) {
        const std::vector<C> got = cw_field(s, pts, m);
        for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_LT(std::abs(got[i] - ref[i]), 1e-4 * s.rho * s.c);
    }
}

// lanewave reuses E(z) along runs of points at the same z and leaves the
// exponential out when there is no attenuation: every point gets the value it
// gets alone, and a vanishing attenuation gives the lossless field bit for bit.
TEST(RectangleFnmCw, LanewaveShortcutsChangeNoBit) {
    Piston s;
    s.phase = 0.4;
    const double a = s.width / 2, b = s.height / 2;
    const std::vector<Vec3> pts = {{0.3e-3, 0.7e-3, 5e-3}, {a, 1e-3, 5e-3},     {5e-3, 0.2e-3, 5e-3},
                                   {-4e-3, 7e-3, 5e-3},    {0, 0, -1e-9},       {1e-3, -b, 5e-3},
                                   {1e-3, 1e-3, 9e-3},     {-3e-3, 0, 9e-3},    {2e-3, 2e-3, 5e-3},
                                   {0, 0, 0.0},            {1e-3, 4e-3, 0.0},   {-a, -b, 2e-3}};
    for (int ndiv : {1, 5, 8}) {
        s.ndiv = ndiv;
        for (double dB : {0.0, 0.5}) {
            s.dB = dB;
            const std::vector<C> all = cw_field(s, pts, &RectangularTransducer::lanewave);
            for (std::size_t i = 0; i < pts.size(); ++i)
                EXPECT_EQ(all[i], cw_field(s, {pts[i]}, &RectangularTransducer::lanewave)[0])
                    << "ndiv " << ndiv << " dB " << dB << " point " << i;
        }
        s.dB = 0.0;
        const std::vector<C> lossless = cw_field(s, pts, &RectangularTransducer::lanewave);
        s.dB = 1e-25;
        EXPECT_EQ(cw_field(s, pts, &RectangularTransducer::lanewave), lossless) << "ndiv " << ndiv;
    }
}

TEST(RectangleFnmCw, PointsBehindTheFaceAndSilentElements) {
    Piston s;
    s.ndiv = 5;
    const std::vector<Vec3> pts = {{0, 0, -1e-9}, {1e-3, 1e-3, 0.0}, {0, 0, 1e-3}};
    const Method all[] = {&RectangularTransducer::fnm_cw, &RectangularTransducer::floatwave,
                          &RectangularTransducer::fnm_cw_sse, &RectangularTransducer::lanewave};
    for (Method m : all) {
        const std::vector<C> got = cw_field(s, pts, m);
        EXPECT_EQ(got[0], C(0, 0));
        EXPECT_NE(got[1], C(0, 0));
        EXPECT_NE(got[2], C(0, 0));
    }
    // Amplitude zero: nothing is added (fnm_cw_sse forms P S with the weight, here 0).
    s.amplitude = 0.0;
    for (Method m : all)
        for (const C& v : cw_field(s, pts, m)) EXPECT_EQ(v, C(0, 0));
    // fnm_cw_sse has no amplitude test: with a retired complex weight set on a
    // silent element it still adds, the others do not.
    auto set_weight = [](RectangularTransducer& t) {
        double re = 1.0;
        t.set_complex_weight(&re, nullptr);
    };
    EXPECT_EQ(cw_field(s, pts, &RectangularTransducer::fnm_cw, nullptr, set_weight)[2], C(0, 0));
    EXPECT_EQ(cw_field(s, pts, &RectangularTransducer::lanewave, nullptr, set_weight)[2], C(0, 0));
    EXPECT_NE(cw_field(s, pts, &RectangularTransducer::fnm_cw_sse, nullptr, set_weight)[2], C(0, 0));
}

TEST(RectangleFnmCw, UnsetFrequencyWarnsOncePerCallAndUsesOneMegahertz) {
    Piston s;
    s.ndiv = 4;
    s.dB = 0.5;
    const std::vector<Vec3> pts = {{0, 0, 1e-3}, {1e-3, 0, 2e-3}};
    const std::string w = "f0 not set; using default of 1 MHz to calculate wavelength.";
    for (Method m : {&RectangularTransducer::fnm_cw, &RectangularTransducer::floatwave,
                     &RectangularTransducer::fnm_cw_sse, &RectangularTransducer::lanewave,
                     &RectangularTransducer::farfield_cw}) {
        Piston z = s;
        z.f0 = 0.0;
        std::vector<std::string> warnings;
        const std::vector<C> got = cw_field(z, pts, m, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{w});
        z.amplitude = 0.0;
        cw_field(z, pts, m, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{w}) << "the warning precedes the amplitude test";
        if (m == &RectangularTransducer::farfield_cw) {
            // Far field: the prefactor carries the stored f0, so everything is 0.
            for (const C& v : got) EXPECT_EQ(v, C(0, 0));
        } else {
            // Nearfield: wavenumber from 1 MHz, no attenuation (alpha uses f0 = 0).
            Piston ref = s;
            ref.dB = 0.0;
            const std::vector<C> want = cw_field(ref, pts, m);
            for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_LT(std::abs(got[i] - want[i]), 1e-9 * std::abs(want[i]));
        }
    }
}

// With a very strong attenuation every edge term dies out and, at z = 0, only
// -E(0) times the sum of the geometric factors remains: 2 pi on the face, where
// the pressure is then rho c w, and 0 beside it.
TEST(RectangleFnmCw, GeometricFactorsSumToTwoPiOnTheFaceAndZeroBesideIt) {
    Piston s;
    s.ndiv = 64;
    s.amplitude = 1.5;
    s.phase = 0.9;
    s.dB = 1e5 * 8.685889638065037 / 100.0;  // 1e5 Np/m at 1 MHz
    const std::vector<Vec3> pts = {{0.5e-3, -1e-3, 0.0}, {-0.8e-3, 1.7e-3, 0.0}, {4e-3, 1e-3, 0.0},
                                   {-3e-3, -5e-3, 0.0}};
    const C rhocw = s.rho * s.c * s.weight();
    const Member members[] = {{"fnm_cw", &RectangularTransducer::fnm_cw, 1e-9},
                              {"floatwave", &RectangularTransducer::floatwave, 2e-5},
                              {"fnm_cw_sse", &RectangularTransducer::fnm_cw_sse, 1e-4},
                              {"lanewave", &RectangularTransducer::lanewave, 1e-4}};
    for (const Member& m : members) {
        const std::vector<C> got = cw_field(s, pts, m.method);
        const double tol = m.tolerance * std::abs(rhocw);
        EXPECT_LT(std::abs(got[0] - rhocw), tol) << m.name;
        EXPECT_LT(std::abs(got[1] - rhocw), tol) << m.name;
        EXPECT_LT(std::abs(got[2]), tol) << m.name;
        EXPECT_LT(std::abs(got[3]), tol) << m.name;
    }
}

// ---------------------------------------------------------------------------
// Far field

TEST(RectangleFarfield, ClosedFormAndSkippedPoints) {
    Piston s;
    s.dB = 0.4;
    s.amplitude = 0.8;
    s.phase = 0.3;
    const std::vector<Vec3> pts = {{0, 0, 0.05},  {0, 0.01, 0.08},   {0.02, -0.01, 0.1}, {0.01, 0.0, 0.0},
                                   {0, 0, 0},     {0.001, 0, -1e-9}};
    const std::vector<C> got = cw_field(s, pts, &RectangularTransducer::farfield_cw);
    const std::vector<C> lossless = cw_field(s, pts, &RectangularTransducer::farfield_cw_lossless);
    auto sinc = [](double u) { return u == 0 ? 1.0 : std::sin(u) / u; };
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3 p = pts[i];
        const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const double k = 2 * 3.14159265358979 / (s.c / s.f0);
        const C base = C(0, s.rho * s.f0 * s.width * s.height) * s.weight() * std::exp(C(0, -k * r)) / r *
                       sinc(k * s.width / 2 * p.x / r) * sinc(k * s.height / 2 * p.y / r);
        const C want = base * std::exp(-s.alpha() * r);
        EXPECT_LT(std::abs(got[i] - want), 1e-12 * std::abs(want)) << i;
        EXPECT_LT(std::abs(lossless[i] - base), 1e-12 * std::abs(base)) << i;
    }
    EXPECT_EQ(got[4], C(0, 0)) << "element centre";
    EXPECT_EQ(got[5], C(0, 0)) << "behind the face";
    // Far away the far field and the nearfield method meet.
    s.ndiv = 48;
    const Vec3 far{0.01, 0.005, 1.5};
    const C fnm = cw_field(s, {far}, &RectangularTransducer::fnm_cw)[0];
    const C ff = cw_field(s, {far}, &RectangularTransducer::farfield_cw)[0];
    EXPECT_LT(std::abs(fnm - ff), 0.01 * std::abs(fnm));
}

// ---------------------------------------------------------------------------
// Impulse response

// Independent form: h(t) = c * theta / (2 pi), theta the angle of the circle of
// radius sigma = sqrt(c^2 t^2 - z^2) about the projection that lies on the face.
double arc_impulse_response(double a, double b, double c, Vec3 p, double t) {
    const double s2 = c * c * t * t - p.z * p.z;
    if (t < 0 || s2 <= 0) return 0.0;
    const double sigma = std::sqrt(s2);
    std::vector<double> ang = {0.0, 2 * kPi};
    auto norm = [](double th) {
        th = std::fmod(th, 2 * kPi);
        return th < 0 ? th + 2 * kPi : th;
    };
    for (double xe : {-a, a}) {
        const double u = (xe - p.x) / sigma;
        if (std::fabs(u) <= 1) {
            ang.push_back(norm(std::acos(u)));
            ang.push_back(norm(-std::acos(u)));
        }
    }
    for (double ye : {-b, b}) {
        const double v = (ye - p.y) / sigma;
        if (std::fabs(v) <= 1) {
            ang.push_back(norm(std::asin(v)));
            ang.push_back(norm(kPi - std::asin(v)));
        }
    }
    std::sort(ang.begin(), ang.end());
    double theta = 0;
    for (std::size_t i = 0; i + 1 < ang.size(); ++i) {
        const double mid = 0.5 * (ang[i] + ang[i + 1]);
        const double x = p.x + sigma * std::cos(mid), y = p.y + sigma * std::sin(mid);
        if (std::fabs(x) <= a && std::fabs(y) <= b) theta += ang[i + 1] - ang[i];
    }
    return c * theta / (2 * kPi);
}

struct Transient {
    std::vector<double> t;  // sample times
    std::vector<double> h;  // sample-major, npoints per sample
};

Transient impulse(const Piston& s, const std::vector<Vec3>& local, double dt, double tmin, double tmax,
                  double delay = 0.0, double* begin = nullptr, double* end = nullptr) {
    std::vector<Vec3> world;
    for (const Vec3& p : local) world.push_back(s.to_world(p));
    Transient out;
    mexhost::run_call([&] {
        CoordinateGrid grid;
        fill_grid(grid, world);
        Medium medium = make_medium(s);
        TimeSamples ts;
        ts.generatetimevectorfromminmaxdeltat(dt, tmin, tmax);
        for (int k = 0; k < ts.nt; ++k) out.t.push_back(ts.time_index_value(k));
        out.h.assign(static_cast<std::size_t>(ts.nt) * local.size(), 0.0);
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
        t.set_transient_pressure_pointer(out.h.data());
        EXPECT_EQ(t.impulse_begin_and_end_times(), 0);
        if (begin) *begin = t.get_impulse_begin_time();
        if (end) *end = t.get_impulse_end_time();
        EXPECT_EQ(t.impulse_response(), 0);
    });
    return out;
}

TEST(RectangleImpulseResponse, MatchesArcLengthFormInsideAndOutsideTheShadow) {
    Piston s;
    s.center = {1e-3, 2e-3, -3e-3};
    s.euler = {0.2, 0.4, -0.3};
    s.amplitude = 1.3;
    const double a = s.width / 2, b = s.height / 2;
    const double delay = 2.5e-6;
    // On axis, inside, near a corner inside, beside an edge, beyond a corner,
    // on an edge line, behind the face (mirror image).
    const std::vector<Vec3> pts = {{0, 0, 5e-3},          {0.7e-3, -1.1e-3, 2e-3}, {1.8e-3, 2.7e-3, 1e-3},
                                   {4e-3, 1e-3, 3e-3},    {-5e-3, -6e-3, 4e-3},    {a, 0.5e-3, 2e-3},
                                   {0.3e-3, -b, 6e-3},    {0.5e-3, 0.2e-3, -3e-3}};
    const double dt = 1.37e-9;
    const Transient r = impulse(s, pts, dt, 0.0, 12e-6, delay);
    const std::size_t np = pts.size();
    for (std::size_t i = 0; i < np; ++i) {
        Vec3 p = pts[i];
        p.z = std::fabs(p.z);
        int compared = 0;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            const double want = s.amplitude * arc_impulse_response(a, b, s.c, p, r.t[k] - delay);
            const double got = r.h[k * np + i];
            EXPECT_NEAR(got, want, 1e-9 * s.c) << "point " << i << " sample " << k;
            if (want != 0) ++compared;
        }
        EXPECT_GT(compared, 100) << "point " << i;
    }
    // Outside the shadow nothing arrives before the nearest edge.
    const double tnear = std::sqrt(1e-3 * 1e-3 + 3e-3 * 3e-3) / s.c + delay;
    for (std::size_t k = 0; k < r.t.size() && r.t[k] < tnear - 1e-12; ++k) EXPECT_EQ(r.h[k * np + 3], 0.0);
}

TEST(RectangleImpulseResponse, TimeIntegralAndSpectrumMatchTheContinuousWaveField) {
    Piston s;
    s.ndiv = 96;
    const std::vector<Vec3> pts = {{0.4e-3, -0.6e-3, 3e-3}, {4e-3, 5e-3, 2e-3}};
    const double dt = 2e-11;
    const Transient r = impulse(s, pts, dt, 0.0, 10e-6);
    const std::size_t np = pts.size();
    for (std::size_t i = 0; i < np; ++i) {
        // Time integral: the static field integral dS / (2 pi R).
        double integral = 0;
        C spectrum = 0;
        const double w = 2 * kPi * s.f0;
        for (std::size_t k = 0; k < r.t.size(); ++k) {
            integral += r.h[k * np + i] * dt;
            spectrum += r.h[k * np + i] * std::exp(C(0, -w * r.t[k])) * dt;
        }
        const double want = face_integral(s, pts[i], 0.0, 0.0).real() / (2 * kPi);
        EXPECT_NEAR(integral, want, 1e-4 * want) << "point " << i;
        // Spectrum at f0: the Rayleigh integral / (2 pi), which fnm_cw gives as
        // p / (i rho f0 w 2 pi).
        const C p = cw_field(s, {pts[i]}, &RectangularTransducer::fnm_cw)[0];
        const C from_cw = p / (C(0, s.rho * s.f0) * s.weight() * (2 * kPi));
        EXPECT_LT(std::abs(spectrum - from_cw), 1e-4 * std::abs(from_cw)) << "point " << i;
    }
}

TEST(RectangleImpulseResponse, BeginAndEndTimes) {
    Piston s;
    const double a = s.width / 2, b = s.height / 2, z = 7e-3, delay = 1e-6;
    double begin = 0, end = 0;
    impulse(s, {{0, 0, z}}, 1e-8, 0, 1e-7, delay, &begin, &end);
    EXPECT_NEAR(begin, z / s.c + delay, 1e-18);
    EXPECT_NEAR(end, std::sqrt(a * a + b * b + z * z) / s.c + delay, 1e-18);
    // Mirror image and points outside the projection.
    impulse(s, {{0, 0, -z}, {a + 1e-3, b + 2e-3, 3e-3}, {0, b + 1e-3, 1e-3}}, 1e-8, 0, 1e-7, 0.0, &begin, &end);
    EXPECT_NEAR(begin, std::sqrt(1e-3 * 1e-3 + 1e-3 * 1e-3) / s.c, 1e-18);
    EXPECT_NEAR(end, std::sqrt((2 * a + 1e-3) * (2 * a + 1e-3) + (2 * b + 2e-3) * (2 * b + 2e-3) + 9e-6) / s.c, 1e-18);
}

TEST(RectangleImpulseResponse, SilentElementAddsNothingAndBadMediaDoNotFault) {
    Piston s;
    s.amplitude = 0;
    double begin = 0, end = 0;
    Transient r = impulse(s, {{0, 0, 2e-3}}, 1e-8, 0, 5e-6, 0.0, &begin, &end);
    for (double v : r.h) EXPECT_EQ(v, 0.0);
    EXPECT_NEAR(begin, 2e-3 / s.c, 1e-18);
    // Zero sound speed and infinite delays: no sample is reached, nothing faults.
    s.amplitude = 1;
    s.c = 0;
    r = impulse(s, {{0, 0, 2e-3}, {3e-3, 0, 0}}, 1e-8, 0, 5e-6);
    for (double v : r.h) EXPECT_EQ(v, 0.0);
    s.c = 1500;
    for (double delay : {HUGE_VAL, -HUGE_VAL}) {
        r = impulse(s, {{0, 0, 2e-3}}, 1e-8, 0, 5e-6, delay);
        for (double v : r.h) EXPECT_EQ(v, 0.0);
    }
}

TEST(RectangleImpulseResponse, OnAxisPlateauAndEdgeLine) {
    Piston s;
    const double a = s.width / 2, b = s.height / 2, z = 4e-3;
    const Transient r = impulse(s, {{0, 0, z}}, 1e-9, 0, 8e-6);
    const double t_edge = std::sqrt(std::min(a, b) * std::min(a, b) + z * z) / s.c;
    const double t_far = std::sqrt(a * a + b * b + z * z) / s.c;
    for (std::size_t k = 0; k < r.t.size(); ++k) {
        const double t = r.t[k];
        if (t < z / s.c - 1e-12 || t > t_far + 1e-12) {
            EXPECT_EQ(r.h[k], 0.0) << t;
        } else if (t > z / s.c + 1e-12 && t < t_edge - 1e-12) {
            EXPECT_NEAR(r.h[k], s.c, 1e-9) << t;
        }
    }
}

}  // namespace
