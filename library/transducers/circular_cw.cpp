// CW pressure of the flat circular piston: the fast nearfield method (double,
// four lanes in single precision, radially weighted) and the Rayleigh integral
// on a polar midpoint grid (double, radially weighted, four lanes).
#include "transducers/circular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "core/sse_math.h"

#include <cmath>
#include <complex>
#include <new>

#include <smmintrin.h>

namespace {

const double kPi = transducer_pi;

// Four entries j .. j+3 of a double table as single-precision lanes 0 .. 3; only
// the first `count` entries are read, the other lanes are 0.
__m128 lanes(const WorkArray<double>& t, int j, int count) {
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    for (int l = 0; l < count; ++l) v[l] = t[j + l];
    return _mm_set_doubles(v[3], v[2], v[1], v[0]);
}

// All bits set in lanes below `count`, clear above.
__m128 lane_mask(int count) {
    const __m128i idx = _mm_setr_epi32(0, 1, 2, 3);
    return _mm_castsi128_ps(_mm_cmplt_epi32(idx, _mm_set1_epi32(count)));
}

}  // namespace

using disc_field::angle_nodes;
using disc_field::map_rule_to_half_turn;
using disc_field::HalfDiscGrid;
using disc_field::rim_chords;
using disc_field::wavenumber;

// ---------------------------------------------------------------------------
// Fast nearfield method.  The disc's field is a single integral over the angle
// psi seen from the projection of the observation point:
//   p = rho0 c (a/pi) w  int_0^pi (rho cos psi - a) / D(psi) [E(R(psi)) - E(z)] dpsi,
//   D = rho^2 + a^2 - 2 a rho cos psi,  R = sqrt(z^2 + D),
// evaluated with the call's Gauss-Legendre rule mapped to [0, pi].

int CircularTransducer::fnm_cw() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(frequency_for_wavenumber(f0), c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const std::complex<double> P = medium->_rho_density * c * (a / kPi) * complex_weight;

    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    // Only a failed request of the standard allocator is absorbed: an error that
    // ends the call (the host's own out-of-memory report included) passes through.
    WorkArray<double> C, C2, W;
    try {
        C.take(N);
        C2.take(N);
        W.take(N);
    } catch (const std::bad_alloc&) {
        return status_out_of_memory;
    }
    if (!C.ok() || !C2.ok() || !W.ok()) return status_out_of_memory;

    angle_nodes(*integral, C.data(), W.data());
    rim_chords(a, N, C.data(), C2.data());

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0) continue;
        const std::complex<double> Ez = smart_exp(-alpha * p.z, -k * p.z);
        const double rho2 = p.x * p.x + p.y * p.y;
        const double rho = std::sqrt(rho2);
        const double Q = rho2 + a * a;
        const double z2 = p.z * p.z;
        std::complex<double> S = 0.0;
        for (int j = 0; j < N; ++j) {
            const double D = Q - C2[j] * rho;
            const double R = std::sqrt(z2 + D);
            const double g = (C[j] * rho - a) / D;
            S += W[j] * g * (smart_exp(-alpha * R, -k * R) - Ez);
        }
        superpose_complex_pressure(i, P * S);
    }
    return status_ok;
}

