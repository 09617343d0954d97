// The CW field plug-ins floatwave, lanewave and taperwave through the plug-in loader.
#include "cw_fixture.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <cmath>

using testutil::Arena;
using testutil::ElementSpec;

namespace {

const double kPi = 3.14159265358979323846;

// Each test gets a fresh fixture: the three plug-ins are built from plugin_path of their names,
// and the arena creates the argument arrays those tests pass in.
class CwPlugins : public ::testing::Test {
protected:
    mexhost::Plugin floatwave{mexhost::plugin_path("floatwave")};
    mexhost::Plugin lanewave{mexhost::plugin_path("lanewave")};
    mexhost::Plugin taperwave{mexhost::plugin_path("taperwave")};
    Arena arena;

    // Makes one call with one output and expects no error. On an error it returns an empty vector,
    // so the caller's size assertions fail instead of indexing a missing output. When dims is
    // given, it receives the first output's dimensions. The transcript is not cleared here, unlike
    // in error().
    std::vector<std::complex<double>> run(const mexhost::Plugin& p, std::vector<const mxArray*> args,
                                          std::vector<mwSize>* dims = nullptr) {
        std::vector<mxArray*> out;
        std::string err = testutil::call_error(p, arena, 1, args, &out);
        EXPECT_EQ(err, "");
        // out may hold no output after a refused call, so out[0] must not be read.
        if (!err.empty()) return {};
        // Copies the dimension list from the pointer range of mxGetNumberOfDimensions entries that
        // starts at mxGetDimensions.
        if (dims) dims->assign(mxGetDimensions(out[0]), mxGetDimensions(out[0]) + mxGetNumberOfDimensions(out[0]));
        return testutil::complex_values(out[0]);
    }
    // Clears the transcript first, so a following printed(), transcript() or warnings() reports
    // only this call. Returns the call's error message, which is empty on success. nlhs defaults
    // to 1; RefusalsInOrder passes 0 to check the output-count refusal.
    std::string error(const mexhost::Plugin& p, std::vector<const mxArray*> args, int nlhs = 1) {
        mexhost::clear_transcript();
        return testutil::call_error(p, arena, nlhs, args);
    }
};

// Builds a "rect" element with width, height, amplitude and phase scalars, plus center and euler
// vectors. By default it sits at the origin with no rotation, amplitude 1 and phase 0.
ElementSpec rect(double w, double h, std::vector<double> center = {0, 0, 0}, std::vector<double> euler = {0, 0, 0},
                 double amplitude = 1, double phase = 0) {
    return {"rect", {{"width", w}, {"height", h}, {"amplitude", amplitude}, {"phase", phase}}, center, euler};
}

// The field of one rectangle by the double-precision nearfield method, straight from the library.
std::vector<std::complex<double>> library_field(const ElementSpec& e, const std::vector<std::vector<double>>& pts,
                                                double f0, double c, double rho, double alpha, int ndiv) {
    std::vector<std::complex<double>> out;
    mexhost::run_call([&] {
        // Stores the points column by column: every x first, then every y, then every z, so
        // coordinate k of point i sits at i + k n. With 5 points, the z of point 2 is at 2 + 2*5 =
        // 12.
        std::vector<double> flat(pts.size() * 3);
        for (std::size_t i = 0; i < pts.size(); ++i)
            for (int k = 0; k < 3; ++k) flat[i + k * pts.size()] = pts[i][k];
        CoordinateGrid grid;
        grid.CoordinateGridVector(flat.data(), static_cast<int>(pts.size()));
        Medium m;
        // The medium's frequency, sound speed, density and attenuation are set directly on its
        // fields. The plug-ins receive the same values through testutil::medium and the frequency
        // argument.
        m._f0 = f0, m._soundspeed = c, m._rho_density = rho, m._dBcmMHz = alpha;
        NumericalIntegration q;
        // The rule is sized for ndiv abscissas and then gauss_quadrature is called, in that order,
        // before the transducer is given the rule.
        q.allocate_memory(ndiv);
        q.gauss_quadrature();
        std::vector<double> re(pts.size()), im(pts.size());
        RectangularTransducer t(e.scalars.at("width"), e.scalars.at("height"), e.scalars.at("amplitude"),
                                e.scalars.at("phase"));
        // Copies are taken because set_center and set_euler are passed data() pointers, and e is a
        // const reference whose vectors would give const pointers.
        std::vector<double> center = e.center, euler = e.euler;
        t.set_center(center.data());
        t.set_euler(euler.data());
        // fnm_cw writes the real and imaginary pressure at each grid point into re and im, which
        // are sized to the point count.
        t.set_complex_pressure_pointers(re.data(), im.data());
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&q);
        t.set_medium(&m);
        // A failing ASSERT here returns only from the lambda. out then stays empty, and the
        // caller's size checks report the failure.
        ASSERT_EQ(t.fnm_cw(), 0);
        for (std::size_t i = 0; i < pts.size(); ++i) out.emplace_back(re[i], im[i]);
    });
    return out;
}

