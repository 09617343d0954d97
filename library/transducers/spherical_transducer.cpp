// Concave spherical cap: CW nearfield and Rayleigh pressure, analytic impulse
// response and the transient nearfield family.
//
// Fast nearfield method for a cap: the Rayleigh surface integral reduces to a
// single integral over the rim azimuth psi in [0, pi],
//   p = rho c (R a / pi) * Int D(psi) [g(d(psi)) - g(d_c)] dpsi,
// where d(psi) is the distance to the rim point at azimuth psi, d_c the distance
// to the cap point on the line through the centre of curvature and
//   D = (r h cos psi + a zc) / ((r h cos psi + a zc)^2 + r^2 R^2 sin^2 psi).
// The integral of D vanishes outside the cone from the centre of curvature
// through the rim, so the centre-ray term only matters inside that cone.
#include "transducers/spherical_transducer.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "core/sse_math.h"
#include "core/time_samples.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

const double kPi = transducer_pi;
const double kTwoPi = transducer_two_pi;
const double kHalfPi = transducer_half_pi;
const double kTolerance = transducer_zero_tolerance;

// t-cubed pulse: its decomposition multiplies e^{B tau} by e^{-B u}; beyond
// this exponent the factors leave the normal double range and the pulse is
// evaluated directly instead.
const double kMaxDecompositionExponent = 700.0;

// Work arrays of one field operation, released on every return path that
// comes back (an ending error leaves them to the host).
class WorkArrays {
public:
    WorkArrays() = default;
    WorkArrays(const WorkArrays&) = delete;
    WorkArrays& operator=(const WorkArrays&) = delete;
    ~WorkArrays() {
        for (int i = count_ - 1; i >= 0; --i) mxFree(blocks_[i]);
    }
    template <class T>
    T* take(std::size_t n) {
        void* p = mxMalloc(std::max<std::size_t>(n, 1) * sizeof(T));
        blocks_[count_++] = p;
        return static_cast<T*>(p);
    }

private:
    void* blocks_[16] = {};
    int count_ = 0;
};

}  // namespace

namespace spherical_cap {

Cap make_cap(double a, double R) {
    Cap cap;
    cap.a = a;
    cap.R = R;
    cap.h = std::sqrt(R * R - a * a);
    return cap;
}

void check_cap(double a, double R, char const* what) {
    if (std::isfinite(a) && std::isfinite(R) && R > 0.0 && a >= 0.0 && a <= R) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s: the aperture radius must lie between 0 and the radius of curvature, and the radius of "
                  "curvature must be positive (aperture radius %g, radius of curvature %g).",
                  what, a, R);
    mexErrMsgTxt(text);
}

bool behind_shell(Cap const& cap, double r, double zc) {
    return zc < -cap.h && r * r + zc * zc > cap.R * cap.R;
}

bool at_centre(double r, double zc) {
    return std::fabs(r) < kTolerance && std::fabs(zc) < kTolerance;
}

void fill_rim_nodes(NumericalIntegration const* q, int n, double scale, double* cospsi, double* weight) {
    for (int j = 0; j < n; ++j) {
        cospsi[j] = std::cos(kHalfPi * q->get_abscissa(j) + kHalfPi);
        weight[j] = kHalfPi * q->get_weight(j) * scale;
    }
}

namespace {

// The rim kernel D(psi) at a node; 0 where its denominator vanishes (only at
// the centre of curvature, which the callers treat apart).
inline double rim_kernel(Cap const& cap, double r, double zc, double cp) {
    const double a = cap.a, R = cap.R, h = cap.h;
    const double num = r * h * cp + a * zc;
    const double arc = a * r * cp;
    const double den = 2.0 * a * zc * r * h * cp + r * r * R * R - arc * arc + (a * zc) * (a * zc);
    return den != 0.0 ? num / den : 0.0;
}

// Distance from the point to the rim point at azimuth psi.
inline double rim_distance(Cap const& cap, double r, double zc, double cp) {
    const double d2 = cap.R * cap.R + r * r + zc * zc - 2.0 * cap.a * r * cp + 2.0 * zc * cap.h;
    return d2 > 0.0 ? std::sqrt(d2) : 0.0;
}

// Distance to the cap point on the line through the centre of curvature: the
// sphere point nearest to the point for zc < 0 (|R - dc|, also behind the
// shell), the farthest one for zc > 0 (R + dc), R in the plane of the centre.
inline double centre_ray_distance(Cap const& cap, double r, double zc) {
    const double s = sign(zc) * std::sqrt(r * r + zc * zc);
    return std::fabs(cap.R + s);
}

}  // namespace

std::complex<double> fnm_cw_value(Cap const& cap, CwConstants const& m, int n, double const* cospsi,
                                  double const* weight, double r, double zc) {
    if (at_centre(r, zc)) {
        // Limit of the rim integral at the centre of curvature.
        return m.rhoc * std::complex<double>(m.alpha, m.k) * (cap.R - cap.h) *
               smart_exp(-m.alpha * cap.R, -m.k * cap.R);
    }
    const double dcen = centre_ray_distance(cap, r, zc);
    const std::complex<double> ec = smart_exp(-m.alpha * dcen, -m.k * dcen);
    double sr = 0.0, si = 0.0;
    for (int j = 0; j < n; ++j) {
        const double cp = cospsi[j];
        const double D = rim_kernel(cap, r, zc, cp);
        const double d = rim_distance(cap, r, zc, cp);
        const std::complex<double> e = smart_exp(-m.alpha * d, -m.k * d);
        const double wd = weight[j] * D;
        sr += wd * (e.real() - ec.real());
        si += wd * (e.imag() - ec.imag());
    }
    const double P = m.rhoc * cap.R * cap.a / kPi;
    return {P * sr, P * si};
}

