// CW fast nearfield method of the flat rectangular piston in its four
// precision forms: double (fnm_cw), double sums of single-precision geometry
// (floatwave), four lanes of single precision over the nodes (fnm_cw_sse) and
// four lanes over the edge terms of one node, or of two nodes where an edge
// pair has two terms per node (lanewave).
#include "transducers/rectangular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "core/sse_math.h"
#include "core/work_array.h"

#include <cmath>
#include <complex>

#include <smmintrin.h>

namespace {

// Decibels per neper.
constexpr double kDbPerNeper = 8.685889638065037;
// -2 pi rounded to single precision (as a float, and widened to double).
constexpr float kMinusTwoPiF = -6.2831855f;
constexpr double kMinusTwoPiFloatWidened = -6.2831854820251465;

// Lanes below `count` all ones, the others zero.
inline __m128 lane_mask(int count) {
    return _mm_castsi128_ps(_mm_set_epi32(count > 3 ? -1 : 0, count > 2 ? -1 : 0, count > 1 ? -1 : 0,
                                          count > 0 ? -1 : 0));
}


// The node tables of the edge sums from the shared rule on [-1, 1], its nodes
// and weights first rounded to single precision when single_nodes is set: s the
// squared nodes of the unit interval and h their weights, X and Y the nodes and
// WX and WY the weights scaled to the half-sides a and b.
void fill_edge_rule(NumericalIntegration const& q, int N, bool single_nodes, double a, double b, double* s,
                    double* h, double* X, double* WX, double* Y, double* WY) {
    for_each_polled(N, [&](int j) {
        const double xj = single_nodes ? static_cast<float>(q.get_abscissa(j)) : q.get_abscissa(j);
        const double wj = single_nodes ? static_cast<float>(q.get_weight(j)) : q.get_weight(j);
        const double t = (xj + 1.0) * 0.5;
        s[j] = t * t;
        h[j] = wj * 0.5;
        X[j] = xj * a;
        WX[j] = wj * a;
        Y[j] = xj * b;
        WY[j] = wj * b;
    });
}

// ---------------------------------------------------------------------------
// lanewave: the four corner terms of one abscissa in the four lanes.

// The lanes every step of one point shares.
struct LaneConstants {
    __m128 A;         // -alpha
    __m128 K;         // wavenumber
    __m128 z2;        // z^2 of the point
    __m128 ezr, ezi;  // E(z) of the point
};

// The node tables of lanewave (single precision).
struct LaneTables {
    const float* s;
    const float* h;
    const float* X;
    const float* WX;
    const float* Y;
    const float* WY;
};

// One vector step: per lane the term weight F (E(r) - E(z)) / d^2, r = sqrt(z^2
// + d^2), E(r) = e^(A r) (cos K r - i sin K r), returned as real and imaginary
// parts.  Attenuated = false leaves out the factor e^(A r), which is exactly 1
// when A is 0.
template <bool Attenuated>
inline void lane_terms(const LaneConstants& k, __m128 weight, __m128 F, __m128 d2, __m128* tr, __m128* ti) {
    const __m128 r = _mm_sqrt_ps(_mm_add_ps(k.z2, d2));
    __m128 sn, cs;
    sincos_ps(_mm_mul_ps(k.K, r), &sn, &cs);
    __m128 fr = cs, fs = sn;
    if (Attenuated) {
        const __m128 e = exp_ps(_mm_mul_ps(k.A, r));
        fr = _mm_mul_ps(e, cs);
        fs = _mm_mul_ps(e, sn);
    }
    const __m128 fi = _mm_sub_ps(_mm_setzero_ps(), fs);
    const __m128 g = _mm_mul_ps(_mm_div_ps(F, d2), weight);
    *tr = _mm_mul_ps(_mm_sub_ps(fr, k.ezr), g);
    *ti = _mm_mul_ps(_mm_sub_ps(fi, k.ezi), g);
}

// A step whose four lanes all hold terms, added to the four-lane sums (sr, si).
template <bool Attenuated>
inline void lane_step(const LaneConstants& k, __m128 weight, __m128 F, __m128 d2, __m128& sr, __m128& si) {
    __m128 tr, ti;
    lane_terms<Attenuated>(k, weight, F, d2, &tr, &ti);
    sr = _mm_add_ps(sr, tr);
    si = _mm_add_ps(si, ti);
}

// A step of which only the lanes in `mask` hold terms; the others add nothing.
template <bool Attenuated>
inline void lane_step_masked(const LaneConstants& k, __m128 weight, __m128 F, __m128 d2, __m128 mask, __m128& sr,
                             __m128& si) {
    __m128 tr, ti;
    lane_terms<Attenuated>(k, weight, F, d2, &tr, &ti);
    sr = _mm_add_ps(sr, _mm_and_ps(mask, tr));
    si = _mm_add_ps(si, _mm_and_ps(mask, ti));
}

// The split edge form of one pair of parallel edges: for every abscissa j one
// step of four lanes, d^2 = s_j sq + add, weight h_j.
template <bool Attenuated>
inline void split_edge_steps(const LaneConstants& k, const float* s, const float* h, int N, __m128 sq, __m128 add,
                             __m128 F, __m128& sr, __m128& si) {
    for_each_polled(N, [&](int j) {
        lane_step<Attenuated>(k, _mm_set1_ps(h[j]), F, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s[j]), sq), add), sr, si);
    });
}

