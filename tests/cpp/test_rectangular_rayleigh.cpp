// The rectangle's direct Rayleigh-integral methods: the Gauss-rule sum against
// the fast nearfield method (itself checked against a brute-force integral),
// the four-lane single-precision sum against the double one, and the
// sub-element radiators converging to the integral as they shrink.
#include "mexhost.h"
#include "rectangle_fixture.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using namespace rectfix;

// Takes the largest modulus in the vector, or 0 for an empty one; the tests divide by it so that
// errors are measured against the field's peak, not against each point's own value.
double max_abs(const std::vector<C>& v) {
    double m = 0;
    for (const C& x : v) m = std::max(m, std::abs(x));
    return m;
}

// Counts the places where prefix occurs in text, without overlaps: after each hit the search
// resumes just past it, so "R i: R i: " counts 2.
std::size_t count_lines(const std::string& text, const std::string& prefix) {
    std::size_t n = 0, pos = 0;
    while ((pos = text.find(prefix, pos)) != std::string::npos) {
        ++n;
        pos += prefix.size();
    }
    return n;
}

// Points in the element frame: inside, near a corner, beside an edge, beyond a
// corner, at several depths.
std::vector<Vec3> test_points(const Piston& s, const std::vector<double>& depths) {
    // These five offsets are reused at every depth; each depth is multiplied by the wavelength, so
    // 1.0 means one wavelength from the face and 0.0 lies on the face plane. Points come out depth
    // by depth.
    const std::vector<std::pair<double, double>> xy = {
        {0.5e-3, -1e-3}, {1.6e-3, 2.5e-3}, {3.2e-3, 1e-3}, {-3.5e-3, -5e-3}, {0, 0}};
    std::vector<Vec3> pts;
    for (double z : depths)
        for (auto& q : xy) pts.push_back({q.first, q.second, z * s.lambda()});
    return pts;
}

TEST(RectangleRayleighCw, AgreesWithFastNearfieldMethodAtLargeOrder) {
    Piston s;
    s.ndiv = 160;
    s.center = {1e-3, -2e-3, 0.5e-3};
    s.euler = {0.3, -0.2, 0.7};
    s.amplitude = 1.7;
    s.phase = 0.4;
    const std::vector<Vec3> pts = test_points(s, {1.0, 5.0, 40.0});
    for (double dB : {0.0, 0.7}) {
        s.dB = dB;
        // The Gauss sum uses 160 nodes per side and the fast nearfield reference 64; both have to
        // reach the same field to within 2e-7 relative.
        const std::vector<C> got = cw_field(s, pts, &RectangularTransducer::rayleigh_cw);
        Piston f = s;
        f.ndiv = 64;
        const std::vector<C> fnm = cw_field(f, pts, &RectangularTransducer::fnm_cw);
        // The fast nearfield sum is the Rayleigh integral times (k - i alpha) / k.
        const C factor(1.0, -s.alpha() / s.k());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // Dividing by the factor undoes the (k - i alpha) / k scaling. When alpha is 0 the
            // factor is 1 and the two methods are compared directly.
            const C want = fnm[i] / factor;
            EXPECT_LT(std::abs(got[i] - want), 2e-7 * std::abs(want))
                << "dB " << dB << " point " << i << ": got " << got[i] << " want " << want;
        }
    }
}

TEST(RectangleRayleighCw, FourLaneSumAgreesWithDoubleForEveryOrder) {
    Piston s;
    s.amplitude = 2.5;
    s.phase = -1.1;
    s.euler = {0.1, 0.2, 0.3};
    const std::vector<Vec3> pts = test_points(s, {0.0, 0.3, 2.0, 20.0});
    // The orders include values that are not multiples of four (1, 3, 5, 6, 9) as well as 4 and
    // 32. A partly filled last group of lanes and a full one are both exercised, with and without
    // loss.
    for (int ndiv : {1, 3, 4, 5, 6, 9, 32})
        for (double dB : {0.0, 0.5}) {
            s.ndiv = ndiv;
            s.dB = dB;
            const std::vector<C> ref = cw_field(s, pts, &RectangularTransducer::rayleigh_cw);
            // The four-lane method prints one line per step, so the transcript is cleared before
            // each call to stop output from earlier orders piling up.
            mexhost::clear_transcript();
            const std::vector<C> got = cw_field(s, pts, &RectangularTransducer::rayleigh_cw_sse);
            // This is an absolute bound scaled to the peak of the double-precision field. Points
            // near a null are not held to a relative bound that single-precision rounding could
            // not meet.
            const double tol = 2e-5 * max_abs(ref);
            for (std::size_t i = 0; i < pts.size(); ++i) {
                ASSERT_TRUE(std::isfinite(got[i].real()) && std::isfinite(got[i].imag())) << ndiv << " " << i;
                EXPECT_LT(std::abs(got[i] - ref[i]), tol)
                    << "ndiv " << ndiv << " dB " << dB << " point " << i << ": got " << got[i] << " want " << ref[i];
            }
        }
}