namespace {

// Lanes 0 .. count-1 set, the others clear.
inline __m128 lane_mask(int count) {
    return _mm_cmplt_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(static_cast<float>(count)));
}

}  // namespace

std::complex<double> fnm_cw_value_sse(Cap const& cap, CwConstants const& m, int n, double const* cospsi,
                                      double const* weight, double r, double zc) {
    if (at_centre(r, zc)) return fnm_cw_value(cap, m, 0, cospsi, weight, r, zc);
    // Single precision loses the difference E(d_j) - E(d_c) of two nearly equal
    // phases (k d is a few hundred radians), and the spelled-out kernel
    // denominator cancels near the rim.  So the lanes evaluate the same
    // quantities in forms free of those cancellations:
    //   E(d_j) - E(d_c) = E(d_c) (E(d_j - d_c) - 1),
    //   d_j - d_c = (d_j^2 - d_c^2) / (d_j + d_c),
    //   d_j^2 - d_c^2 = (r^2 + zc^2 - s^2) + 2 zc h - 2 R s - 2 a r cos psi,
    //   d_j^2 = (r - a cos psi)^2 + a^2 sin^2 psi + (zc + h)^2,
    //   denominator = num^2 + (r R)^2 sin^2 psi,  num = r h cos psi + a zc.
    const double sd = sign(zc) * std::sqrt(r * r + zc * zc);
    const double dcen = std::fabs(cap.R + sd);
    const double k0 = (sd == 0.0 ? r * r + zc * zc : 0.0) + 2.0 * zc * cap.h - 2.0 * cap.R * sd;

    const float rf = static_cast<float>(r);
    const float zcf = static_cast<float>(zc);
    const float af = static_cast<float>(cap.a);
    const float hf = static_cast<float>(cap.h);
    const __m128 v_rh = _mm_set1_ps(rf * hf);
    const __m128 v_azc = _mm_set1_ps(af * zcf);
    const __m128 v_rR2 = _mm_set1_ps(static_cast<float>(r * cap.R) * static_cast<float>(r * cap.R));
    const __m128 v_r = _mm_set1_ps(rf);
    const __m128 v_a = _mm_set1_ps(af);
    const __m128 v_a2 = _mm_set1_ps(af * af);
    const __m128 v_hz2 = _mm_set1_ps(static_cast<float>(zc + cap.h) * static_cast<float>(zc + cap.h));
    const __m128 v_k0 = _mm_set1_ps(static_cast<float>(k0));
    const __m128 v_2ar = _mm_set1_ps(2.0f * af * rf);
    const __m128 v_dcen = _mm_set1_ps(static_cast<float>(dcen));
    const __m128 v_nalpha = _mm_set1_ps(static_cast<float>(-m.alpha));
    const __m128 v_nk = _mm_set1_ps(static_cast<float>(-m.k));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();

    __m128 acc_re = zero, acc_im = zero;
    for (int j = 0; j < n; j += 4) {
        const int lanes = std::min(4, n - j);
        float cpl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float spl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float wl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int l = 0; l < lanes; ++l) {
            cpl[l] = static_cast<float>(cospsi[j + l]);
            spl[l] = static_cast<float>(1.0 - cospsi[j + l] * cospsi[j + l]);
            wl[l] = static_cast<float>(weight[j + l]);
        }
        const __m128 c = _mm_loadu_ps(cpl);
        const __m128 s2 = _mm_loadu_ps(spl);
        const __m128 w = _mm_loadu_ps(wl);
        const __m128 num = _mm_add_ps(_mm_mul_ps(v_rh, c), v_azc);
        const __m128 den = _mm_add_ps(_mm_mul_ps(num, num), _mm_mul_ps(v_rR2, s2));
        // Remainder lanes and nodes whose denominator is 0 in single
        // precision contribute nothing.
        const __m128 keep = _mm_and_ps(lane_mask(lanes), _mm_cmpneq_ps(den, zero));
        const __m128 D = _mm_div_ps(num, den);
        const __m128 dx = _mm_sub_ps(v_r, _mm_mul_ps(v_a, c));
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(v_a2, s2)), v_hz2));
        const __m128 delta = _mm_div_ps(_mm_sub_ps(v_k0, _mm_mul_ps(v_2ar, c)), _mm_add_ps(d, v_dcen));
        __m128 e_re, e_im;
        complex_exp(_mm_mul_ps(v_nalpha, delta), _mm_mul_ps(v_nk, delta), &e_re, &e_im);
        const __m128 wd = _mm_mul_ps(w, D);
        acc_re = _mm_add_ps(acc_re, _mm_and_ps(keep, _mm_mul_ps(wd, _mm_sub_ps(e_re, one))));
        acc_im = _mm_add_ps(acc_im, _mm_and_ps(keep, _mm_mul_ps(wd, e_im)));
    }
    const double P = m.rhoc * cap.R * cap.a / kPi;
    const std::complex<double> sum(static_cast<double>(horizontal_add_ps(acc_re)),
                                   static_cast<double>(horizontal_add_ps(acc_im)));
    return P * sum * smart_exp(-m.alpha * dcen, -m.k * dcen);
}