// The full edge form of one pair of parallel edges at in-plane distances d1 and
// d2 from the point's projection: for every abscissa j, u = node_j + x and the
// terms d^2 = u^2 + d1^2, F = d1 and d^2 = u^2 + d2^2, F = d2, of weight
// weight_j.  The two terms of abscissas j and j+1 share one step, lanes (u_j^2
// + d1^2, u_j^2 + d2^2, u_j+1^2 + d1^2, u_j+1^2 + d2^2); with N odd the last
// abscissa takes a step of its own with lanes 2 and 3 masked.
template <bool Attenuated>
inline void full_edge_steps(const LaneConstants& k, const float* node, const float* weight, int N, float x, float d1,
                            float d2, float d1sq, float d2sq, __m128& sr, __m128& si) {
    const __m128 add = _mm_setr_ps(d1sq, d2sq, d1sq, d2sq);
    const __m128 F = _mm_setr_ps(d1, d2, d1, d2);
    const __m128 xv = _mm_set1_ps(x);
    const int pairs_end = N - N % 2;
    for_each_chunk(pairs_end, [&](long long begin, long long end) {
        for (int j = static_cast<int>(begin); j < static_cast<int>(end); j += 2) {
            const __m128 u = _mm_add_ps(_mm_setr_ps(node[j], node[j], node[j + 1], node[j + 1]), xv);
            const __m128 w = _mm_setr_ps(weight[j], weight[j], weight[j + 1], weight[j + 1]);
            lane_step<Attenuated>(k, w, F, _mm_add_ps(_mm_mul_ps(u, u), add), sr, si);
        }
    });
    if (pairs_end < N) {
        const int j = pairs_end;
        const float u = node[j] + x;
        lane_step_masked<Attenuated>(k, _mm_set1_ps(weight[j]), F, _mm_add_ps(_mm_set1_ps(u * u), add),
                                     lane_mask(2), sr, si);
    }
}

// The single-precision complex sum S of one point (x, y) over all edge terms.
template <bool Attenuated>
std::complex<float> lane_point_sum(const LaneConstants& k, const LaneTables& t, int N, float af, float bf, float xf,
                                   float yf) {
    const float px = af + xf, mx = af - xf, py = bf + yf, my = bf - yf;
    const float px2 = px * px, mx2 = mx * mx, py2 = py * py, my2 = my * my;

    __m128 sr = _mm_setzero_ps(), si = _mm_setzero_ps();
    // x-part: the edges y = -b and y = b.
    if (px > 0.0f && mx > 0.0f) {
        // Lanes: (s px^2 + py^2, s px^2 + my^2, s mx^2 + py^2, s mx^2 + my^2).
        split_edge_steps<Attenuated>(k, t.s, t.h, N, _mm_setr_ps(px2, px2, mx2, mx2), _mm_setr_ps(py2, my2, py2, my2),
                                     _mm_setr_ps(px * py, px * my, mx * py, mx * my), sr, si);
    } else {
        full_edge_steps<Attenuated>(k, t.X, t.WX, N, xf, py, my, py2, my2, sr, si);
    }
    // y-part: the edges x = -a and x = a.
    if (py > 0.0f && my > 0.0f) {
        // Lanes: (s my^2 + px^2, s my^2 + mx^2, s py^2 + px^2, s py^2 + mx^2).
        split_edge_steps<Attenuated>(k, t.s, t.h, N, _mm_setr_ps(my2, my2, py2, py2), _mm_setr_ps(px2, mx2, px2, mx2),
                                     _mm_setr_ps(px * my, mx * my, px * py, mx * py), sr, si);
    } else {
        full_edge_steps<Attenuated>(k, t.Y, t.WY, N, yf, px, mx, px2, mx2, sr, si);
    }
    return {horizontal_add_ps(sr), horizontal_add_ps(si)};
}

