// smart_exp shortcuts, piston weightings, sign, isPowerOfTwo, fast_sinc, all_finite, the
// pressure buffer and the duration text.
#include "core/format_duration.h"
#include "core/numeric_helpers.h"
#include "core/pressure_field.h"
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// -kNaN below gives a NaN with its sign bit set, so both signs are tried.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
using C = std::complex<double>;
using CF = std::complex<float>;

TEST(SmartExp, ExactZeroShortcutsAndGeneralCase) {
    // Both exactly zero: exactly 1 + 0i.
    EXPECT_EQ(smart_exp(0.0, 0.0), C(1.0, 0.0));
    // Negative zero takes the same shortcut as positive zero.
    EXPECT_EQ(smart_exp(-0.0, 0.0), C(1.0, 0.0));
    // Compared exactly: with a zero real part the result is bit-for-bit cos(b) + i sin(b), with no
    // exp(0) factor applied.
    for (double b : {0.3, -2.5, 1e5}) EXPECT_EQ(smart_exp(0.0, b), C(std::cos(b), std::sin(b)));
    // With a zero imaginary part the result is exp(a) with an exact zero imaginary part; 700 is
    // close to where exp overflows but still finite.
    for (double a : {0.3, -2.5, 700.0}) EXPECT_EQ(smart_exp(a, 0.0), C(std::exp(a), 0.0));
    const double a = -0.7, b = 2.2;
    EXPECT_EQ(smart_exp(a, b), C(std::exp(a) * std::cos(b), std::exp(a) * std::sin(b)));
    // The complex-argument form and the form that writes to out-parameters give the same bits as
    // the two-double form.
    EXPECT_EQ(smart_exp(C(a, b)), smart_exp(a, b));
    double re = 0, im = 0;
    smart_exp(a, b, re, im);
    EXPECT_EQ(C(re, im), smart_exp(a, b));
    smart_exp(0.0, 0.0, re, im);
    EXPECT_EQ(C(re, im), C(1.0, 0.0));
    // A NaN counts as nonzero: the imaginary part of (NaN, 0) stays an exact 0.
    C n = smart_exp(kNaN, 0.0);
    EXPECT_TRUE(std::isnan(n.real()));
    EXPECT_EQ(n.imag(), 0.0);
    n = smart_exp(0.0, kNaN);
    EXPECT_TRUE(std::isnan(n.real()) && std::isnan(n.imag()));
}

// The float overloads follow the same shortcuts and the same general formula.
TEST(SmartExp, SinglePrecisionForms) {
    EXPECT_EQ(smart_exp(0.0f, 0.0f), CF(1.0f, 0.0f));
    EXPECT_EQ(smart_exp(0.0f, 1.5f), CF(std::cos(1.5f), std::sin(1.5f)));
    EXPECT_EQ(smart_exp(-3.0f, 0.0f), CF(std::exp(-3.0f), 0.0f));
    const float a = 0.25f, b = -4.0f;
    EXPECT_EQ(smart_exp(a, b), CF(std::exp(a) * std::cos(b), std::exp(a) * std::sin(b)));
    EXPECT_EQ(smart_exp(CF(a, b)), smart_exp(a, b));
    const C d = smart_exp(0.25, -4.0);
    // The float result stays within 1e-6 of the double result for the same inputs.
    EXPECT_NEAR(smart_exp(a, b).real(), d.real(), 1e-6);
    EXPECT_NEAR(smart_exp(a, b).imag(), d.imag(), 1e-6);
}