std::complex<double> rayleigh_sum(Cap const& cap, RayleighTables const& t, double k, double alpha, double r,
                                  double zc) {
    const double R = cap.R;
    const double base = r * r + zc * zc + R * R;
    double sr = 0.0, si = 0.0;
    for (int j = 0; j < t.n; ++j) {
        const double rRcos = 2.0 * R * r * t.cosphi[j];
        for (int i = 0; i < t.n; ++i) {
            const double d2 = base + 2.0 * R * zc * t.costheta[i] - rRcos * t.sintheta[i];
            if (!(d2 > 0.0)) continue;  // the point sits on this node of the surface
            const double d = std::sqrt(d2);
            const std::complex<double> e = smart_exp(-alpha * d, -k * d);
            const double f = 2.0 / d * R * R * t.sintheta[i] * t.dphi * t.dtheta;
            sr += e.real() * f;
            si += e.imag() * f;
        }
    }
    return {sr, si};
}

std::complex<double> rayleigh_sum_sse(Cap const& cap, RayleighTables const& t, double k, double alpha, double x,
                                      double y, double z) {
    // The distance to the surface node is formed as the length of the
    // difference vector, (r - R sin th cos ph, R sin th sin ph, z - R (1 - cos th)),
    // which keeps its single-precision accuracy next to the cap, where the law
    // of cosines cancels.
    const float xf = static_cast<float>(x), yf = static_cast<float>(y), zf = static_cast<float>(z);
    const float rf = std::sqrt(xf * xf + yf * yf);
    const double R = cap.R;
    const __m128 v_r = _mm_set1_ps(rf);
    const __m128 v_z = _mm_set1_ps(zf);
    const __m128 v_nalpha = _mm_set1_ps(static_cast<float>(-alpha));
    const __m128 v_nk = _mm_set1_ps(static_cast<float>(-k));
    const __m128 v_scale =
        _mm_set1_ps(2.0f * static_cast<float>(R) * static_cast<float>(R) * static_cast<float>(t.dphi) *
                    static_cast<float>(t.dtheta));
    const __m128 zero = _mm_setzero_ps();
    __m128 acc_re = zero, acc_im = zero;
    for (int j = 0; j < t.n; ++j) {
        const double cph = t.cosphi[j];
        const __m128 v_cph = _mm_set1_ps(static_cast<float>(cph));
        const __m128 v_sph = _mm_set1_ps(static_cast<float>(std::sqrt(std::max(0.0, 1.0 - cph * cph))));
        for (int i = 0; i < t.n; i += 4) {
            const int lanes = std::min(4, t.n - i);
            float sl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float rsl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float rvl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int l = 0; l < lanes; ++l) {
                const double st = t.sintheta[i + l], ct = t.costheta[i + l];
                sl[l] = static_cast<float>(st);
                rsl[l] = static_cast<float>(R * st);
                rvl[l] = static_cast<float>(R * (st * st / (1.0 + ct)));  // R (1 - cos th)
            }
            const __m128 st = _mm_loadu_ps(sl);
            const __m128 rs = _mm_loadu_ps(rsl);
            const __m128 dx = _mm_sub_ps(v_r, _mm_mul_ps(rs, v_cph));
            const __m128 dy = _mm_mul_ps(rs, v_sph);
            const __m128 dz = _mm_sub_ps(v_z, _mm_loadu_ps(rvl));
            const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            // Remainder lanes, and a node the point sits on, contribute nothing.
            const __m128 keep = _mm_and_ps(lane_mask(lanes), _mm_cmpgt_ps(d2, zero));
            const __m128 d = _mm_sqrt_ps(d2);
            __m128 e_re, e_im;
            complex_exp(_mm_mul_ps(v_nalpha, d), _mm_mul_ps(v_nk, d), &e_re, &e_im);
            const __m128 f = _mm_mul_ps(_mm_div_ps(st, d), v_scale);
            acc_re = _mm_add_ps(acc_re, _mm_and_ps(keep, _mm_mul_ps(e_re, f)));
            acc_im = _mm_add_ps(acc_im, _mm_and_ps(keep, _mm_mul_ps(e_im, f)));
        }
    }
    return {static_cast<double>(horizontal_add_ps(acc_re)), static_cast<double>(horizontal_add_ps(acc_im))};
}

namespace {

// Point inside the cone whose apex is the centre of curvature and whose
// surface passes through the rim.
inline bool inside_cone(Cap const& cap, double r, double zc) {
    return r * cap.h <= std::fabs(zc) * cap.a;
}

}  // namespace

void arrival_window(Cap const& cap, double c, double r, double zc, double* begin, double* end) {
    const double dc = std::sqrt(zc * zc + r * r);
    const double hz = zc + cap.h;
    const double dnear = std::sqrt((cap.a - r) * (cap.a - r) + hz * hz);
    const double dfar = std::sqrt((cap.a + r) * (cap.a + r) + hz * hz);
    if (!inside_cone(cap, r, zc)) {
        *begin = dnear / c;
        *end = dfar / c;
    } else if (zc <= 0.0) {
        *begin = std::fabs(cap.R - dc) / c;
        *end = dfar / c;
    } else {
        *begin = dnear / c;
        *end = (cap.R + dc) / c;
    }
}