// The plug-ins take the whole array at once. The reference adds the library's field for each
// element separately, at the same 8 abscissas.
TEST_F(CwPlugins, FloatwaveAndLanewaveMatchTheDoubleNearfieldOfEachElementSummed) {
    std::vector<ElementSpec> elements = {rect(3e-3, 5e-3, {1e-3, 0, 0}, {0.2, 0.1, 0.3}, 2.0, 0.7),
                                         rect(2e-3, 4e-3, {-4e-3, 1e-3, 0}, {0, 0, 0}, 0.5, -1.2)};
    // The third point is the second element's center. That element has no rotation, so the point
    // lies on its face. The second point sits 1 mm above the first element's center.
    std::vector<std::vector<double>> pts = {{0, 0, 10e-3}, {1e-3, 0, 1e-3}, {-4e-3, 1e-3, 0},
                                            {2.5e-3, 2.5e-3, 40e-3}, {-10e-3, 3e-3, 25e-3}};
    const double f0 = 1e6, c = 1500, rho = 1000, alpha = 0.5;
    std::vector<std::complex<double>> want(pts.size(), 0.0);
    // Each element contributes rho c amplitude. Here that is 1000*1500*(2.0 + 0.5) = 3.75e6, so
    // the tolerances become 75 for floatwave and 375 for lanewave.
    double scale = 0;
    for (const ElementSpec& e : elements) {
        auto f = library_field(e, pts, f0, c, rho, alpha, 8);
        for (std::size_t i = 0; i < pts.size(); ++i) want[i] += f[i];
        scale += rho * c * e.scalars.at("amplitude");
    }
    // Argument order for both plug-ins: transducer array, grid, medium, ndiv, frequency.
    std::vector<const mxArray*> args = {testutil::transducer_array(arena, elements), testutil::point_list(arena, pts),
                                        testutil::medium(arena, c, rho, alpha), arena.scalar(8), arena.scalar(f0)};
    std::vector<mwSize> dims;
    auto got_float = run(floatwave, args, &dims);
    // A point list gives a column of one value per point: 5 by 1 here.
    EXPECT_EQ(dims, (std::vector<mwSize>{pts.size(), 1}));
    auto got_lane = run(lanewave, args);
    ASSERT_EQ(got_float.size(), pts.size());
    ASSERT_EQ(got_lane.size(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_LT(std::abs(got_float[i] - want[i]), 2e-5 * scale) << "point " << i;
        EXPECT_LT(std::abs(got_lane[i] - want[i]), 1e-4 * scale) << "point " << i;
    }
}

// A lattice grid is returned as nx by ny by nz. Here x runs from -2 to 2 mm in 1 mm steps (5
// values), y from 0 to 1 mm (2 values) and z from 5 to 7 mm (3 values), giving {5, 2, 3}.
TEST_F(CwPlugins, LatticeOutputIsNxByNyByNzWithXFastest) {
    std::vector<ElementSpec> one = {rect(2e-3, 2e-3)};
    std::vector<mwSize> dims;
    auto got = run(lanewave, {testutil::transducer_array(arena, one),
                              testutil::lattice(arena, -2e-3, 2e-3, 0, 1e-3, 5e-3, 7e-3, {1e-3, 1e-3, 1e-3}),
                              testutil::medium(arena), arena.scalar(6), arena.scalar(1e6)},
                   &dims);
    EXPECT_EQ(dims, (std::vector<mwSize>{5, 2, 3}));
    // Entry (ix, iy, iz) is the point (xmin + ix dx, ymin + iy dy, zmin + iz dz).
    std::vector<std::vector<double>> pts;
    // x varies fastest, then y, then z. The list's order therefore matches the column-major linear
    // order of the lattice output.
    for (int iz = 0; iz < 3; ++iz)
        for (int iy = 0; iy < 2; ++iy)
            for (int ix = 0; ix < 5; ++ix) pts.push_back({-2e-3 + ix * 1e-3, iy * 1e-3, 5e-3 + iz * 1e-3});
    auto list = run(lanewave, {testutil::transducer_array(arena, one), testutil::point_list(arena, pts),
                               testutil::medium(arena), arena.scalar(6), arena.scalar(1e6)});
    ASSERT_EQ(got.size(), list.size());
    // The tolerance is relative, plus an absolute 1e-9, so that a value near zero does not need an
    // exact match.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_LT(std::abs(got[i] - list[i]), 1e-9 * std::abs(list[i]) + 1e-9);
}

// A step of 0 along an axis whose max exceeds its min is refused naming the
// axis (z from 10 to 20 mm would answer the one plane z = 10 mm); on a single
// plane the step of 0 is valid and gives that plane.
TEST_F(CwPlugins, ZeroStepIsRefusedAcrossARangeAndValidOnAPlane) {
    std::vector<ElementSpec> one = {rect(2e-3, 2e-3)};
    // Builds the five arguments around a given grid, with the single 2 mm square element, the
    // default medium, ndiv 6 and 1 MHz.
    auto args = [&](mxArray* grid) -> std::vector<const mxArray*> {
        return {testutil::transducer_array(arena, one), grid, testutil::medium(arena), arena.scalar(6),
                arena.scalar(1e6)};
    };
    const char* axis = "xyz";
    for (int a = 0; a < 3; ++a) {
        // The bounds are given as xmin, xmax, ymin, ymax, zmin, zmax. With steps of 1, 1 and 5 mm
        // they give 3, 2 and 3 values along x, y and z.
        double b[6] = {-1e-3, 1e-3, 0, 1e-3, 10e-3, 20e-3};
        std::vector<double> d = {1e-3, 1e-3, 5e-3};
        // Only axis a has a zero step, while its max still exceeds its min, so that axis alone is
        // named in the refusal.
        d[static_cast<std::size_t>(a)] = 0;
        // For a = 0 this reads "deltax must be greater than 0 when xmax is greater than xmin."
        // followed by a newline.
        const std::string message = std::string("delta") + axis[a] + " must be greater than 0 when " + axis[a] +
                                    "max is greater than " + axis[a] + "min.\n";
        for (const mexhost::Plugin* p : {&floatwave, &lanewave})
            EXPECT_EQ(error(*p, args(testutil::lattice(arena, b[0], b[1], b[2], b[3], b[4], b[5], d))), message);
        // Sets the axis max to its min. The zero step then describes a single plane, which
        // lanewave must accept.
        b[2 * a + 1] = b[2 * a];
        std::vector<mwSize> dims;
        auto plane = run(lanewave, args(testutil::lattice(arena, b[0], b[1], b[2], b[3], b[4], b[5], d)), &dims);
        std::vector<mwSize> counts = {3, 2, 3};
        // The collapsed axis has one value; the other two keep their counts from the bounds above.
        counts[static_cast<std::size_t>(a)] = 1;
        // The output drops a trailing single dimension, as MATLAB arrays do.
        std::vector<mwSize> want = counts;
        // For z the counts {3, 2, 1} become dims {3, 2}. A single x or y value stays, as in {1, 2,
        // 3}, because only a trailing dimension is dropped.
        if (want.back() == 1) want.pop_back();
        EXPECT_EQ(dims, want) << axis[a];
        // Every point lies on the plane at the axis's min.
        std::vector<std::vector<double>> pts;
        // d[a] is 0 and counts[a] is 1, so the collapsed axis always takes its min, b[2a].
        for (int iz = 0; iz < static_cast<int>(counts[2]); ++iz)
            for (int iy = 0; iy < static_cast<int>(counts[1]); ++iy)
                for (int ix = 0; ix < static_cast<int>(counts[0]); ++ix)
                    pts.push_back({b[0] + ix * d[0], b[2] + iy * d[1], b[4] + iz * d[2]});
        // Both calls evaluate the same points in the same order, so the results are compared
        // exactly.
        EXPECT_EQ(plane, run(lanewave, args(testutil::point_list(arena, pts)))) << axis[a];
    }
}

TEST_F(CwPlugins, EmptyArrayGivesZerosAndMissingAmplitudeAndPhaseDefault) {
    const char* names[] = {"shape"};
    // A 0 by 0 structure array that has only the "shape" field, so there are no elements to read.
    mxArray* empty = arena.own(mxCreateStructMatrix(0, 0, 1, names));
    // run() does not clear the transcript, so it is cleared here before the transcript check
    // below.
    mexhost::clear_transcript();
    auto zeros = run(floatwave, {empty, testutil::point_list(arena, {{0, 0, 1e-3}, {0, 0, 2e-3}}),
                                 testutil::medium(arena), arena.scalar(4), arena.scalar(1e6)});
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(zeros[0], std::complex<double>(0.0));
    EXPECT_EQ(zeros[1], std::complex<double>(0.0));
    // An empty array gives zeros without any warning or printed line.
    EXPECT_TRUE(mexhost::transcript().empty());

    // This element sets only width and height. Its field must equal that of amplitude 1 and phase
    // 0.
    ElementSpec bare{"rect", {{"width", 2e-3}, {"height", 3e-3}}};
    ElementSpec unit = rect(2e-3, 3e-3, {0, 0, 0}, {0, 0, 0}, 1.0, 0.0);
    mxArray* grid = testutil::point_list(arena, {{0.5e-3, 0, 4e-3}});
    auto a = run(floatwave, {testutil::transducer_array(arena, {bare}), grid, testutil::medium(arena), arena.scalar(8),
                             arena.scalar(1e6)});
    auto b = run(floatwave, {testutil::transducer_array(arena, {unit}), grid, testutil::medium(arena), arena.scalar(8),
                             arena.scalar(1e6)});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], b[0]);
    // A nonzero field keeps the equality above from passing merely because both calls gave zero.
    EXPECT_GT(std::abs(a[0]), 0.0);
}

