// Transient field of the flat circular piston driven by the element's excitation
// v(t).  The fast nearfield method writes the pressure of the disc of radius a
// as a single integral over the angle psi seen from the point's projection:
//   p(t) = sum_j F_j v(t - tau_j - td) - (sum_j F_j) v(t - z/c - td),
//   F_j = w_j (rho0 c a / pi) (rho cos psi_j - a) / D_j,
//   D_j = rho^2 + a^2 - 2 a rho cos psi_j,  tau_j = sqrt(D_j + z^2) / c,
// the nodes being the call's Gauss-Legendre rule mapped to [0, pi].  The edge
// waves leave the rim at tau_j; the plane wave, present only over the face,
// leaves at z/c.  The methods differ in how they delay v: through the real
// time-space decomposition of the excitation (fnm_tsd and its single-precision
// forms), through the complex one of a sampled signal (fnm_fdtsd), or by
// evaluating v at every retarded time (fnm_transient).  rayleigh_transient sums
// point sources instead.  The ring runs the same per-disc pieces on its two
// discs (ring_transient.cpp).
#include "transducers/circular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/pulse_window.h"
#include "core/time_samples.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>

using disc_field::DiscView;
using disc_field::FloatDiscView;
using disc_field::TransientCall;
using disc_field::window_index;

namespace {

const double kPi = transducer_pi;

}  // namespace

namespace disc_field {

TransientCall read_transient_call(ExcitationFunction const* excitation, TimeSamples const* times,
                                  NumericalIntegration const* rule, Medium const* medium, double td) {
    if (excitation == nullptr) mexErrMsgTxt("A transient field operation needs the element's excitation.");
    TransientCall s;
    s.excitation = excitation;
    s.times = times;
    s.nt = times->nt > 0 ? static_cast<std::size_t>(times->nt) : 0;
    s.N = rule->get_npoints();
    s.t0 = times->time_index_value(0);
    s.dt = times->deltat();
    s.inv_dt = 1.0 / s.dt;
    s.pw = excitation->pulse_width;
    s.c = medium->_soundspeed;
    s.inv_c = 1.0 / s.c;
    s.rho0 = medium->_rho_density;
    s.td = td;
    return s;
}

std::size_t window_index(double x, std::size_t nt) {
    if (!(x > 0.0)) return 0;  // negative, zero or NaN
    if (x >= static_cast<double>(nt)) return nt;
    return static_cast<std::size_t>(x);
}

std::size_t table_size(std::size_t a, std::size_t b) {
    if (a != 0 && b > SIZE_MAX / 16 / a) mexErrMsgTxt("Transient work table too large.");
    return a * b;
}

void disc_nodes(double r, double rho0, double c, int N, double const* cos_psi, double const* w, double* C2,
                double* W) {
    const double scale = rho0 * c * r / kPi;
    rim_chords(r, N, cos_psi, C2);
    for (int j = 0; j < N; ++j) W[j] = w[j] * scale;
}

void float_disc_nodes(double r, double rho0, double c, int N, double const* cos_psi, double const* w, float* C,
                      float* C2, float* W) {
    const float fr = static_cast<float>(r);
    const float scale = static_cast<float>(rho0) * static_cast<float>(c) * fr;
    for (int j = 0; j < N; ++j) {
        C[j] = static_cast<float>(cos_psi[j]);
        C2[j] = C[j] * (2 * fr);
        W[j] = static_cast<float>(w[j] * static_cast<double>(scale) / kPi);
    }
}

namespace {

// The plane wave leaves the face at z/c; over the face it starts then, beside it
// the window starts with the first edge wave from the near rim.
void subtract_plane_wave(TransientCall const& s, double r, double rho, double z, double g, double* p) {
    const double tz = z * s.inv_c;
    const double near = r > rho ? tz : std::sqrt(z * z + (rho - r) * (rho - r)) * s.inv_c;
    const std::size_t start = window_index(std::ceil((s.td + near - s.t0) * s.inv_dt), s.nt);
    const PulseEnd pulse = pulse_end(*s.excitation, (s.td + tz + s.pw - s.t0) * s.inv_dt);
    const std::size_t end = window_index(pulse.end, s.nt);
    // A pulse value a sample of its window: polled in chunks.
    for_each_polled_in(static_cast<long long>(start), static_cast<long long>(end), [&](long long j) {
        const std::size_t k = static_cast<std::size_t>(j);
        const double since = s.times->time_index_value(static_cast<int>(k)) - tz - s.td;
        p[k] -= pulse_value(*s.excitation, pulse, static_cast<double>(k), since) * g;
    });
}

}  // namespace

namespace {

// The angle integral of a decomposed disc: each node with weight F and delay
// tau whose window holds samples [start, end) is handed to add_node; the plane
// wave of the summed weights is subtracted after.  The caller's number of nodes,
// each with a window of samples: every node polls for an interrupt.
template <typename AddNode>
void decomposed_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z,
                     double* p, AddNode add_node) {
    const double r = d.r;
    if (!(r > 0.0)) return;  // a disc of no area radiates nothing (and D would be 0 on its axis)
    const double Q = rho * rho + r * r;
    const double z2 = z * z;
    double sumF = 0.0;
    for (int j = 0; j < s.N; ++j) {
        poll_interrupt();
        const double D = Q - d.C2[j] * rho;
        const double F = d.W[j] * ((cos_psi[j] * rho - r) / D);
        const double tau = std::sqrt(D + z2) * s.inv_c;
        sumF += F;
        // The samples with 0 <= t_k - tau - td <= pw.
        const double u = tau + s.td - s.t0;
        const std::size_t start = window_index(std::ceil(u * s.inv_dt), s.nt);
        const std::size_t end = window_index(pulse_end(*s.excitation, (u + s.pw) * s.inv_dt).end, s.nt);
        if (start >= end) continue;
        add_node(F, tau, start, end);
    }
    subtract_plane_wave(s, r, rho, z, d.sign * sumF, p);
}

}  // namespace

