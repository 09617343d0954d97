// Point lists for tests that drive field operations directly.
#ifndef QUARN_TESTS_GRID_FIXTURE_H
#define QUARN_TESTS_GRID_FIXTURE_H

#include "core/coordinate_grid.h"

#include <vector>

namespace testutil {

// Makes grid the list of the given points, in order; P is any type with x, y, z.
template <typename P>
void fill_point_list(CoordinateGrid& grid, const std::vector<P>& points) {
    const std::size_t n = points.size();
    std::vector<double> columns(3 * n);  // x values, then y, then z
    for (std::size_t i = 0; i < n; ++i) {
        columns[i] = points[i].x;
        columns[n + i] = points[i].y;
        columns[2 * n + i] = points[i].z;
    }
    grid.CoordinateGridVector(columns.data(), static_cast<int>(n));
}

}  // namespace testutil

#endif
