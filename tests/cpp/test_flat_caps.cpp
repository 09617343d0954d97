// Spherical caps and spherical rings of large radius of curvature against the
// flat disc and the flat ring of the same radii: the curvature moves each point
// of the face by at most the cap's depth R - h = a^2 / (R + h), so the answers
// must converge to the flat element's as that depth goes to 0, up to the
// largest radius of curvature the formulas take, beyond which the elements are
// refused by the name of the field.
#include "echo_fixture.h"
#include "sphere_fixture.h"

#include "core/excitation_pulses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Args = std::vector<const mxArray*>;

constexpr double kF0 = 5e6;    // Hanning pulse: centre frequency,
constexpr double kPw = 0.6e-6; // and length
constexpr double kFs = 100e6;

// Depth of a cap of aperture radius a on a sphere of radius R.
double cap_depth(double a, double R) { return a * a / (R + std::sqrt((R - a) * (R + a))); }

// An echo shifted in time by d changes by at most d times its steepest slope.
// Moving the face by the depth shifts each way's arrivals by at most depth / c,
// the echo by twice that; the Hanning pulse's band ends near f0 + 2 / pw, where
// the slope is at most 2 pi (f0 + 2 / pw) times the peak.  The floor covers the
// rounding of the two elements' different sums (their terms agree to rounding
// in the flat limit, about 1e-15 of the peak each).
double echo_bound(double depth, double c) { return 2 * echotest::kPi * (kF0 + 2 / kPw) * 2 * depth / c + 1e-9; }

struct Echo {
    std::vector<double> v;
    long start = 0;
    std::string error;
};

Echo run(echotest::Arena& arena, const echotest::ImagingPlugin& p, const echotest::Element& e) {
    mexhost::Plugin plugin(mexhost::plugin_path(p.name));
    mxArray* side = echotest::transducer_array(arena, {e});
    Args args = echotest::imaging_arguments(arena, side, side, echotest::scatterers(arena, {{0.3e-3, 0, 10e-3, 1.0}}),
                                            kFs, 16, 1, echotest::pulse(arena, kF0, kPw, 2),
                                            echotest::pulse(arena, kF0, kPw, 2));
    if (p.dec_factor) args.push_back(arena.scalar(1));
    std::vector<mxArray*> out;
    Echo r;
    r.error = testutil::call_error(plugin, arena, 2, args, &out);
    if (!r.error.empty()) return r;
    r.v = echotest::values(out[0]);
    r.start = static_cast<long>(mxGetScalar(out[1]));
    return r;
}

// Largest difference of two traces on their common sample axis, over the peak of b.
double relative_difference(const Echo& a, const Echo& b) {
    return echotest::aligned_difference(a.v, a.start, b.v, b.start) / echotest::max_abs(b.v);
}

using echotest::shaped;

// The depth bound holds from a strongly curved cap (R = 0.1 m, depth 5 um) to
// the largest radius of curvature taken, in all seven imaging plug-ins.
TEST(FlatCaps, ImagingPluginsConvergeToTheFlatElement) {
    echotest::Arena arena;
    struct Pair {
        const char* name;
        double outer;
        echotest::Element flat;
        std::function<echotest::Element(double)> curved;
    };
    const std::vector<Pair> pairs = {
        {"cap of 1 mm", 1e-3, shaped("circ", {{"radius", 1e-3}}),
         [](double R) { return shaped("shel", {{"radius", 1e-3}, {"rad_curvature", R}}); }},
        {"spherical ring of 0.5 to 1.5 mm", 1.5e-3,
         shaped("ring", {{"inner_radius", 0.5e-3}, {"outer_radius", 1.5e-3}}),
         [](double R) {
             return shaped("sph ring", {{"inner_radius", 0.5e-3}, {"outer_radius", 1.5e-3}, {"geometric_focus", R}});
         }},
    };
    for (const echotest::ImagingPlugin& p : echotest::kImagingPlugins)
        for (const Pair& pair : pairs) {
            const Echo flat = run(arena, p, pair.flat);
            ASSERT_EQ(flat.error, "") << p.name;
            ASSERT_GT(echotest::max_abs(flat.v), 0.0) << p.name;
            for (double R : {1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e10, 1e100}) {
                const Echo curved = run(arena, p, pair.curved(R));
                ASSERT_EQ(curved.error, "") << p.name << " " << pair.name << " R = " << R;
                const double bound = echo_bound(cap_depth(pair.outer, R), echotest::kSoundSpeed);
                EXPECT_LE(relative_difference(curved, flat), bound)
                    << p.name << " " << pair.name << " R = " << R;
            }
        }
}

