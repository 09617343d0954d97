// Four-lane math: accuracy of exp_ps and sincos_ps over their whole ranges
// against the double-precision library, their ends of range, and the small
// lane helpers built on them.
#include "core/sse_math.h"

#include "mexhost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Lanes {
    float v[4];
};

Lanes lanes(__m128 x) {
    Lanes l;
    _mm_storeu_ps(l.v, x);
    return l;
}

__m128 load(const float* p) { return _mm_loadu_ps(p); }

std::int32_t bits(float f) {
    std::int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

float from_bits(std::int32_t i) {
    float f;
    std::memcpy(&f, &i, sizeof f);
    return f;
}

// Distance in units in the last place between two non-negative floats
// (+Inf included): the count of floats between them.
std::int64_t ulp_distance(float a, float b) { return std::llabs(std::int64_t(bits(a)) - std::int64_t(bits(b))); }

// Arguments: a uniform grid on [lo, hi], then every stride-th float of each sign
// with magnitude up to the larger bound (so every binade down to the
// subnormals is visited), then n_random uniform random points.
std::vector<float> sweep(float lo, float hi, std::size_t n_grid, std::int64_t stride, std::size_t n_random) {
    std::vector<float> x;
    for (std::size_t i = 0; i < n_grid; ++i)
        x.push_back(static_cast<float>(lo + (double(hi) - lo) * double(i) / double(n_grid - 1)));
    const std::int64_t top = bits(std::max(std::fabs(lo), std::fabs(hi)));
    for (std::int64_t b = 0; b <= top; b += stride) {
        const float f = from_bits(static_cast<std::int32_t>(b));
        for (float v : {f, -f})
            if (v >= lo && v <= hi) x.push_back(v);
    }
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(lo, hi);
    for (std::size_t i = 0; i < n_random; ++i) x.push_back(u(rng));
    while (x.size() % 4 != 0) x.push_back(0.0f);
    return x;
}

// Applies f to x four lanes at a time.
template <class F>
void for_groups(const std::vector<float>& x, F f) {
    for (std::size_t i = 0; i < x.size(); i += 4) f(i, load(&x[i]));
}

TEST(SseMath, ExpIsWithinTwoUlpOfTheCorrectlyRoundedResult) {
    struct Range {
        float lo, hi;
        std::size_t grid;
        std::int64_t stride;
        std::size_t random;
    };
    // The required range, densely; then the whole finite range of results,
    // subnormal ones and the overflow threshold included.
    for (const Range& r : {Range{-88.0f, 88.0f, 3000001, 1000, 1000000}, Range{-104.0f, 89.0f, 400001, 20000, 0},
                           Range{-103.98f, -87.0f, 200001, 1 << 30, 0}, Range{88.0f, 88.75f, 100001, 1 << 30, 0}}) {
        std::vector<float> x = sweep(r.lo, r.hi, r.grid, r.stride, r.random);
        std::int64_t worst = 0;
        float worst_x = 0;
        for_groups(x, [&](std::size_t i, __m128 v) {
            Lanes e = lanes(exp_ps(v));
            for (int k = 0; k < 4; ++k) {
                float want = static_cast<float>(std::exp(double(x[i + k])));
                std::int64_t d = ulp_distance(e.v[k], want);
                if (d > worst) {
                    worst = d;
                    worst_x = x[i + k];
                }
            }
        });
        EXPECT_LE(worst, 2) << "on [" << r.lo << ", " << r.hi << "], at x = " << worst_x;
    }
}

TEST(SseMath, ExpSaturatesBeyondTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, want;
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {-0.0f, 1.0f},
        {88.72283f, static_cast<float>(std::exp(double(88.72283f)))},  // just below the overflow threshold
        {88.7229f, inf},
        {89.0f, inf},
        {1000.0f, inf},
        {inf, inf},
        {-103.2f, from_bits(1)},  // the smallest subnormal
        {-104.0f, 0.0f},
        {-1e30f, 0.0f},
        {-inf, 0.0f},
        {std::numeric_limits<float>::max(), inf},
        {std::numeric_limits<float>::lowest(), 0.0f},
    };
    for (const Case& c : cases) {
        // Each case in a different lane, the other lanes busy with other values.
        for (int k = 0; k < 4; ++k) {
            float in[4] = {1.0f, -1.0f, 2.0f, -2.0f};
            in[k] = c.x;
            Lanes e = lanes(exp_ps(load(in)));
            EXPECT_EQ(bits(e.v[k]), bits(c.want)) << "x = " << c.x << " lane " << k << " gave " << e.v[k];
            const int other = (k + 1) % 4;
            EXPECT_LE(ulp_distance(e.v[other], static_cast<float>(std::exp(double(in[other])))), 2);
        }
    }
    float in[4] = {nan, 1.0f, -nan, 0.0f};
    Lanes e = lanes(exp_ps(load(in)));
    EXPECT_TRUE(std::isnan(e.v[0]));
    EXPECT_TRUE(std::isnan(e.v[2]));
    EXPECT_EQ(e.v[3], 1.0f);
}