TEST(RectangleRayleighCw, FourLaneSumReportsOneDistancePerStepOfTheFirstPoint) {
    Piston s;
    const std::vector<Vec3> pts = {{0, 0, 1e-3}, {1e-3, 0, 2e-3}};
    for (int ndiv : {3, 4, 5, 9}) {
        s.ndiv = ndiv;
        mexhost::clear_transcript();
        mexhost::run_call([&] {
            CoordinateGrid grid;
            fill_grid(grid, pts);
            Medium medium = make_medium(s);
            NumericalIntegration q;
            q.allocate_memory(ndiv);
            q.gauss_quadrature();
            std::vector<double> re(2, 0.0), im(2, 0.0);
            RectangularTransducer t(s.width, s.height, 1.0, 0.0);
            t.set_complex_pressure_pointers(re.data(), im.data());
            t.set_global_coordinate_grid(&grid);
            t.set_integral_pointer(&q);
            t.set_medium(&medium);
            t.rayleigh_cw_sse();
        });
        const std::string out = mexhost::printed();
        // There is one step per node row and group of four lanes: ndiv times the ceiling of ndiv /
        // 4. For ndiv 5 that is 5 * 2 = 10 lines, and for ndiv 9 it is 9 * 3 = 27. The grid holds
        // two points, yet only the first point's steps are counted.
        const std::size_t steps = static_cast<std::size_t>(ndiv) * ((ndiv + 3) / 4);
        EXPECT_EQ(count_lines(out, "R i: "), steps) << ndiv;
        // The output must begin with the first report, with nothing printed before it.
        EXPECT_EQ(out.find("R i: "), 0u);
    }
}

TEST(RectangleRayleighCw, NodeOnAPointOfTheFacePlaneStaysFinite) {
    // With an odd order the middle node pair lies at the face centre.
    Piston s;
    // With 101 nodes the point (0, 0, 0) coincides with a node. The fast nearfield method gives
    // the reference on-face pressure, and both Rayleigh sums must land within 2 % of it.
    s.ndiv = 101;
    const std::vector<Vec3> pts = {{0, 0, 0}};
    const C ref = cw_field(s, pts, &RectangularTransducer::fnm_cw)[0];
    for (Method m : {&RectangularTransducer::rayleigh_cw, &RectangularTransducer::rayleigh_cw_sse}) {
        const C got = cw_field(s, pts, m)[0];
        ASSERT_TRUE(std::isfinite(got.real()) && std::isfinite(got.imag()));
        // The singular node is replaced by its cell integral, so the sum stays
        // close to the true on-face pressure.
        EXPECT_LT(std::abs(got - ref), 0.02 * std::abs(ref)) << got << " vs " << ref;
    }
}

TEST(RectangleRayleighCw, RadiatorsConvergeToTheIntegralAsTheyShrink) {
    Piston s;
    s.euler = {-0.2, 0.1, 0.4};
    s.center = {0.5e-3, 0, 1e-3};
    s.phase = 0.6;
    const std::vector<Vec3> pts = test_points(s, {3.0, 10.0});
    for (double dB : {0.0, 0.6}) {
        s.dB = dB;
        Piston r = s;
        r.ndiv = 128;
        const std::vector<C> ref = cw_field(r, pts, &RectangularTransducer::rayleigh_cw);
        // Starting at HUGE_VAL lets the first order pass. After that each order must strictly beat
        // the one before, and the last order (512) must be below 2e-4 of the peak.
        double previous = HUGE_VAL;
        for (int order : {2, 8, 32, 128, 512}) {
            Piston q = s;
            q.ndiv = order;  // sub-elements shrink as the order grows
            const std::vector<C> got = cw_field(q, pts, &RectangularTransducer::radiator_cw);
            double err = 0;
            // The error is the worst point's deviation, divided by the peak of the 128-node
            // Rayleigh reference.
            for (std::size_t i = 0; i < pts.size(); ++i) err = std::max(err, std::abs(got[i] - ref[i]) / max_abs(ref));
            EXPECT_LT(err, previous) << "order " << order;
            previous = err;
        }
        EXPECT_LT(previous, 2e-4) << "dB " << dB;
    }
}