void add_tsd_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z, int M,
                  double* S, double const* T, double* p) {
    decomposed_disc(s, cos_psi, d, rho, z, p, [&](double F, double tau, std::size_t start, std::size_t end) {
        s.excitation->spatial_tsd(S, tau);
        const double Fs = d.sign * F;
        for (int m = 0; m < M; ++m) {
            const double coef = S[m] * Fs;
            double const* Tm = T + static_cast<std::size_t>(m) * s.nt;
            for (std::size_t k = start; k < end; ++k) p[k] += coef * Tm[k];
        }
    });
}

void add_fdtsd_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z, int M,
                    std::complex<double>* S, std::complex<double> const* T, double* p) {
    decomposed_disc(s, cos_psi, d, rho, z, p, [&](double F, double tau, std::size_t start, std::size_t end) {
        s.excitation->spatial_tsd(S, tau);
        const double Fs = d.sign * F;
        // A term per kept bin of the caller's signal, each over the window.
        for (int m = 0; m < M; ++m) {
            poll_interrupt();
            const std::complex<double> Sm = S[m];
            std::complex<double> const* Tm = T + static_cast<std::size_t>(m) * s.nt;
            for (std::size_t k = start; k < end; ++k) p[k] += (Sm * Tm[k]).real() * Fs;
        }
    });
}

void add_direct_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z,
                     double* F, double* tau, double* p) {
    const double r = d.r;
    if (!(r > 0.0)) return;  // a disc of no area radiates nothing
    const double Q = rho * rho + r * r;
    const double z2 = z * z;
    for (int j = 0; j < s.N; ++j) {
        const double D = Q - d.C2[j] * rho;
        F[j] = d.sign * (d.W[j] * ((cos_psi[j] * rho - r) / D));
        tau[j] = std::sqrt(D + z2) / s.c;
    }
    // One window from the first arrival to the end of the last edge wave; it
    // takes the sample before the first arrival as well.
    const double near = rho <= r ? z / s.c : std::sqrt(z2 + (rho - r) * (rho - r)) / s.c;
    const double far = std::sqrt((r + rho) * (r + rho) + z2) / s.c;
    const std::size_t start = window_index(std::floor((near + s.td - s.t0) * s.inv_dt), s.nt);
    const std::size_t end = window_index(std::ceil((far + s.td + s.pw - s.t0) * s.inv_dt), s.nt);
    const double tz = z / s.c;
    // The plane wave ends its pulse at a sample that may stand for pw.
    const PulseEnd pulse = pulse_end(*s.excitation, (s.td + tz + s.pw - s.t0) * s.inv_dt);
    // Every sample sums over the caller's number of nodes.
    for (std::size_t k = start; k < end; ++k) {
        poll_interrupt();
        const double t = s.times->time_index_value(static_cast<int>(k));
        const double plane = pulse_value(*s.excitation, pulse, static_cast<double>(k), t - tz - s.td);
        double sum = p[k];
        for (int j = 0; j < s.N; ++j) sum += (s.excitation->at(t - tau[j] - s.td) - plane) * F[j];
        p[k] = sum;
    }
}