TEST(PistonApodization, WeightsDerivativesAndRadiusTest) {
    const piston_apodization p;
    const double a = 2e-3;
    // Index 0 is the uniform weighting: it gives 1 even where r lies outside the radius.
    EXPECT_EQ(p.evaluate(0, 2 * a, a), 1.0);  // uniform piston: no radius test
    EXPECT_EQ(p.evaluate(5, 10 * a, a), 1.0);
    // Other out-of-range indices, such as -1, also give the uniform weight 1.
    EXPECT_EQ(p.evaluate(-1, 0.0, a), 1.0);
    EXPECT_EQ(p.derivative(0, 0.5 * a, a), 0.0);
    EXPECT_EQ(p.derivative(7, 0.5 * a, a), 0.0);
    EXPECT_EQ(p.evaluate(2, 0.0, a), 1.0);
    // For the four shaped weightings: r at or beyond a in either sign gives 0, a NaN radius or r
    // gives 0, and r = 0 gives 1.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(p.evaluate(k, a, a), 0.0) << k;  // r = a is outside
        EXPECT_EQ(p.evaluate(k, -a, a), 0.0) << k;
        EXPECT_EQ(p.derivative(k, 1.5 * a, a), 0.0) << k;
        EXPECT_EQ(p.evaluate(k, kNaN, a), 0.0) << k;
        EXPECT_EQ(p.evaluate(k, 0.1, kNaN), 0.0) << k;
        EXPECT_EQ(p.evaluate(k, 0.0, a), 1.0) << k;
    }
    // Closed forms, and derivatives against central differences.
    const double r = 0.37 * a, h = 1e-9;
    EXPECT_NEAR(p.evaluate(1, r, a), std::cos(M_PI * r / (2 * a)), 1e-14);
    EXPECT_NEAR(p.evaluate(2, r, a), 0.5 * (1 + std::cos(M_PI * r / a)), 1e-14);
    EXPECT_NEAR(p.evaluate(3, r, a), 1 - (r / a) * (r / a), 1e-15);
    EXPECT_NEAR(p.evaluate(4, r, a), 1 - std::pow(r / a, 4), 1e-15);
    for (int k = 1; k <= 4; ++k) {
        const double fd = (p.evaluate(k, r + h, a) - p.evaluate(k, r - h, a)) / (2 * h);
        // Tolerance relative to the difference quotient, which is itself accurate only to about
        // 1e-4 of its value.
        EXPECT_NEAR(p.derivative(k, r, a), fd, 1e-4 * std::fabs(fd)) << k;
    }
    // The single-shape members agree with the indexed forms.
    for (double x : {-0.9 * a, -0.2 * a, 0.0, 0.6 * a, 1.2 * a}) {
        // The named static members must give bit-identical results to the indexed forms, including
        // at 1.2 a, outside the piston.
        EXPECT_EQ(piston_apodization::cosine(x, a), p.evaluate(1, x, a));
        EXPECT_EQ(piston_apodization::raisedcosine(x, a), p.evaluate(2, x, a));
        EXPECT_EQ(piston_apodization::quadratic(x, a), p.evaluate(3, x, a));
        EXPECT_EQ(piston_apodization::quartic(x, a), p.evaluate(4, x, a));
        EXPECT_EQ(piston_apodization::derivativecosine(x, a), p.derivative(1, x, a));
        EXPECT_EQ(piston_apodization::derivativeraisedcosine(x, a), p.derivative(2, x, a));
        EXPECT_EQ(piston_apodization::derivativequadratic(x, a), p.derivative(3, x, a));
        EXPECT_EQ(piston_apodization::derivativequartic(x, a), p.derivative(4, x, a));
    }
}

TEST(NumericHelpers, SignPowerOfTwoAndSinc) {
    // sign has a dead zone: magnitudes of 1e-10 give 0, while 2e-10 already gives 1.
    EXPECT_EQ(sign(1e-10), 0.0);
    EXPECT_EQ(sign(-1e-10), 0.0);
    EXPECT_EQ(sign(-3), -1.0);
    EXPECT_EQ(sign(2e-10), 1.0);
    EXPECT_TRUE(std::isnan(sign(kNaN)));
    // 1 << 30 is the largest power of two an int holds.
    for (int n : {1, 2, 4, 64, 1 << 30}) EXPECT_TRUE(isPowerOfTwo(n)) << n;
    // Zero, negatives and INT_MIN must all be rejected.
    for (int n : {0, 3, 6, 12, 96, -1, -2, -4, std::numeric_limits<int>::min()}) EXPECT_FALSE(isPowerOfTwo(n)) << n;

    // At the origin the 0/0 case gives exactly 1.
    EXPECT_EQ(fast_sinc(0.0, 0.0), C(1.0, 0.0));
    for (double a : {0.5, -3.0, 10.0}) {
        const C s = fast_sinc(a, 0.0);
        EXPECT_NEAR(s.real(), std::sin(a) / a, 1e-15);
        // A real argument keeps an exactly zero imaginary part.
        EXPECT_EQ(s.imag(), 0.0);
    }
    // The complex form is checked against sin(z)/z, including a purely imaginary argument.
    for (C z : {C(0.3, 0.4), C(-2.0, 1.5), C(0.0, -1.0), C(5.0, -0.2)}) {
        const C want = std::sin(z) / z;
        const C got = fast_sinc(z);
        EXPECT_NEAR(got.real(), want.real(), 1e-14) << z;
        EXPECT_NEAR(got.imag(), want.imag(), 1e-14) << z;
    }
}

