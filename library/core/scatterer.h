// A point reflector: a position and a reflection weight.
#ifndef QUARN_CORE_SCATTERER_H
#define QUARN_CORE_SCATTERER_H

#include "core/cartesian_coordinate.h"

// The fields are public, so they can be written directly as well as through the setters, which
// only assign.
class Scatterer {
public:
    Scatterer();
    Scatterer(double x, double y, double z);
    Scatterer(double x, double y, double z, double amplitude);
    Scatterer(CartesianCoordinate p);
    Scatterer(CartesianCoordinate p, double amplitude);

    void set_position(double x, double y, double z);
    void set_position(CartesianCoordinate p);
    void set_amplitude(double a);
    CartesianCoordinate get_position() const;
    double get_amplitude() const;

    CartesianCoordinate position;
    // Defaults to 1.0 in every constructor without an amplitude argument. set_amplitude overwrites
    // it without checking.
    double amplitude;
};

#endif
