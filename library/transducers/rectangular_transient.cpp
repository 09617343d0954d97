// Transient pressure of the rectangular piston by the fast nearfield method in
// the time domain, driven by the element's excitation.
//
// The pressure at a point is a sum over the same edge terms as the CW method:
// each term has a geometric factor g = weight F / d^2 (the weights carry
// Pi = rho c / (-2 pi)) and a delay tau = sqrt(z^2 + d^2) / c, and contributes
// g f(t - t_d - tau); the sum of the factors, C, multiplies the plane-wave
// arrival -C f(t - t_d - z/c).  f is the excitation, t_d the element's delay.
//
// fnm_tsd evaluates f(t - t_d - tau) through the excitation's time-space
// decomposition (M delay factors per term, M time factors computed once per
// call); fnm_fdtsd does the same with the complex decomposition of a sampled
// signal; fnm_transient evaluates f directly; fnm_tsd_low_precision is fnm_tsd
// in single precision; init_fnm_tsd / call_fnm_tsd / free_fnm_tsd are fnm_tsd
// with its work buffers kept in the element between calls.
//
// Sample windows are formed, clamped and tested in floating point and only
// then converted to integers, so that far delays, zero sound speeds or time
// steps and NaNs give empty windows instead of overflowing an int.
#include "transducers/rectangular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/pulse_window.h"
#include "core/time_samples.h"
#include "core/work_array.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <type_traits>