template <typename P>
void add_low_precision_disc(TransientCall const& s, FloatDiscView const& d, float x, float y, float z, double td,
                            bool divide, int M, P* S, P const* T, P* p) {
    // Window bounds in double from single-precision values.
    const double t0 = static_cast<float>(s.t0);
    const double pw = static_cast<float>(s.pw);
    const double inv_dt = 1.0f / static_cast<float>(s.dt);
    const float c = static_cast<float>(s.c);
    const float inv_c = 1.0f / c;
    auto delay = [&](float distance) { return divide ? distance / c : distance * inv_c; };

    const float r = d.r;
    if (!(r > 0.0f)) return;  // a disc of no area radiates nothing
    const float rho2 = x * x + y * y;
    const float rho = std::sqrt(rho2);
    const float z2 = z * z;
    const float Q = rho2 + r * r;
    float sumF = 0.0f;
    for (int j = 0; j < s.N; ++j) {
        poll_interrupt();
        const float D = Q - d.C2[j] * rho;
        const float F = d.W[j] * ((d.C[j] * rho - r) / D);
        const float tau = delay(std::sqrt(D + z2));
        sumF += F;
        const double u = static_cast<double>(tau) + td - t0;
        const std::size_t start = window_index(std::ceil(u * inv_dt), s.nt);
        const std::size_t end = window_index(pulse_end(*s.excitation, (u + pw) * inv_dt, FLT_EPSILON).end, s.nt);
        if (start >= end) continue;
        s.excitation->spatial_tsd(S, static_cast<P>(tau));
        const P Fs = static_cast<P>(d.sign * F);
        for (int m = 0; m < M; ++m) {
            const P coef = S[m] * Fs;
            P const* Tm = T + static_cast<std::size_t>(m) * s.nt;
            for (std::size_t k = start; k < end; ++k) p[k] += coef * Tm[k];
        }
    }

    const float tz = delay(z);
    const float near = r > rho ? tz : delay(std::sqrt(z2 + (rho - r) * (rho - r)));
    const std::size_t start = window_index(std::ceil((static_cast<double>(near) + td - t0) * inv_dt), s.nt);
    const PulseEnd pulse = pulse_end(*s.excitation, (td + static_cast<double>(tz) + pw - t0) * inv_dt, FLT_EPSILON);
    const std::size_t end = window_index(pulse.end, s.nt);
    const double g = static_cast<double>(d.sign * sumF);
    for_each_polled_in(static_cast<long long>(start), static_cast<long long>(end), [&](long long j) {
        const std::size_t k = static_cast<std::size_t>(j);
        const float since_plane = static_cast<float>(s.times->time_index_value(static_cast<int>(k))) - tz;
        const double since = static_cast<double>(since_plane) - td;
        const double f = pulse_value(*s.excitation, pulse, static_cast<double>(k), since);
        p[k] = static_cast<P>(static_cast<double>(p[k]) - f * g);
    });
}

template void add_low_precision_disc<float>(TransientCall const&, FloatDiscView const&, float, float, float, double,
                                            bool, int, float*, float const*, float*);
template void add_low_precision_disc<double>(TransientCall const&, FloatDiscView const&, float, float, float, double,
                                             bool, int, double*, double const*, double*);

namespace {

// The decomposed pressure of one disc into p, by the decomposition of Term.
void add_decomposed_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z,
                         int M, double* S, double const* T, double* p) {
    add_tsd_disc(s, cos_psi, d, rho, z, M, S, T, p);
}
void add_decomposed_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z,
                         int M, std::complex<double>* S, std::complex<double> const* T, double* p) {
    add_fdtsd_disc(s, cos_psi, d, rho, z, M, S, T, p);
}

double projected_radius(CartesianCoordinate const& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// The angle nodes and the node tables of the disc of radius b and, when a > 0,
// of the disc of radius a (whose view carries inner_sign).
struct DiscPair {
    DiscPair(NumericalIntegration const& rule, TransientCall const& s, double b, double a, double inner_sign)
        : cos_psi(s.N), w(s.N), Cb(s.N), Ca(s.N), Wb(s.N), Wa(s.N) {
        angle_nodes(rule, cos_psi.data(), w.data());
        disc_nodes(b, s.rho0, s.c, s.N, cos_psi.data(), w.data(), Cb.data(), Wb.data());
        if (a > 0) disc_nodes(a, s.rho0, s.c, s.N, cos_psi.data(), w.data(), Ca.data(), Wa.data());
        outer = DiscView{b, Cb.data(), Wb.data(), 1.0};
        inner = DiscView{a, Ca.data(), Wa.data(), inner_sign};
    }
    WorkArray<double> cos_psi, w, Cb, Ca, Wb, Wa;
    DiscView outer{}, inner{};
};

}  // namespace

