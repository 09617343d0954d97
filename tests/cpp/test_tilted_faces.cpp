// Points that the caller puts on the face of a tilted element (world points
// computed from face points of the element frame, so rounded) lie on the face:
// each plug-in answers there what it answers at the same face point of the
// untilted element at the origin, instead of leaving the point out as one
// behind the face.
#include "cw_fixture.h"
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Args = std::vector<const mxArray*>;

struct Vec {
    double x, y, z;
};

// The world point of local point p of an element at `center` with Euler angles
// e: the inverse of the element's rotation (Ry(a) Rx(b) Rz(g))^T, applied as
// three plane rotations, then the translation.
Vec to_world(Vec p, const double e[3], const double center[3]) {
    const double ca = std::cos(e[0]), sa = std::sin(e[0]);
    const double cb = std::cos(e[1]), sb = std::sin(e[1]);
    const double cg = std::cos(e[2]), sg = std::sin(e[2]);
    const Vec u{cg * p.x - sg * p.y, sg * p.x + cg * p.y, p.z};
    const Vec v{u.x, cb * u.y - sb * u.z, sb * u.y + cb * u.z};
    const Vec w{ca * v.x + sa * v.z, v.y, -sa * v.x + ca * v.z};
    return {w.x + center[0], w.y + center[1], w.z + center[2]};
}

mxArray* point_list(echotest::Arena& arena, const std::vector<Vec>& points) {
    std::vector<std::vector<double>> rows;
    for (const Vec& p : points) rows.push_back({p.x, p.y, p.z});
    return testutil::point_list(arena, rows);
}

TEST(TiltedFaces, FacePointsAnswerAsOnTheUntiltedElement) {
    echotest::Arena arena;
    const double half_pi = 1.5707963267948966;
    const double eulers[][3] = {{0.3, 0, 0}, {half_pi, 0, 0}, {0, half_pi, 0}, {0.3, -0.7, 1.1}, {1, 2, 3}};
    const double centers[][3] = {{0, 0, 0}, {1e-3, -2e-3, 5e-3}, {0.2, 0.1, -0.3}};
    // Face points of a 2 x 3 mm rectangle and of a disc of 1.5 mm radius
    // (none on a node of taperwave's midpoint grid).
    const std::vector<Vec> face = {{0.5e-3, 0.75e-3, 0}, {-0.5e-3, 0.75e-3, 0}, {0.5e-3, -0.75e-3, 0},
                                   {-0.5e-3, -0.75e-3, 0}, {0.37e-3, -0.21e-3, 0}, {0, 0, 0}};
    const double rhoc = echotest::kDensity * echotest::kSoundSpeed;

    struct CwCase {
        const char* plugin;
        echotest::Element element;
        double apodization;  // taperwave's selector; < 0: none
        double tolerance;    // times rho c
    };
    echotest::Element rect = echotest::rect(0.0, {1.0}, {0.0});
    rect.geometry = {{"width", 2e-3}, {"height", 3e-3}};
    const echotest::Element disc = echotest::disc(1.5e-3, 0.0, {1.0}, {0.0});
    // The single-precision plug-ins may answer two points that differ in the
    // last bits of a coordinate with their whole documented error, 2.4e-5 rho c
    // each; the double-precision Rayleigh sum to rounding.
    const std::vector<CwCase> cw = {{"floatwave", rect, -1, 5e-5}, {"lanewave", rect, -1, 5e-5},
                                    {"taperwave", disc, 0, 1e-9}, {"taperwave", disc, 2, 1e-9}};
    auto cw_run = [&](const CwCase& c, const echotest::Element& e, const std::vector<Vec>& points) {
        mexhost::Plugin plugin(mexhost::plugin_path(c.plugin));
        Args args = {echotest::transducer_array(arena, {e}), point_list(arena, points), echotest::medium(arena),
                     arena.scalar(8), arena.scalar(1e6)};
        if (c.apodization >= 0) args.push_back(arena.scalar(c.apodization));
        std::vector<mxArray*> out;
        EXPECT_EQ(testutil::call_error(plugin, arena, 1, args, &out), "") << c.plugin;
        std::vector<std::complex<double>> v;
        const mxComplexDouble* p = mxGetComplexDoubles(out[0]);
        for (std::size_t i = 0; i < points.size(); ++i) v.emplace_back(p[i].real, p[i].imag);
        return v;
    };
    for (const CwCase& c : cw) {
        const std::vector<std::complex<double>> want = cw_run(c, c.element, face);
        for (const auto& w : want) ASSERT_GT(std::abs(w), 0.1 * rhoc) << c.plugin;
        for (const auto& e : eulers)
            for (const auto& center : centers) {
                echotest::Element tilted = c.element;
                std::copy(e, e + 3, tilted.euler);
                std::copy(center, center + 3, tilted.center);
                std::vector<Vec> world;
                for (const Vec& p : face) world.push_back(to_world(p, e, center));
                const std::vector<std::complex<double>> got = cw_run(c, tilted, world);
                for (std::size_t i = 0; i < face.size(); ++i)
                    EXPECT_LE(std::abs(got[i] - want[i]), c.tolerance * rhoc)
                        << c.plugin << " euler (" << e[0] << ", " << e[1] << ", " << e[2] << ") center (" << center[0]
                        << ", " << center[1] << ", " << center[2] << ") face point " << i;
            }
    }

    // The nearfield imaging plug-ins leave out scatterers behind the face; one
    // on the face of the tilted rectangle gives the untilted rectangle's echo.
    for (const char* name : {"fluxchannels", "glidechannels"}) {
        mexhost::Plugin plugin(mexhost::plugin_path(name));
        auto echo = [&](const echotest::Element& e, Vec p, long* start) {
            mxArray* side = echotest::transducer_array(arena, {e});
            const Args args = echotest::imaging_arguments(arena, side, side,
                                                          echotest::scatterers(arena, {{p.x, p.y, p.z, 1.0}}), 100e6,
                                                          8, 1, echotest::pulse(arena, 5e6, 0.6e-6, 2),
                                                          echotest::pulse(arena, 5e6, 0.6e-6, 2));
            std::vector<mxArray*> out;
            EXPECT_EQ(testutil::call_error(plugin, arena, 2, args, &out), "") << name;
            *start = static_cast<long>(mxGetScalar(out[1]));
            return echotest::values(out[0]);
        };
        for (const Vec& p : face) {
            long s0 = 0;
            const std::vector<double> want = echo(rect, p, &s0);
            ASSERT_GT(echotest::max_abs(want), 0.0) << name;
            for (const auto& e : eulers)
                for (const auto& center : centers) {
                    echotest::Element tilted = rect;
                    std::copy(e, e + 3, tilted.euler);
                    std::copy(center, center + 3, tilted.center);
                    long s1 = 0;
                    const std::vector<double> got = echo(tilted, to_world(p, e, center), &s1);
                    // Double precision throughout: the two runs differ by rounding.
                    EXPECT_LE(echotest::aligned_difference(got, s1, want, s0), 1e-9 * echotest::max_abs(want))
                        << name << " euler (" << e[0] << ", " << e[1] << ", " << e[2] << ") center (" << center[0]
                        << ", " << center[1] << ", " << center[2] << ") face point (" << p.x << ", " << p.y << ")";
                }
        }
    }
}

}  // namespace
