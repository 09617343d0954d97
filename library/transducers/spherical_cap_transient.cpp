// The spherical cap's transient nearfield pressure: the rim integral in the
// time domain by direct evaluation of the excitation, by its real or complex
// time-space decomposition, or in single-precision geometry, and the element
// loop over the grid that drives them.
#include "transducers/spherical_cap.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/excitation_pulses.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "core/sse_math.h"
#include "core/time_samples.h"
#include "transducers/spherical_cap_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>

namespace spherical_cap {

PulseEnd sample_window(TransientSetup const& s, double tau, int* start, int* end) {
    double lo = std::ceil((tau + s.td - s.t0) * s.inv_dt);
    const PulseEnd pulse = pulse_end(*s.excitation, (tau + s.td - s.t0 + s.pw) * s.inv_dt, s.window_precision);
    double hi = pulse.end;
    *start = 0;
    *end = 0;
    if (std::isnan(lo) || std::isnan(hi)) return pulse;
    lo = std::max(lo, 0.0);
    hi = std::min(hi, static_cast<double>(s.nt));
    if (lo >= hi) return pulse;
    *start = static_cast<int>(lo);
    *end = static_cast<int>(hi);
    return pulse;
}

namespace {

// Whether the t-cubed pulse's decomposition can serve a delay: its factors
// e^{B tau} and e^{-B u} must stay inside the normal double range for every time
// u of the delay's window (tau <= u <= tau + pw), and the pulse must find the
// sum accurate at that delay.  Otherwise the pulse is evaluated directly for
// that delay.
bool decomposition_in_range(TransientSetup const& s, double tau) {
    if (!s.decompose) return false;
    if (s.excitation->get_type() != 3) return true;
    if (!(std::fabs(s.excitation->get_B()) * (std::fabs(tau) + s.pw) <= kMaxDecompositionExponent)) return false;
    const TCubedPulse* tcubed = dynamic_cast<const TCubedPulse*>(s.excitation);
    return tcubed == nullptr || tcubed->decomposition_fits(tau);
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
    PulseEnd pulse{static_cast<double>(s.nt), -1.0};
    if (windowed) pulse = sample_window(s, tau, &start, &end);
    const double scale = polarity * s.rho * cap.sag;
    for_each_polled_in(start, end, [&](int n) {
        trace[n] += pulse_derivative(*s.excitation, pulse, n, s.tv->time_index_value(n) - s.td - tau) * scale;
    });
}

// Subtracts the centre-ray term v(t - td - tau_c) * S_tot in its window.
void centre_ray_term(TransientSetup const& s, double tauc, double stot, double polarity, double* trace) {
    int start, end;
    const PulseEnd pulse = sample_window(s, tauc, &start, &end);
    for_each_polled_in(start, end, [&](int n) {
        trace[n] -= polarity * pulse_value(*s.excitation, pulse, n, s.tv->time_index_value(n) - tauc - s.td) * stot;
    });
}

}  // namespace

namespace {

// The rim integral of a decomposed trace: the centre of curvature apart, each
// rim node with weight Dp and delay tau whose window holds samples [start, end)
// of a pulse ending at pulse is handed to add_node; the centre-ray term of the
// summed weights follows.  The caller's number of nodes, each with a window of
// samples: every node polls for an interrupt.
template <typename AddNode>
void decomposed_rim_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity,
                          CapPoint const& p, double* trace, AddNode add_node) {
    if (at_centre(p.r, p.zc)) {
        centre_term(s, cap, polarity, true, trace);
        return;
    }
    const double inv_c = 1.0 / s.c;
    const double tauc = centre_ray_distance(cap, p) * inv_c;
    double stot = 0.0;
    for (int j = 0; j < s.n; ++j) {
        poll_interrupt();
        const double cp = s.cospsi[j];
        const double Dp = weight[j] * rim_kernel(cap, p, cp);
        const double tau = rim_distance(cap, p, cp) * inv_c;
        stot += Dp;
        int start, end;
        const PulseEnd pulse = sample_window(s, tau, &start, &end);
        if (start >= end) continue;
        add_node(Dp, tau, start, end, pulse);
    }
    centre_ray_term(s, tauc, stot, polarity, trace);
}

// A node the decomposition cannot serve: the excitation at every retarded time
// of its window.
void add_direct_node(TransientSetup const& s, double Dp, double tau, double polarity, int start, int end,
                     PulseEnd const& pulse, double* trace) {
    for_each_polled_in(start, end, [&](int n) {
        trace[n] += polarity * Dp * pulse_value(*s.excitation, pulse, n, s.tv->time_index_value(n) - s.td - tau);
    });
}

}  // namespace

