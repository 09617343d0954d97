// The observation points of a call: a regular lattice, a list of points or a
// single point.  Lattice point i has ix = i mod nx, iy = (i div nx) mod ny,
// iz = i div (nx*ny): x varies fastest, the linear order of an nx-by-ny-by-nz
// MATLAB array.
#ifndef QUARN_CORE_COORDINATE_GRID_H
#define QUARN_CORE_COORDINATE_GRID_H

#include "core/cartesian_coordinate.h"
#include "mex.h"

#include <functional>

class CoordinateGrid {
public:
    CoordinateGrid();
    ~CoordinateGrid();
    CoordinateGrid(const CoordinateGrid&) = delete;
    CoordinateGrid& operator=(const CoordinateGrid&) = delete;

    // Reads the coordinate grid structure *s (one element): a point list from
    // "coordinates" (a two-dimensional M x 3 array of finite values, one point
    // per row) or a lattice from "xmin" ... "zmax" and "delta".  Every malformed
    // structure, and a structure array of several elements, ends the call.
    // Returns true.
    bool allocate_memory_and_set_values(mxArray const** s);
    // The n points stored column-major in p (x values, then y, then z).
    bool CoordinateGridVector(double const* p, int n);
    // The lattice of the given bounds and steps; refuses negative steps,
    // reversed bounds, a step of 0 along an axis whose max exceeds its min,
    // unusable counts and more than 2^31 - 1 points.  An axis whose min equals
    // its max has one value whatever its step.
    bool RegularCoordinateGrid(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                               double deltax, double deltay, double deltaz);
    // Point i; the origin for an index outside [0, npoints).
    CartesianCoordinate spatial_index_value(int const& i) const;
    // Makes the grid the one point p (may be called any number of times).
    bool SinglePoint(CartesianCoordinate p);
    bool SinglePoint(double x, double y, double z);

    double xmin, xmax, ymin, ymax, zmin, zmax;
    double deltax, deltay, deltaz;  // lattice steps; 0 for a point list or a single point
    int npoints;
    int nx, ny, nz;  // lattice counts; meaningful only when regular is true
    bool regular;
    double* x_values;  // lattice: the nx axis values; point list: one entry per point
    double* y_values;
    double* z_values;

    // When set, called with the point count and the number of doubles the grid
    // is about to take (three per listed point, one per lattice axis value)
    // before the grid takes them, so that a caller can refuse a grid too large
    // for the machine while nothing is taken yet.
    std::function<void(int points, double values)> before_taking;

private:
    void release_values();
};

#endif