void impulse_response_trace(Cap const& cap, double c, TimeSamples const* tv, int nt, double td, double r,
                            double zc, double* out) {
    for (int n = 0; n < nt; ++n) out[n] = 0.0;
    const double R = cap.R, a = cap.a, h = cap.h;

    if (at_centre(r, zc)) {
        // (R - h) delta(t - R/c): into the sample nearest to R/c, when that
        // sample lies within half a sample interval of it.
        const double target = R / c;
        int best = -1;
        double best_gap = 0.0;
        for (int n = 0; n < nt; ++n) {
            const double gap = std::fabs(tv->time_index_value(n) - td - target);
            if (best < 0 || gap < best_gap) {
                best = n;
                best_gap = gap;
            }
        }
        if (best < 0) return;
        double dt;
        if (nt > 1) {
            dt = best + 1 < nt ? tv->time_index_value(best + 1) - tv->time_index_value(best)
                               : tv->time_index_value(best) - tv->time_index_value(best - 1);
        } else {
            dt = tv->deltat();
        }
        if (dt > 0.0 && best_gap <= 0.5 * dt) out[best] = (R - h) / dt;
        return;
    }

    const double dc = std::sqrt(zc * zc + r * r);
    const bool inside = inside_cone(cap, r, zc);
    const double hz = zc + h;
    const double t1 = std::sqrt((a - r) * (a - r) + hz * hz) / c;
    const double t2 = std::sqrt((a + r) * (a + r) + hz * hz) / c;
    const double tT = (zc < 0.0 ? std::fabs(R - dc) : R + dc) / c;
    const double V = R * c / dc;
    const double arc_scale = R * c / (kPi * dc);

    // Share of the circle of sphere points at distance c t that lies on the
    // cap, as (R c / (pi dc)) acos(X); X beyond [-1, 1] (rounding at the ends
    // of the interval) means the whole circle or none of it.
    auto arc = [&](double t) {
        const double ct = c * t;
        const double q = dc * dc + R * R - ct * ct;
        const double half = q * 0.5 / dc;
        const double num = zc * half + h * dc;  // times 1/r
        const double den2 = R * R - half * half;
        const double den = r * (den2 > 0.0 ? std::sqrt(den2) : 0.0);  // times 1/r
        double X;
        if (den > 0.0) {
            X = num / den;
        } else {
            X = num > 0.0 ? 1.0 : (num < 0.0 ? -1.0 : 0.0);
        }
        X = std::min(1.0, std::max(-1.0, X));
        return arc_scale * std::acos(X);
    };

    for (int n = 0; n < nt; ++n) {
        const double t = tv->time_index_value(n) - td;
        double v = 0.0;
        if (r == 0.0) {
            if (zc < 0.0) {
                if (t >= tT && t <= t1) v = V;
            } else if (t >= t2 && t <= tT) {
                v = V;
            }
        } else if (inside && zc < 0.0) {
            if (t >= tT && t <= t1) {
                v = V;
            } else if (t > t1 && t <= t2) {
                v = arc(t);
            }
        } else if (inside && zc > 0.0) {
            if (t >= t1 && t < t2) {
                v = arc(t);
            } else if (t >= t2 && t <= tT) {
                v = V;
            }
        } else if (t >= t1 && t <= t2) {
            v = arc(t);
        }
        out[n] = v;
    }
}

void sample_window(TransientSetup const& s, double tau, int* start, int* end) {
    double lo = std::ceil((tau + s.td - s.t0) * s.inv_dt);
    double hi = std::floor((tau + s.td - s.t0 + s.pw) * s.inv_dt) + 1.0;
    *start = 0;
    *end = 0;
    if (std::isnan(lo) || std::isnan(hi)) return;
    lo = std::max(lo, 0.0);
    hi = std::min(hi, static_cast<double>(s.nt));
    if (lo >= hi) return;
    *start = static_cast<int>(lo);
    *end = static_cast<int>(hi);
}

namespace {

// Whether the t-cubed pulse's decomposition can serve a delay: its factors
// e^{B tau} and e^{-B u} must stay inside the normal double range for every time
// u of the delay's window (tau <= u <= tau + pw).  Otherwise the pulse is
// evaluated directly for that delay.
bool decomposition_in_range(TransientSetup const& s, double tau) {
    if (!s.decompose) return false;
    if (s.excitation->get_type() != 3) return true;
    return std::fabs(s.excitation->get_B()) * (std::fabs(tau) + s.pw) <= kMaxDecompositionExponent;
}

bool decomposition_usable(TransientSetup const& s, double const* spatial) {
    for (int k = 0; k < s.m; ++k)
        if (!std::isfinite(spatial[k])) return false;
    return true;
}

bool decomposition_usable(TransientSetup const& s, std::complex<double> const* spatial) {
    for (int k = 0; k < s.m; ++k)
        if (!std::isfinite(spatial[k].real()) || !std::isfinite(spatial[k].imag())) return false;
    return true;
}

// The centre of curvature: rho (R - h) v'(t - td - R/c), in the window of R/c
// (windowed) or at every sample.
void centre_term(TransientSetup const& s, Cap const& cap, double polarity, bool windowed, double* trace) {
    const double tau = cap.R * (1.0 / s.c);
    int start = 0, end = s.nt;
    if (windowed) sample_window(s, tau, &start, &end);
    const double scale = polarity * s.rho * (cap.R - cap.h);
    for (int n = start; n < end; ++n)
        trace[n] += s.excitation->derivative(s.tv->time_index_value(n) - s.td - tau) * scale;
}

// Subtracts the centre-ray term v(t - td - tau_c) * S_tot in its window.
void centre_ray_term(TransientSetup const& s, double tauc, double stot, double polarity, double* trace) {
    int start, end;
    sample_window(s, tauc, &start, &end);
    for (int n = start; n < end; ++n)
        trace[n] -= polarity * s.excitation->at(s.tv->time_index_value(n) - tauc - s.td) * stot;
}

}  // namespace