// A grid point as lanewave's sums take it: frame coordinates in single
// precision, z^2, E(z), and the point's index in the grid.
struct LanePoint {
    float x, y, z2, ezr, ezi;
    int index;
};

constexpr int kLaneBlock = 64;

// The sums S of the n points of a block.
template <bool Attenuated>
void lane_block_sums(__m128 A, __m128 K, const LaneTables& t, int N, float af, float bf, const LanePoint* block,
                     int n, std::complex<float>* sums) {
    for (int m = 0; m < n; ++m) {
        const LanePoint& q = block[m];
        const LaneConstants k{A, K, _mm_set1_ps(q.z2), _mm_set1_ps(q.ezr), _mm_set1_ps(q.ezi)};
        sums[m] = lane_point_sum<Attenuated>(k, t, N, af, bf, q.x, q.y);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// CW fast nearfield method
//
// With p_x = a + x, m_x = a - x, p_y = b + y, m_y = b - y the pressure is
// rho c w / (-2 pi) times a sum of edge terms weight * F * (E(r) - E(z)) / d^2,
// r = sqrt(z^2 + d^2), E(d) = exp(-alpha d - i k d).  Each pair of parallel
// edges is integrated either split at the projection of the point (when the
// projection lies strictly between them, on the unit-interval rule with
// squared nodes) or whole (on the rule scaled to the edge).

int RectangularTransducer::fnm_cw() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double f0 = medium->_f0;
    const double fk = frequency_for_wavenumber(f0);
    const double k = transducer_two_pi / (c / fk);
    const std::complex<double> P = (rho * complex_weight) * c / (-transducer_two_pi);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const double a = width * 0.5;
    const double b = height * 0.5;
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);

    WorkArray<double> s(N), h(N), X(N), WX(N), Y(N), WY(N);
    fill_edge_rule(*integral, N, false, a, b, s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data());

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const double x = p.x, y = p.y, z = p.z;
        if (z < 0.0) continue;
        const std::complex<double> Ez = smart_exp(-alpha * z, -k * z);
        const double ezr = Ez.real(), ezi = Ez.imag();
        const double z2 = z * z;
        const double px = a + x, mx = a - x, py = b + y, my = b - y;
        const double px2 = px * px, mx2 = mx * mx, py2 = py * py, my2 = my * my;

        double sr = 0.0, si = 0.0;
        auto term = [&](double weight, double F, double d2) {
            const double r = std::sqrt(z2 + d2);
            const std::complex<double> Er = smart_exp(-alpha * r, -k * r);
            const double g = F / d2 * weight;
            sr += (Er.real() - ezr) * g;
            si += (Er.imag() - ezi) * g;
        };

        if (px > 0.0 && mx > 0.0) {
            for (int j = 0; j < N; ++j) {
                double q = s[j] * px2;
                term(h[j], px * py, py2 + q);
                term(h[j], px * my, q + my2);
                q = s[j] * mx2;
                term(h[j], mx * py, py2 + q);
                term(h[j], mx * my, q + my2);
            }
        } else {
            for (int j = 0; j < N; ++j) {
                const double u = X[j] + x;
                const double u2 = u * u;
                term(WX[j], py, py2 + u2);
                term(WX[j], my, u2 + my2);
            }
        }
        if (py > 0.0 && my > 0.0) {
            for (int j = 0; j < N; ++j) {
                double q = s[j] * my2;
                term(h[j], px * my, px2 + q);
                term(h[j], mx * my, q + mx2);
                q = s[j] * py2;
                term(h[j], px * py, px2 + q);
                term(h[j], mx * py, q + mx2);
            }
        } else {
            for (int j = 0; j < N; ++j) {
                const double v = Y[j] + y;
                const double v2 = v * v;
                term(WY[j], px, px2 + v2);
                term(WY[j], mx, v2 + mx2);
            }
        }
        superpose_complex_pressure(i, P * std::complex<double>(sr, si));
    }
    return status_ok;
}

