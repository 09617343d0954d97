// The spherical cap's spatial impulse response: the window of arrivals, the
// analytic response at a point and the element loops over the grid.
#include "transducers/spherical_cap.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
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
    WorkBlocks work;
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

}  // namespace spherical_cap