void fnm_tsd_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity, double r, double zc,
                   double* trace) {
    if (at_centre(r, zc)) {
        centre_term(s, cap, polarity, true, trace);
        return;
    }
    const double inv_c = 1.0 / s.c;
    const double tauc = centre_ray_distance(cap, r, zc) * inv_c;
    const std::size_t nt = static_cast<std::size_t>(s.nt);
    double stot = 0.0;
    for (int j = 0; j < s.n; ++j) {
        const double cp = s.cospsi[j];
        const double Dp = weight[j] * rim_kernel(cap, r, zc, cp);
        const double tau = rim_distance(cap, r, zc, cp) * inv_c;
        stot += Dp;
        int start, end;
        sample_window(s, tau, &start, &end);
        if (start >= end) continue;
        bool decompose = decomposition_in_range(s, tau);
        if (decompose) {
            s.excitation->spatial_tsd(s.spatial, tau);
            decompose = decomposition_usable(s, s.spatial);
        }
        if (decompose) {
            for (int n = start; n < end; ++n) {
                double acc = 0.0;
                for (int k = 0; k < s.m; ++k) acc += s.spatial[k] * Dp * s.temporal[k * nt + n];
                trace[n] += polarity * acc;
            }
        } else {
            for (int n = start; n < end; ++n)
                trace[n] += polarity * Dp * s.excitation->at(s.tv->time_index_value(n) - s.td - tau);
        }
    }
    centre_ray_term(s, tauc, stot, polarity, trace);
}

void fnm_fdtsd_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity, double r,
                     double zc, double* trace) {
    if (at_centre(r, zc)) {
        centre_term(s, cap, polarity, true, trace);
        return;
    }
    const double inv_c = 1.0 / s.c;
    const double tauc = centre_ray_distance(cap, r, zc) * inv_c;
    const std::size_t nt = static_cast<std::size_t>(s.nt);
    double stot = 0.0;
    for (int j = 0; j < s.n; ++j) {
        const double cp = s.cospsi[j];
        const double Dp = weight[j] * rim_kernel(cap, r, zc, cp);
        const double tau = rim_distance(cap, r, zc, cp) * inv_c;
        stot += Dp;
        int start, end;
        sample_window(s, tau, &start, &end);
        if (start >= end) continue;
        bool decompose = s.decompose;
        if (decompose) {
            s.excitation->spatial_tsd(s.cspatial, tau);
            decompose = decomposition_usable(s, s.cspatial);
        }
        if (decompose) {
            for (int n = start; n < end; ++n) {
                double acc = 0.0;
                for (int k = 0; k < s.m; ++k) acc += (s.cspatial[k] * s.ctemporal[k * nt + n]).real() * Dp;
                trace[n] += polarity * acc;
            }
        } else {
            for (int n = start; n < end; ++n)
                trace[n] += polarity * Dp * s.excitation->at(s.tv->time_index_value(n) - s.td - tau);
        }
    }
    centre_ray_term(s, tauc, stot, polarity, trace);
}

void fnm_transient_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity, double r,
                         double zc, double* trace) {
    if (at_centre(r, zc)) {
        centre_term(s, cap, polarity, false, trace);
        return;
    }
    const double inv_c = 1.0 / s.c;
    const double tauc = centre_ray_distance(cap, r, zc) * inv_c;
    for (int j = 0; j < s.n; ++j) {
        const double cp = s.cospsi[j];
        s.node_d[j] = weight[j] * rim_kernel(cap, r, zc, cp);
        s.node_tau[j] = rim_distance(cap, r, zc, cp) * inv_c;
    }
    for (int n = 0; n < s.nt; ++n) {
        const double t = s.tv->time_index_value(n) - s.td;
        const double centre_ray = s.excitation->at(t - tauc);
        double sum = 0.0;
        for (int j = 0; j < s.n; ++j) sum += (s.excitation->at(t - s.node_tau[j]) - centre_ray) * s.node_d[j];
        trace[n] += polarity * sum;
    }
}

void fnm_tsd_low_precision_trace(TransientSetup const& s, Cap const& cap, float const* cospsi_f,
                                 float const* weight_f, double polarity, double r, double zc, double* trace) {
    // Windows from single-precision t0, pulse width and 1/dt; local times of
    // the direct evaluations from single-precision sample times.
    TransientSetup w = s;
    w.t0 = static_cast<float>(s.t0);
    w.pw = static_cast<float>(s.pw);
    w.inv_dt = static_cast<float>(s.inv_dt);
    auto local_time = [&](int n) { return static_cast<double>(static_cast<float>(s.tv->time_index_value(n))) - s.td; };

    const float Rf = static_cast<float>(cap.R);
    const float af = static_cast<float>(cap.a);
    const float hf = static_cast<float>(cap.h);
    const float inv_cf = static_cast<float>(1.0 / s.c);

    if (at_centre(r, zc)) {
        const float tau = Rf * inv_cf;
        int start, end;
        sample_window(w, tau, &start, &end);
        const double scale = polarity * s.rho * static_cast<double>(Rf - hf);
        for (int n = start; n < end; ++n) trace[n] += s.excitation->derivative(local_time(n) - tau) * scale;
        return;
    }
    const float rf = static_cast<float>(r);
    const float zcf = static_cast<float>(zc);
    const float sf = static_cast<float>(sign(zc)) * std::sqrt(rf * rf + zcf * zcf);
    const float rR2 = (rf * Rf) * (rf * Rf);
    const float hz = static_cast<float>(zc + cap.h);
    const float tauc = std::fabs(Rf + sf) * inv_cf;
    const std::size_t nt = static_cast<std::size_t>(s.nt);
    float stot = 0.0f;
    for (int j = 0; j < s.n; ++j) {
        const float cp = cospsi_f[j];
        // The kernel denominator and the rim distance in the forms that keep
        // single precision near the rim (see fnm_cw_value_sse).
        const float s2 = static_cast<float>(1.0 - s.cospsi[j] * s.cospsi[j]);
        const float num = rf * hf * cp + af * zcf;
        const float den = num * num + rR2 * s2;
        const float Dp = weight_f[j] * (den != 0.0f ? num / den : 0.0f);
        const float dx = rf - af * cp;
        const float d2 = dx * dx + af * af * s2 + hz * hz;
        const float tau = (d2 > 0.0f ? std::sqrt(d2) : 0.0f) * inv_cf;
        stot += Dp;
        int start, end;
        sample_window(w, tau, &start, &end);
        if (start >= end) continue;
        bool decompose = decomposition_in_range(s, tau);
        if (decompose) {
            s.excitation->spatial_tsd(s.spatial, static_cast<double>(tau));
            decompose = decomposition_usable(s, s.spatial);
        }
        if (decompose) {
            for (int n = start; n < end; ++n) {
                double acc = 0.0;
                for (int k = 0; k < s.m; ++k) acc += s.spatial[k] * Dp * s.temporal[k * nt + n];
                trace[n] += polarity * acc;
            }
        } else {
            for (int n = start; n < end; ++n) trace[n] += polarity * Dp * s.excitation->at(local_time(n) - tau);
        }
    }
    int start, end;
    sample_window(w, tauc, &start, &end);
    for (int n = start; n < end; ++n) trace[n] -= polarity * s.excitation->at(local_time(n) - tauc) * stot;
}