int CircularTransducer::fnm_cw_sse() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const std::complex<double> P = medium->_rho_density * c * (a / kPi) * complex_weight;
    // No amplitude test: this method adds for every element that has an area.
    if (without_area()) return status_ok;

    WorkArray<double> C(N), C2(N), W(N);
    angle_nodes(*integral, C.data(), W.data());
    rim_chords(a, N, C.data(), C2.data());

    const float fa = static_cast<float>(a);
    const float falpha = static_cast<float>(alpha);
    const float fk = static_cast<float>(k);
    const __m128 va = _mm_set1_ps(fa);
    const __m128 vnalpha = _mm_set1_ps(-falpha);
    const __m128 vnk = _mm_set1_ps(-fk);
    const __m128 zero = _mm_setzero_ps();
    const __m128 all = lane_mask(4);
    const int full = N - N % 4;

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0) continue;
        const float x = static_cast<float>(p.x);
        const float y = static_cast<float>(p.y);
        const float z = static_cast<float>(p.z);
        const float rho2 = x * x + y * y;
        const __m128 vQ = _mm_set1_ps(fa * fa + rho2);
        const __m128 vrho = _mm_set1_ps(std::sqrt(rho2));
        const __m128 vz2 = _mm_set1_ps(z * z);
        __m128 ezr, ezi;
        complex_exp(_mm_set1_ps(-falpha * z), _mm_set1_ps(-fk * z), &ezr, &ezi);
        __m128 sr = _mm_setzero_ps();
        __m128 si = _mm_setzero_ps();

        auto add = [&](__m128 vc, __m128 vc2, __m128 vw, __m128 mask) {
            const __m128 D = _mm_sub_ps(vQ, _mm_mul_ps(vc2, vrho));
            const __m128 R = _mm_sqrt_ps(_mm_add_ps(vz2, D));
            const __m128 g = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(vc, vrho), va), _mm_rcp_ps(D));
            __m128 er, ei;
            complex_exp(_mm_mul_ps(vnalpha, R), _mm_mul_ps(vnk, R), &er, &ei);
            const __m128 t = _mm_mul_ps(vw, g);
            // The exact D is positive at every node; next to the rim it can round to
            // zero or below in single precision, which would make the term Inf or
            // NaN, so such a node is left out.
            const __m128 keep = _mm_and_ps(mask, _mm_cmpgt_ps(D, zero));
            sr = _mm_add_ps(sr, _mm_and_ps(keep, _mm_mul_ps(t, _mm_sub_ps(er, ezr))));
            si = _mm_add_ps(si, _mm_and_ps(keep, _mm_mul_ps(t, _mm_sub_ps(ei, ezi))));
        };
        for (int j = 0; j < full; j += 4) add(lanes(C, j, 4), lanes(C2, j, 4), lanes(W, j, 4), all);
        if (full < N) {
            const int rest = N - full;
            add(lanes(C, full, rest), lanes(C2, full, rest), lanes(W, full, rest), lane_mask(rest));
        }
        const std::complex<double> S(static_cast<double>(horizontal_add_ps(sr)),
                                     static_cast<double>(horizontal_add_ps(si)));
        superpose_complex_pressure(i, P * S);
    }
    return status_ok;
}

