// A point or a vector in three dimensions (metres, or radians for Euler angles).
#ifndef QUARN_CORE_CARTESIAN_COORDINATE_H
#define QUARN_CORE_CARTESIAN_COORDINATE_H

class CartesianCoordinate {
public:
    CartesianCoordinate() : x(0.0), y(0.0), z(0.0) {}
    CartesianCoordinate(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    // Euclidean distance from this point to another one.
    double calculate_distance(CartesianCoordinate p) const;
    double calculate_distance(double px, double py, double pz) const;

    double x;
    double y;
    double z;
};

#endif