namespace {

// The point i of the grid in the element frame, as r and zc.
void local_point(Transducer& element, CoordinateGrid const* grid, Cap const& cap, std::size_t i, double* r,
                 double* zc) {
    const CartesianCoordinate p = element.rotateTranslate(grid->spatial_index_value(static_cast<int>(i)));
    *r = std::sqrt(p.y * p.y + p.x * p.x);
    *zc = p.z - cap.R;
}

std::size_t grid_points(CoordinateGrid const* grid) {
    return grid->npoints > 0 ? static_cast<std::size_t>(grid->npoints) : 0;
}

}  // namespace

void require_excitation(ExcitationFunction const* excitation, char const* who) {
    if (excitation != nullptr) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s: a transient operation needs an excitation.", who);
    mexErrMsgTxt(text);
}

void impulse_window(Transducer& element, ElementInputs const& in, Cap const& cap, double* begin, double* end) {
    const double c = in.medium->_soundspeed;
    element.InitializeRotationMatrix();
    auto window = [&](std::size_t i, double* b, double* e) {
        double r, zc;
        local_point(element, in.grid, cap, i, &r, &zc);
        arrival_window(cap, c, r, zc, b, e);
        *b += in.time_delay;
        *e += in.time_delay;
    };
    window(0, begin, end);
    const std::size_t npoints = grid_points(in.grid);
    for (std::size_t i = 0; i < npoints; ++i) {
        double b, e;
        window(i, &b, &e);
        if (b < *begin) *begin = b;
        if (e > *end) *end = e;
    }
}

void add_impulse_responses(Transducer& element, ElementInputs const& in, CapPass const* passes, std::size_t count) {
    const int nt = in.tv->nt;
    const std::size_t samples = nt > 0 ? static_cast<std::size_t>(nt) : 0;
    const double c = in.medium->_soundspeed;
    WorkArrays work;
    double* buffer = work.take<double>(samples);
    element.InitializeRotationMatrix();
    const std::size_t npoints = grid_points(in.grid);
    for (std::size_t k = 0; k < count; ++k) {
        const Cap& cap = passes[k].cap;
        const double scale = passes[k].polarity;
        for (std::size_t i = 0; i < npoints; ++i) {
            double r, zc;
            local_point(element, in.grid, cap, i, &r, &zc);
            impulse_response_trace(cap, c, in.tv, nt, in.time_delay, r, zc, buffer);
            for (std::size_t n = 0; n < samples; ++n) buffer[n] = scale * buffer[n] * in.amplitude;
            element.superpose_transient_pressure(static_cast<int>(i), buffer);
        }
    }
}

