// Throughput of the circular piston's and the ring's transient methods: a 5 mm
// disc (and a 2 to 5 mm ring) driven by a 3-cycle 1 MHz Hanning pulse, 40 x 40
// points in the x-z plane, 2000 samples at 50 MHz.  The decomposition methods
// touch each node's pulse window only; the direct method evaluates the pulse 2N
// times per sample of the point's window, the Rayleigh sum N^2 times.  Prints
// points per second and the ratio of each method to fnm_tsd.
#include "mexhost.h"

#include "bench_fixture.h"

#include "core/coordinate_grid.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/circular_transducer.h"
#include "transducers/ring_transducer.h"

#include <cstdio>
#include <vector>

namespace {

struct Entry {
    const char* name;
    Transducer* element;
    int (Transducer::*method)();
    int ndiv;
};

}  // namespace

int main() {
    const int repeats = 3;
    int npoints = 0, nt = 0;
    double checksum = 0;
    std::vector<double> rate;
    std::vector<Entry> entries;

    mexhost::run_call([&] {
        CoordinateGrid grid;
        grid.RegularCoordinateGrid(-10e-3, 10e-3, 0.0, 0.0, 0.5e-3, 40e-3, 20e-3 / 39, 0.0, 39.5e-3 / 39);
        npoints = grid.npoints;
        Medium medium;
        medium._soundspeed = 1500;
        medium._rho_density = 1000;
        TimeSamples times;
        times.generatetimevectorfromminmaxdeltat(2e-8, 0.0, 2e-8 * 1999);
        nt = times.nt;
        HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
        std::vector<double> out(static_cast<std::size_t>(nt) * npoints);
        CircularTransducer disc(5e-3);
        RingTransducer ring(2e-3, 5e-3);
        entries = {{"disc fnm_tsd", &disc, &Transducer::fnm_tsd, 32},
                   {"disc fnm_tsd_low_precision", &disc, &Transducer::fnm_tsd_low_precision, 32},
                   {"disc fnm_tsd_sse", &disc, &Transducer::fnm_tsd_sse, 32},
                   {"disc fnm_transient", &disc, &Transducer::fnm_transient, 32},
                   {"disc rayleigh_transient", &disc, &Transducer::rayleigh_transient, 12},
                   {"ring fnm_tsd", &ring, &Transducer::fnm_tsd, 32},
                   {"ring fnm_tsd_low_precision", &ring, &Transducer::fnm_tsd_low_precision, 32},
                   {"ring fnm_transient", &ring, &Transducer::fnm_transient, 32}};
        for (Transducer* t : {static_cast<Transducer*>(&disc), static_cast<Transducer*>(&ring)}) {
            t->set_global_coordinate_grid(&grid);
            t->set_medium(&medium);
            t->set_time_vector(&times);
            t->set_transient_pressure_pointer(out.data());
            t->excitation = &pulse;
        }
        for (const Entry& e : entries) {
            NumericalIntegration q;
            bench::set_gauss_rule(q, e.ndiv);
            e.element->set_integral_pointer(&q);
            const double best = bench::best_of(repeats, [&] { (e.element->*e.method)(); });
            rate.push_back(npoints / best);
            checksum += out[static_cast<std::size_t>(nt / 2) * npoints + npoints / 2];
            e.element->set_integral_pointer(nullptr);
        }
        disc.excitation = nullptr;
        ring.excitation = nullptr;
    });

    std::printf("flat piston transient, 3-cycle 1 MHz Hanning pulse, %d points (40 x 40, x-z plane), %d samples, "
                "best of %d\n",
                npoints, nt, repeats);
    for (std::size_t m = 0; m < entries.size(); ++m)
        std::printf("  %-28s N %3d: %10.0f points/s  (%.3f of disc fnm_tsd)\n", entries[m].name, entries[m].ndiv,
                    rate[m], rate[m] / rate[0]);
    std::printf("  checksum %g\n", checksum);
    return 0;
}