void fnm_tsd_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity, CapPoint const& p,
                   double* trace) {
    const std::size_t nt = static_cast<std::size_t>(s.nt);
    decomposed_rim_trace(s, cap, weight, polarity, p, trace,
                         [&](double Dp, double tau, int start, int end, PulseEnd const& pulse) {
        bool decompose = decomposition_in_range(s, tau);
        if (decompose) {
            s.excitation->spatial_tsd(s.spatial, tau);
            decompose = decomposition_usable(s, s.spatial);
        }
        if (!decompose) {
            add_direct_node(s, Dp, tau, polarity, start, end, pulse, trace);
            return;
        }
        for (int n = start; n < end; ++n) {
            double acc = 0.0;
            for (int k = 0; k < s.m; ++k) acc += s.spatial[k] * Dp * s.temporal[k * nt + n];
            trace[n] += polarity * acc;
        }
    });
}

void fnm_fdtsd_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity,
                     CapPoint const& p, double* trace) {
    const std::size_t nt = static_cast<std::size_t>(s.nt);
    decomposed_rim_trace(s, cap, weight, polarity, p, trace,
                         [&](double Dp, double tau, int start, int end, PulseEnd const& pulse) {
        bool decompose = s.decompose;
        if (decompose) {
            s.excitation->spatial_tsd(s.cspatial, tau);
            decompose = decomposition_usable(s, s.cspatial);
        }
        if (!decompose) {
            add_direct_node(s, Dp, tau, polarity, start, end, pulse, trace);
            return;
        }
        // Every sample sums a term per kept bin of the caller's signal.
        for (int n = start; n < end; ++n) {
            poll_interrupt();
            double acc = 0.0;
            for (int k = 0; k < s.m; ++k) acc += (s.cspatial[k] * s.ctemporal[k * nt + n]).real() * Dp;
            trace[n] += polarity * acc;
        }
    });
}

void fnm_transient_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity,
                         CapPoint const& p, double* trace) {
    if (at_centre(p.r, p.zc)) {
        centre_term(s, cap, polarity, false, trace);
        return;
    }
    const double inv_c = 1.0 / s.c;
    const double tauc = centre_ray_distance(cap, p) * inv_c;
    for (int j = 0; j < s.n; ++j) {
        const double cp = s.cospsi[j];
        s.node_d[j] = weight[j] * rim_kernel(cap, p, cp);
        s.node_tau[j] = rim_distance(cap, p, cp) * inv_c;
    }
    // The centre ray ends its pulse at a sample that may stand for pw.
    int first, end;
    const PulseEnd ray = sample_window(s, tauc, &first, &end);
    // Every sample sums over the caller's number of nodes.
    for (int n = 0; n < s.nt; ++n) {
        poll_interrupt();
        const double t = s.tv->time_index_value(n) - s.td;
        const double centre_ray = pulse_value(*s.excitation, ray, n, t - tauc);
        double sum = 0.0;
        for (int j = 0; j < s.n; ++j) sum += (s.excitation->at(t - s.node_tau[j]) - centre_ray) * s.node_d[j];
        trace[n] += polarity * sum;
    }
}

