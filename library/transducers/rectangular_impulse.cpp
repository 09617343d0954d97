// Spatial impulse response of the flat rectangular piston: the face as the
// signed sum of four rectangles with one corner at the point's projection.
#include "transducers/rectangular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/time_samples.h"
#include "core/work_array.h"

#include <cmath>

namespace {

// Sign as used by the corner superposition: 1, -1, or 0 for exactly 0.
inline double corner_sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

}  // namespace

// ---------------------------------------------------------------------------
// Impulse response

int RectangularTransducer::impulse_begin_and_end_times() {
    // The point is folded into the first quadrant with fabs, so by the face's symmetry only |x|
    // and |y| matter; a and b are the half-width and half-height.
    const double a = width * 0.5;
    const double b = height * 0.5;
    const double c = medium->_soundspeed;
    const int npoints = global_coordinate_grid->npoints;

    InitializeRotationMatrix();
    // Starts at the largest finite double so the first point's begin time always replaces it.
    impulse_begin_time = 1.7976931348623157e308;
    impulse_end_time = 0.0;
    for_each_polled(npoints, [&](long long j) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(static_cast<int>(j)));
        const double X = std::fabs(p.x), Y = std::fabs(p.y), z = p.z;
        double d;
        // d is the shortest distance to the face: straight down when the projection lies on the
        // face, to the nearest edge inside one strip, else to the nearest corner. With a = b = 1,
        // X = 3, Y = 0.5 and z = 0, d = 2.
        if (X <= a && Y <= b)
            d = std::fabs(z);
        else if (X <= a)
            d = std::sqrt((Y - b) * (Y - b) + z * z);
        else if (Y <= b)
            d = std::sqrt((X - a) * (X - a) + z * z);
        else
            d = std::sqrt((Y - b) * (Y - b) + z * z + (X - a) * (X - a));
        const double begin = d / c + time_delay;
        if (begin < impulse_begin_time) impulse_begin_time = begin;
        // D reaches the farthest corner at (-a, -b) in folded coordinates, so end is the last time
        // any part of the face contributes.
        const double D = std::sqrt((Y + b) * (Y + b) + z * z + (X + a) * (X + a));
        const double end = D / c + time_delay;
        if (end > impulse_end_time) impulse_end_time = end;
    });
    return status_ok;
}

int RectangularTransducer::impulse_response() {
    // Zero amplitude or zero area adds nothing to the field.
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const double a = width * 0.5;
    const double b = height * 0.5;
    const double c = medium->_soundspeed;
    const int npoints = global_coordinate_grid->npoints;
    const int nt = time_vector->nt;

    WorkArray<double> trace(nt);
    InitializeRotationMatrix();
    // Each arc-cosine edge term is weighted by -c/(2 pi) times the corner sign.
    const double edge_scale = c * (-0.5) / transducer_pi;
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const double X = std::fabs(p.x), Y = std::fabs(p.y), z = p.z;
        // trace is reused for every point, so it must be zeroed before the four rectangles
        // accumulate into it.
        clear_polled(&trace[0], nt);

        // The face as the signed sum of four rectangles with one corner at (X, Y).
        const double P[4] = {std::fabs(a - X), a + X, a + X, std::fabs(a - X)};
        const double Q[4] = {std::fabs(b - Y), std::fabs(b - Y), b + Y, b + Y};
        // A sign is +1 when the point projects inside along both axes, -1 when outside along one,
        // 0 on an edge (skipped below). With a = 1 and X = 2, the width-3 rectangle minus the
        // width-1 rectangle leaves the face's width 2.
        const double G[4] = {corner_sign(a - X) * corner_sign(b - Y), corner_sign(a + X) * corner_sign(b - Y),
                             corner_sign(a + X) * corner_sign(b + Y), corner_sign(a - X) * corner_sign(b + Y)};
        const double z2 = z * z;
        // These are the arrival times at the projection, at the edges P and Q away, and at the
        // opposite corner.
        const double tz = std::fabs(z) / c;
        for (int m = 0; m < 4; ++m) {
            const double g = G[m];
            if (g == 0.0) continue;
            const double Pm = P[m], Qm = Q[m];
            const double tP = std::sqrt(Pm * Pm + z2) / c;
            const double tQ = std::sqrt(z2 + Qm * Qm) / c;
            const double tfar = std::sqrt(Pm * Pm + z2 + Qm * Qm) / c;
            const double plane = g * c * 0.25;
            const double edge = g * edge_scale;
            // A square root and up to two arc cosines a sample: polled in chunks.
            for_each_polled(nt, [&](long long j) {
                const int k = static_cast<int>(j);
                const double t = time_vector->time_index_value(k) - time_delay;
                // After tfar the rectangle lies wholly inside the wavefront and adds nothing; the
                // negated test also skips a NaN time.
                if (!(t <= tfar)) return;
                const double ct2 = t * t * c * c;
                // sigma is the radius of the wavefront's circle in the face plane.
                const double sigma = ct2 > z2 ? std::sqrt(ct2 - z2) : 0.0;
                if (tz <= t) trace[k] += plane;
                // sigma >= P > 0 here, so P / sigma lies in (0, 1].
                if (tP <= t && sigma >= Pm && sigma > 0.0) trace[k] += std::acos(Pm / sigma) * edge;
                if (tQ <= t && sigma >= Qm && sigma > 0.0) trace[k] += std::acos(Qm / sigma) * edge;
            });
        }
        // Amplitude is applied once, after all four rectangles are summed.
        for (int k = 0; k < nt; ++k) trace[k] *= amplitude;
        superpose_transient_pressure(i, &trace[0]);
    }
    return status_ok;
}
