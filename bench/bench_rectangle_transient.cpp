// Time per call of the rectangle's transient nearfield methods: one element, a
// 40 x 40 lattice in the x-z plane, ndiv = 8, a two-cycle Hanning pulse, 3000
// samples.  Prints seconds per call and the speed-up over fnm_transient; also
// the Gauss-rule Rayleigh CW sum in double and in four lanes.
#include "mexhost.h"

#include "bench_fixture.h"

#include "core/coordinate_grid.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/rectangular_transducer.h"

#include <cstdio>
#include <vector>

int main() {
    const int ndiv = 8;
    const int repeats = 3;
    struct Row {
        const char* name;
        double seconds;
    };
    std::vector<Row> rows;
    std::vector<Row> cw;
    int npoints = 0, nt = 0;
    double checksum = 0;

    // The work runs as one host call, so memory and arrays the library creates and does not hand
    // out are reclaimed when the lambda ends.
    mexhost::run_call([&] {
        CoordinateGrid grid;
        // x runs from -6 to 6 mm and z from 0.5 to 40 mm, each in 39 equal steps, which gives 40 x
        // 40 = 1600 points; y stays at 0 with step 0.
        grid.RegularCoordinateGrid(-6e-3, 6e-3, 0.0, 0.0, 0.5e-3, 40e-3, 12e-3 / 39, 0.0, 39.5e-3 / 39);
        npoints = grid.npoints;
        Medium medium;
        bench::set_water(medium);
        NumericalIntegration q;
        bench::set_gauss_rule(q, ndiv);
        TimeSamples ts;
        // Steps of 1e-8 s from 0 to 29.99e-6 s make 2999 intervals, which gives the 3000 samples
        // in the header.
        ts.generatetimevectorfromminmaxdeltat(1e-8, 0.0, 29.99e-6);
        nt = ts.nt;
        HanningPulse pulse(1.0, 1e6, 2e-6, 0.0, 2);
        // There is one trace of nt samples per point, 3000 * 1600 = 4.8 million doubles; the
        // size_t cast makes the product in size_t rather than int.
        std::vector<double> p(static_cast<std::size_t>(nt) * npoints);
        RectangularTransducer t(3e-3, 6e-3);
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&q);
        t.set_medium(&medium);
        t.set_time_vector(&ts);
        t.set_transient_pressure_pointer(p.data());
        // The excitation is held by pointer, so the pulse must outlive every timed call; it lives
        // until the lambda returns.
        t.excitation = &pulse;

        // fnm_transient is pushed first because the printed speed-ups divide by rows[0].
        rows.push_back({"fnm_transient", bench::best_of(repeats, [&] { t.fnm_transient(); })});
        rows.push_back({"fnm_tsd", bench::best_of(repeats, [&] { t.fnm_tsd(); })});
        rows.push_back({"fnm_tsd_low_precision", bench::best_of(repeats, [&] { t.fnm_tsd_low_precision(); })});
        // init_fnm_tsd runs once, outside the timed lambda, so the call_fnm_tsd row times the
        // calls alone; free_fnm_tsd follows them.
        t.init_fnm_tsd();
        rows.push_back({"call_fnm_tsd", bench::best_of(repeats, [&] { t.call_fnm_tsd(); })});
        t.free_fnm_tsd();
        // Adding one value from the shared trace buffer to the printed checksum keeps the computed
        // results in use.
        checksum += p[p.size() / 2];

        std::vector<double> re(npoints), im(npoints);
        // A second transducer, built with the same four arguments as in the CW benchmark, writes
        // complex pressure and shares the grid, rule and medium.
        RectangularTransducer w(3e-3, 6e-3, 1.0, 0.0);
        w.set_global_coordinate_grid(&grid);
        w.set_integral_pointer(&q);
        w.set_medium(&medium);
        w.set_complex_pressure_pointers(re.data(), im.data());
        cw.push_back({"rayleigh_cw", bench::best_of(repeats, [&] { w.rayleigh_cw(); })});
        cw.push_back({"rayleigh_cw_sse", bench::best_of(repeats, [&] { w.rayleigh_cw_sse(); })});
        checksum += re[npoints / 2];
    });

    std::printf("rectangle transient nearfield, 3 x 6 mm element, %d points (40 x 40, x-z plane), %d samples, "
                "ndiv %d, Hanning pulse, best of %d\n",
                npoints, nt, ndiv, repeats);
    // A speed-up is baseline seconds over row seconds, so 2.0 s against 0.5 s prints 4.00 and a
    // slower method prints less than 1.
    for (const Row& r : rows)
        std::printf("  %-22s: %8.4f s   speed-up over fnm_transient %6.2f\n", r.name, r.seconds,
                    rows[0].seconds / r.seconds);
    std::printf("rectangle Rayleigh CW, same grid, ndiv %d\n", ndiv);
    for (const Row& r : cw)
        std::printf("  %-22s: %8.4f s   speed-up over rayleigh_cw %6.2f\n", r.name, r.seconds, cw[0].seconds / r.seconds);
    std::printf("  checksum %g\n", checksum);
    return 0;
}