void fnm_tsd_low_precision_trace(TransientSetup const& s, Cap const& cap, float const* cospsi_f,
                                 float const* weight_f, double polarity, CapPoint const& p, double* trace) {
    // Windows from single-precision t0, pulse width and 1/dt; local times of
    // the direct evaluations from single-precision sample times.
    TransientSetup w = s;
    w.t0 = static_cast<float>(s.t0);
    w.pw = static_cast<float>(s.pw);
    w.inv_dt = static_cast<float>(s.inv_dt);
    w.window_precision = FLT_EPSILON;
    auto local_time = [&](int n) { return static_cast<double>(static_cast<float>(s.tv->time_index_value(n))) - s.td; };

    const float Rf = static_cast<float>(cap.R);
    const float af = static_cast<float>(cap.a);
    const float inv_cf = static_cast<float>(1.0 / s.c);

    if (at_centre(p.r, p.zc)) {
        const float tau = Rf * inv_cf;
        int start, end;
        const PulseEnd pulse = sample_window(w, tau, &start, &end);
        const double scale = polarity * s.rho * static_cast<double>(static_cast<float>(cap.sag));
        for_each_polled_in(start, end, [&](int n) {
            trace[n] += pulse_derivative(*s.excitation, pulse, n, local_time(n) - tau) * scale;
        });
        return;
    }
    const float rf = static_cast<float>(p.r);
    // The kernel in units of R (numerator) and R^2 (denominator), R being in
    // the weights' prefactor: it stays within single precision for flat caps.
    const float hRf = static_cast<float>(cap.h / cap.R);
    const float zcRf = static_cast<float>(p.zc / cap.R);
    const float rR2 = rf * rf;
    // The height above the rim plane and the centre-ray distance come from the
    // point's double-precision quantities, free of the cancellation that single
    // precision would make far worse.
    const float hz = static_cast<float>(p.hz);
    const float tauc = static_cast<float>(centre_ray_distance(cap, p)) * inv_cf;
    const std::size_t nt = static_cast<std::size_t>(s.nt);
    float stot = 0.0f;
    for (int j = 0; j < s.n; ++j) {
        poll_interrupt();
        const float cp = cospsi_f[j];
        // The kernel denominator and the rim distance in the forms that keep
        // single precision near the rim (see fnm_cw_value_sse).
        const float s2 = static_cast<float>(sine_squared(s.cospsi[j]));
        const float num = rf * hRf * cp + af * zcRf;
        const float den = num * num + rR2 * s2;
        const float Dp = weight_f[j] * (den != 0.0f ? num / den : 0.0f);
        const float dx = rf - af * cp;
        const float d2 = dx * dx + af * af * s2 + hz * hz;
        const float tau = (d2 > 0.0f ? std::sqrt(d2) : 0.0f) * inv_cf;
        stot += Dp;
        int start, end;
        const PulseEnd pulse = sample_window(w, tau, &start, &end);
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
            for_each_polled_in(start, end, [&](int n) {
                trace[n] += polarity * Dp * pulse_value(*s.excitation, pulse, n, local_time(n) - tau);
            });
        }
    }
    int start, end;
    const PulseEnd pulse = sample_window(w, tauc, &start, &end);
    for_each_polled_in(start, end, [&](int n) {
        trace[n] -= polarity * pulse_value(*s.excitation, pulse, n, local_time(n) - tauc) * stot;
    });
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

    WorkBlocks work;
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
            // (R a / pi) rho c without R, which the kernel carries.
            const float Pf = (static_cast<float>(cap.a) / static_cast<float>(kPi)) * static_cast<float>(s.rho) *
                             static_cast<float>(s.c);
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
            poll_interrupt();
            clear_polled(trace, static_cast<long long>(nt));
            const CapPoint p = local_point(element, in.grid, cap, i);
            if (region_rule && behind_shell(cap, p)) continue;
            switch (kind) {
                case TransientKind::tsd: fnm_tsd_trace(s, cap, weight, polarity, p, trace); break;
                case TransientKind::fdtsd: fnm_fdtsd_trace(s, cap, weight, polarity, p, trace); break;
                case TransientKind::direct: fnm_transient_trace(s, cap, weight, polarity, p, trace); break;
                case TransientKind::low_precision:
                    fnm_tsd_low_precision_trace(s, cap, cospsi_f, weights_f + k * nodes, polarity, p, trace);
                    break;
            }
            for (std::size_t n = 0; n < nt; ++n) trace[n] *= in.amplitude;
            element.superpose_transient_pressure(static_cast<int>(i), trace);
        }
    }
}

}  // namespace spherical_cap