// taperwave with uniform weighting approaches the on-axis piston field
// rho c (exp(-ikz) - exp(-ik sqrt(z^2 + a^2))) as the rule is refined.
TEST_F(CwPlugins, TaperwaveUniformConvergesToTheOnAxisPistonField) {
    // k = 2 pi f0 / c, about 4188.79 rad/m for 1 MHz in 1500 m/s. The point lies on axis at 30 mm
    // from a 5 mm radius disc.
    const double a = 5e-3, z = 30e-3, f0 = 1e6, c = 1500, rho = 1000, k = 2 * kPi * f0 / c;
    const std::complex<double> I(0, 1);
    const std::complex<double> want = rho * c * (std::exp(-I * k * z) - std::exp(-I * k * std::sqrt(z * z + a * a)));
    std::vector<ElementSpec> disc = {{"circ", {{"radius", a}}}};
    // Starting from a huge value lets the first ndiv pass the check that the error decreases.
    double previous = 1e300;
    // The error must fall strictly each time ndiv doubles, and after 80 it must be under 0.1 % of
    // the exact value.
    for (int n : {10, 20, 40, 80}) {
        auto got = run(taperwave, {testutil::transducer_array(arena, disc), testutil::point_list(arena, {{0, 0, z}}),
                                   testutil::medium(arena, c, rho), arena.scalar(n), arena.scalar(f0), arena.scalar(0)});
        ASSERT_EQ(got.size(), 1u);
        double err = std::abs(got[0] - want);
        EXPECT_LT(err, previous) << "n = " << n;
        previous = err;
    }
    EXPECT_LT(previous, 1e-3 * std::abs(want));
}

