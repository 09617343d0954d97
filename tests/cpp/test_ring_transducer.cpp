// CW field of the flat ring: outer disc minus inner disc, by the nearfield sum
// and by the Rayleigh integral.
#include "circ_fixture.h"
#include "transducers/circular_transducer.h"
#include "transducers/ring_transducer.h"

#include <gtest/gtest.h>

using namespace circtest;

namespace {

// Inner radius below the outer one, so the ring is a true annulus; the degenerate cases set the
// radii directly in their own tests.
const double ra = 2e-3, rb = 5e-3;  // inner and outer radius, m

// Plain functions rather than lambdas so that {fnm, rayleigh} forms one initializer list of
// function pointers; each returns the method's status.
int fnm(Transducer& t) { return t.fnm_cw(); }
int rayleigh(Transducer& t) { return t.rayleigh_cw(); }

// Local-frame points: on the axis, on the face plane (z = 0), off axis at rb, far along the axis
// at 10 rb, and outside the shadow close to the face.
std::vector<Point> points() {
    return {{0, 0, 0.5 * rb},        {0.3 * rb, 0.1 * rb, 0},     {0.5 * rb, -0.2 * rb, rb},
            {1.5 * rb, 0.4 * rb, 2 * rb}, {0, 0.05 * rb, 10 * rb}, {3 * rb, 3 * rb, 0.2 * rb}};
}

// Ring and both discs get the same centre and Euler angles, so the ring's field can be compared
// with the discs' field point by point.
void place(Transducer& t) {
    t.set_center(1e-3, 2e-3, -1e-3);
    t.set_euler(-0.4, 0.25, 1.0);
}

}  // namespace

TEST(RingCw, EqualsOuterDiscMinusInnerDisc) {
    const Medium m = water(0.5);
    for (auto op : {fnm, rayleigh}) {
        RingTransducer ring(ra, rb, 1.4, -0.3);
        CircularTransducer outer(rb, 1.4, -0.3), inner(ra, 1.4, -0.3);
        place(ring);
        place(outer);
        place(inner);
        // Points are given in the ring's frame through the same placement.
        std::vector<Point> pts;
        {
            // Rotation built from the Euler angles used in place(); each local point becomes the
            // centre plus l.x, l.y and l.z times the first, second and third rows of r.
            const double sa = std::sin(-0.4), ca = std::cos(-0.4), sb = std::sin(0.25), cb = std::cos(0.25),
                         sg = std::sin(1.0), cg = std::cos(1.0);
            const double r[3][3] = {{ca * cg + sa * sb * sg, cb * sg, ca * sb * sg - sa * cg},
                                    {sa * sb * cg - ca * sg, cb * cg, sa * sg + ca * sb * cg},
                                    {sa * cb, -sb, ca * cb}};
            for (Point l : points())
                pts.push_back({1e-3 + l.x * r[0][0] + l.y * r[1][0] + l.z * r[2][0],
                               2e-3 + l.x * r[0][1] + l.y * r[1][1] + l.z * r[2][1],
                               -1e-3 + l.x * r[0][2] + l.y * r[1][2] + l.z * r[2][2]});
        }
        // The same N for all three runs, so the ring and the discs use identical settings.
        const int N = 24;
        CwResult r = run_cw(ring, op, pts, m, N);
        CwResult o = run_cw(outer, op, pts, m, N);
        CwResult i = run_cw(inner, op, pts, m, N);
        EXPECT_EQ(r.status, 0);
        for (std::size_t k = 0; k < pts.size(); ++k) {
            // The field is linear in the radiating area, so the annulus is the outer disc minus
            // the inner one.
            const cplx want = o.p[k] - i.p[k];
            // Tolerance scales with |o| + |i| rather than |want|, because want can be a small
            // difference of two large fields.
            EXPECT_LE(std::abs(r.p[k] - want), 1e-12 * (std::abs(o.p[k]) + std::abs(i.p[k]))) << "point " << k;
            // Keeps the comparison from passing trivially on a zero field.
            EXPECT_GT(std::abs(want), 0.0);
        }
    }
}

TEST(RingFnmCw, OnAxisEqualsClosedForm) {
    const Medium m = water(0.5);
    RingTransducer ring(ra, rb, 0.6, 1.2);
    const std::vector<double> depths = {0, 1e-3, 7e-3, 0.1};
    std::vector<Point> pts;
    for (double z : depths) pts.push_back({0, 0, z});
    CwResult r = run_cw(ring, fnm, pts, m, 11);
    // Third and fourth constructor arguments are the magnitude and phase of the complex weight:
    // 0.6 at 1.2 rad.
    const cplx w = std::polar(0.6, 1.2);
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const double z = depths[k];
        // The arguments are the distances from the axis point to the inner and outer rims; at z =
        // 0 they are just ra and rb.
        const cplx want = m._rho_density * m._soundspeed * w *
                          (E(m, std::sqrt(z * z + ra * ra)) - E(m, std::sqrt(z * z + rb * rb)));
        EXPECT_LE(std::abs(r.p[k] - want), 1e-12 * std::abs(want)) << "z " << z;
    }
}