int RectangularTransducer::floatwave() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double f0 = medium->_f0;
    const double fk = frequency_for_wavenumber(f0);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const float cf = static_cast<float>(c);
    const float rhof = static_cast<float>(rho);
    const double a = width * 0.5;
    const double b = height * 0.5;

    WorkArray<double> s(N), h(N), X(N), WX(N), Y(N), WY(N);
    fill_edge_rule(*integral, N, true, a, b, s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data());
    const std::complex<double> P = (complex_weight * static_cast<double>(rhof)) * static_cast<double>(cf) /
                                   kMinusTwoPiFloatWidened;

    InitializeRotationMatrix();
    const double A = static_cast<float>(medium->_dBcmMHz * (-100.0) * f0 / 1e6 / kDbPerNeper);
    const float lambda = static_cast<float>(c / fk);
    const double K = kMinusTwoPiF / lambda;
    const float af = static_cast<float>(a);
    const float bf = static_cast<float>(b);

    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const float z = static_cast<float>(p.z);
        if (z < 0.0f) continue;
        const float x = static_cast<float>(p.x);
        const float y = static_cast<float>(p.y);
        const float z2 = z * z;
        const std::complex<double> Ez = smart_exp(A * z, K * z);
        const double ezr = Ez.real(), ezi = Ez.imag();
        const float px = af + x, mx = af - x, py = bf + y, my = bf - y;
        const float px2 = px * px, mx2 = mx * mx, py2 = py * py, my2 = my * my;
        const double pxd = px, mxd = mx, pyd = py, myd = my;

        double sr = 0.0, si = 0.0;
        auto term = [&](double weight, double F, float d2) {
            const float r = std::sqrt(z2 + d2);
            const std::complex<double> Er = smart_exp(A * r, K * r);
            const double g = F / static_cast<double>(d2) * weight;
            sr += (Er.real() - ezr) * g;
            si += (Er.imag() - ezi) * g;
        };

        if (px > 0.0f && mx > 0.0f) {
            for_each_polled(N, [&](int j) {
                const float sj = static_cast<float>(s[j]);
                float q = sj * px2;
                term(h[j], pxd * pyd, py2 + q);
                term(h[j], pxd * myd, q + my2);
                q = sj * mx2;
                term(h[j], mxd * pyd, py2 + q);
                term(h[j], mxd * myd, q + my2);
            });
        } else {
            for_each_polled(N, [&](int j) {
                const float u = static_cast<float>(X[j]) + x;
                const float u2 = u * u;
                term(WX[j], pyd, py2 + u2);
                term(WX[j], myd, u2 + my2);
            });
        }
        if (py > 0.0f && my > 0.0f) {
            for_each_polled(N, [&](int j) {
                const float sj = static_cast<float>(s[j]);
                float q = sj * my2;
                term(h[j], pxd * myd, px2 + q);
                term(h[j], mxd * myd, q + mx2);
                q = sj * py2;
                term(h[j], pxd * pyd, px2 + q);
                term(h[j], mxd * pyd, q + mx2);
            });
        } else {
            for_each_polled(N, [&](int j) {
                const float v = static_cast<float>(Y[j]) + y;
                const float v2 = v * v;
                term(WY[j], pxd, px2 + v2);
                term(WY[j], mxd, v2 + mx2);
            });
        }
        superpose_complex_pressure(i, P * std::complex<double>(sr, si));
    }
    return status_ok;
}

