// The spherical cap's spatial impulse response: the window of arrivals, the
// analytic response at a point and the element loops over the grid.
#include "transducers/spherical_cap.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "core/sse_math.h"
#include "core/time_samples.h"
#include "transducers/spherical_cap_internal.h"

#include <cmath>

namespace spherical_cap {

namespace {

// Point inside the cone whose apex is the centre of curvature and whose
// surface passes through the rim.
inline bool inside_cone(Cap const& cap, CapPoint const& p) {
    return p.r * cap.h <= std::fabs(p.zc) * cap.a;
}

}  // namespace

void arrival_window(Cap const& cap, double c, CapPoint const& p, double* begin, double* end) {
    const double dnear = std::sqrt((cap.a - p.r) * (cap.a - p.r) + p.hz * p.hz);
    const double dfar = std::sqrt((cap.a + p.r) * (cap.a + p.r) + p.hz * p.hz);
    if (!inside_cone(cap, p)) {
        *begin = dnear / c;
        *end = dfar / c;
    } else if (p.zc <= 0.0) {
        *begin = std::fabs(p.dR) / c;
        *end = dfar / c;
    } else {
        *begin = dnear / c;
        *end = (cap.R + p.dc) / c;
    }
}

void impulse_response_trace(Cap const& cap, double c, TimeSamples const* tv, int nt, double td, CapPoint const& p,
                            double* out) {
    clear_polled(out, nt);
    const double R = cap.R, a = cap.a;
    const double r = p.r, zc = p.zc;

    if (at_centre(r, zc)) {
        // (R - h) delta(t - R/c): into the sample nearest to R/c, when that
        // sample lies within half a sample interval of it.
        const double target = R / c;
        int best = -1;
        double best_gap = 0.0;
        for_each_polled(nt, [&](long long j) {
            const int n = static_cast<int>(j);
            const double gap = std::fabs(tv->time_index_value(n) - td - target);
            if (best < 0 || gap < best_gap) {
                best = n;
                best_gap = gap;
            }
        });
        if (best < 0) return;
        double dt;
        if (nt > 1) {
            dt = best + 1 < nt ? tv->time_index_value(best + 1) - tv->time_index_value(best)
                               : tv->time_index_value(best) - tv->time_index_value(best - 1);
        } else {
            dt = tv->deltat();
        }
        if (dt > 0.0 && best_gap <= 0.5 * dt) out[best] = cap.sag / dt;
        return;
    }

    const double dc = p.dc;
    const bool inside = inside_cone(cap, p);
    const double hz = p.hz;
    const double t1 = std::sqrt((a - r) * (a - r) + hz * hz) / c;
    const double t2 = std::sqrt((a + r) * (a + r) + hz * hz) / c;
    const double beyond = std::fabs(p.dR);  // |dc - R|
    const double tT = (zc < 0.0 ? beyond : R + dc) / c;
    const double V = R * c / dc;
    const double arc_scale = R * c / (kPi * dc);

    // The angles at the centre of curvature, each as vers x = 1 - cos x:
    // gamma from the apex to the point, theta from the apex to the rim
    // (vers = sag / R), beta from the point to the sphere points at distance
    // c t.  Those sphere points form a circle about the point's direction, and
    // the part of it on the cap is (R c / (pi dc)) acos(X) with
    //   X = (cos theta - cos beta cos gamma) / (sin beta sin gamma)
    //     = (vers beta + vers gamma - vers beta vers gamma - vers theta) / (sin beta sin gamma);
    // X beyond [-1, 1] (rounding at the ends of the interval) means the whole
    // circle or none of it.
    const double vers_gamma = zc < 0.0 ? r * r / (dc * (dc - zc)) : (dc + zc) / dc;
    const double sin_gamma = r / dc;
    const double vers_theta = cap.sag / R;
    auto arc = [&](double t) {
        const double ct = c * t;
        const double vers_beta = (ct - beyond) * (ct + beyond) / (2.0 * R * dc);
        const double sin2_beta = vers_beta * (2.0 - vers_beta);
        const double den = (sin2_beta > 0.0 ? std::sqrt(sin2_beta) : 0.0) * sin_gamma;
        const double num = vers_beta + vers_gamma - vers_beta * vers_gamma - vers_theta;
        double X;
        if (den > 0.0) {
            X = num / den;
        } else {
            X = num > 0.0 ? 1.0 : (num < 0.0 ? -1.0 : 0.0);
        }
        X = std::min(1.0, std::max(-1.0, X));
        return arc_scale * std::acos(X);
    };

    // Up to a square root and an arc cosine a sample: polled in chunks.
    for_each_polled(nt, [&](long long j) {
        const int n = static_cast<int>(j);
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
    });
}

void impulse_window(Transducer& element, ElementInputs const& in, Cap const& cap, double* begin, double* end) {
    const double c = in.medium->_soundspeed;
    element.InitializeRotationMatrix();
    auto window = [&](std::size_t i, double* b, double* e) {
        arrival_window(cap, c, local_point(element, in.grid, cap, i), b, e);
        *b += in.time_delay;
        *e += in.time_delay;
    };
    window(0, begin, end);
    const std::size_t npoints = grid_points(in.grid);
    for_each_polled(static_cast<long long>(npoints), [&](long long i) {
        double b, e;
        window(static_cast<std::size_t>(i), &b, &e);
        if (b < *begin) *begin = b;
        if (e > *end) *end = e;
    });
}

void add_impulse_responses(Transducer& element, ElementInputs const& in, CapPass const* passes, std::size_t count) {
    const int nt = in.tv->nt;
    const std::size_t samples = nt > 0 ? static_cast<std::size_t>(nt) : 0;
    const double c = in.medium->_soundspeed;
    WorkBlocks work;
    double* buffer = work.take<double>(samples);
    element.InitializeRotationMatrix();
    const std::size_t npoints = grid_points(in.grid);
    for (std::size_t k = 0; k < count; ++k) {
        const Cap& cap = passes[k].cap;
        const double scale = passes[k].polarity;
        for (std::size_t i = 0; i < npoints; ++i) {
            poll_interrupt();
            impulse_response_trace(cap, c, in.tv, nt, in.time_delay, local_point(element, in.grid, cap, i), buffer);
            for (std::size_t n = 0; n < samples; ++n) buffer[n] = scale * buffer[n] * in.amplitude;
            element.superpose_transient_pressure(static_cast<int>(i), buffer);
        }
    }
}

}  // namespace spherical_cap