TEST_F(CwPlugins, TaperwaveDisplayFlagWarnsPrintsProgressAndYields) {
    int ticks = 0;
    // Counts calls to yieldtick; the expected count is one per element that finishes. The lambda
    // holds ticks by reference, so it is unregistered at the end of the test.
    mexhost::register_function("yieldtick", [&](int, mxArray**, int, mxArray**) { ++ticks; });
    std::vector<ElementSpec> discs = {{"circ", {{"radius", 2e-3}}}, {"circ", {{"radius", 1e-3}}, {3e-3, 0, 0}}};
    mexhost::clear_transcript();
    std::vector<mxArray*> out;
    // Selector 2, with NaN as the display flag. A NaN flag is still taken as set: it warns once
    // and then prints a line per element.
    ASSERT_EQ(testutil::call_error(taperwave, arena, 1,
                                   {testutil::transducer_array(arena, discs), testutil::point_list(arena, {{0, 0, 1e-2}}),
                                    testutil::medium(arena), arena.scalar(8), arena.scalar(1e6), arena.scalar(2),
                                    arena.scalar(std::nan(""))},
                                   &out),
              "");
    using K = mexhost::MessageKind;
    std::vector<mexhost::Message> want = {{K::warning, "The use of the display flag was deprecated.\n"},
                                          {K::print, "Transducer 1 of 2 done\n"},
                                          {K::print, "Transducer 2 of 2 done\n"}};
    EXPECT_EQ(mexhost::transcript(), want);
    EXPECT_EQ(ticks, 2);

    // The progress line follows the status check: an element that stops the call gets none.
    std::vector<ElementSpec> mixed = {{"circ", {{"radius", 2e-3}}}, {"rect", {{"width", 1e-3}, {"height", 1e-3}}}};
    mexhost::clear_transcript();
    EXPECT_EQ(testutil::call_error(taperwave, arena, 1,
                                   {testutil::transducer_array(arena, mixed), testutil::point_list(arena, {{0, 0, 1e-2}}),
                                    testutil::medium(arena), arena.scalar(8), arena.scalar(1e6), arena.scalar(0),
                                    arena.scalar(1)}),
              "This function is not implemented for this transducer shape.");
    // Element 1 gets its progress line. Element 2 gets the refusal instead of a progress line.
    want = {{K::warning, "The use of the display flag was deprecated.\n"},
            {K::print, "Transducer 1 of 2 done\n"},
            {K::error, "This function is not implemented for this transducer shape."}};
    EXPECT_EQ(mexhost::transcript(), want);
    // The single extra tick comes from element 1 only, bringing the total from 2 to 3.
    EXPECT_EQ(ticks, 3);
    // Without this, later tests could call a lambda that refers to ticks after it is gone.
    mexhost::register_function("yieldtick", nullptr);
}

