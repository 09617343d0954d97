// The abstract triangular element through a minimal derived shape: the
// placeholders, the accelerator entry points and the fnm_cw skeleton.
#include "mexhost.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/triangle_transducer.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// Fills in the five operations the triangle leaves to a derived shape.
class TestTriangle : public TriangleTransducer {
public:
    // Each of the five required overrides returns 7, so the checks below can show that a call made
    // through the base reference reached this class.
    int init_fnm_tsd() override { return 7; }
    int call_fnm_tsd() override { return 7; }
    int free_fnm_tsd() override { return 7; }
    int kzk_transient() override { return 7; }
    int kzk_cw() override { return 7; }
};

// Compile-time check that TriangleTransducer cannot be instantiated by itself, which is why every
// test builds a TestTriangle.
static_assert(std::is_abstract<TriangleTransducer>::value, "the triangle is abstract");

TEST(TriangleTransducer, PlaceholdersAndAcceleratorEntryPoints) {
    TestTriangle t;
    // Calling through a Transducer reference tests virtual dispatch from the base interface, not
    // direct calls on the derived type.
    Transducer& e = t;
    using M = int (Transducer::*)();
    // Table of 19 pointers to Transducer methods that take no arguments and return int.
    const M placeholders[] = {&Transducer::farfield_cw,         &Transducer::fnm_cw_apodized,
                              &Transducer::floatwave,           &Transducer::fnm_cw_sse,
                              &Transducer::lanewave,            &Transducer::radiator_cw,
                              &Transducer::rayleigh_cw,         &Transducer::taperwave,
                              &Transducer::rayleigh_cw_sse,     &Transducer::impulse_begin_and_end_times,
                              &Transducer::impulse_response,    &Transducer::fnm_transient,
                              &Transducer::fnm_transient_behind_source, &Transducer::fnm_fdtsd,
                              &Transducer::fnm_tsd,             &Transducer::fnm_tsd_behind_source,
                              &Transducer::fnm_tsd_low_precision, &Transducer::fnm_tsd_sse,
                              &Transducer::rayleigh_transient};
    // (e.*m)() dispatches virtually, so each entry reports whatever the triangle or its base
    // provides, and each must give status_not_implemented.
    for (M m : placeholders) EXPECT_EQ((e.*m)(), status_not_implemented);
    // The device values are a negative index, zero and a positive index; the results must not
    // change with the device: 0 for fnm_cw_cuda and 1 for fnm_transient_cuda.
    for (int device : {-1, 0, 3}) {
        EXPECT_EQ(t.fnm_cw_cuda(device), 0);
        EXPECT_EQ(t.fnm_transient_cuda(device), 1);
    }
    EXPECT_EQ(t.kzk_nonlinear(), 1);
    // init_fnm_tsd and kzk_cw return 7 through the base reference, so the triangle leaves them to
    // the derived shape.
    EXPECT_EQ(e.init_fnm_tsd(), 7) << "left to the derived shape";
    EXPECT_EQ(e.kzk_cw(), 7);
}

TEST(TriangleTransducer, FnmCwSkeletonWarnsDumpsAndAddsNothing) {
    // Nonzero starting values, compared against the copies at the end, show whether fnm_cw writes
    // into the pressure arrays.
    std::vector<double> re = {1.5, -2.0, 3.25}, im = {0.5, 7.0, -1.0};
    const std::vector<double> re0 = re, im0 = im;
    // f0 = 0 should trigger the default-frequency warning, and 1e6 should not.
    for (double f0 : {0.0, 1e6}) {
        // The transcript is cleared each round so that the warnings read afterwards come from this
        // fnm_cw call only.
        mexhost::clear_transcript();
        testing::internal::CaptureStdout();
        mexhost::run_call([&] {
            CoordinateGrid grid;
            // Three points with three coordinates each, so nine values and a count of 3.
            double p[9] = {0, 1e-3, -2e-3, 0, 0, 1e-3, 1e-3, 2e-3, -1e-3};
            grid.CoordinateGridVector(p, 3);
            Medium medium;
            medium._f0 = f0;
            medium._soundspeed = 1500;
            NumericalIntegration q;
            q.allocate_memory(4);
            q.gauss_quadrature();
            TestTriangle t;
            t.set_euler(0.3, 0.2, 0.1);
            // With amplitude 0, fnm_cw still runs its steps, prints its dump and returns 0.
            t.set_amplitude(0.0);  // no amplitude test: the steps run anyway
            t.set_complex_pressure_pointers(re.data(), im.data());
            t.set_global_coordinate_grid(&grid);
            t.set_integral_pointer(&q);
            t.set_medium(&medium);
            EXPECT_EQ(t.fnm_cw(), 0);
        });
        const std::string out = testing::internal::GetCapturedStdout();
        const std::vector<std::string> w = mexhost::warnings();
        if (f0 == 0.0)
            EXPECT_EQ(w, std::vector<std::string>{"f0 not set; using default of 1 MHz to calculate wavelength."});
        else
            EXPECT_TRUE(w.empty());
        // One level-2 dump: the detail lines appear, the level-3 line does not.
        EXPECT_EQ(out.find("Center Coordinates Address:"), 0u);
        EXPECT_EQ(out.find("Center Coordinates Address:", 1), std::string::npos);
        EXPECT_NE(out.find("Number of obs points:3\n"), std::string::npos);
        EXPECT_EQ(out.find("Coordinates to calculate"), std::string::npos);
        // The arrays still equal their copies, so the skeleton adds nothing to the pressure.
        EXPECT_EQ(re, re0);
        EXPECT_EQ(im, im0);
    }
}

}  // namespace
