// Spatial impulse response of the flat circular piston, and of one disc as
// the ring uses it.  The disc radiates symmetrically into both half spaces, so
// a point behind the face (z < 0) gets the response of its mirror image: only
// |z| enters, and no response starts before the element's delay.
#include "transducers/circular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/time_samples.h"

#include <cmath>

namespace {

const double kPi = transducer_pi;

// Share of the circle of radius s = sqrt(c^2 t^2 - z^2) about the point's
// projection that lies on the disc, as a pressure-potential response.  Needs a
// circle of positive radius; outside the arc-cosine's range there is no arc.
double edge_response(double t, double rho, double z2, double a2, double c2, double c_over_pi) {
    const double s2 = c2 * t * t - z2;
    const double q = rho * rho + s2 - a2;
    const double d = s2 > 0 ? 2 * rho * std::sqrt(s2) : 0.0;
    if (d > 0 && d >= std::fabs(q)) return c_over_pi * std::acos(q / d);
    return 0.0;
}

}  // namespace

namespace disc_field {

void arrival_window(double r, double c, double rho, double z, double td, double* begin, double* end) {
    z = std::fabs(z);
    *begin = (r >= rho ? z / c : std::sqrt((rho - r) * (rho - r) + z * z) / c) + td;
    *end = std::sqrt((rho + r) * (rho + r) + z * z) / c + td;
}

void impulse_response_trace(double a, double c, double rho, double z, TimeSamples const& times, double td,
                            double* h) {
    const int nt = times.nt;
    const double a2 = a * a;
    const double c2 = c * c;
    const double c_over_pi = c / kPi;
    z = std::fabs(z);
    const double z2 = z * z;
    const double t1 = z / c;
    const double t3 = std::sqrt((rho + a) * (rho + a) + z2) / c;
    // h[k] = response(t_k - td) at every sample, an arc cosine and a square
    // root a sample on the rim's part: polled in chunks.
    auto fill = [&](auto response) {
        for_each_polled(nt, [&](long long k) { h[k] = response(times.time_index_value(static_cast<int>(k)) - td); });
    };
    if (rho == 0) {
        const double t2 = std::sqrt(z2 + a2) / c;
        fill([&](double t) { return (t1 <= t && t <= t2) ? c : 0.0; });
    } else if (rho < a) {
        const double t2 = std::sqrt((rho - a) * (rho - a) + z2) / c;
        fill([&](double t) {
            if (t1 <= t && t <= t2) return c;
            if (t2 < t && t <= t3) return edge_response(t, rho, z2, a2, c2, c_over_pi);
            return 0.0;
        });
    } else if (rho == a) {
        fill([&](double t) {
            if (!(t1 <= t && t <= t3)) return 0.0;
            const double ct2 = c2 * t * t;
            if (ct2 > z2) return edge_response(t, rho, z2, a2, c2, c_over_pi);
            return ct2 == z2 ? c : 0.0;
        });
    } else {
        const double tn = std::sqrt((rho - a) * (rho - a) + z2) / c;
        fill([&](double t) { return (tn <= t && t <= t3) ? edge_response(t, rho, z2, a2, c2, c_over_pi) : 0.0; });
    }
}

void impulse_window(Transducer& element, CoordinateGrid const& grid, double c, double td, double const* radii,
                    int count, double* begin, double* end) {
    const int npoints = grid.npoints;
    element.InitializeRotationMatrix();
    // At least the first point, also of an empty grid.
    for_each_polled(npoints > 1 ? npoints : 1, [&](long long j) {
        const int i = static_cast<int>(j);
        const CartesianCoordinate p = element.rotateTranslate(grid.spatial_index_value(i));
        const double rho = std::sqrt(p.x * p.x + p.y * p.y);
        double first, last;
        arrival_window(radii[0], c, rho, p.z, td, &first, &last);
        for (int d = 1; d < count; ++d) {
            double b, e;
            arrival_window(radii[d], c, rho, p.z, td, &b, &e);
            first = std::fmin(first, b);
            last = std::fmax(last, e);
        }
        if (i == 0) {
            *begin = first;
            *end = last;
        } else {
            if (first < *begin) *begin = first;
            if (last > *end) *end = last;
        }
    });
}

void superpose_disc_impulse_responses(Transducer& element, CoordinateGrid const& grid, TimeSamples const& times,
                                      double c, double td, double b, double a, double amplitude) {
    const int nt = times.nt;
    const int npoints = grid.npoints;
    WorkArray<double> h(nt);
    element.InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate p = element.rotateTranslate(grid.spatial_index_value(i));
        const double rho = std::sqrt(p.x * p.x + p.y * p.y);
        impulse_response_trace(b, c, rho, p.z, times, td, h.data());
        for (int k = 0; k < nt; ++k) h[k] *= amplitude;
        element.superpose_transient_pressure(i, h.data());
        if (a > 0) {
            impulse_response_trace(a, c, rho, p.z, times, td, h.data());
            for (int k = 0; k < nt; ++k) h[k] *= -amplitude;
            element.superpose_transient_pressure(i, h.data());
        }
    }
}

}  // namespace disc_field

int CircularTransducer::impulse_begin_and_end_times() {
    disc_field::impulse_window(*this, *global_coordinate_grid, medium->_soundspeed, time_delay, &radius, 1,
                               &impulse_begin_time, &impulse_end_time);
    return status_ok;
}

int CircularTransducer::impulse_response() {
    if (without_area()) return status_ok;
    disc_field::superpose_disc_impulse_responses(*this, *global_coordinate_grid, *time_vector, medium->_soundspeed,
                                                 time_delay, radius, 0.0, amplitude);
    return status_ok;
}