void add_transient(Transducer& element, ElementInputs const& in, TransientKind kind, bool region_rule,
                   CapPass const* passes, std::size_t count) {
    ExcitationFunction* excitation = in.excitation;
    TimeSamples const* time_vector = in.tv;
    // The complex decomposition exists only for a sampled excitation; the
    // real decomposition of an analytic pulse is exact, so it serves instead.
    if (kind == TransientKind::fdtsd && excitation->get_type() != 0) kind = TransientKind::tsd;

    TransientSetup s{};
    s.excitation = excitation;
    s.tv = time_vector;
    s.m = kind == TransientKind::direct ? 0 : excitation->number_of_tsd_terms();
    s.n = in.integral->get_npoints();
    s.nt = time_vector->nt;
    s.t0 = time_vector->time_index_value(0);
    s.inv_dt = 1.0 / time_vector->deltat();
    s.td = in.time_delay;
    s.pw = excitation->pulse_width;
    s.c = in.medium->_soundspeed;
    s.rho = in.medium->_rho_density;
    const std::size_t nt = static_cast<std::size_t>(s.nt > 0 ? s.nt : 0);
    const std::size_t m = static_cast<std::size_t>(s.m > 0 ? s.m : 0);
    const int N = s.n > 0 ? s.n : 0;
    const std::size_t nodes = static_cast<std::size_t>(N);

    WorkArrays work;
    double* cospsi = work.take<double>(nodes);
    double* weights = work.take<double>(nodes * count);
    double* trace = work.take<double>(nt);
    s.cospsi = cospsi;
    s.node_d = work.take<double>(nodes);
    s.node_tau = work.take<double>(nodes);
    // The t-cubed pulse's time factors e^{-B u} overflow for early local times
    // u = t_n - td; when the time vector reaches there, every delay is
    // evaluated directly.
    s.decompose = kind != TransientKind::direct;
    if (s.decompose && excitation->get_type() == 3 && s.nt > 0) {
        const double B = excitation->get_B();
        const double u_first = time_vector->time_index_value(0) - s.td;
        const double u_last = time_vector->time_index_value(s.nt - 1) - s.td;
        if (-B * u_first > kMaxDecompositionExponent || -B * u_last > kMaxDecompositionExponent) s.decompose = false;
    }
    // One time table serves every pass.
    if (!s.decompose) {
        // nothing to tabulate
    } else if (kind == TransientKind::fdtsd) {
        std::complex<double>* ctemporal = work.take<std::complex<double>>(m * nt);
        s.cspatial = work.take<std::complex<double>>(m);
        excitation->temporal_tsd(ctemporal, time_vector, s.nt, s.td);
        s.ctemporal = ctemporal;
    } else {
        double* temporal = work.take<double>(m * nt);
        s.spatial = work.take<double>(m);
        excitation->temporal_tsd(temporal, time_vector, s.nt, s.td);
        s.temporal = temporal;
    }
    // Rim weights of each cap with its prefactor (R a / pi) rho c folded in;
    // the cosine table is the same for every cap.
    for (std::size_t k = 0; k < count; ++k) {
        const Cap& cap = passes[k].cap;
        fill_rim_nodes(in.integral, N, (cap.R * cap.a / kPi) * s.rho * s.c, cospsi, weights + k * nodes);
    }
    float* cospsi_f = nullptr;
    float* weights_f = nullptr;
    if (kind == TransientKind::low_precision) {
        cospsi_f = work.take<float>(nodes);
        weights_f = work.take<float>(nodes * count);
        for (std::size_t j = 0; j < nodes; ++j) cospsi_f[j] = static_cast<float>(cospsi[j]);
        for (std::size_t k = 0; k < count; ++k) {
            const Cap& cap = passes[k].cap;
            const float Pf = (static_cast<float>(cap.R) * static_cast<float>(cap.a) / static_cast<float>(kPi)) *
                             static_cast<float>(s.rho) * static_cast<float>(s.c);
            for (std::size_t j = 0; j < nodes; ++j)
                weights_f[k * nodes + j] =
                    static_cast<float>(kHalfPi) * static_cast<float>(in.integral->get_weight(static_cast<int>(j))) * Pf;
        }
    }
    element.InitializeRotationMatrix();

    const std::size_t npoints = grid_points(in.grid);
    for (std::size_t k = 0; k < count; ++k) {
        const Cap& cap = passes[k].cap;
        const double polarity = passes[k].polarity;
        double const* weight = weights + k * nodes;
        for (std::size_t i = 0; i < npoints; ++i) {
            for (std::size_t n = 0; n < nt; ++n) trace[n] = 0.0;
            double r, zc;
            local_point(element, in.grid, cap, i, &r, &zc);
            if (region_rule && behind_shell(cap, r, zc)) continue;
            switch (kind) {
                case TransientKind::tsd: fnm_tsd_trace(s, cap, weight, polarity, r, zc, trace); break;
                case TransientKind::fdtsd: fnm_fdtsd_trace(s, cap, weight, polarity, r, zc, trace); break;
                case TransientKind::direct: fnm_transient_trace(s, cap, weight, polarity, r, zc, trace); break;
                case TransientKind::low_precision:
                    fnm_tsd_low_precision_trace(s, cap, cospsi_f, weights_f + k * nodes, polarity, r, zc, trace);
                    break;
            }
            for (std::size_t n = 0; n < nt; ++n) trace[n] *= in.amplitude;
            element.superpose_transient_pressure(static_cast<int>(i), trace);
        }
    }
}

}  // namespace spherical_cap

using spherical_cap::Cap;

SphericalTransducer::SphericalTransducer() : Transducer(), radius(0.0), ROC(0.0) {}

SphericalTransducer::SphericalTransducer(double radius_, double roc) : Transducer(), radius(radius_), ROC(roc) {}

SphericalTransducer::SphericalTransducer(double radius_, double roc, double time_delay_)
    : Transducer(), radius(radius_), ROC(roc) {
    time_delay = time_delay_;
}

SphericalTransducer::SphericalTransducer(double radius_, double roc, double amplitude_, double phase_)
    : Transducer(), radius(radius_), ROC(roc) {
    amplitude = amplitude_;
    phase = phase_;
    complex_weight = std::complex<double>(amplitude_ * std::cos(phase_), amplitude_ * std::sin(phase_));
}

SphericalTransducer::~SphericalTransducer() {}

void SphericalTransducer::debug(int level) {
    Transducer::debug(level);
    std::cout << "radius: " << radius << std::endl;
    std::cout << "ROC:" << ROC << std::endl;
}

void SphericalTransducer::mex_debug(int level) {
    Transducer::mex_debug(level);
    mexPrintf("radius: %f\n", radius);
}

int SphericalTransducer::farfield_cw() { return status_not_implemented; }
int SphericalTransducer::fnm_cw_apodized() { return status_not_implemented; }
int SphericalTransducer::floatwave() { return status_not_implemented; }
int SphericalTransducer::lanewave() { return status_not_implemented; }
int SphericalTransducer::radiator_cw() { return status_not_implemented; }
int SphericalTransducer::taperwave() { return status_not_implemented; }
int SphericalTransducer::fnm_tsd_sse() { return status_not_implemented; }
int SphericalTransducer::rayleigh_transient() { return status_not_implemented; }
int SphericalTransducer::farfield_cw_lossless() { return status_not_implemented; }