template <typename Term>
void superpose_decomposed_discs(Transducer& element, CoordinateGrid const& grid, NumericalIntegration const& rule,
                                TransientCall const& s, int M, double b, double a, double amplitude) {
    const std::size_t nt = s.nt;
    const int npoints = grid.npoints;

    WorkArray<double> p(nt);
    WorkArray<Term> S(M), T(table_size(nt, M));
    s.excitation->temporal_tsd(T.data(), s.times, s.times->nt, s.td);
    const DiscPair d(rule, s, b, a, -1.0);

    element.InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate pt = element.rotateTranslate(grid.spatial_index_value(i));
        if (pt.z < 0) continue;
        const double rho = projected_radius(pt);
        clear_polled(p.data(), static_cast<long long>(nt));
        add_decomposed_disc(s, d.cos_psi.data(), d.outer, rho, pt.z, M, S.data(), T.data(), p.data());
        if (a > 0) add_decomposed_disc(s, d.cos_psi.data(), d.inner, rho, pt.z, M, S.data(), T.data(), p.data());
        for (std::size_t k = 0; k < nt; ++k) p[k] *= amplitude;
        element.superpose_transient_pressure(i, p.data());
    }
}

template void superpose_decomposed_discs<double>(Transducer&, CoordinateGrid const&, NumericalIntegration const&,
                                                 TransientCall const&, int, double, double, double);
template void superpose_decomposed_discs<std::complex<double>>(Transducer&, CoordinateGrid const&,
                                                               NumericalIntegration const&, TransientCall const&, int,
                                                               double, double, double);

void superpose_direct_discs(Transducer& element, CoordinateGrid const& grid, NumericalIntegration const& rule,
                            TransientCall const& s, double b, double a, double amplitude) {
    const std::size_t nt = s.nt;
    const int npoints = grid.npoints;

    WorkArray<double> F(s.N), tau(s.N), p(nt);
    const DiscPair d(rule, s, b, a, 1.0);

    element.InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate pt = element.rotateTranslate(grid.spatial_index_value(i));
        if (pt.z < 0) continue;
        const double rho = projected_radius(pt);
        clear_polled(p.data(), static_cast<long long>(nt));
        add_direct_disc(s, d.cos_psi.data(), d.outer, rho, pt.z, F.data(), tau.data(), p.data());
        for (std::size_t k = 0; k < nt; ++k) p[k] *= amplitude;
        element.superpose_transient_pressure(i, p.data());
        if (a > 0) {
            clear_polled(p.data(), static_cast<long long>(nt));
            add_direct_disc(s, d.cos_psi.data(), d.inner, rho, pt.z, F.data(), tau.data(), p.data());
            for (std::size_t k = 0; k < nt; ++k) p[k] *= -amplitude;
            element.superpose_transient_pressure(i, p.data());
        }
    }
}

}  // namespace disc_field

using disc_field::add_low_precision_disc;
using disc_field::angle_nodes;
using disc_field::read_transient_call;
using disc_field::table_size;

int CircularTransducer::fnm_tsd() {
    if (excitation == nullptr) mexErrMsgTxt("A transient field operation needs the element's excitation.");
    const int terms = excitation->number_of_tsd_terms();
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude)) return status_ok;
    const int M = terms > 0 ? terms : 0;
    disc_field::superpose_decomposed_discs<double>(*this, *global_coordinate_grid, *integral, s, M, radius, 0.0,
                                                   amplitude);
    return status_ok;
}

// The complex decomposition belongs to a sampled signal; an analytic pulse has
// none (its complex term count is 0) but an exact real one, which serves instead.
int CircularTransducer::fnm_fdtsd() {
    if (excitation == nullptr) mexErrMsgTxt("A transient field operation needs the element's excitation.");
    if (excitation->number_of_tsd_terms() != excitation->n_tsd_terms) return fnm_tsd();
    const int terms = excitation->n_tsd_terms;
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude)) return status_ok;
    const int M = terms > 0 ? terms : 0;
    disc_field::superpose_decomposed_discs<std::complex<double>>(*this, *global_coordinate_grid, *integral, s, M,
                                                                 radius, 0.0, amplitude);
    return status_ok;
}

int CircularTransducer::fnm_transient() {
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude)) return status_ok;
    disc_field::superpose_direct_discs(*this, *global_coordinate_grid, *integral, s, radius, 0.0, amplitude);
    return status_ok;
}

