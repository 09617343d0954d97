// Run time of the impulse-response RF plug-ins (echoduet, echochannels, echosum)
// on a 16-element linear array of rectangles and a cloud of scatterers, with the
// number of element responses and convolutions each plug-in makes.
#include "mexhost.h"

#include "bench_fixture.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::row;

// n rectangles 0.3 mm apart along x; A-line k steers by a small delay slope.
mxArray* linear_array(int n, int alines) {
    // Each element gets seven fields; amplitude and time_delay are rows of alines values, one per
    // A-line, while the rest describe the rectangle itself.
    const char* names[] = {"shape", "width", "height", "center", "euler", "amplitude", "time_delay"};
    mxArray* s = mxCreateStructMatrix(1, n, 7, names);
    for (int e = 0; e < n; ++e) {
        // Centres the array on x = 0: for n = 16 the elements run from -7.5 x 0.3 = -2.25 mm to
        // +2.25 mm.
        const double x = (e - (n - 1) / 2.0) * 0.3e-3;
        std::vector<double> amp(alines, 1.0), delay(alines);
        // The delay grows linearly across the array, and A-line k has a slope k + 1 times the
        // first. For e = 8, n = 16, k = 1: 2 x 5 ns x 0.5 = 5 ns. Element 0 has zero delay on
        // every line.
        for (int k = 0; k < alines; ++k) delay[k] = (k + 1) * 5e-9 * e / n;
        mxSetField(s, e, "shape", mxCreateString("rect"));
        mxSetField(s, e, "width", mxCreateDoubleScalar(0.25e-3));
        mxSetField(s, e, "height", mxCreateDoubleScalar(5e-3));
        mxSetField(s, e, "center", row({x, 0, 0}));
        mxSetField(s, e, "euler", row({0, 0, 0}));
        mxSetField(s, e, "amplitude", row(amp));
        mxSetField(s, e, "time_delay", row(delay));
    }
    return s;
}

mxArray* scatterer_cloud(int n) {
    const char* names[] = {"x", "y", "z", "amplitude"};
    mxArray* s = mxCreateStructMatrix(1, n, 4, names);
    // A fixed seed gives the same cloud on every run, so timings compare the same scene.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> x(-3e-3, 3e-3), z(20e-3, 30e-3), a(0.5, 1.5);
    for (int i = 0; i < n; ++i) {
        mxSetField(s, i, "x", mxCreateDoubleScalar(x(rng)));
        mxSetField(s, i, "y", mxCreateDoubleScalar(0.0));
        mxSetField(s, i, "z", mxCreateDoubleScalar(z(rng)));
        mxSetField(s, i, "amplitude", mxCreateDoubleScalar(a(rng)));
    }
    return s;
}

}  // namespace

int main() {
    const int elements = 16, scatterers = 100, alines = 2;
    mxArray* medium = bench::medium_struct({1540, 1000, 0.5, 0.5, 3600, 3800, 0.5, 3.5, 1.1});
    const char* pnames[] = {"type", "A0", "f0", "pulse_width", "B"};
    // Pulse type 2 at 5 MHz, 0.6 us long; B is unused by this type here and left 0.
    const double pvalues[] = {2, 1, 5e6, 0.6e-6, 0};
    mxArray* pulse = mxCreateStructMatrix(1, 1, 5, pnames);
    for (int i = 0; i < 5; ++i) mxSetField(pulse, 0, pnames[i], mxCreateDoubleScalar(pvalues[i]));

    // The same pulse struct is passed as both the transmit and the receive pulse. The trailing
    // scalar 1 is a tenth argument that only echoduet is given.
    std::vector<mxArray*> args = {linear_array(elements, alines), linear_array(elements, alines),
                                  scatterer_cloud(scatterers), medium, mxCreateDoubleScalar(40e6),
                                  mxCreateDoubleScalar(4), mxCreateDoubleScalar(alines), pulse, pulse,
                                  mxCreateDoubleScalar(1)};
    // echochannels and echosum take the first nine arguments, echoduet all ten.
    std::vector<const mxArray*> nine(args.begin(), args.begin() + 9);
    std::vector<const mxArray*> ten(args.begin(), args.end());

    std::printf("%d x %d rectangles, %d scatterers, %d A-lines, fs 40 MHz\n", elements, elements, scatterers, alines);
    // 100 scatterers x 2 A-lines = 200 units of work.
    const double units = static_cast<double>(scatterers) * alines;
    struct Run {
        const char* name;
        const std::vector<const mxArray*>* in;
        // These counts come from the formulas below, not from the plug-ins. For example, echoduet
        // needs 200 x (16 + 256) = 54400 responses and 200 x 256 = 51200 convolutions, while
        // echosum needs 6400 responses and 200 convolutions.
        double responses, convolutions;
    } runs[] = {
        {"echoduet", &ten, units * (elements + elements * elements), units * elements * elements},
        {"echochannels", &nine, units * 2 * elements, units * elements},
        {"echosum", &nine, units * 2 * elements, units},
    };
    // Each plug-in is loaded and timed on a single call with no warm-up, so the time includes
    // everything that first call does.
    for (const Run& r : runs) {
        mexhost::Plugin plugin(mexhost::plugin_path(r.name));
        auto t0 = std::chrono::steady_clock::now();
        std::vector<mxArray*> out = plugin.call(1, *r.in);
        const double t = bench::seconds_since(t0);
        std::printf("  %-13s %8.3f s  %9.0f element responses  %8.0f convolutions  (%.1f us per convolution)\n",
                    r.name, t, r.responses, r.convolutions, 1e6 * t / r.convolutions);
        for (mxArray* a : out) mxDestroyArray(a);
    }
    mxDestroyArray(args[0]);
    mxDestroyArray(args[1]);
    mxDestroyArray(args[2]);
    mxDestroyArray(args[3]);
    mxDestroyArray(args[4]);
    mxDestroyArray(args[5]);
    mxDestroyArray(args[6]);
    mxDestroyArray(args[7]);
    // args[8] is the same array as args[7]; skipping index 8 destroys the shared pulse only once.
    mxDestroyArray(args[9]);
    return 0;
}
