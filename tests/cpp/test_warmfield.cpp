// warmfield through the plug-in loader: the relaxation, its refusals and memory.
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

using testutil::Arena;

namespace {

// Defaults shared by medium_struct and the expected-value formulas; the formulas read only c, rho,
// alpha, wb, cb and kappa.
struct MediumValues {
    double c = 1540, rho = 1000, alpha = 0.5, wb = 0.5, ct = 3600, cb = 3800, kappa = 0.5, beta = 3.5, b = 1.1;
};

// Builds the nine-field medium struct in a fixed order; skip drops the field with that name to
// build a medium that lacks it, and the default nullptr keeps all nine.
mxArray* medium_struct(Arena& arena, const MediumValues& m = {}, const char* skip = nullptr) {
    std::vector<std::pair<std::string, mxArray*>> f = {
        {"soundspeed", arena.scalar(m.c)},          {"density", arena.scalar(m.rho)},
        {"attenuationdBcmMHz", arena.scalar(m.alpha)}, {"bloodperfusion", arena.scalar(m.wb)},
        {"specificheat", arena.scalar(m.ct)},        {"specificheatofblood", arena.scalar(m.cb)},
        {"thermalconductivity", arena.scalar(m.kappa)}, {"nonlinearityparameter", arena.scalar(m.beta)},
        {"powerlawexponent", arena.scalar(m.b)}};
    std::vector<std::pair<std::string, mxArray*>> kept;
    for (auto& e : f)
        if (skip == nullptr || e.first != skip) kept.push_back(e);
    return arena.structure(kept);
}

// Each test loads the warmfield plugin, and the arena holds the arrays the test creates.
class Warmfield : public ::testing::Test {
protected:
    mexhost::Plugin plugin{mexhost::plugin_path("warmfield")};
    Arena arena;

