// Pieces the benchmark programs share: wall-clock timing (one run, or the best
// of several after a warm-up), the 1 MHz water medium of the field benchmarks,
// a Gauss rule of a given order, and the row vectors and medium structure the
// plug-ins take.
#ifndef QUARN_BENCH_BENCH_FIXTURE_H
#define QUARN_BENCH_BENCH_FIXTURE_H

#include "mex.h"

#include "core/medium.h"
#include "core/numerical_integration.h"

#include <chrono>
#include <vector>

namespace bench {

// Seconds of wall-clock time since t0.
inline double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs f once to warm up, then `repeats` times; returns the shortest of those
// runs in seconds.
template <class F>
double best_of(int repeats, F&& f) {
    f();  // warm-up
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double s = seconds_since(t0);
        if (s < best) best = s;
    }
    return best;
}

// Water at 1 MHz: 1500 m/s, 1000 kg/m^3, 0.5 dB/(cm MHz).
inline void set_water(Medium& medium) {
    medium._soundspeed = 1500;
    medium._rho_density = 1000;
    medium._dBcmMHz = 0.5;
    medium._f0 = 1e6;
}

// q becomes the Gauss-Legendre rule of ndiv abscissas.
inline void set_gauss_rule(NumericalIntegration& q, int ndiv) {
    q.allocate_memory(ndiv);
    q.gauss_quadrature();
}

// A 1 x n real double row holding v.
inline mxArray* row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(1, static_cast<mwSize>(v.size()), mxREAL);
    for (std::size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = v[i];
    return a;
}

// A 1 x 1 medium structure as the plug-ins take it, the nine fields in this
// order: soundspeed, density, attenuationdBcmMHz, bloodperfusion, specificheat,
// specificheatofblood, thermalconductivity, nonlinearityparameter,
// powerlawexponent.
inline mxArray* medium_struct(const double (&values)[9]) {
    const char* names[] = {"soundspeed", "density", "attenuationdBcmMHz", "bloodperfusion", "specificheat",
                           "specificheatofblood", "thermalconductivity", "nonlinearityparameter", "powerlawexponent"};
    mxArray* medium = mxCreateStructMatrix(1, 1, 9, names);
    for (int i = 0; i < 9; ++i) mxSetField(medium, 0, names[i], mxCreateDoubleScalar(values[i]));
    return medium;
}

}  // namespace bench

#endif
