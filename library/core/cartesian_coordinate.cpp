/*
 * Euclidean distance from this point to another, given whole or as three components.
 */
#include "core/cartesian_coordinate.h"

#include <cmath>

double CartesianCoordinate::calculate_distance(CartesianCoordinate p) const {
    return calculate_distance(p.x, p.y, p.z);
}

double CartesianCoordinate::calculate_distance(double px, double py, double pz) const {
    const double dx = px - x, dy = py - y, dz = pz - z;
    // Example: from (0,0,0) to (3,4,0) gives sqrt(9 + 16) = 5.
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