TEST_F(CwPlugins, RefusalsInOrder) {
    Arena& A = arena;
    // The valid arguments that each case reuses, with one of them replaced.
    mxArray* arr = testutil::transducer_array(A, {rect(1e-3, 1e-3)});
    mxArray* grid = testutil::point_list(A, {{0, 0, 1e-3}});
    mxArray* med = testutil::medium(A);
    mxArray* one = A.scalar(1);
    mxArray* f = A.scalar(1e6);
    auto with = [&](std::vector<ElementSpec> e) { return testutil::transducer_array(A, e); };
    ElementSpec no_center = rect(1e-3, 1e-3);
    mxArray* missing_center = with({no_center});
    // The old center array is destroyed and then the field is set to null. The structure therefore
    // holds no pointer to freed memory, and the element reads as having no center.
    mxDestroyArray(mxGetField(missing_center, 0, "center"));
    mxSetField(missing_center, 0, "center", nullptr);
    mxArray* weighted = with({rect(1e-3, 1e-3)});
    mxSetField(weighted, 0, "complex_weight", mxCreateDoubleScalar(1));
    mxArray* numeric_shape = with({rect(1e-3, 1e-3)});
    // The shape text is destroyed before it is replaced by the number 4, so the replaced array is
    // not left allocated.
    mxDestroyArray(mxGetField(numeric_shape, 0, "shape"));
    mxSetField(numeric_shape, 0, "shape", mxCreateDoubleScalar(4));
    const char* count5 = "This function requires at least 5 and no more than 6 arguments. See the documentation for details.\n";
    const char* too_large_ndiv = "ndiv is too large: it must be less than 2147483648.";
    // message is the expected error and printed is the text the call must print before refusing.
    // nlhs lets the output-count case pass 0.
    struct Case {
        const char* what;
        const mexhost::Plugin* plugin;
        int nlhs;
        std::vector<const mxArray*> args;
        std::string message;
        std::string printed;
    };
    // Each case breaks exactly one rule, and the expected message is the one for the first check
    // that fails.
    const std::vector<Case> cases = {
        {"no output", &floatwave, 0, {arr, grid, med, one, f}, "This function requires exactly one output parameter.\n", ""},
        {"four args", &floatwave, 1, {arr, grid, med, one}, count5, ""},
        {"seven args", &lanewave, 1, {arr, grid, med, one, f, one, one}, count5, ""},
        {"taperwave five", &taperwave, 1, {arr, grid, med, one, f},
         "This function requires at least 6 and no more than 7 arguments. See the documentation for details.\n", ""},
        {"array", &floatwave, 1, {one, grid, med, one, f}, "Transducer array must be a MATLAB structure.\n", ""},
        {"grid", &floatwave, 1, {arr, one, med, one, f}, "Coordinate grid must be a MATLAB structure.\n", ""},
        {"medium", &floatwave, 1, {arr, grid, one, one, f}, "Medium must be a MATLAB structure.\n", ""},
        {"ndiv", &floatwave, 1, {arr, grid, med, A.text("8"), f}, "ndiv must be an integer.\n", ""},
        {"frequency complex", &lanewave, 1, {arr, grid, med, one, A.complex({1, 1}, {{1e6, 1}})},
         "Frequency must a real number.\n", ""},
        {"frequency text", &taperwave, 1, {arr, grid, med, one, A.text("f"), one}, "Frequency must be a real number.\n", ""},
        {"selector text", &taperwave, 1, {arr, grid, med, one, f, A.text("0")},
         "Apodization method must be an integer. See documentation for details.\n", ""},
        {"selector 5", &taperwave, 1, {arr, grid, med, one, f, A.scalar(5)},
         "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n", ""},
        {"selector -1", &taperwave, 1, {arr, grid, med, one, f, A.scalar(-1)},
         "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n", ""},
        {"selector NaN", &taperwave, 1, {arr, grid, med, one, f, A.scalar(std::nan(""))},
         "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n", ""},
        {"ndiv 0", &floatwave, 1, {arr, grid, med, A.scalar(0), f}, "Specified number of abscissas is less than 1.\n",
         "Illegal number of abscissas 0\n"},
        // A count of 2^31 or more is too large for 32 bits and is called so; NaN and
        // counts below the 32-bit range read as the most negative integer and keep
        // the quadrature's own refusal.
        {"ndiv Inf", &lanewave, 1, {arr, grid, med, A.scalar(INFINITY), f}, too_large_ndiv, ""},
        {"ndiv 2^31", &floatwave, 1, {arr, grid, med, A.scalar(2147483648.0), f}, too_large_ndiv, ""},
        {"ndiv 1e10", &taperwave, 1, {arr, grid, med, A.scalar(1e10), f, A.scalar(0)}, too_large_ndiv, ""},
        {"ndiv -1e10", &floatwave, 1, {arr, grid, med, A.scalar(-1e10), f},
         "Specified number of abscissas is less than 1.\n", "Illegal number of abscissas -2147483648\n"},
        {"ndiv NaN", &floatwave, 1, {arr, grid, med, A.scalar(NAN), f},
         "Specified number of abscissas is less than 1.\n", "Illegal number of abscissas -2147483648\n"},
        // The size of ndiv is judged where the quadrature is sized: after the selector.
        {"selector before ndiv size", &taperwave, 1, {arr, grid, med, A.scalar(1e10), f, A.scalar(7)},
         "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n", ""},
        {"selector 2^32", &taperwave, 1, {arr, grid, med, one, f, A.scalar(4294967296.0)},
         "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n", ""},
        {"unknown shape", &floatwave, 1,
         {with({rect(1e-3, 1e-3), rect(1e-3, 1e-3), {"Rect", {{"width", 1e-3}, {"height", 1e-3}, {"amplitude", 1}, {"phase", 0}}}}), grid, med, one, f},
         "Invalid transducer shape identifier.\n", "*** Rect is not a valid transducer shape (element 3) ***\n"},
        {"trailing blank", &lanewave, 1, {with({rect(1e-3, 1e-3), {"rect ", {{"width", 1e-3}, {"amplitude", 1}, {"phase", 0}}}}), grid, med, one, f},
         "Invalid transducer shape identifier.\n", "*** rect  is not a valid transducer shape (element 2) ***\n"},
        // Every element is read before any field is computed: a bad shape after an
        // element the operation does not serve is what stops the call.
        {"shape read before fields", &floatwave, 1,
         {with({{"circ", {{"radius", 1e-3}}}, {"disc", {{"radius", 1e-3}}}}), grid, med, one, f},
         "Invalid transducer shape identifier.\n", "*** disc is not a valid transducer shape (element 2) ***\n"},
        {"sph_ring", &floatwave, 1, {with({{"sph_ring", {{"width", 1e-3}}}}), grid, med, one, f},
         "Invalid transducer shape identifier.\n", "*** sph_ring is not a valid transducer shape (element 1) ***\n"},
        {"long shape", &floatwave, 1, {with({{"rectangle!", {{"width", 1e-3}}}}), grid, med, one, f},
         "Unable to read transducer shape, abort.\n", ""},
        {"shape number", &floatwave, 1, {numeric_shape, grid, med, one, f}, "Unable to read transducer shape, abort.\n", ""},
        {"missing height", &floatwave, 1, {with({{"rect", {{"width", 1e-3}}}}), grid, med, one, f},
         "Transducer element 1: field \"height\" is missing.", ""},
        {"missing center", &floatwave, 1, {missing_center, grid, med, one, f},
         "Transducer element 1: field \"center\" is missing.", ""},
        {"short euler", &floatwave, 1, {with({rect(1e-3, 1e-3, {0, 0, 0}, {0, 0})}), grid, med, one, f},
         "Transducer element 1: field \"euler\" must hold three real values.", ""},
        {"complex weight", &floatwave, 1, {weighted, grid, med, one, f},
         "QUARN no longer uses the complex_weight property. Please use phase and amplitude instead.", ""},
        {"circle in floatwave", &floatwave, 1, {with({{"circ", {{"radius", 1e-3}}}}), grid, med, one, f},
         "This function is not implemented for this transducer shape.", ""},
        {"rect in taperwave", &taperwave, 1, {arr, grid, med, one, f, A.scalar(0)},
         "This function is not implemented for this transducer shape.", ""},
    };
    // The live counts are taken after every case's arrays exist. Equal counts afterwards show that
    // each refused call released what it allocated.
    std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (const Case& c : cases) {
        // error() clears the transcript, so printed() holds only this call's output.
        EXPECT_EQ(error(*c.plugin, c.args, c.nlhs), c.message) << c.what;
        EXPECT_EQ(mexhost::printed(), c.printed) << c.what;
    }
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

// A shape text names a code only when every character matches, a NUL character
// included; the geometry of each element must be finite numbers.  Elements made
// before a refused one are released.
TEST_F(CwPlugins, ShapeTextsMatchWholeAndGeometryIsFinite) {
    Arena& A = arena;
    mxArray* grid = testutil::point_list(A, {{0, 0, 1e-3}});
    mxArray* med = testutil::medium(A);
    mxArray* four = A.scalar(4);
    mxArray* f = A.scalar(1e6);
    mxArray* uniform = A.scalar(0);
    auto with = [&](std::vector<ElementSpec> e) { return testutil::transducer_array(A, e); };
    const double nan = std::nan("");
    const double inf = INFINITY;
    ElementSpec disc = {"circ", {{"radius", 1e-3}}};
    // Copies an element and gives it another shape text, keeping its geometry.
    auto shaped = [](const std::string& shape, ElementSpec e) {
        e.shape = shape;
        return e;
    };
    // For example, finite(2, "height") gives: Transducer element 2: field "height" must be a
    // finite number.
    auto finite = [](int element, const char* field) {
        return "Transducer element " + std::to_string(element) + ": field \"" + field + "\" must be a finite number.";
    };
    struct Case {
        const char* what;
        const mexhost::Plugin* plugin;
        mxArray* array;
        std::string message;
        std::string printed;
    };
    const std::string invalid = "Invalid transducer shape identifier.\n";
    // The strings are built with explicit lengths so that the embedded NUL is kept. The printed
    // message shows it as a backslash followed by 0.
    const std::vector<Case> cases = {
        {"rect NUL xyz", &floatwave, with({rect(1e-3, 1e-3), shaped(std::string("rect\0xyz", 8), rect(1e-3, 1e-3))}),
         invalid, "*** rect\\0xyz is not a valid transducer shape (element 2) ***\n"},
        {"rect NUL", &lanewave, with({shaped(std::string("rect\0", 5), rect(1e-3, 1e-3))}), invalid,
         "*** rect\\0 is not a valid transducer shape (element 1) ***\n"},
        {"circ NUL circ", &taperwave, with({disc, shaped(std::string("circ\0circ", 9), disc)}), invalid,
         "*** circ\\0circ is not a valid transducer shape (element 2) ***\n"},
        {"NUL sph ring", &floatwave,
         with({shaped(std::string("\0sph ring", 9), {"sph ring", {{"inner_radius", 1e-3}, {"outer_radius", 2e-3},
                                                                  {"geometric_focus", 9e-3}}})}),
         invalid, "*** \\0sph ring is not a valid transducer shape (element 1) ***\n"},
        {"NaN width", &floatwave, with({rect(nan, 1e-3)}), finite(1, "width"), ""},
        {"Inf height, element 2", &lanewave, with({rect(1e-3, 1e-3), rect(1e-3, inf)}), finite(2, "height"), ""},
        {"NaN radius", &taperwave, with({{"circ", {{"radius", nan}}}}), finite(1, "radius"), ""},
        {"ring -Inf outer radius", &floatwave, with({{"ring", {{"inner_radius", 1e-3}, {"outer_radius", -inf}}}}),
         finite(1, "outer_radius"), ""},
        {"shel Inf curvature", &floatwave, with({{"shel", {{"radius", 1e-3}, {"rad_curvature", inf}}}}),
         finite(1, "rad_curvature"), ""},
        {"sph ring NaN focus", &lanewave,
         with({{"sph ring", {{"inner_radius", 1e-3}, {"outer_radius", 2e-3}, {"geometric_focus", nan}}}}),
         finite(1, "geometric_focus"), ""},
        {"NaN center", &floatwave, with({rect(1e-3, 1e-3, {0, nan, 0})}),
         "Transducer element 1: field \"center\" must hold three finite numbers.", ""},
        {"Inf euler, element 2", &taperwave, with({disc, {"circ", {{"radius", 1e-3}}, {0, 0, 0}, {0, inf, 0}}}),
         "Transducer element 2: field \"euler\" must hold three finite numbers.", ""},
        // The unknown text is found before any geometry is read.
        {"NUL shape before NaN width", &floatwave, with({shaped(std::string("rect\0", 5), rect(nan, 1e-3))}),
         invalid, "*** rect\\0 is not a valid transducer shape (element 1) ***\n"},
    };
    // As in RefusalsInOrder, each refused call must leave the live counts where they were.
    const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (const Case& c : cases) {
        std::vector<const mxArray*> args = {c.array, grid, med, four, f};
        // taperwave needs the sixth argument, the selector 0. floatwave and lanewave get the
        // five-argument form.
        if (c.plugin == &taperwave) args.push_back(uniform);
        EXPECT_EQ(error(*c.plugin, args), c.message) << c.what;
        EXPECT_EQ(mexhost::printed(), c.printed) << c.what;
    }
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);

    // The codes themselves still name their shapes; a finite geometry is read as given.
    EXPECT_EQ(error(floatwave, {with({rect(1e-3, 1e-3), rect(2e-3, 1e-3, {1e-3, 0, 0})}), grid, med, four, f}), "");
    EXPECT_EQ(error(taperwave, {with({disc}), grid, med, four, f, uniform}), "");
}