TEST(RingCw, ZeroInnerRadiusIsTheDiscAndEqualRadiiCancel) {
    const Medium m = water(0.5);
    for (auto op : {fnm, rayleigh}) {
        // Inner radius 0 leaves the full disc; equal radii leave no radiating area.
        RingTransducer open(0.0, rb, 1.0, 0.5), closed(rb, rb, 1.0, 0.5);
        CircularTransducer disc(rb, 1.0, 0.5);
        CwResult r = run_cw(open, op, points(), m, 16);
        CwResult d = run_cw(disc, op, points(), m, 16);
        CwResult z = run_cw(closed, op, points(), m, 16);
        for (std::size_t k = 0; k < r.p.size(); ++k) {
            EXPECT_LE(std::abs(r.p[k] - d.p[k]), 1e-12 * std::abs(d.p[k]));
            // Compared against the disc's magnitude, because the cancelled field has no scale of
            // its own.
            EXPECT_LE(std::abs(z.p[k]), 1e-12 * std::abs(d.p[k]));
        }
    }
}

TEST(RingCw, NothingBehindTheFaceNorForASilentRingAndNoDefaults) {
    for (auto op : {fnm, rayleigh}) {
        RingTransducer ring(ra, rb, 1.0, 0.0), silent(ra, rb, 0.0, 0.0);
        // 1e-9 behind the face gets nothing, while a point exactly on the face plane still gets a
        // field, so only z < 0 is cut off.
        CwResult r = run_cw(ring, op, {{0.3 * rb, 0, -1e-9}, {0.3 * rb, 0, 0}}, water(0.5), 8);
        EXPECT_EQ(r.p[0], cplx(0.0, 0.0));
        EXPECT_NE(r.p[1], cplx(0.0, 0.0));
        // Zero amplitude must give an exactly zero field.
        CwResult s = run_cw(silent, op, {{0.3 * rb, 0, rb}}, water(0.5), 8);
        EXPECT_EQ(s.p[0], cplx(0.0, 0.0));
        // An unset frequency is not replaced: no wavenumber (nearfield) or no
        // prefactor (Rayleigh), hence no field and no warning.
        mexhost::clear_transcript();
        CwResult u = run_cw(ring, op, {{0.3 * rb, 0, rb}}, water(0.5, 0.0), 8);
        EXPECT_TRUE(mexhost::warnings().empty());
        EXPECT_EQ(u.p[0], cplx(0.0, 0.0));
    }
}

TEST(RingTransducer, PlaceholdersWriteNothingAndWorkBufferOperationsEndTheCall) {
    RingTransducer t(ra, rb, 1.0, 0.0);
    const std::vector<std::pair<const char*, int (Transducer::*)()>> placeholders = {
        {"farfield_cw", &Transducer::farfield_cw},       {"fnm_cw_apodized", &Transducer::fnm_cw_apodized},
        {"floatwave", &Transducer::floatwave},           {"fnm_cw_sse", &Transducer::fnm_cw_sse},
        {"lanewave", &Transducer::lanewave},             {"radiator_cw", &Transducer::radiator_cw},
        {"taperwave", &Transducer::taperwave},           {"rayleigh_cw_sse", &Transducer::rayleigh_cw_sse},
        {"fnm_tsd_sse", &Transducer::fnm_tsd_sse},       {"rayleigh_transient", &Transducer::rayleigh_transient},
        {"kzk_transient", &Transducer::kzk_transient},   {"kzk_cw", &Transducer::kzk_cw},
        {"fnm_tsd_behind_source", &Transducer::fnm_tsd_behind_source}};
    for (auto& p : placeholders) {
        // Each placeholder reports status 1 and leaves the output at its zero fill.
        CwResult r = run_cw(t, [&](Transducer& e) { return (e.*p.second)(); }, {{0, 0, rb}}, water(), 4);
        EXPECT_EQ(r.status, 1) << p.first;
        EXPECT_EQ(r.p[0], cplx(0.0, 0.0)) << p.first;
    }
    // The TSD work-buffer operations do not return a status; they end the host call with a
    // CallError, which run_call passes on.
    for (auto op : {&Transducer::init_fnm_tsd, &Transducer::call_fnm_tsd, &Transducer::free_fnm_tsd}) {
        try {
            mexhost::run_call([&] { (t.*op)(); });
            ADD_FAILURE() << "the call should have ended";
        } catch (const mexhost::CallError& e) {
            EXPECT_EQ(e.message(), "Transducer shape not supported for this function\n");
        }
    }
}

TEST(RingTransducer, DumpsEndWithBothRadii) {
    RingTransducer t(ra, rb, 1.0, 0.0);
    mexhost::clear_transcript();
    // mex_debug prints to the host transcript with six decimals, while debug writes to stdout in
    // the stream's default format, hence "0.002000" there and "0.002" below.
    mexhost::run_call([&] { t.mex_debug(1); });
    const std::string printed = mexhost::printed();
    const std::string tail = "inner radius: 0.002000\nouter radius: 0.005000\n\n";
    // Guards substr against a printout shorter than the tail.
    ASSERT_GE(printed.size(), tail.size());
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
    testing::internal::CaptureStdout();
    t.debug(1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("inner radius: 0.002\nouter radius: 0.005\n"), std::string::npos);
}
