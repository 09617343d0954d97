// Elements of no area (a radius of 0, a rectangle of width or height 0, a ring
// whose radii are equal) add nothing: exactly 0 at every point, also where
// their formulas would divide 0 by 0 (the element's centre, its axis), in every
// plug-in and in every field operation of the library.
#include "cw_fixture.h"
#include "echo_fixture.h"
#include "grid_fixture.h"

#include "core/coordinate_grid.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/circular_transducer.h"
#include "transducers/rectangular_transducer.h"
#include "transducers/ring_transducer.h"
#include "transducers/spherical_ring_transducer.h"
#include "transducers/spherical_transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Args = std::vector<const mxArray*>;

// The element's centre, its axis, its face plane beside the centre, a point
// off the axis and one behind the face.
const std::vector<std::vector<double>> kPoints = {
    {0, 0, 0}, {0, 0, 1e-3}, {1e-3, 0, 0}, {0.3e-3, 0, 10e-3}, {1e-3, 2e-3, 5e-3}, {0, 0, -1e-3}};

using echotest::shaped;

// True only when every value compares equal to 0.0, so -0.0 passes while a NaN or any nonzero
// value fails; an empty vector passes.
bool all_zero(const std::vector<double>& v) {
    for (double x : v)
        if (x != 0.0) return false;  // also false for NaN
    return true;
}

// Each call must succeed and give exactly 0 everywhere: a refusal, a NaN or a tiny nonzero value
// all fail the test.
TEST(ZeroSizeElements, AddNothingInAnyPlugin) {
    testutil::Arena arena;
    // CW plug-ins: the shape each computes, without area.
    struct CwCase {
        const char* plugin;
        echotest::Element element;
        double apodization;  // taperwave's selector; < 0: not taperwave
    };
    std::vector<CwCase> cw;
    // taperwave gets a zero-radius disc under each of the five selectors 0 to 4, so every
    // apodization is run at the centre and on the axis.
    for (double selector : {0, 1, 2, 3, 4}) cw.push_back({"taperwave", shaped("circ", {{"radius", 0.0}}), selector});
    // floatwave and lanewave each get three rectangles, with both sides 0 or with only one side 0,
    // which gives six cases between them.
    for (const char* name : {"floatwave", "lanewave"})
        for (auto wh : std::vector<std::pair<double, double>>{{0, 0}, {0, 2e-3}, {2e-3, 0}})
            cw.push_back({name, shaped("rect", {{"width", wh.first}, {"height", wh.second}}), -1});
    for (const CwCase& c : cw) {
        mexhost::Plugin plugin(mexhost::plugin_path(c.plugin));
        Args args = {echotest::transducer_array(arena, {c.element}), testutil::point_list(arena, kPoints),
                     echotest::medium(arena), arena.scalar(8), arena.scalar(1e6)};
        // Only taperwave cases carry a selector of 0 or more, so only taperwave gets a sixth
        // argument; the other two get five.
        if (c.apodization >= 0) args.push_back(arena.scalar(c.apodization));
        std::vector<mxArray*> out;
        // ASSERT stops at the first refusal, because out would then hold no output to read.
        ASSERT_EQ(testutil::call_error(plugin, arena, 1, args, &out), "") << c.plugin;
        const mxComplexDouble* v = mxGetComplexDoubles(out[0]);
        // Both parts are compared with ==, so a NaN from 0/0 in either part fails.
        for (std::size_t i = 0; i < mxGetNumberOfElements(out[0]); ++i)
            EXPECT_TRUE(v[i].real == 0.0 && v[i].imag == 0.0)
                << c.plugin << " " << c.element.geometry.begin()->second << " point " << i;
    }

    // Imaging plug-ins: every shape without area, on both sides, and scatterers
    // at the points above.
    const std::vector<echotest::Element> elements = {
        shaped("circ", {{"radius", 0.0}}),
        shaped("ring", {{"inner_radius", 0.0}, {"outer_radius", 0.0}}),
        shaped("ring", {{"inner_radius", 1e-3}, {"outer_radius", 1e-3}}),
        shaped("rect", {{"width", 0.0}, {"height", 0.0}}),
        shaped("rect", {{"width", 0.0}, {"height", 1e-3}}),
        shaped("rect", {{"width", 1e-3}, {"height", 0.0}}),
        shaped("shel", {{"radius", 0.0}, {"rad_curvature", 50e-3}}),
        shaped("sph ring", {{"inner_radius", 0.0}, {"outer_radius", 0.0}, {"geometric_focus", 50e-3}}),
        shaped("sph ring", {{"inner_radius", 1e-3}, {"outer_radius", 1e-3}, {"geometric_focus", 50e-3}}),
    };
    // For each imaging plug-in, each of the nine elements is paired with each of the six points,
    // giving 54 calls per plug-in.
    for (const echotest::ImagingPlugin& p : echotest::kImagingPlugins) {
        mexhost::Plugin plugin(mexhost::plugin_path(p.name));
        for (const echotest::Element& e : elements)
            for (const std::vector<double>& point : kPoints) {
                // The same array is used for transmit and receive, so both sides have no area.
                mxArray* side = echotest::transducer_array(arena, {e});
                Args args = echotest::imaging_arguments(
                    arena, side, side, echotest::scatterers(arena, {{point[0], point[1], point[2], 1.0}}), 100e6, 8,
                    1, echotest::pulse(arena, 5e6, 0.6e-6, 2), echotest::pulse(arena, 5e6, 0.6e-6, 2));
                // Plug-ins flagged with dec_factor take one more argument, and 1 is passed there.
                if (p.dec_factor) args.push_back(arena.scalar(1));
                std::vector<mxArray*> out;
                ASSERT_EQ(testutil::call_error(plugin, arena, 1, args, &out), "") << p.name << " " << e.shape;
                EXPECT_TRUE(all_zero(echotest::values(out[0])))
                    << p.name << " " << e.shape << " " << e.geometry.begin()->second << " scatterer (" << point[0]
                    << ", " << point[1] << ", " << point[2] << ")";
            }
    }
}