// Near the face the point's sub-element count follows from the wavelength and
// the depth, and every radiator carries the complex sinc factors of its size
// and node position; the sum is rebuilt here term by term.
TEST(RectangleRayleighCw, RadiatorsNearTheFaceFollowTheirCountAndDirectivity) {
    Piston s;
    s.ndiv = 5;
    s.dB = 0.5;
    s.phase = 0.3;
    s.amplitude = 1.7;
    s.width = 8e-3;
    s.height = 3e-3;
    const std::vector<Vec3> pts = {{1e-3, 2e-3, 4e-3}, {5e-3, -1e-3, 2e-3}, {3e-3, 4e-3, 2e-2}, {0, 0, 5e-4}};
    const std::vector<C> got = cw_field(s, pts, &RectangularTransducer::radiator_cw);
    // k is written out as 2 pi / lambda here rather than taken from s.k(). The complex K folds the
    // loss into the sinc arguments.
    const double a = s.width / 2, b = s.height / 2, k = 6.28318530717958 / s.lambda(), alpha = s.alpha();
    const C K(k, -alpha);
    std::vector<int> counts;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec3 p = pts[i];
        // The sub-element size is sqrt(4 lambda z / ndiv), and the radiator count per side is
        // floor(side / Nd) + 1. For a 1.5 mm wavelength, z = 0.5 mm and order 5, Nd = sqrt(6e-7) ≈
        // 0.775 mm, which gives (10 + 1) * (3 + 1) = 44.
        const double Nd = std::sqrt(4 * s.lambda() * p.z / s.ndiv);
        const int M = (static_cast<int>(2 * a / Nd) + 1) * (static_cast<int>(2 * b / Nd) + 1);
        counts.push_back(M);
        // M sets the order of one Gauss rule that is used along both sides, so each point sums M *
        // M terms.
        std::vector<double> x(M), w(M);
        mexhost::run_call([&] {
            NumericalIntegration q;
            q.allocate_memory(M);
            q.gauss_quadrature();
            for (int j = 0; j < M; ++j) {
                x[j] = q.get_abscissa(j);
                w[j] = q.get_weight(j);
            }
        });
        C S = 0;
        for (int j = 0; j < M; ++j)
            for (int l = 0; l < M; ++l) {
                const double X = x[j] * a, DX = w[j] * a, Y = x[l] * b, DY = w[l] * b;
                const double R = std::sqrt((p.x - X) * (p.x - X) + (p.y - Y) * (p.y - Y) + p.z * p.z);
                const C u = DX * X * K / R, v = DY * Y * K / R;
                // A node at X = 0 or Y = 0 makes u or v zero. That node's sinc is taken as 1 to
                // avoid 0 / 0.
                const C su = u == 0.0 ? C(1) : std::sin(u) / u, sv = v == 0.0 ? C(1) : std::sin(v) / v;
                S += DX * DY * std::exp(C(-alpha * R, -k * R)) * su * sv / R;
            }
        // The prefactor i rho f0 times the element's complex weight is the same one used by the
        // brute-force Rayleigh pressure.
        const C want = C(0, 1) * s.rho * s.f0 * s.weight() * S;
        EXPECT_LT(std::abs(got[i] - want), 1e-12 * std::abs(want)) << "point " << i << ", " << M << " radiators";
    }
    // The counts depend only on depth: shallower points get more radiators, and the deepest point
    // (2 cm) gets 2.
    EXPECT_EQ(counts, (std::vector<int>{8, 12, 2, 44}));
}

TEST(RectangleRayleighCw, OneRadiatorFarFromTheFace) {
    Piston s;
    s.ndiv = 1;
    s.dB = 0.4;
    s.phase = 0.3;
    // Sub-element size sqrt(4 lambda z) exceeds both sides: one radiator at the
    // centre with weight 4ab and no directivity.
    const std::vector<Vec3> pts = {{0.01, -0.02, 0.05}, {0, 0, 0.08}};
    const std::vector<C> got = cw_field(s, pts, &RectangularTransducer::radiator_cw);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec3 p = pts[i];
        const double R = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const double k = 6.28318530717958 / s.lambda();
        // Here width * height is the 4ab weight. R runs from the element centre because the single
        // radiator sits there.
        const C want = C(0, s.rho * s.f0) * s.weight() * s.width * s.height * std::exp(C(-s.alpha() * R, -k * R)) / R;
        EXPECT_LT(std::abs(got[i] - want), 1e-12 * std::abs(want)) << i;
    }
}

