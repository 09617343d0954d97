// Throughput of the rectangle's four CW nearfield methods: one element, a
// 200 x 200 lattice in the x-z plane, ndiv = 8.  Prints points * abscissas per
// second and the ratio of each method to fnm_cw.
#include "mexhost.h"

#include "bench_fixture.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/rectangular_transducer.h"

#include <cstdio>
#include <vector>

namespace {

struct Entry {
    const char* name;
    int (RectangularTransducer::*method)();
};

}  // namespace

int main() {
    const int ndiv = 8;
    const int repeats = 5;
    const Entry entries[] = {{"fnm_cw", &RectangularTransducer::fnm_cw},
                             {"floatwave", &RectangularTransducer::floatwave},
                             {"fnm_cw_sse", &RectangularTransducer::fnm_cw_sse},
                             {"lanewave", &RectangularTransducer::lanewave}};
    double rate[4] = {0, 0, 0, 0};
    int npoints = 0;
    double checksum = 0;

    mexhost::run_call([&] {
        // 1 MHz in water; a 3 mm x 6 mm element; x from -6 to 6 mm, z from 0.2 to 40 mm.
        CoordinateGrid grid;
        grid.RegularCoordinateGrid(-6e-3, 6e-3, 0.0, 0.0, 0.2e-3, 40e-3, 12e-3 / 199, 0.0, 39.8e-3 / 199);
        npoints = grid.npoints;
        Medium medium;
        bench::set_water(medium);
        NumericalIntegration q;
        bench::set_gauss_rule(q, ndiv);
        std::vector<double> re(npoints), im(npoints);
        RectangularTransducer t(3e-3, 6e-3, 1.0, 0.0);
        t.set_complex_pressure_pointers(re.data(), im.data());
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&q);
        t.set_medium(&medium);

        for (int m = 0; m < 4; ++m) {
            const double best = bench::best_of(repeats, [&] { (t.*entries[m].method)(); });
            rate[m] = static_cast<double>(npoints) * ndiv / best;
            checksum += re[npoints / 2];
        }
    });

    std::printf("rectangle CW nearfield, 3 x 6 mm element, %d points (200 x 200, x-z plane), ndiv %d, best of %d\n",
                npoints, ndiv, repeats);
    for (int m = 0; m < 4; ++m)
        std::printf("  %-11s: %8.2f M points*abscissas/s   ratio to fnm_cw %5.2f\n", entries[m].name, rate[m] / 1e6,
                    rate[m] / rate[0]);
    std::printf("  (goal: lanewave >= 2.5, fnm_cw_sse >= 3)   checksum %g\n", checksum);
    return 0;
}