// A value that is not finite is found wherever it stands: in the steps of eight
// values and in the values after the last step, alone or beside extreme finite
// values (the largest double, subnormal numbers, negative zero).
TEST(NumericHelpers, AllFiniteFindsEveryNonFiniteValue) {
    // These five values repeat in turn (i % 5), so every length mixes them.
    const double finite[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), -0.0, 1.0};
    const double bad[] = {kNaN, -kNaN, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    // An empty range counts as all finite, even with a null pointer.
    EXPECT_TRUE(all_finite(nullptr, 0));
    // Lengths 1 to 19 cover no full step, one and two full steps of eight, and every remainder
    // from 0 to 7 after them.
    for (std::size_t n = 1; n <= 19; ++n) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = finite[i % 5];
        EXPECT_TRUE(all_finite(v.data(), n)) << n;
        for (std::size_t at = 0; at < n; ++at)
            for (double b : bad) {
                std::vector<double> w = v;
                w[at] = b;
                EXPECT_FALSE(all_finite(w.data(), n)) << "n " << n << " at " << at << " value " << b;
                // Only the first n values count.
                EXPECT_TRUE(all_finite(w.data(), at)) << "n " << n << " at " << at;
            }
    }
}

TEST(PressureField, AllocationPointsAndBounds) {
    mexhost::clear_transcript();
    PressureField f;
    EXPECT_FALSE(f.allocated);
    // A negative size returns false and leaves the field unallocated.
    EXPECT_FALSE(f.preAllocate(-1));  // an impossible size fails and changes nothing
    EXPECT_FALSE(f.allocated);
    ASSERT_TRUE(f.preAllocate(6));
    // A second preAllocate succeeds but keeps the 6-point array; npoints stays 6.
    EXPECT_TRUE(f.preAllocate(100));  // keeps the first array
    EXPECT_EQ(f.npoints, 6);
    // A fresh buffer starts at 0 + 0i at every point.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.readPoint(i), C(0, 0));
    EXPECT_TRUE(f.setPoint(4, C(1, 2)));
    EXPECT_TRUE(f.setPoint(4, C(0.5, -1)));  // adds
    EXPECT_EQ(f.readPoint(4), C(1.5, 1));
    // Writes outside 0 to npoints - 1 return false and print nothing, as the next check shows.
    EXPECT_FALSE(f.setPoint(6, C(1, 1)));
    EXPECT_FALSE(f.setPoint(-1, C(1, 1)));
    EXPECT_EQ(mexhost::printed(), "");
    // An out-of-range read returns 0 and prints the index and the size.
    EXPECT_EQ(f.readPoint(6), C(0, 0));
    EXPECT_EQ(mexhost::printed(), "index 6 > 6 out of bounds\n");
    f.setRowLength(3);
    // With row length 3, (1, 1) maps to 1 * 3 + 1 = 4, the point set above to 1.5 + 1i.
    EXPECT_EQ(f.readPoint(1, 1), C(1.5, 1));
    mexhost::clear_transcript();
    // (2, 0) maps to 2 * 3 + 0 = 6, one past the end.
    EXPECT_EQ(f.readPoint(2, 0), C(0, 0));
    EXPECT_EQ(mexhost::printed(), "index (2, 0) = 6 > 6 out of bounds\n");
    mexhost::clear_transcript();
    f.setRowLength(std::numeric_limits<int>::max());
    // With row length INT_MAX, (2, 2) maps to 2 * 2147483647 + 2 = 4294967296. The printed index
    // shows it is computed without wrapping into 0 to 5.
    EXPECT_EQ(f.readPoint(2, 2), C(0, 0));  // no wrap-around into range
    EXPECT_EQ(mexhost::printed(), "index (2, 2) = 4294967296 > 6 out of bounds\n");
    PressureField empty;
    // A zero-size allocation succeeds, and reading point 0 then returns 0 + 0i.
    EXPECT_TRUE(empty.preAllocate(0));
    EXPECT_EQ(empty.readPoint(0), C(0, 0));
}

// Below 60 s the seconds are rounded half away from zero (0.5 gives 1, -0.5 gives -1).
// 0.49999999999999994, the largest double below 0.5, must give 0. At 60, 3600 and 86400 the text
// moves up a unit and keeps only the next one down, so 7325 s (2 h 2 min 5 s) reads "2 hours 2
// minutes".
TEST(FormatDuration, Table) {
    struct Case {
        double s;
        const char* text;
    } cases[] = {
        {0.4, "0 seconds"},
        {0.5, "1 seconds"},
        {0.49999999999999994, "0 seconds"},
        {59.5, "60 seconds"},
        {60, "1 minutes 0 seconds"},
        {61.9, "1 minutes 1 seconds"},
        {3599.9, "59 minutes 59 seconds"},
        {3600, "1 hours 0 minutes"},
        {7325, "2 hours 2 minutes"},
        {86400, "1 days 0 hours"},
        {90061, "1 days 1 hours"},
        {-0.5, "-1 seconds"},
        {-0.4, "0 seconds"},
        {std::numeric_limits<double>::infinity(), "inf seconds"},
        {kNaN, "nan seconds"},
    };
    // Each case's seconds value is streamed so a failure names it.
    for (const Case& c : cases) EXPECT_EQ(formatDuration(c.s), c.text) << c.s;
}

}  // namespace