namespace {

// -2 pi rounded to single precision.
constexpr float kMinusTwoPiF = -6.2831855f;

// Every transient method reads the element's excitation first; an element
// whose excitation was never wired ends the call instead of faulting.
void require_excitation(const ExcitationFunction* e) {
    if (e == nullptr) mexErrMsgTxt("A transient field operation needs the element's excitation.");
}

template <typename T>
T* take(std::size_t n) {
    return static_cast<T*>(mxMalloc(sizeof(T) * (n > 0 ? n : 1)));
}

// First sample of a window from its (ceiling or floor) value v: raised to 0;
// a value past the last sample becomes n + 1, a NaN too (empty window).
int window_first(double v, int n) {
    if (v != v || v > static_cast<double>(n)) return n + 1;
    if (v < 0.0) return 0;
    return static_cast<int>(v);
}

// End (exclusive) of a window from its value v: lowered to n; a value below 0
// becomes -1, a NaN too (empty window).
int window_end(double v, int n) {
    if (v != v || v < 0.0) return -1;
    if (v > static_cast<double>(n)) return n;
    return static_cast<int>(v);
}

// The node tables of the edge sums.  s and the abscissa tables are geometry; h,
// WX and WY are the weights with the prefactor folded in.
template <typename T>
struct EdgeTables {
    const T* s;
    const T* h;
    const T* X;
    const T* WX;
    const T* Y;
    const T* WY;
    int N;
};

// The terms of one pair of parallel edges at distances Q1 and Q2 from the
// point, integrated along the edges over the other coordinate, whose distances
// to the ends of the edges are P1 and P2: split at the point's projection on
// the unit-interval rule with squared nodes when it lies strictly between the
// ends (P1, P2 > 0), otherwise whole on the rule scaled to the edge (its
// nodes and weights; u0 is the point's coordinate along the edge).
template <typename T, typename Fn>
void edge_pair_terms(const EdgeTables<T>& t, const T* nodes, const T* weights, T u0, T P1, T P2, T Q1, T Q2, Fn& term) {
    const T P1sq = P1 * P1, P2sq = P2 * P2, Q1sq = Q1 * Q1, Q2sq = Q2 * Q2;
    if (P1 > T(0) && P2 > T(0)) {
        for (int j = 0; j < t.N; ++j) {
            T q = t.s[j] * P1sq;
            term(0, t.h[j], P1 * Q1, Q1sq + q);
            term(1, t.h[j], P1 * Q2, q + Q2sq);
            q = t.s[j] * P2sq;
            term(2, t.h[j], P2 * Q1, Q1sq + q);
            term(3, t.h[j], P2 * Q2, q + Q2sq);
        }
    } else {
        for (int j = 0; j < t.N; ++j) {
            const T u = nodes[j] + u0;
            const T u2 = u * u;
            term(0, weights[j], Q1, Q1sq + u2);
            term(1, weights[j], Q2, u2 + Q2sq);
        }
    }
}

// Calls term(slot, weight, F, d2) for every edge term of the point (x, y), in
// the order of the CW nearfield sum: the x-part, then the y-part; slot numbers
// the terms of one abscissa (0 to 3).  The terms, four or two per abscissa of
// the caller's rule, each add a window of samples: every term polls for an
// interrupt first.
template <typename T, typename Fn>
void for_each_edge_term(const EdgeTables<T>& t, T x, T y, T a, T b, Fn&& term) {
    const T px = a + x, mx = a - x, py = b + y, my = b - y;
    auto polled_term = [&](int slot, T weight, T F, T d2) {
        poll_interrupt();
        term(slot, weight, F, d2);
    };
    edge_pair_terms(t, t.X, t.WX, x, px, mx, py, my, polled_term);
    edge_pair_terms(t, t.Y, t.WY, y, my, py, px, mx, polled_term);
}

// Nearest distance from (x, y, z) to the face |x| <= a, |y| <= b.
template <typename T>
T nearest_distance(T x, T y, T z, T a, T b) {
    const T X = std::fabs(x), Y = std::fabs(y);
    if (X <= a && Y <= b) return z;
    if (X <= a) return std::sqrt(z * z + (Y - b) * (Y - b));
    if (Y <= b) return std::sqrt(z * z + (X - a) * (X - a));
    return std::sqrt(z * z + (X - a) * (X - a) + (Y - b) * (Y - b));
}

// Fills the six node tables from the shared rule on [-1, 1]; Pi is folded
// into the weights.  The double form works in double; the single-precision
// form computes each entry in double from the single-precision a, b and Pi and
// rounds it.
void fill_tables(const NumericalIntegration* q, int N, double a, double b, double Pi, double* s, double* h,
                 double* X, double* WX, double* Y, double* WY) {
    for (int j = 0; j < N; ++j) {
        const double xj = q->get_abscissa(j), wj = q->get_weight(j);
        const double t = (xj + 1.0) * 0.5;
        s[j] = t * t;
        h[j] = wj * 0.5 * Pi;
        X[j] = xj * a;
        WX[j] = wj * a * Pi;
        Y[j] = xj * b;
        WY[j] = wj * b * Pi;
    }
}

void fill_tables(const NumericalIntegration* q, int N, float a, float b, float Pi, float* s, float* h, float* X,
                 float* WX, float* Y, float* WY) {
    const double ad = a, bd = b, Pd = Pi;
    for (int j = 0; j < N; ++j) {
        const double xj = q->get_abscissa(j), wj = q->get_weight(j);
        const double t = (xj + 1.0) * 0.5;
        s[j] = static_cast<float>(t * t);
        h[j] = static_cast<float>(wj * 0.5 * Pd);
        X[j] = static_cast<float>(xj * ad);
        WX[j] = static_cast<float>(wj * ad * Pd);
        Y[j] = static_cast<float>(xj * bd);
        WY[j] = static_cast<float>(wj * bd * Pd);
    }
}

// The delay factors of the decomposition, real (double or single) or complex.
inline void spatial_factors(const ExcitationFunction* e, double* out, double tau) { e->spatial_tsd(out, tau); }
inline void spatial_factors(const ExcitationFunction* e, float* out, float tau) { e->spatial_tsd(out, tau); }
inline void spatial_factors(const ExcitationFunction* e, std::complex<double>* out, double tau) {
    e->spatial_tsd(out, tau);
}

// Real part of a product of a delay factor (already times g) and a time factor.
inline double real_product(double s, double t) { return s * t; }
inline float real_product(float s, float t) { return s * t; }
inline double real_product(std::complex<double> s, std::complex<double> t) {
    return s.real() * t.real() - s.imag() * t.imag();
}

// Before each term's window of samples: the complex decomposition of a sampled
// signal has a term per kept bin of the caller's signal, and polls for an
// interrupt; the real ones of the analytic pulses have at most eight terms.
inline void poll_before_term(const double*) {}
inline void poll_before_term(const float*) {}
inline void poll_before_term(const std::complex<double>*) { poll_interrupt(); }

// What the point loop of the decomposed methods needs.  T is the precision of
// the geometry and of the trace, S the type of the decomposition's factors.
template <typename T, typename S>
struct TsdPass {
    RectangularTransducer* element;
    const CoordinateGrid* grid;
    const TimeSamples* times;
    const ExcitationFunction* excitation;
    EdgeTables<T> tables;
    T* trace;
    S* spatial[4];
    const S* temporal;
    int n;  // samples of the call
    int M;  // terms of the decomposition
    T a, b, inv_c;
    double td;     // element delay
    T t0, inv_dt;  // first sample time and 1 / sampling interval
    T pw;          // pulse width
    double amplitude;
};

// The point loop shared by fnm_tsd, fnm_fdtsd, call_fnm_tsd and the
// single-precision form.  add(i, trace) adds the finished trace of point i.
template <typename T, typename S, typename Add>
void run_tsd_points(TsdPass<T, S>& w, Add&& add) {
    const int npoints = w.grid->npoints;
    const int n = w.n;
    // The single-precision form forms its window ends from a float pw, t0 and 1 / dt.
    const double precision = std::is_same<T, float>::value ? FLT_EPSILON : 0.0;
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        clear_polled(w.trace, n);
        const CartesianCoordinate p = w.element->rotateTranslate(w.grid->spatial_index_value(i));
        const T x = static_cast<T>(p.x), y = static_cast<T>(p.y), z = static_cast<T>(p.z);
        if (z < T(0)) continue;
        const T z2 = z * z;
        T C = T(0);
        for_each_edge_term(w.tables, x, y, w.a, w.b, [&](int slot, T weight, T F, T d2) {
            const T tau = std::sqrt(z2 + d2) * w.inv_c;
            const T g = F / d2 * weight;
            const double u = (w.td + static_cast<double>(tau)) - static_cast<double>(w.t0);
            const double inv_dt = static_cast<double>(w.inv_dt);
            const int k0 = window_first(std::ceil(u * inv_dt), n);
            const double q = (u + static_cast<double>(w.pw)) * inv_dt;
            const int k1 = window_end(pulse_end(*w.excitation, q, precision).end, n);
            if (k0 <= k1) {
                S* sp = w.spatial[slot];
                spatial_factors(w.excitation, sp, tau);
                for (int m = 0; m < w.M; ++m) {
                    poll_before_term(sp);
                    const S sg = sp[m] * g;
                    const S* row = w.temporal + static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
                    for (int k = k0; k < k1; ++k) w.trace[k] += static_cast<T>(real_product(sg, row[k]));
                }
            }
            C += g;
        });

        // Plane-wave arrival, from the nearest point of the face on.
        const T tau_z = z * w.inv_c;
        const T tau_n = nearest_distance(x, y, z, w.a, w.b) * w.inv_c;
        const double inv_dt = static_cast<double>(w.inv_dt);
        const double t0 = static_cast<double>(w.t0);
        const int k0 = window_first(std::floor((static_cast<double>(tau_n) + w.td - t0) * inv_dt), n);
        const PulseEnd plane = pulse_end(
            *w.excitation, (w.td + static_cast<double>(tau_z) + static_cast<double>(w.pw) - t0) * inv_dt, precision);
        const int k1 = window_end(plane.end, n);
        // A pulse evaluated at every sample of its window: polled in chunks.
        for_each_polled_in(k0, k1, [&](int k) {
            const double tk = static_cast<double>(static_cast<T>(w.times->time_index_value(k)));
            const T f = static_cast<T>(pulse_value(*w.excitation, plane, k, tk - w.td - static_cast<double>(tau_z)));
            w.trace[k] -= f * C;
        });

        for (int k = 0; k < n; ++k) w.trace[k] = static_cast<T>(static_cast<double>(w.trace[k]) * w.amplitude);
        add(i, w.trace);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Double precision through a decomposition: Term double is the real one,
// Term std::complex<double> the complex one of a sampled signal.

template <typename Term>
int RectangularTransducer::fnm_tsd_double_precision() {
    require_excitation(excitation);
    const int M = excitation->number_of_tsd_terms();
    const int N = integral->get_npoints();
    const int nt = time_vector->nt;
    const double t0 = time_vector->time_index_value(0);
    const double dt = time_vector->deltat();
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const std::size_t n = nt > 0 ? static_cast<std::size_t>(nt) : 0;
    const std::size_t terms = M > 0 ? static_cast<std::size_t>(M) : 0;
    WorkArray<double> s(N), h(N), X(N), WX(N), Y(N), WY(N), trace(n);
    WorkArray<Term> sp1(terms), sp2(terms), sp3(terms), sp4(terms), temporal(terms * n);
    excitation->temporal_tsd(temporal.data(), time_vector, nt, time_delay);

    const double c = medium->_soundspeed;
    const double Pi = medium->_rho_density * c / (-transducer_two_pi);
    const double a = width * 0.5, b = height * 0.5;
    fill_tables(integral, N, a, b, Pi, s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data());
    InitializeRotationMatrix();

    TsdPass<double, Term> w{this, global_coordinate_grid, time_vector, excitation,
                            {s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data(), N},
                            trace.data(), {sp1.data(), sp2.data(), sp3.data(), sp4.data()}, temporal.data(),
                            nt, M, a, b, 1.0 / c, time_delay, t0, 1.0 / dt, excitation->pulse_width, amplitude};
    run_tsd_points(w, [this](int i, const double* tr) { superpose_transient_pressure(i, tr); });
    return status_ok;
}

int RectangularTransducer::fnm_tsd() { return fnm_tsd_double_precision<double>(); }

int RectangularTransducer::fnm_fdtsd() {
    require_excitation(excitation);
    // The complex decomposition belongs to the sampled signal; an analytic pulse
    // has only its real one, which gives the same pressure.  A pulse is told by
    // its term count (its own, against the sampled signal's kept bins), not by
    // its type number, which a default-constructed pulse does not set.
    if (excitation->number_of_tsd_terms() != excitation->n_tsd_terms) return fnm_tsd();
    return fnm_tsd_double_precision<std::complex<double>>();
}

// ---------------------------------------------------------------------------
// Single precision through the real decomposition

int RectangularTransducer::fnm_tsd_low_precision() {
    require_excitation(excitation);
    const int M = excitation->number_of_tsd_terms();
    const int N = integral->get_npoints();
    const int nt = time_vector->nt;
    const double t0 = time_vector->time_index_value(0);
    const double dt = time_vector->deltat();
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const std::size_t n = nt > 0 ? static_cast<std::size_t>(nt) : 0;
    const std::size_t terms = M > 0 ? static_cast<std::size_t>(M) : 0;
    WorkArray<float> s(N), h(N), X(N), WX(N), Y(N), WY(N), trace(n);
    WorkArray<float> sp1(terms), sp2(terms), sp3(terms), sp4(terms), temporal(terms * n);
    const float tdf = static_cast<float>(time_delay);
    excitation->temporal_tsd(temporal.data(), time_vector, nt, tdf);

    const float af = static_cast<float>(width * 0.5), bf = static_cast<float>(height * 0.5);
    const float cf = static_cast<float>(medium->_soundspeed);
    const float rhof = static_cast<float>(medium->_rho_density);
    const float Pi = (rhof * cf) / kMinusTwoPiF;
    fill_tables(integral, N, af, bf, Pi, s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data());
    InitializeRotationMatrix();

    TsdPass<float, float> w{this, global_coordinate_grid, time_vector, excitation,
                            {s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data(), N},
                            trace.data(), {sp1.data(), sp2.data(), sp3.data(), sp4.data()}, temporal.data(),
                            nt, M, af, bf, 1.0f / cf, time_delay, static_cast<float>(t0),
                            static_cast<float>(1.0 / dt), static_cast<float>(excitation->pulse_width), amplitude};
    run_tsd_points(w, [this](int i, const float* tr) { superpose_transient_pressure(i, tr); });
    return status_ok;
}

// ---------------------------------------------------------------------------
// The excitation evaluated directly at every retarded time

int RectangularTransducer::fnm_transient() {
    require_excitation(excitation);
    const int N = integral->get_npoints();
    const int nt = time_vector->nt;
    const double t0 = time_vector->time_index_value(0);
    const double dt = time_vector->deltat();
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    const std::size_t n = nt > 0 ? static_cast<std::size_t>(nt) : 0;
    WorkArray<double> s(N), h(N), X(N), WX(N), Y(N), WY(N), trace(n);
    const double c = medium->_soundspeed;
    const double Pi = medium->_rho_density * c / (-transducer_two_pi);
    const double a = width * 0.5, b = height * 0.5;
    fill_tables(integral, N, a, b, Pi, s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data());
    const EdgeTables<double> tables{s.data(), h.data(), X.data(), WX.data(), Y.data(), WY.data(), N};
    const double pw = excitation->pulse_width;
    const double inv_c = 1.0 / c;
    double* tr = trace.data();

    InitializeRotationMatrix();
    const int npoints = global_coordinate_grid->npoints;
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        clear_polled(tr, nt);
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const double x = p.x, y = p.y, z = p.z;
        if (z < 0.0) continue;
        // One window per point: from the nearest arrival to the farthest one
        // plus the pulse width.
        const double tau_z = z * inv_c;
        const double tau_n = nearest_distance(x, y, z, a, b) * inv_c;
        const double X_ = std::fabs(x), Y_ = std::fabs(y);
        const double t_far = std::sqrt((Y_ + b) * (Y_ + b) + (a + X_) * (a + X_) + z * z) * inv_c;
        const int k0 = window_first(std::floor((tau_n + time_delay - t0) / dt), nt);
        const int k1 = window_end(std::ceil((t_far + time_delay + pw - t0) / dt), nt);
        if (k0 >= k1) {
            superpose_transient_pressure(i, tr);
            continue;
        }
        const double z2 = z * z;
        // The plane wave ends its pulse at a sample that may stand for pw.
        const PulseEnd plane = pulse_end(*excitation, (time_delay + tau_z + pw - t0) * (1.0 / dt));
        for_each_edge_term(tables, x, y, a, b, [&](int, double weight, double F, double d2) {
            const double tau = std::sqrt(z2 + d2) * inv_c;
            const double g = F / d2 * weight;
            // The point's whole window, two pulse values a sample: polled in chunks.
            for_each_polled_in(k0, k1, [&](int k) {
                const double t = time_vector->time_index_value(k) - time_delay;
                tr[k] += (excitation->at(t - tau) - pulse_value(*excitation, plane, k, t - tau_z)) * g;
            });
        });
        for (int k = 0; k < nt; ++k) tr[k] *= amplitude;
        superpose_transient_pressure(i, tr);
    }
    return status_ok;
}

// ---------------------------------------------------------------------------
// fnm_tsd with work buffers kept in the element

int RectangularTransducer::init_fnm_tsd() {
    require_excitation(excitation);
    const int M = excitation->number_of_tsd_terms();
    const int N = integral->get_npoints();
    const int nt = time_vector->nt;
    // A second init without a free returns the earlier buffers first.
    free_fnm_tsd();
    const std::size_t nodes = N > 0 ? static_cast<std::size_t>(N) : 0;
    const std::size_t n = nt > 0 ? static_cast<std::size_t>(nt) : 0;
    const std::size_t terms = M > 0 ? static_cast<std::size_t>(M) : 0;
    tsd_split_abscissa_sq = take<double>(nodes);
    tsd_x_abscissa = take<double>(nodes);
    tsd_y_abscissa = take<double>(nodes);
    tsd_x_weight = take<double>(nodes);
    tsd_y_weight = take<double>(nodes);
    tsd_split_weight = take<double>(nodes);
    tsd_trace = take<double>(n);
    tsd_spatial_terms1 = take<double>(terms);
    tsd_spatial_terms2 = take<double>(terms);
    tsd_spatial_terms3 = take<double>(terms);
    tsd_spatial_terms4 = take<double>(terms);
    tsd_temporal_terms = take<double>(terms * n);
    tsd_buffer_order = N > 0 ? N : 0;
    tsd_buffer_samples = nt > 0 ? nt : 0;
    tsd_buffer_terms = M > 0 ? M : 0;
    return status_ok;
}

int RectangularTransducer::call_fnm_tsd() {
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    require_excitation(excitation);
    const int M = excitation->number_of_tsd_terms();
    const int N = integral->get_npoints();
    const int n = time_vector->nt_local;
    // The buffers hold what init_fnm_tsd sized them for; anything larger would
    // run past their ends.
    if (tsd_trace == nullptr) mexErrMsgTxt("call_fnm_tsd: the work buffers are not set up; call init_fnm_tsd first.\n");
    if (M > tsd_buffer_terms || N > tsd_buffer_order || n > tsd_buffer_samples)
        mexErrMsgTxt(
            "call_fnm_tsd: the quadrature order, the excitation's number of terms or the number of time samples "
            "exceeds what init_fnm_tsd sized the work buffers for.\n");

    const double t0 = time_vector->time_index_value(0);
    const double dt = time_vector->deltat();
    excitation->temporal_tsd(tsd_temporal_terms, time_vector, n, time_delay);
    const double c = medium->_soundspeed;
    const double Pi = medium->_rho_density * c / (-transducer_two_pi);
    const double a = width * 0.5, b = height * 0.5;
    fill_tables(integral, N, a, b, Pi, tsd_split_abscissa_sq, tsd_split_weight, tsd_x_abscissa, tsd_x_weight,
                tsd_y_abscissa, tsd_y_weight);
    InitializeRotationMatrix();

    TsdPass<double, double> w{this, global_coordinate_grid, time_vector, excitation,
                              {tsd_split_abscissa_sq, tsd_split_weight, tsd_x_abscissa, tsd_x_weight, tsd_y_abscissa,
                               tsd_y_weight, N},
                              tsd_trace,
                              {tsd_spatial_terms1, tsd_spatial_terms2, tsd_spatial_terms3, tsd_spatial_terms4},
                              tsd_temporal_terms, n, M, a, b, 1.0 / c, time_delay, t0, 1.0 / dt,
                              excitation->pulse_width, amplitude};
    run_tsd_points(w, [this](int i, const double* tr) { call_superpose_transient_pressure(i, tr); });
    return status_ok;
}

int RectangularTransducer::free_fnm_tsd() {
    double** trace_side[] = {&tsd_trace, &tsd_spatial_terms1, &tsd_spatial_terms2,
                             &tsd_spatial_terms3, &tsd_spatial_terms4, &tsd_temporal_terms};
    double** node_side[] = {&tsd_split_abscissa_sq, &tsd_x_abscissa, &tsd_y_abscissa,
                            &tsd_x_weight, &tsd_y_weight, &tsd_split_weight};
    // Cleared after release, so that a repeated free or a later init cannot
    // release a block twice.
    for (double** p : trace_side) {
        if (*p != nullptr) mxFree(*p);
        *p = nullptr;
    }
    for (double** p : node_side) {
        if (*p != nullptr) mxFree(*p);
        *p = nullptr;
    }
    tsd_buffer_order = tsd_buffer_samples = tsd_buffer_terms = 0;
    return status_ok;
}
