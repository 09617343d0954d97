// Throughput of warmfield's relaxation sweeps on a 128^3 grid, beside a plain
// memory-bound loop (copy-and-add) over arrays of the same size.
#include "mexhost.h"

#include "bench_fixture.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    // With n = 128 every array holds 128^3 = 2,097,152 points.
    const mwSize n = 128;
    const int sweeps = 20;
    mexhost::Plugin plugin(mexhost::plugin_path("warmfield"));

    mwSize dims[3] = {n, n, n};
    mxArray* pressure = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxCOMPLEX);
    mxComplexDouble* p = mxGetComplexDoubles(pressure);
    // The real parts form a repeating ramp of 97 steps, 0 to 9.6e6, and the imaginary parts are 0.
    for (mwSize i = 0; i < n * n * n; ++i) p[i] = {1e5 * static_cast<double>(i % 97), 0.0};
    mxArray* medium = bench::medium_struct({1540, 1000, 0.5, 0.5, 3600, 3800, 0.5, 3.5, 1.1});
    std::vector<mxArray*> args = {pressure, medium, mxCreateDoubleScalar(1e-4), mxCreateDoubleScalar(1e-4),
                                  mxCreateDoubleScalar(1e-4), mxCreateDoubleScalar(sweeps)};
    // in holds const views of the same arrays, while args keeps them for destruction at the end.
    std::vector<const mxArray*> in(args.begin(), args.end());

    // The first call's outputs are destroyed at once, so first-call costs stay out of the timed
    // call.
    for (mxArray* w : plugin.call(1, in)) mxDestroyArray(w);  // warm-up
    auto t0 = std::chrono::steady_clock::now();
    std::vector<mxArray*> out = plugin.call(1, in);
    double t_call = bench::seconds_since(t0);
    // The count takes the interior only, a one-point border off each face: 126^3 = 2,000,376
    // points, times 20 sweeps gives about 40 million updates.
    const double interior = static_cast<double>(n - 2) * (n - 2) * (n - 2);
    const double updates = interior * sweeps;

    // Reference: each point read from two arrays and written once per pass, as a sweep at best does.
    std::vector<double> a(n * n * n, 1.0), b(n * n * n, 2.0);
    // Each pass reads a and b and writes a at every one of the 128^3 points.
    t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < sweeps; ++s)
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = a[i] * 0.5 + b[i];
    double t_copy = bench::seconds_since(t0);
    const double copies = static_cast<double>(a.size()) * sweeps;
    // Reading one result through a volatile keeps the reference loop's work in use.
    volatile double sink = a[a.size() / 2];
    (void)sink;

    std::printf("warmfield, %llu^3 grid, %d sweeps (call includes checks and heat source)\n",
                static_cast<unsigned long long>(n), sweeps);
    std::printf("  warmfield sweeps     : %8.1f M point updates/s  (%.3f s)\n", updates / t_call / 1e6, t_call);
    std::printf("  copy-and-add loop    : %8.1f M points/s         (%.3f s)\n", copies / t_copy / 1e6, t_copy);
    // A ratio below 1 means the sweep handles fewer points per second than the loop.
    std::printf("  ratio sweep/loop     : %8.3f\n", (updates / t_call) / (copies / t_copy));
    // These arrays were made outside any run_call, so nothing reclaims them unless they are
    // destroyed here.
    for (mxArray* a2 : out) mxDestroyArray(a2);
    for (mxArray* a2 : args) mxDestroyArray(a2);
    return 0;
}