int CircularTransducer::fnm_tsd_low_precision() { return fnm_tsd_single(false); }
int CircularTransducer::fnm_tsd_sse() { return fnm_tsd_single(true); }

// fnm_tsd with single-precision geometry, decomposition and trace; with divide
// set the delays are divided by the sound speed rather than multiplied by its
// reciprocal.
int CircularTransducer::fnm_tsd_single(bool divide) {
    if (excitation == nullptr) mexErrMsgTxt("A transient field operation needs the element's excitation.");
    const int terms = excitation->number_of_tsd_terms();
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude)) return status_ok;
    const int M = terms > 0 ? terms : 0;
    const std::size_t nt = s.nt;
    const int npoints = global_coordinate_grid->npoints;
    const float td = static_cast<float>(time_delay);

    WorkArray<double> cos_psi(s.N), w(s.N);
    WorkArray<float> C(s.N), C2(s.N), W(s.N), p(nt), S(M), T(table_size(nt, M));
    excitation->temporal_tsd(T.data(), time_vector, time_vector->nt, td);
    angle_nodes(*integral, cos_psi.data(), w.data());
    disc_field::float_disc_nodes(radius, s.rho0, s.c, s.N, cos_psi.data(), w.data(), C.data(), C2.data(), W.data());
    const FloatDiscView disc{static_cast<float>(radius), C.data(), C2.data(), W.data(), 1.0f};

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate pt = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const float z = static_cast<float>(pt.z);
        if (z < 0) continue;
        clear_polled(p.data(), static_cast<long long>(nt));
        add_low_precision_disc<float>(s, disc, static_cast<float>(pt.x), static_cast<float>(pt.y), z, td, divide, M,
                                      S.data(), T.data(), p.data());
        for (std::size_t k = 0; k < nt; ++k) p[k] = static_cast<float>(static_cast<double>(p[k]) * amplitude);
        superpose_transient_pressure(i, p.data());
    }
    return status_ok;
}

// Point sources on the polar midpoint grid of the half disc on the side of the
// point's azimuth (the other half adds the same):
//   p(t) = (rho0 / pi) sum_m sum_n r_m dr dphi v'(t - R_mn/c - td) / R_mn.
int CircularTransducer::rayleigh_transient() {
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    // Without area every cell sits at the disc's centre, where R would be 0.
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const std::size_t nt = s.nt;
    const int N = s.N > 0 ? s.N : 0;
    const std::size_t cells = table_size(static_cast<std::size_t>(N), static_cast<std::size_t>(N));
    const int npoints = global_coordinate_grid->npoints;
    const double a = radius;
    const double K = 2 * s.rho0 / transducer_two_pi;

    const disc_field::HalfDiscGrid g(N, a);
    const double dr = g.dr, dphi = g.dphi;
    WorkArray<double> const &r = g.r, &r2 = g.r2, &cos_phi = g.cos_phi;
    WorkArray<double> A(cells), delay(cells), p(nt);

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate pt = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (pt.z < 0) continue;
        const double z = pt.z;
        const double z2 = z * z;
        const double rho2 = pt.x * pt.x + pt.y * pt.y;
        const double rho = std::sqrt(rho2);
        const double G = rho2 + z2;
        for (int m = 0; m < N; ++m) {
            for (int n = 0; n < N; ++n) {
                const std::size_t e = static_cast<std::size_t>(m) * N + n;
                const double R = std::sqrt(r2[m] + G - 2 * r[m] * rho * cos_phi[n]);
                A[e] = dr * r[m] * dphi * K / R;
                delay[e] = R / s.c;
            }
        }
        const double near = rho <= a ? z / s.c : std::sqrt(z2 + (rho - a) * (rho - a)) / s.c;
        const double far = std::sqrt((a + rho) * (a + rho) + z2) / s.c;
        const std::size_t start = window_index(std::floor((near + s.td - s.t0) * s.inv_dt), nt);
        const std::size_t end = window_index(std::ceil((far + s.td + s.pw - s.t0) * s.inv_dt), nt);
        for (std::size_t k = 0; k < nt; ++k) p[k] = 0.0;
        for (std::size_t k = start; k < end; ++k) {
            const double t = time_vector->time_index_value(static_cast<int>(k));
            double sum = 0.0;
            for (std::size_t e = 0; e < cells; ++e) sum += excitation->derivative(t - delay[e] - s.td) * A[e];
            p[k] = sum;
        }
        for (std::size_t k = 0; k < nt; ++k) p[k] *= amplitude;
        superpose_transient_pressure(i, p.data());
    }
    return status_ok;
}
