#include "core/numeric_helpers.h"

#include "core/interrupt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <emmintrin.h>

namespace {

// The project's value of pi (not the full double value), and pi/2.
constexpr double kPi = 3.14159265358979;
constexpr double kHalfPi = 1.570796326794895;

}  // namespace

std::complex<double> smart_exp(double a, double b) {
    double re, im;
    smart_exp(a, b, re, im);
    return {re, im};
}

void smart_exp(double a, double b, double& re, double& im) {
    // Exact comparisons: a NaN counts as nonzero.
    if (a == 0.0 && b == 0.0) {
        re = 1.0;
        im = 0.0;
    } else if (a == 0.0) {
        re = std::cos(b);
        im = std::sin(b);
    } else if (b == 0.0) {
        re = std::exp(a);
        im = 0.0;
    } else {
        const double e = std::exp(a);
        const double c = std::cos(b), s = std::sin(b);
        re = e * c;
        im = e * s;
    }
}

std::complex<double> smart_exp(std::complex<double> z) { return smart_exp(z.real(), z.imag()); }

std::complex<float> smart_exp(float a, float b) {
    if (a == 0.0f && b == 0.0f) return {1.0f, 0.0f};
    if (a == 0.0f) return {std::cos(b), std::sin(b)};
    if (b == 0.0f) return {std::exp(a), 0.0f};
    const float e = std::exp(a);
    const float c = std::cos(b), s = std::sin(b);
    return {e * c, e * s};
}

std::complex<float> smart_exp(std::complex<float> z) { return smart_exp(z.real(), z.imag()); }

// Each single-shape weighting is zero unless a > |r| (false for NaN as well).
double piston_apodization::cosine(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return std::cos(r * kHalfPi / a);
}

double piston_apodization::raisedcosine(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return (std::cos(r * kPi / a) + 1.0) * 0.5;
}

double piston_apodization::quadratic(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    const double q = r / a;
    return 1.0 - q * q;
}

double piston_apodization::quartic(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return 1.0 - std::pow(r / a, 4.0);
}

double piston_apodization::derivativecosine(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return std::sin(r * kHalfPi / a) * (-kHalfPi / a);
}

double piston_apodization::derivativeraisedcosine(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return std::sin(r * kPi / a) * (-kHalfPi / a);
}

double piston_apodization::derivativequadratic(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return r * (-2.0) / a / a;
}

double piston_apodization::derivativequartic(double r, double a) {
    if (!(a > std::fabs(r))) return 0.0;
    return std::pow(r / a, 3.0) * (-4.0) / a;
}

double piston_apodization::evaluate(int index, double r, double a) const {
    switch (index) {
        case 1: return cosine(r, a);
        case 2: return raisedcosine(r, a);
        case 3: return quadratic(r, a);
        case 4: return quartic(r, a);
        default: return 1.0;  // uniform piston, no radius test
    }
}

double piston_apodization::derivative(int index, double r, double a) const {
    switch (index) {
        case 1: return derivativecosine(r, a);
        case 2: return derivativeraisedcosine(r, a);
        case 3: return derivativequadratic(r, a);
        case 4: return derivativequartic(r, a);
        default: return 0.0;
    }
}

double sign(double x) {
    if (std::fabs(x) <= 1e-10) return 0.0;
    return x / std::fabs(x);
}

bool all_finite(const double* v, std::size_t n) {
    // |x| <= DBL_MAX is false for an infinity and a NaN.  Eight values a step,
    // two at a time, with no early exit: results of a million values are checked
    // at about two instructions a value.  Comparisons, not arithmetic, so that
    // subnormal values cost no more than others.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d largest = _mm_set1_pd(DBL_MAX);
    const __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
    __m128d ok0 = all, ok1 = all, ok2 = all, ok3 = all;
    // Polling for an interrupt every million values (a millisecond or so).
    const std::size_t steps_end = n - n % 8;
    for_each_chunk(
        static_cast<long long>(steps_end),
        [&](long long begin, long long end) {
            for (std::size_t i = static_cast<std::size_t>(begin); i < static_cast<std::size_t>(end); i += 8) {
                ok0 = _mm_and_pd(ok0, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i), magnitude), largest));
                ok1 = _mm_and_pd(ok1, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i + 2), magnitude), largest));
                ok2 = _mm_and_pd(ok2, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i + 4), magnitude), largest));
                ok3 = _mm_and_pd(ok3, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(v + i + 6), magnitude), largest));
            }
        },
        1 << 20);
    std::size_t i = steps_end;
    bool finite = _mm_movemask_pd(_mm_and_pd(_mm_and_pd(ok0, ok1), _mm_and_pd(ok2, ok3))) == 3;
    for (; i < n; ++i) finite = finite && std::isfinite(v[i]);
    return finite;
}

bool isPowerOfTwo(int n) {
    if (n == 0) return false;
    if (n == 1) return true;
    for (;;) {
        if (n % 2 != 0) return false;
        if (n == 2) return true;
        n /= 2;
    }
}

std::complex<double> fast_sinc(double a, double b) {
    if (a == 0.0 && b == 0.0) return {1.0, 0.0};
    const double ep = std::exp(b), em = std::exp(-b);
    // sin(a + ib) = sin a cosh b + i cos a sinh b
    const double S = std::sin(a) * (ep + em) / 2.0;
    const double C = std::cos(a) * (ep - em) / 2.0;
    const double d = 1.0 / (a * a + b * b);
    return {(S * a + C * b) * d, (C * a - S * b) * d};
}

std::complex<double> fast_sinc(std::complex<double> z) { return fast_sinc(z.real(), z.imag()); }

const double kQuotientRounding = 8.0 * DBL_EPSILON;

double whole_margin(double q, double relative) {
    // NaN falls through both comparisons to 1e-10; the floor or ceil stays NaN.
    return std::max(1e-10, std::min(relative * std::fabs(q), 0.25));
}

double whole_floor(double q, double relative) { return std::floor(q + whole_margin(q, relative)); }

double whole_ceil(double q, double relative) { return std::ceil(q - whole_margin(q, relative)); }

double whole_trunc(double q, double relative) {
    return q < 0.0 ? -whole_floor(-q, relative) : whole_floor(q, relative);
}

bool count_of_values(double min, double max, double step, int* count, double* computed) {
    if (min == max || step == 0.0) {
        *count = 1;
        *computed = 1.0;
        return true;
    }
    // max - min loses the digits the two share: the quotient's rounding is a
    // few ulps of max(|min|, |max|) / |step|, not of the quotient alone.
    const double reach = std::max(std::fabs(min), std::fabs(max)) / std::fabs(step);
    const double f = std::floor((max - min) / step + whole_margin(reach, kQuotientRounding));
    *computed = f + 1.0;
    // The comparisons are false for NaN, so a NaN quotient is refused.
    if (!(f >= 0.0 && f <= 2147483646.0)) {
        *count = 0;
        return false;
    }
    *count = static_cast<int>(f) + 1;
    return true;
}
