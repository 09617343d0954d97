// Rayleigh-Sommerfeld CW field of the rectangular piston evaluated directly:
// a two-dimensional Gauss rule in double precision (rayleigh_cw), the same sum
// in single precision with four y nodes per vector step (rayleigh_cw_sse), and
// a sum of small far-field radiators whose number follows from the wavelength
// and the depth of each point (radiator_cw).
//
// Every method adds p = i rho f0 w S at each computed point, S being the
// quadrature of exp(-(alpha + i k) R) / R over the face.
#include "transducers/rectangular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "core/sse_math.h"
#include "core/work_array.h"

#include <cmath>
#include <complex>
#include <cstddef>

#include <smmintrin.h>

namespace {

// Decibels per neper.
constexpr double kDbPerNeper = 8.685889638065037;

// Upper bound of the sub-element rule order of radiator_cw.  The order grows
// like 1/sqrt(z) towards the face and the cost of a point like its square; the
// bound keeps points that lie practically on the face (or a zero wavelength)
// finite in time and memory.  It is reached only a few nanometres from the face
// of a millimetre-sized element.
constexpr double kMaxRadiatorOrder = 2048.0;

// Lanes below `count` all ones, the others zero.
inline __m128 lane_mask(int count) {
    return _mm_castsi128_ps(_mm_set_epi32(count > 3 ? -1 : 0, count > 2 ? -1 : 0, count > 1 ? -1 : 0,
                                          count > 0 ? -1 : 0));
}

// Finite stand-in for a node that coincides with the field point (z = 0 and the
// point exactly on a node, e.g. the centre of the face with an odd rule).  The
// node's cell, wx by wy, is taken as a rectangle centred on the singularity and
// exp(-(alpha + i k) R) / R is integrated over it to first order:
// the integral of 1/R over the cell minus (alpha + i k) times its area.
// The result replaces weight * E(R) / R of that node pair.
std::complex<double> singular_cell(double wx, double wy, double alpha, double k) {
    const double p = std::fabs(wx) * 0.5, q = std::fabs(wy) * 0.5;
    if (!(p > 0.0) || !(q > 0.0)) return {0.0, 0.0};
    const double inv_r = 4.0 * (p * std::asinh(q / p) + q * std::asinh(p / q));
    const double area = 4.0 * p * q;
    return {inv_r - alpha * area, -k * area};
}

}  // namespace

// ---------------------------------------------------------------------------
// Two-dimensional Gauss rule

int RectangularTransducer::rayleigh_cw() {
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double lambda = c / frequency_for_wavenumber(f0);
    const double k = transducer_two_pi / lambda;
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = width * 0.5;
    const double b = height * 0.5;
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);

    WorkArray<double> X(N), WX(N), Y(N), WY(N);
    for (int j = 0; j < N; ++j) {
        const double xj = integral->get_abscissa(j);
        const double wj = integral->get_weight(j);
        X[j] = xj * a;
        WX[j] = wj * a;
        Y[j] = xj * b;
        WY[j] = wj * b;
    }

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0.0) continue;
        const double z2 = p.z * p.z;
        double sr = 0.0, si = 0.0;
        for (int j = 0; j < N; ++j) {
            const double dx = p.x - X[j];
            const double dx2 = dx * dx;
            for (int l = 0; l < N; ++l) {
                const double dy = p.y - Y[l];
                const double R = std::sqrt(dx2 + dy * dy + z2);
                if (R > 0.0) {
                    const std::complex<double> e = smart_exp(-alpha * R, -k * R);
                    const double w = WX[j] * WY[l];
                    sr += w * (e.real() / R);
                    si += w * (e.imag() / R);
                } else {
                    const std::complex<double> e = singular_cell(WX[j], WY[l], alpha, k);
                    sr += e.real();
                    si += e.imag();
                }
            }
        }
        const std::complex<double> S(sr, si);
        superpose_complex_pressure(i, ((S * complex_weight) * std::complex<double>(0.0, 1.0)) * rho * f0);
    }
    return status_ok;
}

// ---------------------------------------------------------------------------
// The same sum, four y nodes per step in single precision