// ndiv and the apodization selector are whole numbers: 4.7, 4.9 and -0.5 are
// refused rather than read as 4 and 0; each whole value changes the field.
TEST_F(CwPlugins, NdivAndSelectorAreWholeNumbers) {
    std::vector<const mxArray*> rect_args = {testutil::transducer_array(arena, {rect(2e-3, 3e-3)}),
                                             testutil::point_list(arena, {{0.5e-3, 0, 4e-3}}), testutil::medium(arena),
                                             arena.scalar(4.7), arena.scalar(1e6)};
    // A fractional count is refused with its value shown, not truncated to 4.
    EXPECT_EQ(error(floatwave, rect_args), "ndiv must be a whole number, not 4.7.");
    rect_args[3] = arena.scalar(4);
    auto four = run(floatwave, rect_args);
    rect_args[3] = arena.scalar(5);
    auto five = run(floatwave, rect_args);
    ASSERT_EQ(four.size(), 1u);
    // Different whole counts give different fields, so the value of ndiv reaches the computation.
    EXPECT_NE(four[0], five[0]);

    std::vector<ElementSpec> disc = {{"circ", {{"radius", 3e-3}}}};
    auto selector_args = [&](double s) -> std::vector<const mxArray*> {
        return {testutil::transducer_array(arena, disc), testutil::point_list(arena, {{1e-3, 0, 8e-3}}),
                testutil::medium(arena), arena.scalar(12), arena.scalar(1e6), arena.scalar(s)};
    };
    // Returns 0 when the call failed. The failure is already recorded by run's EXPECT, and
    // indexing an empty result is avoided.
    auto with_selector = [&](double s) {
        auto v = run(taperwave, selector_args(s));
        return v.empty() ? std::complex<double>(0.0) : v[0];
    };
    EXPECT_EQ(error(taperwave, selector_args(4.9)), "Apodization method must be a whole number, not 4.9.");
    EXPECT_EQ(error(taperwave, selector_args(-0.5)), "Apodization method must be a whole number, not -0.5.");
    // Neighbouring selectors give different fields, so each whole selector value chooses a
    // different weighting.
    EXPECT_NE(with_selector(4), with_selector(3));
    EXPECT_NE(with_selector(0), with_selector(1));
}