// radiator_cw builds its own rule for each point but must leave the shared rule as it was: its
// order and every abscissa and weight are compared before and after the call.
TEST(RectangleRayleighCw, SharedRuleIsLeftAsItWas) {
    Piston s;
    s.ndiv = 7;
    std::vector<double> before, after;
    mexhost::run_call([&] {
        CoordinateGrid grid;
        fill_grid(grid, {{0, 0, 1e-3}, {1e-3, 2e-3, 0.2e-3}});
        Medium medium = make_medium(s);
        NumericalIntegration q;
        q.allocate_memory(s.ndiv);
        q.gauss_quadrature();
        // The comma operator pushes abscissa and weight in turn, so before and after interleave
        // the two.
        for (int j = 0; j < s.ndiv; ++j) before.push_back(q.get_abscissa(j)), before.push_back(q.get_weight(j));
        std::vector<double> re(2, 0.0), im(2, 0.0);
        RectangularTransducer t(s.width, s.height, 1.0, 0.0);
        t.set_complex_pressure_pointers(re.data(), im.data());
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&q);
        t.set_medium(&medium);
        // If the live block count matches after the call, every per-point rule was released.
        const std::size_t blocks = mexhost::live_blocks();
        EXPECT_EQ(t.radiator_cw(), 0);
        EXPECT_EQ(mexhost::live_blocks(), blocks) << "per-point rules are released";
        EXPECT_EQ(q.get_npoints(), s.ndiv);
        for (int j = 0; j < s.ndiv; ++j) after.push_back(q.get_abscissa(j)), after.push_back(q.get_weight(j));
    });
    EXPECT_EQ(before, after);
}

TEST(RectangleRayleighCw, FacePlaneBehindTheFaceSilentElementAndUnsetFrequency) {
    const Method all[] = {&RectangularTransducer::rayleigh_cw, &RectangularTransducer::rayleigh_cw_sse,
                          &RectangularTransducer::radiator_cw};
    Piston s;
    s.ndiv = 6;
    // The three points lie just behind the face, on the face plane, and 2 mm in front, all at the
    // same lateral offset.
    const std::vector<Vec3> pts = {{0.3e-3, 0.2e-3, -1e-9}, {0.3e-3, 0.2e-3, 0.0}, {0.3e-3, 0.2e-3, 2e-3}};
    for (Method m : all) {
        const std::vector<C> got = cw_field(s, pts, m);
        EXPECT_EQ(got[0], C(0, 0));
        if (m == &RectangularTransducer::radiator_cw)
            EXPECT_EQ(got[1], C(0, 0)) << "radiators need z > 0";
        else
            EXPECT_NE(got[1], C(0, 0));
        EXPECT_NE(got[2], C(0, 0));
    }
    const std::string w = "f0 not set; using default of 1 MHz to calculate wavelength.";
    for (Method m : all) {
        Piston q = s;
        q.amplitude = 0.0;
        std::vector<std::string> warnings;
        // A silent element yields zeros for all three methods and no warning, even with a valid
        // f0.
        for (const C& v : cw_field(q, pts, m, &warnings)) EXPECT_EQ(v, C(0, 0));
        EXPECT_TRUE(warnings.empty());
        // Unset frequency: one warning per call, and the prefactor's stored f0
        // of 0 makes every value 0.
        q = s;
        q.f0 = 0.0;
        // The wavelength falls back to 1 MHz, but the prefactor's own f0 is still 0, so every
        // value is exactly zero.
        for (const C& v : cw_field(q, pts, m, &warnings)) EXPECT_EQ(v, C(0, 0));
        EXPECT_EQ(warnings, std::vector<std::string>{w});
        q.amplitude = 0.0;
        cw_field(q, pts, m, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{w}) << "the warning precedes the amplitude test";
    }
}

TEST(RectangleRayleighCw, ZeroSoundSpeedDoesNotHang) {
    // A zero wavelength asks for infinitely many radiators; the order is bounded
    // before it becomes an integer.
    Piston s;
    s.c = 0.0;
    s.ndiv = 4;
    const std::vector<C> got = cw_field(s, {{1e-3, 0, 1e-3}}, &RectangularTransducer::radiator_cw);
    // Only the size is checked; the test passes once the call returns, whatever the value.
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