int RectangularTransducer::rayleigh_cw_sse() {
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double lambda = c / frequency_for_wavenumber(f0);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = width * 0.5;
    const double b = height * 0.5;

    WorkArray<double> X(N), WX(N), Y(N), WY(N);
    for (int j = 0; j < N; ++j) {
        const double xj = integral->get_abscissa(j);
        const double wj = integral->get_weight(j);
        X[j] = xj * a;
        WX[j] = wj * a;
        Y[j] = xj * b;
        WY[j] = wj * b;
    }

    const float Af = static_cast<float>(medium->_dBcmMHz * (-100.0) * f0 / 1e6 / kDbPerNeper);
    const float Kf = static_cast<float>(-transducer_two_pi / lambda);
    const __m128 A = _mm_set1_ps(Af);
    const __m128 K = _mm_set1_ps(Kf);
    const int nfull = N > 0 ? N / 4 * 4 : 0;
    const __m128 all = lane_mask(4);
    const __m128 tail = lane_mask(N > 0 ? N - nfull : 0);

    // Entries l .. l+3 of v as four lanes; entries at or beyond N are not read.
    auto load4 = [N](const WorkArray<double>& v, int l) {
        return _mm_set_doubles(l + 3 < N ? v[l + 3] : 0.0, l + 2 < N ? v[l + 2] : 0.0, l + 1 < N ? v[l + 1] : 0.0,
                               v[l]);
    };

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0.0) continue;
        const float xf = static_cast<float>(p.x);
        const float yf = static_cast<float>(p.y);
        const float zf = static_cast<float>(p.z);
        const __m128 z2 = _mm_set1_ps(zf * zf);
        const __m128 yv = _mm_set1_ps(yf);
        __m128 sr = _mm_setzero_ps(), si = _mm_setzero_ps();
        for (int j = 0; j < N; ++j) {
            const float d = xf - static_cast<float>(X[j]);
            const __m128 d2 = _mm_set1_ps(d * d);
            const __m128 wx = _mm_set1_ps(static_cast<float>(WX[j]));
            for (int l = 0; l < N; l += 4) {
                const __m128 mask = l < nfull ? all : tail;
                const __m128 dy = _mm_sub_ps(yv, load4(Y, l));
                const __m128 wy = load4(WY, l);
                const __m128 R = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dy, dy), d2), z2));
                if (i == 0) mexPrintf("R i: %f\n", static_cast<double>(_mm_cvtss_f32(R)));
                __m128 er, ei;
                complex_exp(_mm_mul_ps(A, R), _mm_mul_ps(K, R), &er, &ei);
                const __m128 g = _mm_mul_ps(_mm_div_ps(wx, R), wy);
                // A lane with R = 0 (a node on a point of the face plane) gets the
                // cell value instead of the infinite E / R.
                const __m128 singular = _mm_and_ps(mask, _mm_cmpeq_ps(R, _mm_setzero_ps()));
                const __m128 regular = _mm_andnot_ps(singular, mask);
                sr = _mm_add_ps(sr, _mm_and_ps(regular, _mm_mul_ps(er, g)));
                si = _mm_add_ps(si, _mm_and_ps(regular, _mm_mul_ps(ei, g)));
                const int bad = _mm_movemask_ps(singular);
                if (bad != 0) {
                    alignas(16) float wy_lanes[4];
                    _mm_store_ps(wy_lanes, wy);
                    float cr[4] = {0, 0, 0, 0}, ci[4] = {0, 0, 0, 0};
                    for (int lane = 0; lane < 4; ++lane)
                        if (bad & (1 << lane)) {
                            const std::complex<double> e =
                                singular_cell(static_cast<float>(WX[j]), wy_lanes[lane], -Af, -Kf);
                            cr[lane] = static_cast<float>(e.real());
                            ci[lane] = static_cast<float>(e.imag());
                        }
                    sr = _mm_add_ps(sr, _mm_loadu_ps(cr));
                    si = _mm_add_ps(si, _mm_loadu_ps(ci));
                }
            }
        }
        const std::complex<double> S(static_cast<double>(horizontal_add_ps(sr)),
                                     static_cast<double>(horizontal_add_ps(si)));
        superpose_complex_pressure(i, ((S * complex_weight) * std::complex<double>(0.0, 1.0)) * rho * f0);
    }
    return status_ok;
}

// ---------------------------------------------------------------------------
// Sub-element radiators

int RectangularTransducer::radiator_cw() {
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double lambda = c / frequency_for_wavenumber(f0);
    const double k = transducer_two_pi / lambda;
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const std::complex<double> K(k, -alpha);
    const int Q = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = width * 0.5;
    const double b = height * 0.5;

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (!(p.z > 0.0)) continue;

        // Sub-element size and count, formed and bounded in floating point
        // before the conversion to an integer order.
        const double Nd = std::sqrt(4.0 * lambda * p.z / Q);
        const double Mx = std::floor(2.0 * a / Nd) + 1.0;
        const double My = std::floor(2.0 * b / Nd) + 1.0;
        double Md = Mx * My;
        if (!(Md >= 1.0)) Md = 1.0;  // also a NaN count
        if (Md > kMaxRadiatorOrder) Md = kMaxRadiatorOrder;
        const int M = static_cast<int>(Md);

        // A rule of M nodes private to this point; the shared rule is untouched.
        NumericalIntegration rule;
        rule.allocate_memory(M);
        rule.gauss_quadrature();
        WorkArray<double> X(M), DX(M), Y(M), DY(M);
        for (int j = 0; j < M; ++j) {
            const double xj = rule.get_abscissa(j);
            const double wj = rule.get_weight(j);
            X[j] = xj * a;
            DX[j] = wj * a;
            Y[j] = xj * b;
            DY[j] = wj * b;
        }

        const double z2 = p.z * p.z;
        std::complex<double> S(0.0, 0.0);
        for (int j = 0; j < M; ++j) {
            const double dx = p.x - X[j];
            const double dx2 = dx * dx;
            for (int l = 0; l < M; ++l) {
                const double dy = p.y - Y[l];
                const double R = std::sqrt(dx2 + dy * dy + z2);
                const std::complex<double> u = DX[j] * X[j] * K / R;
                const std::complex<double> v = DY[l] * Y[l] * K / R;
                const std::complex<double> su = u == 0.0 ? std::complex<double>(1.0, 0.0) : std::sin(u) / u;
                const std::complex<double> sv = v == 0.0 ? std::complex<double>(1.0, 0.0) : std::sin(v) / v;
                S += ((DX[j] * DY[l] * smart_exp(-alpha * R, -k * R)) * su) * sv / R;
            }
        }
        superpose_complex_pressure(i, ((S * complex_weight) * std::complex<double>(0.0, 1.0)) * rho * f0);
    }
    return status_ok;
}
