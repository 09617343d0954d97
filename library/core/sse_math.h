// Four-lane single-precision math for the vector field methods: the exponential
// exp_ps, the joint sine and cosine sincos_ps, the complex exponential built on
// them, a horizontal lane sum, four doubles to four floats, and a lane dump.
//
// Lane 0 of an __m128 is the lowest.  Everything uses SSE up to SSE4.1 (no FMA),
// and the hot routines are inline so that the field loops get them inlined.
//
// exp_ps(x)
//   x = n ln2 + r with n = nearest integer to x log2(e) and |r| <= ln2/2 (plus
//   a rounding margin).  ln2 is split in two floats (Cody-Waite): the first has
//   16 significant bits, so n L1 and x - n L1 are exact for |n| <= 150.  e^r =
//   1 + r + r^2 P(r) with P of degree 4, a near-minimax fit of relative error
//   3e-9 on |r| <= 0.3467 (coefficients fitted for this code).  The scaling by
//   2^n is done as two exact multiplications by 2^(n/2) so that results near
//   the overflow threshold and in the subnormal range are formed with a single
//   rounding.
//   Accuracy: at most 2 ulp from the correctly rounded e^x over the whole
//   finite range, subnormal results included (there the ulp is 2^-149);
//   checked over every float in [-104, 89], the worst is 1 ulp.
//   Ends of the range: x > 88.7228 (ln FLT_MAX) gives +Inf; x < -103.972 gives
//   +0; -87.34 > x > -103.97 gives subnormal results.  +Inf gives +Inf, -Inf
//   gives +0, NaN gives NaN.  Flush-to-zero / denormals-are-zero modes, if a
//   caller sets them, turn the subnormal results into 0.
//
// sincos_ps(x, &s, &c)
//   x = j pi/2 + y with j = nearest integer to x (2/pi), |y| <= pi/4 (plus a
//   rounding margin).  pi/2 is split in three floats (Cody-Waite): the first two
//   have 8 significant bits, so j P1 and j P2 are exact for |j| < 2^16, the
//   third carries the next 24 bits.  sin y = y + y^3 S(y^2) and cos y = 1 - y^2/2
//   + y^4 C(y^2), S and C of degree 2, near-minimax fits of absolute error 2e-9
//   and 1e-10 on |y| <= 0.8.  The quadrant j mod 4 swaps and negates the two.
//   Accuracy (absolute, against sin and cos of the float x): below 1e-7 for
//   every float with |x| <= 1e5 (worst 9.7e-8; the reduction is exact while
//   |j| < 2^16), well inside 3e-7 for |x| <= pi and 2e-6 for |x| <= 8192.
//   Beyond |x| ~ 1e5 the products j P1, j P2 are no longer exact and the
//   reduced angle is off by up to about |x| 2^-24, so the error grows in
//   proportion to |x|: worst 0.05 up to 1e6, 0.7 up to 1e7; beyond ~1e7 the
//   results carry no information.  In every case the reduced angle is clamped
//   to |y| <= 0.8, so the two results stay a consistent pair within [-1, 1],
//   s^2 + c^2 = 1 to float accuracy (never values of large magnitude).
//   sin(-x) = -sin(x) and cos(-x) = cos(x) exactly (as values: the sine of -0
//   is +0).  Inf and NaN give NaN in both.
#ifndef QUARN_CORE_SSE_MATH_H
#define QUARN_CORE_SSE_MATH_H

#include <smmintrin.h>

namespace sse_math_detail {

// e^r = 1 + r + r^2 (E2 + r (E3 + r (E4 + r (E5 + r E6)))) on |r| <= 0.3467.
constexpr float E2 = 4.999999404e-01f;
constexpr float E3 = 1.666652113e-01f;
constexpr float E4 = 4.166838899e-02f;
constexpr float E5 = 8.368736133e-03f;
constexpr float E6 = 1.381455804e-03f;
// ln2 = L1 + L2 (+5.5e-14); L1 has 16 significant bits.
constexpr float L1 = 0.693145751953125f;
constexpr float L2 = 1.428606765330187e-06f;
constexpr float LOG2E = 1.44269504f;
// Clamp bounds: above EXP_HI the result is +Inf, below EXP_LO it is +0.
constexpr float EXP_HI = 89.0f;
constexpr float EXP_LO = -104.0f;

// sin y = y + y^3 (S1 + z (S2 + z S3)), cos y = 1 - z/2 + z^2 (C1 + z (C2 + z C3)),
// z = y^2, on |y| <= 0.8.
constexpr float S1 = -1.666664928e-01f;
constexpr float S2 = 8.331875317e-03f;
constexpr float S3 = -1.948277350e-04f;
constexpr float C1 = 4.166664556e-02f;
constexpr float C2 = -1.388725126e-03f;
constexpr float C3 = 2.442492041e-05f;
// pi/2 = P1 + P2 + P3 (-5.1e-14); P1 and P2 have 8 significant bits.
constexpr float P1 = 1.5703125f;
constexpr float P2 = 4.825592041015625e-04f;
constexpr float P3 = 1.2675908465098473e-06f;
constexpr float TWO_OVER_PI = 0.636619772f;
constexpr float Y_MAX = 0.8f;

}  // namespace sse_math_detail

