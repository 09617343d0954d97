// The spherical cap's CW pressure: the fast nearfield rim integral and the
// Rayleigh midpoint sum (each in double and in four-lane single precision), and
// the element's CW loop over the grid.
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
#include "transducers/spherical_cap_internal.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace spherical_cap {

std::complex<double> fnm_cw_value(Cap const& cap, CwConstants const& m, int n, double const* cospsi,
                                  double const* weight, CapPoint const& p) {
    if (at_centre(p.r, p.zc)) {
        // Limit of the rim integral at the centre of curvature.
        return m.rhoc * std::complex<double>(m.alpha, m.k) * cap.sag * smart_exp(-m.alpha * cap.R, -m.k * cap.R);
    }
    const double dcen = centre_ray_distance(cap, p);
    const std::complex<double> ec = smart_exp(-m.alpha * dcen, -m.k * dcen);
    double sr = 0.0, si = 0.0;
    for (int j = 0; j < n; ++j) {
        const double cp = cospsi[j];
        const double D = rim_kernel(cap, p, cp);
        const double d = rim_distance(cap, p, cp);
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
                                      double const* weight, CapPoint const& p) {
    if (at_centre(p.r, p.zc)) return fnm_cw_value(cap, m, 0, cospsi, weight, p);
    // Single precision loses the difference E(d_j) - E(d_c) of two nearly equal
    // phases (k d is a few hundred radians), and the spelled-out kernel
    // denominator cancels near the rim.  So the lanes evaluate the same
    // quantities in forms free of those cancellations:
    //   E(d_j) - E(d_c) = E(d_c) (E(d_j - d_c) - 1),
    //   d_j - d_c = (d_j^2 - d_c^2) / (d_j + d_c),
    //   d_j^2 - d_c^2 = (r^2 + a^2 + (hz - d_c) (hz + d_c)) - 2 a r cos psi,
    //   d_j^2 = (r - a cos psi)^2 + a^2 sin^2 psi + hz^2,
    //   denominator = num^2 + (r R)^2 sin^2 psi,  num = r h cos psi + a zc,
    // hz = zc + h being the height above the rim plane.  The kernel's numerator
    // and denominator are taken in units of R and R^2 (R moves into the
    // prefactor), which keeps them in the single-precision range for flat caps.
    const double R = cap.R;
    const double r = p.r;
    const double dcen = centre_ray_distance(cap, p);
    const double k0 = (r * r + cap.a * cap.a) + (p.hz - dcen) * (p.hz + dcen);

    const float rf = static_cast<float>(r);
    const float af = static_cast<float>(cap.a);
    const float hzf = static_cast<float>(p.hz);
    const __m128 v_rh = _mm_set1_ps(rf * static_cast<float>(cap.h / R));
    const __m128 v_azc = _mm_set1_ps(af * static_cast<float>(p.zc / R));
    const __m128 v_rR2 = _mm_set1_ps(rf * rf);
    const __m128 v_r = _mm_set1_ps(rf);
    const __m128 v_a = _mm_set1_ps(af);
    const __m128 v_a2 = _mm_set1_ps(af * af);
    const __m128 v_hz2 = _mm_set1_ps(hzf * hzf);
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
            spl[l] = static_cast<float>(sine_squared(cospsi[j + l]));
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
    const double P = m.rhoc * cap.a / kPi;
    const std::complex<double> sum(static_cast<double>(horizontal_add_ps(acc_re)),
                                   static_cast<double>(horizontal_add_ps(acc_im)));
    return P * sum * smart_exp(-m.alpha * dcen, -m.k * dcen);
}

std::complex<double> rayleigh_sum(Cap const& cap, RayleighTables const& t, double k, double alpha,
                                  CapPoint const& p) {
    // The distance to the surface node is the length of the difference vector
    // (r - R sin th cos ph, R sin th sin ph, z - R (1 - cos th)), a sum of
    // squares where the law of cosines would subtract lengths of order R.
    const double R = cap.R;
    double sr = 0.0, si = 0.0;
    for (int j = 0; j < t.n; ++j) {
        for (int i = 0; i < t.n; ++i) {
            const double st = t.sintheta[i];
            const double Rs = R * st;
            const double dx = p.r - Rs * t.cosphi[j];
            const double dy = Rs * t.sinphi[j];
            const double dz = p.z - Rs * (st / (1.0 + t.costheta[i]));
            const double d2 = dx * dx + dy * dy + dz * dz;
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
    const __m128 zero = _mm_setzero_ps();
    __m128 acc_re = zero, acc_im = zero;
    for (int j = 0; j < t.n; ++j) {
        const double cph = t.cosphi[j];
        const __m128 v_cph = _mm_set1_ps(static_cast<float>(cph));
        const __m128 v_sph = _mm_set1_ps(static_cast<float>(std::sqrt(std::max(0.0, 1.0 - cph * cph))));
        for (int i = 0; i < t.n; i += 4) {
            const int lanes = std::min(4, t.n - i);
            float wl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float rsl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float rvl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int l = 0; l < lanes; ++l) {
                const double st = t.sintheta[i + l], ct = t.costheta[i + l];
                // The node's area times 2 (both azimuth halves), formed in
                // double: R^2 and sin th alone leave the single-precision
                // range for flat caps.
                wl[l] = static_cast<float>(2.0 * (R * st) * (R * t.dtheta) * t.dphi);
                rsl[l] = static_cast<float>(R * st);
                rvl[l] = static_cast<float>(R * (st * st / (1.0 + ct)));  // R (1 - cos th)
            }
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
            const __m128 f = _mm_div_ps(_mm_loadu_ps(wl), d);
            acc_re = _mm_add_ps(acc_re, _mm_and_ps(keep, _mm_mul_ps(e_re, f)));
            acc_im = _mm_add_ps(acc_im, _mm_and_ps(keep, _mm_mul_ps(e_im, f)));
        }
    }
    return {static_cast<double>(horizontal_add_ps(acc_re)), static_cast<double>(horizontal_add_ps(acc_im))};
}

void add_cw(Transducer& element, CoordinateGrid const& grid, NumericalIntegration const* integral,
            CwConstants const& m, CapPass const* passes, std::size_t count, bool nearfield, bool four_lane,
            std::complex<double> const& weight) {
    const int N = std::max(0, integral->get_npoints());
    const int npoints = grid.npoints;
    if (count == 0) return;
    WorkBlocks work;
    auto pass_weight = [&](std::size_t k) { return passes[k].polarity > 0 ? weight : -weight; };
    // value(k, p, q) of every pass k at every point q its cap keeps, p being
    // the point in the element frame.
    auto superpose_passes = [&](auto value) {
        element.InitializeRotationMatrix();
        for (int i = 0; i < npoints; ++i) {
            const CartesianCoordinate p = element.rotateTranslate(grid.spatial_index_value(i));
            const double r = std::sqrt(p.y * p.y + p.x * p.x);
            for (std::size_t k = 0; k < count; ++k) {
                const CapPoint q = cap_point(passes[k].cap, r, p.z);
                if (behind_shell(passes[k].cap, q)) continue;
                element.superpose_complex_pressure(i, value(k, p, q));
            }
        }
    };

    if (nearfield) {
        double* cospsi = work.take<double>(N);
        double* rim_weight = work.take<double>(N);
        fill_rim_nodes(integral, N, 1.0, cospsi, rim_weight);
        superpose_passes([&](std::size_t k, CartesianCoordinate const&, CapPoint const& q) {
            const Cap& cap = passes[k].cap;
            const std::complex<double> v = four_lane ? fnm_cw_value_sse(cap, m, N, cospsi, rim_weight, q)
                                                     : fnm_cw_value(cap, m, N, cospsi, rim_weight, q);
            return v * pass_weight(k);
        });
        return;
    }

    // Azimuth midpoints in [0, pi], shared; polar midpoints in [0, asin(a/R)]
    // per cap.
    double* phi = work.take<double>(N);
    double* cosphi = work.take<double>(N);
    double* sinphi = work.take<double>(N);
    const double dphi = kPi / N;
    for (int j = 0; j < N; ++j) {
        phi[j] = j * dphi + dphi / 2.0;
        cosphi[j] = std::cos(phi[j]);
        sinphi[j] = std::sin(phi[j]);
    }
    RayleighTables* tables = work.take<RayleighTables>(count);
    for (std::size_t k = 0; k < count; ++k) {
        double* theta = work.take<double>(N);
        double* sintheta = work.take<double>(N);
        double* costheta = work.take<double>(N);
        const double dtheta = std::asin(passes[k].cap.a / passes[k].cap.R) / N;
        for (int j = 0; j < N; ++j) {
            theta[j] = j * dtheta + dtheta / 2.0;
            sintheta[j] = std::sin(theta[j]);
            costheta[j] = std::cos(theta[j]);
        }
        tables[k] = RayleighTables{N, dphi, dtheta, cosphi, sinphi, sintheta, costheta};
    }
    superpose_passes([&](std::size_t k, CartesianCoordinate const& p, CapPoint const& q) {
        const Cap& cap = passes[k].cap;
        const std::complex<double> sum = four_lane ? rayleigh_sum_sse(cap, tables[k], m.k, m.alpha, p.x, p.y, p.z)
                                                   : rayleigh_sum(cap, tables[k], m.k, m.alpha, q);
        return pass_weight(k) * sum;
    });
}

}  // namespace spherical_cap

using spherical_cap::Cap;
using spherical_cap::kPi;
using spherical_cap::kTwoPi;

int SphericalTransducer::fnm_cw() { return cw_operation(true, false); }
int SphericalTransducer::fnm_cw_sse() { return cw_operation(true, true); }
int SphericalTransducer::rayleigh_cw() { return cw_operation(false, false); }
int SphericalTransducer::rayleigh_cw_sse() { return cw_operation(false, true); }

int SphericalTransducer::cw_operation(bool nearfield, bool four_lane) {
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    // The Rayleigh forms scale by f0 rho w i with the stored frequency.
    const std::complex<double> Q = (f0 * rho * complex_weight) * std::complex<double>(0.0, 1.0);
    // Every form but the double Rayleigh one falls back to 1 MHz for the
    // wavenumber when no frequency is set.
    const double f0k = nearfield || four_lane ? frequency_for_wavenumber(f0) : f0;
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const double k = kTwoPi / (c / f0k);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, medium->_f0);
    const spherical_cap::CwConstants m{k, alpha, rho * c};
    const spherical_cap::CapPass pass{spherical_cap::make_cap(radius, ROC), 1.0};
    spherical_cap::add_cw(*this, *global_coordinate_grid, integral, m, &pass, 1, nearfield, four_lane,
                          nearfield ? complex_weight : Q);
    return status_ok;
}
