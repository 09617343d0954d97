// Throughput of the circular piston's CW methods: one 5 mm disc, a 100 x 100
// lattice in the x-z plane.  The nearfield sums cost N nodes per point, the
// Rayleigh sums N^2 cells, the apodized nearfield sum N^2 nodes; prints points
// per second and the ratio of each four-lane form to its double form.
#include "mexhost.h"

#include "bench_fixture.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/circular_transducer.h"

#include <cstdio>
#include <vector>

namespace {

struct Entry {
    const char* name;
    int (CircularTransducer::*method)();
    int ndiv;
};

}  // namespace

int main() {
    const int repeats = 3;
    const Entry entries[] = {{"fnm_cw", &CircularTransducer::fnm_cw, 32},
                             {"fnm_cw_sse", &CircularTransducer::fnm_cw_sse, 32},
                             {"fnm_cw_apodized", &CircularTransducer::fnm_cw_apodized, 32},
                             {"rayleigh_cw", &CircularTransducer::rayleigh_cw, 32},
                             {"rayleigh_cw_sse", &CircularTransducer::rayleigh_cw_sse, 32},
                             {"taperwave", &CircularTransducer::taperwave, 32}};
    const int n = sizeof(entries) / sizeof(entries[0]);
    std::vector<double> rate(n, 0.0);
    int npoints = 0;
    double checksum = 0;

    mexhost::run_call([&] {
        // 1 MHz in water; x from -10 to 10 mm, z from 0.5 to 50 mm.
        CoordinateGrid grid;
        grid.RegularCoordinateGrid(-10e-3, 10e-3, 0.0, 0.0, 0.5e-3, 50e-3, 20e-3 / 99, 0.0, 49.5e-3 / 99);
        npoints = grid.npoints;
        Medium medium;
        bench::set_water(medium);
        std::vector<double> re(npoints), im(npoints);
        CircularTransducer t(5e-3, 1.0, 0.0);
        t.set_piston_apodization_index(2);
        t.set_complex_pressure_pointers(re.data(), im.data());
        t.set_global_coordinate_grid(&grid);
        t.set_medium(&medium);
        for (int m = 0; m < n; ++m) {
            NumericalIntegration q;
            bench::set_gauss_rule(q, entries[m].ndiv);
            t.set_integral_pointer(&q);
            const double best = bench::best_of(repeats, [&] { (t.*entries[m].method)(); });
            rate[m] = npoints / best;
            checksum += re[npoints / 2];
        }
    });

    std::printf("circular piston CW, 5 mm radius, %d points (100 x 100, x-z plane), best of %d\n", npoints, repeats);
    for (int m = 0; m < n; ++m)
        std::printf("  %-16s N %3d: %10.0f points/s\n", entries[m].name, entries[m].ndiv, rate[m]);
    std::printf("  fnm_cw_sse / fnm_cw %.2f, rayleigh_cw_sse / rayleigh_cw %.2f   checksum %g\n", rate[1] / rate[0],
                rate[4] / rate[3], checksum);
    return 0;
}