int SphericalTransducer::init_fnm_tsd() { return shape_not_supported(); }
int SphericalTransducer::call_fnm_tsd() { return shape_not_supported(); }
int SphericalTransducer::free_fnm_tsd() { return shape_not_supported(); }

int SphericalTransducer::fnm_cw() { return cw_operation(true, false); }
int SphericalTransducer::fnm_cw_sse() { return cw_operation(true, true); }
int SphericalTransducer::rayleigh_cw() { return cw_operation(false, false); }
int SphericalTransducer::rayleigh_cw_sse() { return cw_operation(false, true); }

int SphericalTransducer::cw_operation(bool nearfield, bool four_lane) {
    const int N = std::max(0, integral->get_npoints());
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    // The Rayleigh forms scale by f0 rho w i with the stored frequency.
    const std::complex<double> Q = (f0 * rho * complex_weight) * std::complex<double>(0.0, 1.0);
    // Every form but the double Rayleigh one falls back to 1 MHz for the
    // wavenumber when no frequency is set.
    const double f0k = nearfield || four_lane ? frequency_for_wavenumber(f0) : f0;
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    if (silent_amplitude(amplitude)) return status_ok;

    const Cap cap = spherical_cap::make_cap(radius, ROC);
    const double k = kTwoPi / (c / f0k);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, medium->_f0);
    const int npoints = global_coordinate_grid->npoints;

    WorkArrays work;
    if (nearfield) {
        double* cospsi = work.take<double>(N);
        double* weight = work.take<double>(N);
        spherical_cap::fill_rim_nodes(integral, N, 1.0, cospsi, weight);
        const spherical_cap::CwConstants m{k, alpha, rho * c};
        InitializeRotationMatrix();
        for (int i = 0; i < npoints; ++i) {
            const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
            const double r = std::sqrt(p.y * p.y + p.x * p.x);
            const double zc = p.z - cap.R;
            if (spherical_cap::behind_shell(cap, r, zc)) continue;
            const std::complex<double> v = four_lane
                                               ? spherical_cap::fnm_cw_value_sse(cap, m, N, cospsi, weight, r, zc)
                                               : spherical_cap::fnm_cw_value(cap, m, N, cospsi, weight, r, zc);
            superpose_complex_pressure(i, v * complex_weight);
        }
        return status_ok;
    }

    double* phi = work.take<double>(N);
    double* cosphi = work.take<double>(N);
    double* theta = work.take<double>(N);
    double* sintheta = work.take<double>(N);
    double* costheta = work.take<double>(N);
    const double dphi = kPi / N;
    const double dtheta = std::asin(cap.a / cap.R) / N;
    for (int j = 0; j < N; ++j) {
        phi[j] = j * dphi + dphi / 2.0;
        cosphi[j] = std::cos(phi[j]);
        theta[j] = j * dtheta + dtheta / 2.0;
        sintheta[j] = std::sin(theta[j]);
        costheta[j] = std::cos(theta[j]);
    }
    const spherical_cap::RayleighTables t{N, dphi, dtheta, cosphi, sintheta, costheta};
    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const double r = std::sqrt(p.y * p.y + p.x * p.x);
        const double zc = p.z - cap.R;
        if (spherical_cap::behind_shell(cap, r, zc)) continue;
        const std::complex<double> sum = four_lane ? spherical_cap::rayleigh_sum_sse(cap, t, k, alpha, p.x, p.y, p.z)
                                                   : spherical_cap::rayleigh_sum(cap, t, k, alpha, r, zc);
        superpose_complex_pressure(i, Q * sum);
    }
    return status_ok;
}

spherical_cap::ElementInputs SphericalTransducer::element_inputs() const {
    return {global_coordinate_grid, medium, integral, time_vector, excitation, amplitude, time_delay};
}

int SphericalTransducer::impulse_begin_and_end_times() {
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    spherical_cap::impulse_window(*this, element_inputs(), spherical_cap::make_cap(radius, ROC), &impulse_begin_time,
                                  &impulse_end_time);
    return status_ok;
}

int SphericalTransducer::impulse_response() {
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    if (silent_amplitude(amplitude)) return status_ok;
    const spherical_cap::CapPass pass{spherical_cap::make_cap(radius, ROC), 1.0};
    spherical_cap::add_impulse_responses(*this, element_inputs(), &pass, 1);
    return status_ok;
}

using spherical_cap::TransientKind;

int SphericalTransducer::fnm_transient() { return transient_operation(TransientKind::direct, true); }
int SphericalTransducer::fnm_transient_behind_source() { return transient_operation(TransientKind::direct, false); }
int SphericalTransducer::fnm_tsd() { return transient_operation(TransientKind::tsd, true); }
int SphericalTransducer::fnm_tsd_behind_source() { return transient_operation(TransientKind::tsd, false); }
int SphericalTransducer::fnm_fdtsd() { return transient_operation(TransientKind::fdtsd, true); }
int SphericalTransducer::fnm_tsd_low_precision() { return transient_operation(TransientKind::low_precision, true); }

int SphericalTransducer::transient_operation(TransientKind kind, bool region_rule) {
    spherical_cap::require_excitation(excitation, "SphericalTransducer");
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    if (silent_amplitude(amplitude)) return status_ok;
    const spherical_cap::CapPass pass{spherical_cap::make_cap(radius, ROC), 1.0};
    spherical_cap::add_transient(*this, element_inputs(), kind, region_rule, &pass, 1);
    return status_ok;
}