int RectangularTransducer::fnm_cw_sse() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double f0 = medium->_f0;
    const double fk = frequency_for_wavenumber(f0);
    // No amplitude test: this method adds for every element that has an area.
    if (without_area()) return status_ok;

    const double a = width * 0.5;
    const double b = height * 0.5;
    const double af = static_cast<float>(a);
    const double bf = static_cast<float>(b);

    WorkArray<double> s(N), h(N), X(N), WX(N), Y(N), WY(N);
    fill_edge_rule(*integral, N, false, af, bf, s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data());
    const std::complex<double> P = complex_weight * rho * c / (-transducer_two_pi);

    InitializeRotationMatrix();
    const __m128 A = _mm_set1_ps(static_cast<float>(medium->_dBcmMHz / (-kDbPerNeper) * 100.0 * f0 / 1e6));
    const __m128 K = _mm_set1_ps(static_cast<float>(-transducer_two_pi / (c / fk)));
    const int nfull = N > 0 ? N / 4 * 4 : 0;
    const int rem = N > 0 ? N - nfull : 0;
    const __m128 all = lane_mask(4);
    const __m128 tail = lane_mask(rem);

    // Entries j .. j+3 of v as four lanes; entries at or beyond N are not read.
    auto load4 = [N](const WorkArray<double>& v, int j) {
        return _mm_set_doubles(j + 3 < N ? v[j + 3] : 0.0, j + 2 < N ? v[j + 2] : 0.0, j + 1 < N ? v[j + 1] : 0.0,
                               v[j]);
    };

    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0.0) continue;
        const float zf = static_cast<float>(p.z);
        const float xf = static_cast<float>(p.x);
        const float yf = static_cast<float>(p.y);
        const __m128 z = _mm_set1_ps(zf);
        const __m128 z2 = _mm_set1_ps(zf * zf);
        __m128 ezr, ezi;
        complex_exp(_mm_mul_ps(A, z), _mm_mul_ps(K, z), &ezr, &ezi);

        const float pxs = static_cast<float>(af) + xf, mxs = static_cast<float>(af) - xf;
        const float pys = static_cast<float>(bf) + yf, mys = static_cast<float>(bf) - yf;
        const __m128 px = _mm_set1_ps(pxs), mx = _mm_set1_ps(mxs), py = _mm_set1_ps(pys), my = _mm_set1_ps(mys);
        const __m128 px2 = _mm_set1_ps(pxs * pxs), mx2 = _mm_set1_ps(mxs * mxs);
        const __m128 py2 = _mm_set1_ps(pys * pys), my2 = _mm_set1_ps(mys * mys);
        const __m128 xv = _mm_set1_ps(xf), yv = _mm_set1_ps(yf);

        __m128 sr = _mm_setzero_ps(), si = _mm_setzero_ps();
        auto term = [&](__m128 weight, __m128 F, __m128 d2, __m128 mask) {
            const __m128 r = _mm_sqrt_ps(_mm_add_ps(z2, d2));
            __m128 er, ei;
            complex_exp(_mm_mul_ps(A, r), _mm_mul_ps(K, r), &er, &ei);
            const __m128 g = _mm_mul_ps(_mm_div_ps(F, d2), weight);
            sr = _mm_add_ps(sr, _mm_and_ps(mask, _mm_mul_ps(_mm_sub_ps(er, ezr), g)));
            si = _mm_add_ps(si, _mm_and_ps(mask, _mm_mul_ps(_mm_sub_ps(ei, ezi), g)));
        };

        const bool xsplit = pxs > 0.0f && mxs > 0.0f;
        const bool ysplit = pys > 0.0f && mys > 0.0f;
        for (int j = 0; j < N; j += 4) {
            const __m128 mask = j < nfull ? all : tail;
            if (xsplit) {
                const __m128 sj = load4(s, j), hj = load4(h, j);
                __m128 q = _mm_mul_ps(sj, px2);
                term(hj, _mm_mul_ps(px, py), _mm_add_ps(py2, q), mask);
                term(hj, _mm_mul_ps(px, my), _mm_add_ps(q, my2), mask);
                q = _mm_mul_ps(sj, mx2);
                term(hj, _mm_mul_ps(mx, py), _mm_add_ps(py2, q), mask);
                term(hj, _mm_mul_ps(mx, my), _mm_add_ps(q, my2), mask);
            } else {
                const __m128 u = _mm_add_ps(load4(X, j), xv), wj = load4(WX, j);
                const __m128 u2 = _mm_mul_ps(u, u);
                term(wj, py, _mm_add_ps(py2, u2), mask);
                term(wj, my, _mm_add_ps(u2, my2), mask);
            }
            if (ysplit) {
                const __m128 sj = load4(s, j), hj = load4(h, j);
                __m128 q = _mm_mul_ps(sj, my2);
                term(hj, _mm_mul_ps(px, my), _mm_add_ps(px2, q), mask);
                term(hj, _mm_mul_ps(mx, my), _mm_add_ps(q, mx2), mask);
                q = _mm_mul_ps(sj, py2);
                term(hj, _mm_mul_ps(px, py), _mm_add_ps(px2, q), mask);
                term(hj, _mm_mul_ps(mx, py), _mm_add_ps(q, mx2), mask);
            } else {
                const __m128 v = _mm_add_ps(load4(Y, j), yv), wj = load4(WY, j);
                const __m128 v2 = _mm_mul_ps(v, v);
                term(wj, px, _mm_add_ps(px2, v2), mask);
                term(wj, mx, _mm_add_ps(v2, mx2), mask);
            }
        }
        const std::complex<double> S(static_cast<double>(horizontal_add_ps(sr)),
                                     static_cast<double>(horizontal_add_ps(si)));
        superpose_complex_pressure(i, S * P);
    }
    return status_ok;
}

