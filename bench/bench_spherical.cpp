// Throughput of the spherical cap's field methods: a 10 mm aperture focused at
// 50 mm, a 100 x 100 lattice in the x-z plane.  The CW nearfield sums cost N
// nodes per point and the Rayleigh sums N^2 cells; the transient forms N nodes
// per point over a pulse-length window (decompositions) or over every sample
// (direct).  Prints points per second and the four-lane / double ratios.
#include "mexhost.h"

#include "bench_fixture.h"

#include "core/coordinate_grid.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/spherical_transducer.h"

#include <cstdio>
#include <vector>

namespace {

struct Entry {
    const char* name;
    int (SphericalTransducer::*method)();
    int ndiv;
    bool transient;
};

}  // namespace

int main() {
    const int repeats = 3;
    const Entry entries[] = {{"fnm_cw", &SphericalTransducer::fnm_cw, 32, false},
                             {"fnm_cw_sse", &SphericalTransducer::fnm_cw_sse, 32, false},
                             {"rayleigh_cw", &SphericalTransducer::rayleigh_cw, 32, false},
                             {"rayleigh_cw_sse", &SphericalTransducer::rayleigh_cw_sse, 32, false},
                             {"impulse_response", &SphericalTransducer::impulse_response, 32, true},
                             {"fnm_tsd", &SphericalTransducer::fnm_tsd, 32, true},
                             {"fnm_tsd_low_prec", &SphericalTransducer::fnm_tsd_low_precision, 32, true},
                             {"fnm_transient", &SphericalTransducer::fnm_transient, 32, true}};
    const int n = sizeof(entries) / sizeof(entries[0]);
    std::vector<double> rate(n, 0.0);
    int npoints = 0, nt = 0;
    double checksum = 0;

    mexhost::run_call([&] {
        // 1 MHz in water; x from -15 to 15 mm, z from 1 to 100 mm.
        CoordinateGrid grid;
        grid.RegularCoordinateGrid(-15e-3, 15e-3, 0.0, 0.0, 1e-3, 100e-3, 30e-3 / 99, 0.0, 99e-3 / 99);
        npoints = grid.npoints;
        Medium medium;
        bench::set_water(medium);
        TimeSamples tv;
        tv.generatetimevectorfromminmaxdeltat(2e-8, 0.0, 80e-6);
        nt = tv.nt;
        HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
        std::vector<double> re(npoints), im(npoints), trace(static_cast<std::size_t>(nt) * npoints);
        SphericalTransducer t(10e-3, 50e-3, 1.0, 0.0);
        t.set_global_coordinate_grid(&grid);
        t.set_medium(&medium);
        t.set_time_vector(&tv);
        t.excitation = &pulse;
        for (int m = 0; m < n; ++m) {
            NumericalIntegration q;
            bench::set_gauss_rule(q, entries[m].ndiv);
            t.set_integral_pointer(&q);
            if (entries[m].transient)
                t.set_transient_pressure_pointer(trace.data());
            else
                t.set_complex_pressure_pointers(re.data(), im.data());
            const double best = bench::best_of(repeats, [&] { (t.*entries[m].method)(); });
            rate[m] = npoints / best;
            checksum += entries[m].transient ? trace[trace.size() / 2] : re[npoints / 2];
        }
    });

    std::printf("spherical cap, 10 mm aperture, 50 mm focus, %d points (100 x 100, x-z plane), %d samples, best of %d\n",
                npoints, nt, repeats);
    for (int m = 0; m < n; ++m)
        std::printf("  %-18s N %3d: %10.0f points/s\n", entries[m].name, entries[m].ndiv, rate[m]);
    std::printf("  fnm_cw_sse / fnm_cw %.2f, rayleigh_cw_sse / rayleigh_cw %.2f   checksum %g\n", rate[1] / rate[0],
                rate[3] / rate[2], checksum);
    return 0;
}