    // Clears the transcript before the call so that mexhost::printed and warnings reflect only
    // this call; the returned message is empty on success.
    std::string error(int nlhs, std::vector<const mxArray*> args) {
        mexhost::clear_transcript();
        return testutil::call_error(plugin, arena, nlhs, args);
    }
    // Argument order: pressure, medium, dx, dy, dz, then the iteration count.
    std::vector<const mxArray*> args(const mxArray* p, const mxArray* m, double dx, double dy, double dz, double n) {
        return {p, m, arena.scalar(dx), arena.scalar(dy), arena.scalar(dz), arena.scalar(n)};
    }
};

// A 3x3x3 grid has a single interior point, index 13 = 1+3*(1+3*1). All its neighbours are faces
// held at 0, so one sweep starting from T = 0 gives 1.86 times the Gauss-Seidel value and leaves
// every face at zero.
TEST_F(Warmfield, OneSweepOnThreeCubedGivesClosedForm) {
    MediumValues m;
    std::vector<std::complex<double>> p(27, 0.0);
    // |3+4i|^2 = 9+16 = 25.
    p[13] = {3.0, 4.0};  // |p|^2 = 25
    mxArray* pressure = arena.complex({3, 3, 3}, p);
    std::vector<mxArray*> out;
    ASSERT_EQ(testutil::call_error(plugin, arena, 1, args(pressure, medium_struct(arena), 1e-3, 2e-3, 3e-3, 1), &out),
              "");
    // Heat source |p|^2*alpha/(rho*c) = 25*0.5/(1000*1540), about 8.117e-6.
    double Q = 25.0 * m.alpha / (m.rho * m.c);
    // These are 1/dx^2, 1/dy^2 and 1/dz^2: 1e6, 2.5e5 and about 1.111e5.
    double ax = 1 / 1e-6, ay = 1 / 4e-6, az = 1 / 9e-6;
    // Denominator = 0.5*3800 + 2*0.5*(1e6+2.5e5+1.111e5), about 1.363e6, so want is about
    // 1.86*8.117e-6/1.363e6 ≈ 1.108e-11.
    double want = 1.86 * Q / (m.wb * m.cb + 2 * m.kappa * (ax + ay + az));
    const double* T = mxGetPr(out[0]);
    // The relative tolerance of 1e-15 allows only rounding differences.
    EXPECT_NEAR(T[13], want, 1e-15 * want);
    for (int i = 0; i < 27; ++i) {
        if (i != 13) {
            EXPECT_EQ(T[i], 0.0);
        }
    }
}

TEST_F(Warmfield, ManySweepsMatchAnIndependentRelaxationAndRealInputEqualsComplex) {
    // 7x5x6 gives 210 points, of which 5*3*4 = 60 are interior.
    const mwSize d0 = 7, d1 = 5, d2 = 6;
    const std::size_t n = d0 * d1 * d2;
    // A fixed seed makes the random field the same on every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0.0, 1e5);
    // The complex field has zero imaginary parts and the same real parts as re, so the real and
    // complex calls must agree bitwise.
    std::vector<std::complex<double>> p(n);
    std::vector<double> re(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = {g(rng), 0.0};
        re[i] = p[i].real();
    }
    MediumValues m;
    const double dx = 2e-4, dy = 3e-4, dz = 2.5e-4;
    std::vector<mxArray*> out_c, out_r;
    ASSERT_EQ(testutil::call_error(plugin, arena, 1,
                                   args(arena.complex({d0, d1, d2}, p), medium_struct(arena), dx, dy, dz, 40), &out_c),
              "");
    ASSERT_EQ(testutil::call_error(plugin, arena, 1,
                                   args(arena.real({d0, d1, d2}, re), medium_struct(arena), dx, dy, dz, 40), &out_r),
              "");

    // Gauss-Seidel with over-relaxation on the discrete equation, written from the equation.
    std::vector<double> T(n, 0.0);
    // Column-major index i + d0*(j + d1*k), with the first index varying fastest, matching the
    // element order of the 3-D arrays.
    auto at = [&](mwSize i, mwSize j, mwSize k) -> double& { return T[i + d0 * (j + d1 * k)]; };
    // Updates happen in place, with k outermost and i innermost, so later points in a sweep use
    // neighbours already updated in that sweep; the result depends on this order. The loops skip
    // the faces, which stay at 0.
    for (int s = 0; s < 40; ++s)
        for (mwSize k = 1; k + 1 < d2; ++k)
            for (mwSize j = 1; j + 1 < d1; ++j)
                for (mwSize i = 1; i + 1 < d0; ++i) {
                    double q = std::norm(p[i + d0 * (j + d1 * k)]) * m.alpha / (m.rho * m.c);
                    double lap = (at(i + 1, j, k) + at(i - 1, j, k)) / (dx * dx) +
                                 (at(i, j + 1, k) + at(i, j - 1, k)) / (dy * dy) +
                                 (at(i, j, k + 1) + at(i, j, k - 1)) / (dz * dz);
                    // Solving kappa*(neighbour sum - 2*T*sum(1/h^2)) - wb*cb*T + q = 0 for T gives
                    // this value.
                    double gs = (m.kappa * lap + q) / (m.wb * m.cb + 2 * m.kappa * (1 / (dx * dx) + 1 / (dy * dy) + 1 / (dz * dz)));
                    // Over-relaxation with weight 1.86: T moves past the Gauss-Seidel value,
                    // scaled by 1.86 from the old value.
                    at(i, j, k) = (1 - 1.86) * at(i, j, k) + 1.86 * gs;
                }
    const double* Tc = mxGetPr(out_c[0]);
    const double* Tr = mxGetPr(out_r[0]);
    double peak = 0;
    for (double v : T) peak = std::max(peak, std::fabs(v));
    // A zero peak would make the tolerance below zero, so the test requires a nonzero field first.
    ASSERT_GT(peak, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(Tc[i], T[i], 1e-12 * peak) << i;
        // Real input must give exactly the same doubles as complex input with zero imaginary
        // parts.
        EXPECT_EQ(Tr[i], Tc[i]) << i;
    }
    // The output is a real 3-D array even when the input pressure is complex.
    EXPECT_EQ(mxGetNumberOfDimensions(out_c[0]), 3u);
    EXPECT_FALSE(mxIsComplex(out_c[0]));
}

// A zero field stays zero; an empty grid gives an empty result of its shape; the
// faces of a relaxed field are exactly zero.
TEST_F(Warmfield, ZeroFieldEmptyGridAndExactFaces) {
    // arena.complex with only dimensions gives an all-zero 5x4x6 field of 120 points, and its
    // result must be all zeros.
    std::vector<mxArray*> out;
    ASSERT_EQ(testutil::call_error(plugin, arena, 1, args(arena.complex({5, 4, 6}), medium_struct(arena), 1e-3, 1e-3, 1e-3, 3),
                                   &out),
              "");
    for (std::size_t i = 0; i < 120; ++i) EXPECT_EQ(mxGetPr(out[0])[i], 0.0);

    // A 0x3x3 grid must return an empty result that keeps all three dimensions.
    ASSERT_EQ(testutil::call_error(plugin, arena, 1, args(arena.complex({0, 3, 3}), medium_struct(arena), 1, 1, 1, 2), &out),
              "");
    EXPECT_EQ(std::vector<mwSize>(mxGetDimensions(out[0]), mxGetDimensions(out[0]) + 3), (std::vector<mwSize>{0, 3, 3}));

    // A uniform nonzero pressure over 9 sweeps: the 24 interior points (3*2*4) must be positive
    // and every face exactly 0.
    const mwSize d0 = 5, d1 = 4, d2 = 6;
    ASSERT_EQ(testutil::call_error(plugin, arena, 1,
                                   args(arena.complex({d0, d1, d2}, std::vector<std::complex<double>>(120, {2e5, -1e5})),
                                        medium_struct(arena), 1e-3, 1e-3, 1e-3, 9),
                                   &out),
              "");
    const double* T = mxGetPr(out[0]);
    for (mwSize k = 0; k < d2; ++k)
        for (mwSize j = 0; j < d1; ++j)
            for (mwSize i = 0; i < d0; ++i) {
                const bool face = i == 0 || j == 0 || k == 0 || i == d0 - 1 || j == d1 - 1 || k == d2 - 1;
                const double v = T[i + d0 * (j + d1 * k)];
                if (face) {
                    EXPECT_EQ(v, 0.0) << i << " " << j << " " << k;
                } else {
                    EXPECT_GT(v, 0.0) << i << " " << j << " " << k;
                }
            }
}

// With d0 = 2, the range 1 to d0-2 is empty, so there are no interior points and all 40 entries
// stay zero however strong the pressure is.
TEST_F(Warmfield, ThinGridGivesZeros) {
    std::vector<mxArray*> out;
    std::vector<std::complex<double>> p(2 * 5 * 4, {1e6, 0});
    ASSERT_EQ(testutil::call_error(plugin, arena, 1, args(arena.complex({2, 5, 4}, p), medium_struct(arena), 1, 1, 1, 3),
                                   &out),
              "");
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(mxGetPr(out[0])[i], 0.0);
}

// Each case breaks one rule with otherwise valid arguments, and the exact message, including any
// trailing newline, shows which check refused it.
TEST_F(Warmfield, RefusalsInOrder) {
    mxArray* p3 = arena.complex({3, 3, 3});
    mxArray* med = medium_struct(arena);
    mxArray* one = arena.scalar(1);
    struct Case {
        const char* what;
        int nlhs;
        std::vector<const mxArray*> args;
        std::string message;
    };
    // For the iteration count, 0.9, -2^31 and NaN get the not-positive message, while 2^31 and Inf
    // get the too-large message with the limit 2147483648.
    const std::vector<Case> cases = {
        {"no output", 0, {p3, med, one, one, one, one}, "This function requires exactly one output parameter.\n"},
        {"five args", 1, {p3, med, one, one, one}, "This function requires exactly 6 arguments. See the documentation for details.\n"},
        {"2-D", 1, {arena.complex({3, 3, 1}), med, one, one, one, one}, "Input pressure must have three dimensions."},
        {"int16", 1, {arena.numeric({3, 3, 3}, mxINT16_CLASS), med, one, one, one, one},
         "Input pressure must be a double or single array (real or complex)."},
        {"medium not struct", 1, {p3, one, one, one, one, one}, "Medium must be a MATLAB structure.\n"},
        {"medium lacks last field", 1, {p3, medium_struct(arena, {}, "powerlawexponent"), one, one, one, one},
         "Medium object is not structured correctly. Please see the documentation for the correct structure."},
        {"medium field text", 1,
         {p3, arena.structure({{"soundspeed", arena.text("fast")}, {"density", arena.scalar(1)},
                               {"attenuationdBcmMHz", arena.scalar(1)}, {"bloodperfusion", arena.scalar(1)},
                               {"specificheat", arena.scalar(1)}, {"specificheatofblood", arena.scalar(1)},
                               {"thermalconductivity", arena.scalar(1)}, {"nonlinearityparameter", arena.scalar(1)},
                               {"powerlawexponent", arena.scalar(1)}}),
          one, one, one, one},
         "Medium field \"soundspeed\" must hold a numeric value."},
        {"dx text", 1, {p3, med, arena.text("a"), one, one, one}, "dx must be numeric.\n"},
        {"dx zero", 1, {p3, med, arena.scalar(0), one, one, one}, "dx must be positive and non-zero.\n"},
        {"dx empty", 1, {p3, med, arena.real({0, 0}), one, one, one}, "dx must not be empty.\n"},
        {"dx negative", 1, {p3, med, arena.scalar(-1e-3), one, one, one}, "dx must be positive and non-zero.\n"},
        {"dy negative", 1, {p3, med, one, arena.scalar(-1), one, one}, "dy must be positive and non-zero.\n"},
        {"dz struct", 1, {p3, med, one, one, med, one}, "dz must be numeric.\n"},
        {"dz zero", 1, {p3, med, one, one, arena.scalar(0), one}, "dz must be positive and non-zero.\n"},
        {"iterations text", 1, {p3, med, one, one, one, arena.text("x")}, "Number of iterations must be numeric.\n"},
        {"iterations 0.9", 1, {p3, med, one, one, one, arena.scalar(0.9)}, "Number of iterations must be positive and non-zero.\n"},
        {"iterations 2^31", 1, {p3, med, one, one, one, arena.scalar(2147483648.0)},
         "Number of iterations is too large: it must be less than 2147483648."},
        {"iterations Inf", 1, {p3, med, one, one, one, arena.scalar(INFINITY)},
         "Number of iterations is too large: it must be less than 2147483648."},
        {"iterations -2^31", 1, {p3, med, one, one, one, arena.scalar(-2147483648.0)},
         "Number of iterations must be positive and non-zero.\n"},
        {"iterations NaN", 1, {p3, med, one, one, one, arena.scalar(std::nan(""))},
         "Number of iterations must be positive and non-zero.\n"},
    };
    // The live-block and live-array counts are recorded before the refused calls and compared
    // after them, so a refusal that leaves memory behind fails the test.
    std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (const Case& c : cases) EXPECT_EQ(error(c.nlhs, c.args), c.message) << c.what;
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

// Values that would turn the relaxation's answer into NaN or infinity: a
// non-finite pressure value (refused after the scalar arguments, before the
// sweeps), and finite extremes that overflow on the way (refused after them).
TEST_F(Warmfield, NonFiniteInputsAndOverflowingResultsAreRefused) {
    const std::string not_finite = "Input pressure must hold finite numbers.";
    const std::string overflow =
        "The temperature rise is not a finite number at every point: the input pressure, the medium values or the "
        "spacings are too large or too small.";
    // Sets only the centre point, index 13, of an otherwise zero 3x3x3 field.
    auto field = [&](double re, double im) {
        mxArray* p = arena.complex({3, 3, 3});
        mxGetComplexDoubles(p)[13] = {re, im};  // the centre point
        return p;
    };
    // Index 4 is (1,1,0), on the k = 0 face, so the finiteness scan must cover faces as well as
    // interior points.
    mxArray* real_inf = arena.real({3, 3, 3});
    mxGetPr(real_inf)[4] = -INFINITY;
    struct Case {
        const char* what;
        std::vector<const mxArray*> args;
        std::string message;
    };
    // The second case has both a NaN pressure and dx = 0 and gets the dx message, so the spacings
    // are checked before the pressure values. (1e200)^2 = 1e400, and 1/(1e-160)^2 = 1e320, both
    // exceed the double range.
    const std::vector<Case> cases = {
        {"NaN real part", args(field(NAN, 0), medium_struct(arena), 1, 1, 1, 1), not_finite},
        {"spacing checked before the field is scanned", args(field(NAN, 0), medium_struct(arena), 0, 1, 1, 1),
         "dx must be positive and non-zero.\n"},
        {"Inf imaginary part", args(field(1, INFINITY), medium_struct(arena), 1, 1, 1, 1), not_finite},
        {"real -Inf on a face", args(real_inf, medium_struct(arena), 1, 1, 1, 1), not_finite},
        {"|p|^2 beyond the double range", args(field(1e200, 0), medium_struct(arena), 1, 1, 1, 1), overflow},
        {"1/dx^2 beyond the double range", args(field(1, 0), medium_struct(arena), 1e-160, 1, 1, 1), overflow},
    };
    std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (const Case& c : cases) EXPECT_EQ(error(1, c.args), c.message) << c.what;
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

// The spacings and the iteration count are read by the shared rule of one real
// number: logical and other numeric classes give the answer of their double
// values, bitwise; values that rule refuses keep their messages.
TEST_F(Warmfield, ScalarArgumentsReadAsTheSharedReaderReadsThem) {
    // 5x5x5 gives 125 points; the centre index is 62 = 2+5*(2+5*2).
    std::vector<std::complex<double>> p(5 * 5 * 5, {0.0, 0.0});
    p[62] = {2e5, -1e5};  // the centre point
    mxArray* pressure = arena.complex({5, 5, 5}, p);
    mxArray* med = medium_struct(arena);
    std::vector<mxArray*> want;
    // Reference run with double scalars dx = 1, dy = 1, dz = 2 and 3 iterations; each case below
    // encodes the same numbers in other classes.
    ASSERT_EQ(testutil::call_error(plugin, arena, 1, args(pressure, med, 1, 1, 2, 3), &want), "");
    auto logical = [&](std::vector<mwSize> dims, bool v) {
        mxArray* a = arena.numeric(std::move(dims), mxLOGICAL_CLASS);
        // A 0x0 logical has no element to write, so the value is set only when one exists.
        if (mxGetNumberOfElements(a) > 0) *static_cast<mxLogical*>(mxGetData(a)) = v;
        return a;
    };
    auto int32 = [&](std::int32_t v) {
        mxArray* a = arena.numeric({1, 1}, mxINT32_CLASS);
        *static_cast<std::int32_t*>(mxGetData(a)) = v;
        return a;
    };
    auto single = [&](float v) {
        mxArray* a = arena.numeric({1, 1}, mxSINGLE_CLASS);
        *static_cast<float*>(mxGetData(a)) = v;
        return a;
    };
    // Logical true reads as 1, int32 2 as 2 and single 3.0f as 3, so each case must match the
    // reference bitwise.
    const std::vector<std::pair<const char*, std::vector<const mxArray*>>> same = {
        {"logical dx, dy",
         {pressure, med, logical({1, 1}, true), logical({1, 1}, true), arena.scalar(2), arena.scalar(3)}},
        {"int32 dz, single iterations", {pressure, med, arena.scalar(1), arena.scalar(1), int32(2), single(3.0f)}},
    };
    for (const auto& c : same) {
        std::vector<mxArray*> out;
        ASSERT_EQ(testutil::call_error(plugin, arena, 1, c.second, &out), "") << c.first;
        const std::size_t n = mxGetNumberOfElements(want[0]);
        ASSERT_EQ(mxGetNumberOfElements(out[0]), n) << c.first;
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(mxGetPr(out[0])[i], mxGetPr(want[0])[i]) << c.first << " " << i;
    }
    mxArray* one = arena.scalar(1);
    // A 1x1 sparse array with no value set; the reader refuses it with "must be a number".
    mxArray* sparse = arena.own(mxCreateSparse(1, 1, 1, mxREAL));
    // Logical false reads as 0 and gets the not-positive message, and an empty logical gets the
    // empty message. Complex and 1x2 inputs get messages naming the problem, and the 1x2 message
    // includes its size.
    const struct {
        const char* what;
        std::vector<const mxArray*> args;
        std::string message;
    } refused[] = {
        {"logical false dx", {pressure, med, logical({1, 1}, false), one, one, one},
         "dx must be positive and non-zero.\n"},
        {"empty logical dy", {pressure, med, one, logical({0, 0}, false), one, one}, "dy must not be empty.\n"},
        {"logical false iterations", {pressure, med, one, one, one, logical({1, 1}, false)},
         "Number of iterations must be positive and non-zero.\n"},
        {"sparse dz", {pressure, med, one, one, sparse, one}, "dz must be a number."},
        {"complex dx", {pressure, med, arena.complex({1, 1}, {{1.0, 1.0}}), one, one, one},
         "dx must be a real number, not a complex one."},
        {"two iterations counts", {pressure, med, one, one, one, arena.real({1, 2}, {3, 4})},
         "Number of iterations must be one number, not a 1 x 2 array."},
    };
    for (const auto& c : refused) EXPECT_EQ(error(1, c.args), c.message) << c.what;
}

// Besides the error, the plugin prints the dimension count, here "2\n" for the 4x4 input.
TEST_F(Warmfield, TwoDimensionalInputPrintsItsDimensionCount) {
    EXPECT_EQ(error(1, args(arena.complex({4, 4}), medium_struct(arena), 1, 1, 1, 1)),
              "Input pressure must have three dimensions.");
    EXPECT_EQ(mexhost::printed(), "2\n");
}

TEST_F(Warmfield, NanSpacingAndEmptyMediumArrayAreRefused) {
    // A NaN spacing gets the same message as zero.
    EXPECT_EQ(error(1, args(arena.complex({3, 3, 3}), medium_struct(arena), std::nan(""), 1, 1, 1)),
              "dx must be positive and non-zero.\n");
    const char* names[] = {"soundspeed", "density", "attenuationdBcmMHz", "bloodperfusion", "specificheat",
                           "specificheatofblood", "thermalconductivity", "nonlinearityparameter", "powerlawexponent"};
    // A 0x1 struct array has all nine field names but no element, and it is refused as not
    // structured correctly.
    mxArray* empty = arena.own(mxCreateStructMatrix(0, 1, 9, names));
    EXPECT_EQ(error(1, args(arena.complex({3, 3, 3}), empty, 1, 1, 1, 1)),
              "Medium object is not structured correctly. Please see the documentation for the correct structure.");
}

}  // namespace
