// Helpers shared by the source files of the spherical cap (CW, impulse response
// and transient): constants, the rim formulas and the
// point in the cap frame.  Only those files include it.
#ifndef QUARN_TRANSDUCERS_SPHERICAL_CAP_INTERNAL_H
#define QUARN_TRANSDUCERS_SPHERICAL_CAP_INTERNAL_H

#include "core/coordinate_grid.h"
#include "core/numeric_helpers.h"
#include "core/work_array.h"
#include "transducers/spherical_cap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace spherical_cap {

const double kPi = transducer_pi;
const double kTwoPi = transducer_two_pi;
const double kHalfPi = transducer_half_pi;
const double kTolerance = transducer_zero_tolerance;

// t-cubed pulse: its decomposition multiplies e^{B tau} by e^{-B u}; beyond
// this exponent the factors leave the normal double range and the pulse is
// evaluated directly instead.
const double kMaxDecompositionExponent = 700.0;

// 1 - cos^2 psi of a node, exact for the stored cosine.
inline double sine_squared(double cp) { return (1.0 - cp) * (1.0 + cp); }

// The rim kernel D(psi) at a node; 0 where its denominator vanishes (only at
// the centre of curvature, which the callers treat apart).  Its sums cancel
// only as far as the point's projection lies near the rim, whatever the size
// of R, so it keeps its digits for flat caps as well.
inline double rim_kernel(Cap const& cap, CapPoint const& p, double cp) {
    const double a = cap.a, R = cap.R, h = cap.h, r = p.r, zc = p.zc;
    const double num = r * h * cp + a * zc;
    const double arc = a * r * cp;
    const double den = 2.0 * a * zc * r * h * cp + r * r * R * R - arc * arc + (a * zc) * (a * zc);
    return den != 0.0 ? num / den : 0.0;
}

// Distance from the point to the rim point at azimuth psi.
inline double rim_distance(Cap const& cap, CapPoint const& p, double cp) {
    const double dx = p.r - cap.a * cp;
    return std::sqrt(dx * dx + cap.a * cap.a * sine_squared(cp) + p.hz * p.hz);
}

// Distance to the cap point on the line through the centre of curvature: the
// sphere point nearest to the point for zc < 0 (|R - dc|, also behind the
// shell), the farthest one for zc > 0 (R + dc), R in the plane of the centre.
inline double centre_ray_distance(Cap const& cap, CapPoint const& p) {
    const double s = sign(p.zc);
    if (s == 0.0) return cap.R;
    return s < 0.0 ? std::fabs(p.dR) : cap.R + p.dc;
}

// The point i of the grid in the element frame.
inline CapPoint local_point(Transducer& element, CoordinateGrid const* grid, Cap const& cap, std::size_t i) {
    const CartesianCoordinate p = element.rotateTranslate(grid->spatial_index_value(static_cast<int>(i)));
    return cap_point(cap, std::sqrt(p.y * p.y + p.x * p.x), p.z);
}

inline std::size_t grid_points(CoordinateGrid const* grid) {
    return grid->npoints > 0 ? static_cast<std::size_t>(grid->npoints) : 0;
}

}  // namespace spherical_cap

#endif