// The radially weighted piston.  A weighting A(sigma) that vanishes at the rim is
// a superposition of uniform discs of radius s with weight -A'(s) ds, so
//   p = -(rho0 c w / pi) int_0^a int_0^pi A'(s) s (rho cos psi - s) / D(s, psi)
//                                          [E(R(s, psi)) - E(z)] dpsi ds,
// the radius on [0, a] and the angle on [0, pi] each taken with the call's
// Gauss-Legendre rule.  A weighting that does not vanish at the rim (the uniform
// piston, selector 0) adds its rim value times the uniform disc's field.
int CircularTransducer::fnm_cw_apodized() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const int index = piston_apodization_index;

    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    WorkArray<double> cos_psi(N), two_cos_psi(N), angle_weight(N), sigma(N), sigma2(N), radial_weight(N);
    map_rule_to_half_turn(*integral, cos_psi.data(), angle_weight.data());
    bool weighted = false;
    for (int j = 0; j < N; ++j) {
        cos_psi[j] = std::cos(cos_psi[j]);
        two_cos_psi[j] = 2 * cos_psi[j];
        const double s = a * (integral->get_abscissa(j) + 1) * 0.5;
        sigma[j] = s;
        sigma2[j] = s * s;
        // Radial weight of the rule on [0, a], times the weighting's slope there.
        radial_weight[j] = a * integral->get_weight(j) * 0.5 * apodization.derivative(index, s, a);
        if (radial_weight[j] != 0.0) weighted = true;
    }
    const double rim = apodization.evaluate(index, a, a);
    const std::complex<double> P = -(medium->_rho_density * c / kPi) * complex_weight;
    const std::complex<double> P_rim = rim * medium->_rho_density * c * (a / kPi) * complex_weight;

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0) continue;
        const std::complex<double> Ez = smart_exp(-alpha * p.z, -k * p.z);
        const double rho2 = p.x * p.x + p.y * p.y;
        const double rho = std::sqrt(rho2);
        const double z2 = p.z * p.z;
        std::complex<double> value = 0.0;
        if (weighted) {
            std::complex<double> S = 0.0;
            for (int m = 0; m < N; ++m) {
                if (radial_weight[m] == 0.0) continue;
                std::complex<double> Sm = 0.0;
                for (int j = 0; j < N; ++j) {
                    const double D = sigma2[m] + rho2 - two_cos_psi[j] * rho * sigma[m];
                    const double R = std::sqrt(z2 + D);
                    const double h = (rho * cos_psi[j] - sigma[m]) * sigma[m] / D;
                    Sm += angle_weight[j] * h * (smart_exp(-alpha * R, -k * R) - Ez);
                }
                S += radial_weight[m] * Sm;
            }
            value += P * S;
        }
        if (rim != 0.0) {
            const double Q = rho2 + a * a;
            std::complex<double> S = 0.0;
            for (int j = 0; j < N; ++j) {
                const double D = Q - two_cos_psi[j] * a * rho;
                const double R = std::sqrt(z2 + D);
                S += angle_weight[j] * ((cos_psi[j] * rho - a) / D) * (smart_exp(-alpha * R, -k * R) - Ez);
            }
            value += P_rim * S;
        }
        superpose_complex_pressure(i, value);
    }
    return status_ok;
}

// ---------------------------------------------------------------------------
// Rayleigh integral on a polar midpoint grid over the half disc on the side of
// the observation point's azimuth (the other half adds the same by symmetry):
//   p = i 2 rho0 f0 w  sum_m sum_n r_m dr dphi e^{-(alpha + ik) R_mn} / R_mn.

namespace {

// Adds P S at every grid point in front of the face, S the midpoint sum over the
// half disc
//   S = sum_m area(m) sum_n e^{-alpha R_mn} e^{-i k R_mn} / R_mn,
//   R_mn^2 = r_m^2 + rho^2 + z^2 - 2 r_m rho cos phi_n.
template <class RingArea>
void superpose_half_disc_sum(Transducer& element, CoordinateGrid const& grid, HalfDiscGrid const& g, double k,
                             double alpha, std::complex<double> const& P, RingArea area) {
    const int N = g.N;
    const int npoints = grid.npoints;
    element.InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate p = element.rotateTranslate(grid.spatial_index_value(i));
        if (p.z < 0) continue;
        const double rho2 = p.x * p.x + p.y * p.y;
        const double rho = std::sqrt(rho2);
        const double G = p.z * p.z + rho2;
        std::complex<double> S = 0.0;
        // The sum of rings begin to end (each of the angles from first to
        // last) is added to S term by term, in a local of its own that the
        // compiler keeps in registers.
        auto add_rings = [&](int begin, int end, int first, int last) {
            std::complex<double> sum = S;
            for (int m = begin; m < end; ++m) {
                const double A = area(m);
                for (int n = first; n < last; ++n) {
                    const double R = std::sqrt(g.r2[m] + G - 2 * g.r[m] * rho * g.cos_phi[n]);
                    sum += (A * std::exp(-alpha * R) / R) * smart_exp(0.0, -k * R);
                }
            }
            S = sum;
        };
        // N^2 terms a point: a poll every kPollStride terms or so, between rings
        // or, for rings of more angles, within each ring.
        if (N <= kPollStride) {
            for_each_chunk(
                N, [&](long long begin, long long end) { add_rings(static_cast<int>(begin), static_cast<int>(end), 0, N); },
                kPollStride / N);
        } else {
            for (int m = 0; m < N; ++m)
                for_each_chunk(N, [&](long long first, long long last) {
                    add_rings(m, m + 1, static_cast<int>(first), static_cast<int>(last));
                });
        }
        element.superpose_complex_pressure(i, P * S);
    }
}

}  // namespace