TEST(FlatCaps, RadiusOfCurvatureBeyondTheFormulasIsRefusedByName) {
    echotest::Arena arena;
    const std::string tail =
        "must be at most 1e100 (metres); a flatter spherical element is beyond the range of its formulas.";
    for (const echotest::ImagingPlugin& p : echotest::kImagingPlugins) {
        for (double R : {1.0000000000000002e100, 1e101, 1e300}) {
            // Refused as the transducer array is read, naming the element.
            EXPECT_EQ(run(arena, p, shaped("shel", {{"radius", 1e-3}, {"rad_curvature", R}})).error,
                      "Transmit transducer element 1: field \"rad_curvature\" " + tail)
                << p.name << " " << R;
            const echotest::Element ring =
                shaped("sph ring", {{"inner_radius", 0.5e-3}, {"outer_radius", 1e-3}, {"geometric_focus", R}});
            EXPECT_EQ(run(arena, p, ring).error, "Transmit transducer element 1: field \"geometric_focus\" " + tail)
                << p.name << " " << R;
        }
    }
}

using namespace spheretest;

double peak(const std::vector<C>& v) {
    double m = 0;
    for (const C& x : v) m = std::max(m, std::abs(x));
    return m;
}

// Every operation of a cap (ring) whose depth is at most 1.2e-12 m equals the
// flat element's: the double forms to 1e-6 of the peak (the depth moves phases
// by k times it, 2.4e-8, and arrivals by it over c, far below a sample), the
// single-precision forms to the bounds of single precision the cap's own tests
// hold them to against the double forms.  Products such as (r R)^2 and R^2 in
// single precision would leave its range long before R = 1e100.
TEST(FlatCaps, EveryOperationConvergesToTheFlatElement) {
    const std::vector<Vec3> pts = {{0.3e-3, 0, 10e-3}, {0, 0, 5e-3}, {2e-3, 1e-3, 3e-3}, {0.5e-3, -0.2e-3, 0.5e-3}};
    const Clock clock{2e-9, 0, 1.2e-5};
    auto pulse = [] { return new HanningPulse(1.0, kF0, kPw, 0.0, 2); };
    for (bool ring : {false, true})
        for (double R : {1e6, 1e100}) {
            Shell s;
            s.ring = ring;
            s.ai = ring ? 0.5e-3 : 0.0;
            s.a = 1.5e-3;
            s.R = R;
            s.c = 1540;
            s.f0 = kF0;
            s.dB = 0.5;
            s.ndiv = 32;
            s.amplitude = 1.2;
            s.phase = 0.3;
            s.center = {1e-3, -2e-3, 0.5e-3};
            s.euler = {0.3, -0.2, 0.1};
            Shell flat = s;
            flat.flat = true;
            const std::string what = std::string(ring ? "ring" : "cap") + " R = " + std::to_string(R);

            for (Method m : {&Transducer::fnm_cw, &Transducer::rayleigh_cw}) {
                const std::vector<C> want = cw_field(flat, pts, m), got = cw_field(s, pts, m);
                for (std::size_t i = 0; i < pts.size(); ++i)
                    EXPECT_LE(std::abs(got[i] - want[i]), 1e-6 * peak(want)) << what << " point " << i;
            }
            const std::vector<C> fnm = cw_field(flat, pts, &Transducer::fnm_cw);
            const std::vector<C> rayleigh = cw_field(flat, pts, &Transducer::rayleigh_cw);
            if (!ring) {
                const std::vector<C> lanes = cw_field(s, pts, &Transducer::fnm_cw_sse);
                const std::vector<C> rlanes = cw_field(s, pts, &Transducer::rayleigh_cw_sse);
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    EXPECT_LE(std::abs(lanes[i] - fnm[i]), 1e-4 * s.rho * s.c) << what << " point " << i;
                    EXPECT_LE(std::abs(rlanes[i] - rayleigh[i]), 1e-4 * s.rho * s.c + 2e-5 * std::abs(rayleigh[i]))
                        << what << " point " << i;
                }
            }

            for (Method m : {&Transducer::impulse_response, &Transducer::fnm_tsd, &Transducer::fnm_transient}) {
                const auto want = transient(flat, pts, m, clock, nullptr, pulse);
                const auto got = transient(s, pts, m, clock, nullptr, pulse);
                double top = 0;
                for (const auto& t : want) top = std::max(top, max_abs(t));
                ASSERT_GT(top, 0.0);
                for (std::size_t i = 0; i < pts.size(); ++i)
                    for (int n = 0; n < clock.count(); ++n)
                        ASSERT_NEAR(got[i][n], want[i][n], 1e-6 * top) << what << " point " << i << " sample " << n;
            }
            const auto direct = transient(flat, pts, &Transducer::fnm_transient, clock, nullptr, pulse);
            const auto low = transient(s, pts, &Transducer::fnm_tsd_low_precision, clock, nullptr, pulse);
            double top = 0;
            for (const auto& t : direct) top = std::max(top, max_abs(t));
            for (std::size_t i = 0; i < pts.size(); ++i)
                for (int n = 0; n < clock.count(); ++n)
                    ASSERT_NEAR(low[i][n], direct[i][n], 2e-3 * top) << what << " point " << i << " sample " << n;
        }
}

}  // namespace
