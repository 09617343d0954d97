/*
 * Stores a point reflector's position and amplitude. Each constructor that is not given an
 * amplitude uses 1.0.
 */
#include "core/scatterer.h"

Scatterer::Scatterer() : position(), amplitude(1.0) {}
Scatterer::Scatterer(double x, double y, double z) : position(x, y, z), amplitude(1.0) {}
Scatterer::Scatterer(double x, double y, double z, double a) : position(x, y, z), amplitude(a) {}
Scatterer::Scatterer(CartesianCoordinate p) : position(p), amplitude(1.0) {}
Scatterer::Scatterer(CartesianCoordinate p, double a) : position(p), amplitude(a) {}

void Scatterer::set_position(double x, double y, double z) { position = CartesianCoordinate(x, y, z); }
void Scatterer::set_position(CartesianCoordinate p) { position = p; }
void Scatterer::set_amplitude(double a) { amplitude = a; }
CartesianCoordinate Scatterer::get_position() const { return position; }
double Scatterer::get_amplitude() const { return amplitude; }