// Worst absolute errors of sin and cos over x, and a check of the exact
// symmetries sin(-x) = -sin(x), cos(-x) = cos(x) (as values: sin(-0) is +0).
struct SinCosError {
    double sin = 0, cos = 0;
    std::size_t asymmetric = 0;
};

SinCosError sincos_error(const std::vector<float>& x) {
    SinCosError err;
    for_groups(x, [&](std::size_t i, __m128 v) {
        __m128 s, c, sn, cn;
        sincos_ps(v, &s, &c);
        sincos_ps(_mm_xor_ps(v, _mm_set1_ps(-0.0f)), &sn, &cn);  // -x, zeros included
        Lanes ls = lanes(s), lc = lanes(c), lsn = lanes(sn), lcn = lanes(cn);
        for (int k = 0; k < 4; ++k) {
            double xd = x[i + k];
            err.sin = std::max(err.sin, std::fabs(ls.v[k] - std::sin(xd)));
            err.cos = std::max(err.cos, std::fabs(lc.v[k] - std::cos(xd)));
            if (lsn.v[k] != -ls.v[k] || lcn.v[k] != lc.v[k]) ++err.asymmetric;
        }
    });
    return err;
}

TEST(SseMath, SinCosAreAccurateOverTheRequiredRanges) {
    const float pi = 3.14159265f;  // the float just below pi
    struct Range {
        float bound;
        double tolerance;
        std::size_t grid;
        std::int64_t stride;
        std::size_t random;
    };
    // |x| <= pi is sampled down to the subnormals; 1e5 is the documented end of
    // the exact reduction.
    for (const Range& r : {Range{pi, 3e-7, 2000001, 500, 0}, Range{8192.0f, 2e-6, 1000001, 1 << 30, 3000000},
                           Range{1e5f, 2e-6, 1000001, 1 << 30, 0}}) {
        SinCosError err = sincos_error(sweep(-r.bound, r.bound, r.grid, r.stride, r.random));
        EXPECT_LE(err.sin, r.tolerance) << "|x| <= " << r.bound;
        EXPECT_LE(err.cos, r.tolerance) << "|x| <= " << r.bound;
        EXPECT_EQ(err.asymmetric, 0u) << "|x| <= " << r.bound;
    }
}

TEST(SseMath, SinCosStayAPairOnTheUnitCircleForHugeArguments) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> x;
    for (float f = 1e5f; f < 3e38f; f *= 1.37f) x.insert(x.end(), {f, -f, std::nextafter(f, 0.0f)});
    x.push_back(std::numeric_limits<float>::max());
    while (x.size() % 4 != 0) x.push_back(1e30f);
    for_groups(x, [&](std::size_t i, __m128 v) {
        __m128 s, c;
        sincos_ps(v, &s, &c);
        Lanes ls = lanes(s), lc = lanes(c);
        for (int k = 0; k < 4; ++k) {
            EXPECT_LE(std::fabs(ls.v[k]), 1.0f) << x[i + k];
            EXPECT_LE(std::fabs(lc.v[k]), 1.0f) << x[i + k];
            EXPECT_NEAR(double(ls.v[k]) * ls.v[k] + double(lc.v[k]) * lc.v[k], 1.0, 1e-6) << x[i + k];
        }
    });
    float in[4] = {inf, -inf, nan, 0.0f};
    __m128 s, c;
    sincos_ps(load(in), &s, &c);
    Lanes ls = lanes(s), lc = lanes(c);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isnan(ls.v[k])) << k;
        EXPECT_TRUE(std::isnan(lc.v[k])) << k;
    }
    EXPECT_EQ(bits(ls.v[3]), bits(0.0f));
    EXPECT_EQ(lc.v[3], 1.0f);
}