// Every field operation of every shape (the KZK marches apart), with the
// element's own buffers, adds exactly nothing.
TEST(ZeroSizeElements, AddNothingInAnyOperation) {
    using Make = std::function<Transducer*()>;
    // Each factory builds a new transducer, so every operation starts from a fresh element with no
    // state left by an earlier run.
    const std::vector<std::pair<const char*, Make>> shapes = {
        {"disc", [] { return new CircularTransducer(0.0); }},
        {"ring 0/0", [] { return new RingTransducer(0.0, 0.0); }},
        {"ring 1/1 mm", [] { return new RingTransducer(1e-3, 1e-3); }},
        {"rectangle 0 x 0", [] { return new RectangularTransducer(0.0, 0.0); }},
        {"rectangle 0 x 1 mm", [] { return new RectangularTransducer(0.0, 1e-3); }},
        {"rectangle 1 mm x 0", [] { return new RectangularTransducer(1e-3, 0.0); }},
        {"cap", [] { return new SphericalTransducer(0.0, 50e-3); }},
        {"spherical ring 0/0", [] { return new SphericalRingTransducer(0.0, 0.0, 50e-3); }},
        {"spherical ring 1/1 mm", [] { return new SphericalRingTransducer(1e-3, 1e-3, 50e-3); }},
    };
    using Op = int (Transducer::*)();
    // These ten operations write only into the complex buffers re and im.
    const std::vector<std::pair<const char*, Op>> cw_ops = {
        {"farfield_cw", &Transducer::farfield_cw},     {"fnm_cw", &Transducer::fnm_cw},
        {"fnm_cw_apodized", &Transducer::fnm_cw_apodized}, {"floatwave", &Transducer::floatwave},
        {"fnm_cw_sse", &Transducer::fnm_cw_sse},       {"lanewave", &Transducer::lanewave},
        {"radiator_cw", &Transducer::radiator_cw},     {"rayleigh_cw", &Transducer::rayleigh_cw},
        {"taperwave", &Transducer::taperwave},         {"rayleigh_cw_sse", &Transducer::rayleigh_cw_sse}};
    // These nine operations write only into the transient buffer tr.
    const std::vector<std::pair<const char*, Op>> transient_ops = {
        {"impulse_response", &Transducer::impulse_response},
        {"fnm_transient", &Transducer::fnm_transient},
        {"fnm_transient_behind_source", &Transducer::fnm_transient_behind_source},
        {"fnm_fdtsd", &Transducer::fnm_fdtsd},
        {"fnm_tsd", &Transducer::fnm_tsd},
        {"fnm_tsd_behind_source", &Transducer::fnm_tsd_behind_source},
        {"fnm_tsd_low_precision", &Transducer::fnm_tsd_low_precision},
        {"fnm_tsd_sse", &Transducer::fnm_tsd_sse},
        {"rayleigh_transient", &Transducer::rayleigh_transient}};
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;
    // The same six points as kPoints, copied into the struct form that fill_point_list takes.
    for (const std::vector<double>& p : kPoints) points.push_back({p[0], p[1], p[2]});
    const std::size_t np = points.size();

    for (const auto& shape : shapes) {
        // run zeroes the buffers, sets up one element fully inside run_call, applies body and then
        // checks that all three buffers are still zero. Whichever buffers the element was not
        // given must also stay zero.
        auto run = [&](const char* name, bool transient, const std::function<void(Transducer&)>& body) {
            // The buffers are declared outside run_call so they outlive it and can be checked
            // after the call returns.
            std::vector<double> re(np, 0.0), im(np, 0.0), tr;
            mexhost::run_call([&] {
                CoordinateGrid grid;
                testutil::fill_point_list(grid, points);
                Medium medium;
                medium._soundspeed = 1540;
                medium._rho_density = 1000;
                medium._dBcmMHz = 0.5;
                medium._f0 = 1e6;
                NumericalIntegration q;
                // Memory for the 8-point rule is allocated before gauss_quadrature fills it.
                q.allocate_memory(8);
                q.gauss_quadrature();
                TimeSamples tv;
                // The step is 1e-8 s and the window runs from 0 to 1e-5 s, the same [dt tmin tmax]
                // order that disc_probe passes in.
                tv.generatetimevectorfromminmaxdeltat(1e-8, 0, 1e-5);
                // tr is sized only after tv has set nt: nt samples for each of the np points.
                tr.assign(static_cast<std::size_t>(tv.nt) * np, 0.0);
                HanningPulse pulse(1.0, 5e6, 0.6e-6, 0.0, 2);
                // t is declared after grid, medium, q, tv and pulse, so it is destroyed before any
                // of the objects it points to.
                std::unique_ptr<Transducer> t(shape.second());
                t->set_amplitude(1.0);
                t->set_phase(0.3);
                t->set_piston_apodization_index(1);
                t->set_global_coordinate_grid(&grid);
                t->set_integral_pointer(&q);
                t->set_medium(&medium);
                t->set_time_vector(&tv);
                t->excitation = &pulse;
                // A transient operation gets only tr and a CW operation gets only re and im.
                if (transient)
                    t->set_transient_pressure_pointer(tr.data());
                else
                    t->set_complex_pressure_pointers(re.data(), im.data());
                body(*t);
            });
            EXPECT_TRUE(all_zero(re) && all_zero(im) && all_zero(tr)) << shape.first << ": " << name;
        };
        for (const auto& op : cw_ops) run(op.first, false, [&](Transducer& t) { (t.*op.second)(); });
        for (const auto& op : transient_ops) run(op.first, true, [&](Transducer& t) { (t.*op.second)(); });
        // The rectangle's reusable work buffers.
        if (std::string(shape.first).rfind("rectangle", 0) == 0)
            run("call_fnm_tsd", true, [](Transducer& t) {
                // init_fnm_tsd must come before call_fnm_tsd, and free_fnm_tsd releases the
                // buffers afterwards.
                t.init_fnm_tsd();
                t.call_fnm_tsd();
                t.free_fnm_tsd();
            });
    }
}

}  // namespace