// e^x in every lane (see the accuracy notes above).
inline __m128 exp_ps(__m128 x) {
    using namespace sse_math_detail;
    // Operand order keeps a NaN lane NaN (min/max return the second operand
    // when either is NaN).
    x = _mm_min_ps(_mm_set1_ps(EXP_HI), x);
    x = _mm_max_ps(_mm_set1_ps(EXP_LO), x);

    const __m128i n = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(LOG2E)));
    const __m128 nf = _mm_cvtepi32_ps(n);
    __m128 r = _mm_sub_ps(x, _mm_mul_ps(nf, _mm_set1_ps(L1)));
    r = _mm_sub_ps(r, _mm_mul_ps(nf, _mm_set1_ps(L2)));

    __m128 p = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(E6), r), _mm_set1_ps(E5));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(E4));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(E3));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(E2));
    p = _mm_add_ps(_mm_mul_ps(p, _mm_mul_ps(r, r)), r);
    p = _mm_add_ps(p, _mm_set1_ps(1.0f));

    // 2^n = 2^n1 * 2^n2 with n1 = floor(n/2), both within the normal exponents
    // for -150 <= n <= 128.
    const __m128i n1 = _mm_srai_epi32(n, 1);
    const __m128i n2 = _mm_sub_epi32(n, n1);
    const __m128i bias = _mm_set1_epi32(127);
    const __m128 s1 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n1, bias), 23));
    const __m128 s2 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n2, bias), 23));
    return _mm_mul_ps(_mm_mul_ps(p, s1), s2);
}

// Sine and cosine of every lane (see the accuracy notes above).
inline void sincos_ps(__m128 x, __m128* s, __m128* c) {
    using namespace sse_math_detail;
    const __m128i j = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(TWO_OVER_PI)));
    const __m128 jf = _mm_cvtepi32_ps(j);
    __m128 y = _mm_sub_ps(x, _mm_mul_ps(jf, _mm_set1_ps(P1)));
    y = _mm_sub_ps(y, _mm_mul_ps(jf, _mm_set1_ps(P2)));
    y = _mm_sub_ps(y, _mm_mul_ps(jf, _mm_set1_ps(P3)));
    // Inf and NaN lanes become NaN (x - x is NaN exactly for them; the all-ones
    // mask is a NaN).  The clamp keeps the pair bounded where the reduction has
    // lost its meaning and has no effect in the accurate range; a NaN lane stays
    // NaN through it.
    y = _mm_or_ps(y, _mm_cmpunord_ps(_mm_sub_ps(x, x), _mm_setzero_ps()));
    y = _mm_min_ps(_mm_set1_ps(Y_MAX), y);
    y = _mm_max_ps(_mm_set1_ps(-Y_MAX), y);

    const __m128 z = _mm_mul_ps(y, y);
    __m128 ps = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(S3), z), _mm_set1_ps(S2));
    ps = _mm_add_ps(_mm_mul_ps(ps, z), _mm_set1_ps(S1));
    ps = _mm_add_ps(_mm_mul_ps(ps, _mm_mul_ps(z, y)), y);

    __m128 pc = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(C3), z), _mm_set1_ps(C2));
    pc = _mm_add_ps(_mm_mul_ps(pc, z), _mm_set1_ps(C1));
    pc = _mm_mul_ps(pc, _mm_mul_ps(z, z));
    pc = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(z, _mm_set1_ps(0.5f))), pc);

    // Quadrant q = j mod 4: odd q swaps sine and cosine; the sine is negated for
    // q = 2, 3 and the cosine for q = 1, 2.
    const __m128i one = _mm_set1_epi32(1);
    const __m128i two = _mm_set1_epi32(2);
    const __m128 swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, one), one));
    const __m128 sign_s = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(j, two), 30));
    const __m128 sign_c = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(j, one), two), 30));
    *s = _mm_xor_ps(_mm_blendv_ps(ps, pc, swap), sign_s);
    *c = _mm_xor_ps(_mm_blendv_ps(pc, ps, swap), sign_c);
}

// Four complex exponentials e^re (cos im + i sin im), lane by lane, in single
// precision, with no shortcuts for zero arguments.
inline void complex_exp(__m128 re, __m128 im, __m128* out_re, __m128* out_im) {
    const __m128 e = exp_ps(re);
    __m128 s, c;
    sincos_ps(im, &s, &c);
    *out_re = _mm_mul_ps(e, c);
    *out_im = _mm_mul_ps(e, s);
}

// Sum of the four lanes, formed as (x1 + x3) + (x0 + x2).
inline float horizontal_add_ps(__m128 v) {
    const __m128 pairs = _mm_add_ps(v, _mm_movehl_ps(v, v));  // lanes 0: x0+x2, 1: x1+x3
    const __m128 odd = _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1));
    return _mm_cvtss_f32(_mm_add_ss(odd, pairs));
}

// Lanes 0 to 3 = (d, c, b, a), each rounded to single precision: the argument
// order of _mm_set_ps, highest lane first.
inline __m128 _mm_set_doubles(double a, double b, double c, double d) {
    const __m128 low = _mm_cvtpd_ps(_mm_set_pd(c, d));   // (d, c, 0, 0)
    const __m128 high = _mm_cvtpd_ps(_mm_set_pd(a, b));  // (b, a, 0, 0)
    return _mm_movelh_ps(low, high);
}

// Prints "<l0 l1 l2 l3>" (each lane widened to double, %e) through mexPrintf.
void debug_m128(__m128 v);

#endif