int RectangularTransducer::lanewave() {
    const double a = width * 0.5;
    const double b = height * 0.5;
    const float cf = static_cast<float>(medium->_soundspeed);
    const float rhocf = static_cast<float>(medium->_rho_density) * cf;

    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double fk = frequency_for_wavenumber(f0);
    const std::complex<double> P = complex_weight * static_cast<double>(rhocf) / (-transducer_two_pi);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const float af = static_cast<float>(a);
    const float bf = static_cast<float>(b);
    WorkArray<float> s(N), h(N), X(N), WX(N), Y(N), WY(N);
    for_each_polled(N, [&](int j) {
        const double xj = integral->get_abscissa(j);
        const double wj = integral->get_weight(j);
        const double t = (xj + 1.0) * 0.5;
        const float xjf = static_cast<float>(xj);
        const float wjf = static_cast<float>(wj);
        s[j] = static_cast<float>(t * t);
        X[j] = xjf * af;
        WX[j] = wjf * af;
        Y[j] = xjf * bf;
        WY[j] = wjf * bf;
        h[j] = static_cast<float>(wj * 0.5);
    });

    InitializeRotationMatrix();
    const double lambda = static_cast<float>(c / fk);
    const double kd = transducer_two_pi / lambda;
    const float kf = static_cast<float>(kd);
    const float Af = static_cast<float>(medium->_dBcmMHz * (-100.0) * f0 / 1e6 / kDbPerNeper);

    const LaneTables tables{s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data()};
    const __m128 A = _mm_set1_ps(Af), K = _mm_set1_ps(kf);

    // Without attenuation e^(A r) is exactly 1 for every finite r (and a lane
    // with an infinite or NaN r is NaN either way), so that loop leaves the
    // exponential out.
    const bool attenuated = !(Af == 0.0f);
    // The points go in blocks: first their frame coordinates and E(z), then the
    // sums of the whole block in one loop free of calls, then the superposition.
    // E(z) depends on z alone: consecutive points at the same z (the rows of a
    // lattice) reuse it; equal z (+0 and -0 included) give equal E(z).
    LanePoint block[kLaneBlock];
    std::complex<float> sums[kLaneBlock];
    bool have_ez = false;
    float ez_z = 0.0f;
    std::complex<float> Ez;
    for (int i = 0; i < npoints;) {
        poll_interrupt();
        int n = 0;
        for (; i < npoints && n < kLaneBlock; ++i) {
            const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
            const float zf = static_cast<float>(p.z);
            if (zf < 0.0f) continue;
            if (!have_ez || !(zf == ez_z)) {
                Ez = smart_exp(Af * zf, zf * (-kf));
                have_ez = true;
                ez_z = zf;
            }
            block[n++] = {static_cast<float>(p.x), static_cast<float>(p.y), zf * zf, Ez.real(), Ez.imag(), i};
        }
        if (attenuated)
            lane_block_sums<true>(A, K, tables, N, af, bf, block, n, sums);
        else
            lane_block_sums<false>(A, K, tables, N, af, bf, block, n, sums);
        for (int m = 0; m < n; ++m)
            superpose_complex_pressure(block[m].index, std::complex<double>(sums[m].real(), sums[m].imag()) * P);
    }
    return status_ok;
}