TEST(SseMath, ComplexExpAgreesWithTheDoubleComplexExponential) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> ua(-30.0f, 5.0f), ub(-8192.0f, 8192.0f);
    double worst = 0;
    for (int n = 0; n < 200000; ++n) {
        float a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = ua(rng);
            b[k] = ub(rng);
        }
        __m128 re, im;
        complex_exp(load(a), load(b), &re, &im);
        Lanes lr = lanes(re), li = lanes(im);
        for (int k = 0; k < 4; ++k) {
            std::complex<double> want = std::exp(std::complex<double>(a[k], b[k]));
            worst = std::max(worst, std::abs(std::complex<double>(lr.v[k], li.v[k]) - want) / std::abs(want));
        }
    }
    EXPECT_LE(worst, 4e-7);

    // Zero arguments take the general path, which is exact there.
    float a[4] = {0.0f, 0.0f, 1.0f, -2.0f}, b[4] = {0.0f, 1.5f, 0.0f, 0.0f};
    __m128 re, im, s, c;
    complex_exp(load(a), load(b), &re, &im);
    sincos_ps(load(b), &s, &c);
    Lanes lr = lanes(re), li = lanes(im), lc = lanes(c), ls = lanes(s), le = lanes(exp_ps(load(a)));
    EXPECT_EQ(lr.v[0], 1.0f);
    EXPECT_EQ(li.v[0], 0.0f);
    EXPECT_EQ(lr.v[1], lc.v[1]);
    EXPECT_EQ(li.v[1], ls.v[1]);
    for (int k : {2, 3}) {
        EXPECT_EQ(lr.v[k], le.v[k]);
        EXPECT_EQ(li.v[k], 0.0f);
    }
}

TEST(SseMath, HorizontalAddSumsTheLanePairs) {
    EXPECT_EQ(horizontal_add_ps(_mm_setr_ps(1, 2, 3, 4)), 10.0f);
    // (x1 + x3) + (x0 + x2) = 2 + 0; a running sum or (x0 + x1) + (x2 + x3)
    // would lose the ones against 1e8.
    EXPECT_EQ(horizontal_add_ps(_mm_setr_ps(1e8f, 1, -1e8f, 1)), 2.0f);
    EXPECT_EQ(horizontal_add_ps(_mm_setr_ps(1, 1e8f, 1, -1e8f)), 2.0f);
}

TEST(SseMath, SetDoublesTakesTheHighestLaneFirstAndRounds) {
    Lanes l = lanes(_mm_set_doubles(1, 2, 3, 4));
    EXPECT_EQ(l.v[0], 4.0f);
    EXPECT_EQ(l.v[1], 3.0f);
    EXPECT_EQ(l.v[2], 2.0f);
    EXPECT_EQ(l.v[3], 1.0f);
    l = lanes(_mm_set_doubles(0.1, 1e300, -1e-50, 1.0 / 3.0));
    EXPECT_EQ(l.v[0], 1.0f / 3.0f);
    EXPECT_EQ(bits(l.v[1]), bits(-0.0f));
    EXPECT_EQ(l.v[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(l.v[3], 0.1f);
}

TEST(SseMath, DebugPrintsTheLanesInOrder) {
    mexhost::clear_transcript();
    debug_m128(_mm_setr_ps(1.0f, -0.25f, 3e-20f, 0.1f));
    EXPECT_EQ(mexhost::printed(), "<1.000000e+00 -2.500000e-01 3.000000e-20 1.000000e-01>\n");
}

}  // namespace