int CircularTransducer::rayleigh_cw() {
    const int N = integral->get_npoints();
    const double a = radius;
    const double c = sound_speed_for_wavenumber(medium->_soundspeed);
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const std::complex<double> P = std::complex<double>(0.0, 2 * medium->_rho_density * f0) * complex_weight;

    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const HalfDiscGrid g(N, a);

    superpose_half_disc_sum(*this, *global_coordinate_grid, g, k, alpha, P,
                            [&](int m) { return g.dr * g.r[m] * g.dphi; });
    return status_ok;
}

int CircularTransducer::taperwave() {
    const int N = integral->get_npoints();
    const double a = radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const int index = piston_apodization_index;
    const std::complex<double> P = std::complex<double>(0.0, 2 * medium->_rho_density * f0) * complex_weight;

    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const HalfDiscGrid g(N, a);

    // Each ring of the grid weighted by the radial weighting at its radius.
    superpose_half_disc_sum(*this, *global_coordinate_grid, g, k, alpha, P, [&](int m) {
        return apodization.evaluate(index, g.r[m], a) * (g.dr * g.r[m] * g.dphi);
    });
    return status_ok;
}

int CircularTransducer::rayleigh_cw_sse() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const std::complex<double> P = std::complex<double>(0.0, 2 * medium->_rho_density * f0) * complex_weight;

    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const HalfDiscGrid g(N, a);

    const float fdr = static_cast<float>(g.dr);
    const float fdphi = static_cast<float>(g.dphi);
    const __m128 vnalpha = _mm_set1_ps(-static_cast<float>(alpha));
    const __m128 vnk = _mm_set1_ps(-static_cast<float>(k));
    const __m128 zero = _mm_setzero_ps();
    const __m128 all = lane_mask(4);
    const int full = N - N % 4;

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0) continue;
        const float x = static_cast<float>(p.x);
        const float y = static_cast<float>(p.y);
        const float z = static_cast<float>(p.z);
        const float rho2 = x * x + y * y;
        const float G = z * z + rho2;
        const float rho = std::sqrt(rho2);
        __m128 sr = _mm_setzero_ps();
        __m128 si = _mm_setzero_ps();
        for (int m = 0; m < N; ++m) {
            const float rm = static_cast<float>(g.r[m]);
            const __m128 varea = _mm_set1_ps(rm * fdr * fdphi);
            const __m128 vfactor = _mm_set1_ps(-2 * rm * rho);
            const __m128 vbase = _mm_set1_ps(static_cast<float>(g.r2[m]) + G);
            auto add = [&](__m128 vcos, __m128 mask) {
                const __m128 R = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(vcos, vfactor), vbase));
                const __m128 amp = _mm_div_ps(_mm_mul_ps(exp_ps(_mm_mul_ps(vnalpha, R)), varea), R);
                __m128 er, ei;
                complex_exp(zero, _mm_mul_ps(vnk, R), &er, &ei);
                sr = _mm_add_ps(sr, _mm_and_ps(mask, _mm_mul_ps(amp, er)));
                si = _mm_add_ps(si, _mm_and_ps(mask, _mm_mul_ps(amp, ei)));
            };
            for (int n = 0; n < full; n += 4) add(lanes(g.cos_phi, n, 4), all);
            if (full < N) add(lanes(g.cos_phi, full, N - full), lane_mask(N - full));
        }
        const std::complex<double> S(static_cast<double>(horizontal_add_ps(sr)),
                                     static_cast<double>(horizontal_add_ps(si)));
        superpose_complex_pressure(i, P * S);
    }
    return status_ok;
}