// Values near the end of the double range overflow inside the field (a
// distance squared, the wavenumber times a distance, rho c): such a field is
// refused rather than handed back holding NaN or infinite values; the same
// call with ordinary values answers.
TEST_F(CwPlugins, FieldsThatAreNotFiniteAreRefused) {
    const std::string refusal =
        "The pressure is not a finite number at every point: the element sizes or positions, the grid, the frequency "
        "or the medium values are too large or too small.";
    mxArray* grid = testutil::point_list(arena, {{0, 0, 1e-2}});
    struct Case {
        const char* what;
        ElementSpec element;
        double f0;
        double c;
        std::string message;
    };
    const ElementSpec disc = {"circ", {{"radius", 1e-3}}};
    // A disc centred 1e160 m away along x.
    const ElementSpec far_disc = {"circ", {{"radius", 1e-3}}, {1e160, 0, 0}};
    const std::vector<Case> cases = {
        {"center 1e155 m", rect(1e-3, 2e-3, {1e155, 0, 0}), 1e6, 1540, refusal},
        {"width 1e300", rect(1e300, 2e-3), 1e6, 1540, refusal},
        {"f0 1e300", rect(1e-3, 2e-3), 1e300, 1540, refusal},
        {"sound speed 1e300", rect(1e-3, 2e-3), 1e6, 1e300, refusal},
        {"ordinary values", rect(1e-3, 2e-3), 1e6, 1540, ""},
        {"disc centre 1e160 m", far_disc, 1e6, 1540, refusal},
        {"ordinary disc", disc, 1e6, 1540, ""},
    };
    for (const Case& c : cases) {
        // Circles are tested through taperwave with selector 0, since floatwave refuses circles.
        // Rectangles are tested through both floatwave and lanewave.
        const bool circular = c.element.shape == "circ";
        std::vector<const mxArray*> args = {testutil::transducer_array(arena, {c.element}), grid,
                                            testutil::medium(arena, c.c), arena.scalar(4), arena.scalar(c.f0)};
        if (circular) {
            args.push_back(arena.scalar(0));
            EXPECT_EQ(error(taperwave, args), c.message) << c.what;
        } else {
            EXPECT_EQ(error(floatwave, args), c.message) << "floatwave, " << c.what;
            EXPECT_EQ(error(lanewave, args), c.message) << "lanewave, " << c.what;
        }
    }
}

TEST_F(CwPlugins, DisplayFlagZeroIsSilentAndNonZeroWarns) {
    // The sixth argument of floatwave and lanewave is the display flag; 0 is passed here.
    std::vector<const mxArray*> args = {testutil::transducer_array(arena, {rect(1e-3, 1e-3)}),
                                        testutil::point_list(arena, {{0, 0, 1e-3}}), testutil::medium(arena),
                                        arena.scalar(4), arena.scalar(1e6), arena.scalar(0)};
    EXPECT_EQ(error(floatwave, args), "");
    // error() cleared the transcript, so these are the warnings of the floatwave call alone.
    EXPECT_TRUE(mexhost::warnings().empty());
    // Any nonzero flag gives the one deprecation warning, while the call still answers.
    args[5] = arena.scalar(1);
    EXPECT_EQ(error(lanewave, args), "");
    EXPECT_EQ(mexhost::warnings(), std::vector<std::string>{"The use of the display flag was deprecated.\n"});
}

}  // namespace
