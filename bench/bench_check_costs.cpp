// Run time of the workloads on which the input and range checks could cost the
// most: 64 elements of a 5 MHz linear array (pitch lambda/2, 0.9 pitch x 5 mm
// rectangles) focused at 20 mm on one A-line, scatterers 8-32 mm deep, ndiv 6,
// fs 50 MHz: fluxchannels and glidechannels with a t-cubed pulse (B = 1e7, every
// delay of every node checked against the decomposition's range), echochannels
// with a Hanning pulse of 0.61 us (every fft, ifft and gradient result checked;
// 30.5 samples, which every build counts alike, where 0.6 us, a quotient of
// 29.999999999999996, counts as 30 here and as 29 in earlier builds); and
// warmfield on a 64^3 grid, 50 sweeps (input and output scanned); floatwave,
// lanewave and taperwave (the array's elements as discs of 0.14 mm radius, cosine
// weighting) on a 41 x 41 lattice across the focus in the x-z plane, ndiv 16
// (every point, ring and node polled for an interrupt).
//   bench_check_costs [workload|all [scatterers [plug-in folder]]]
// Prints the time of the second call of each (the first warms up).  The plug-in
// folder (default: this build's) lets bench/measure_check_costs.sh run another
// build's plug-ins through the same host.
#include "mexhost.h"

#include "bench_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::row;

mxArray* scalar(double v) { return mxCreateDoubleScalar(v); }

// The linear array as rectangles, or as discs of 0.14 mm radius.
mxArray* focused_array(bool discs = false) {
    const int n = 64;
    const double c = 1540, f0 = 5e6, pitch = c / f0 / 2, focus = 20e-3;
    const char* names[] = {"shape", "width", "height", "center", "euler", "amplitude", "time_delay", "radius"};
    mxArray* s = mxCreateStructMatrix(1, n, discs ? 8 : 7, names);
    const double edge = std::hypot((n - 1) / 2.0 * pitch, focus);
    for (int e = 0; e < n; ++e) {
        const double x = (e - (n - 1) / 2.0) * pitch;
        mxSetField(s, e, "shape", mxCreateString(discs ? "circ" : "rect"));
        if (discs) mxSetField(s, e, "radius", scalar(0.14e-3));
        mxSetField(s, e, "width", scalar(0.9 * pitch));
        mxSetField(s, e, "height", scalar(5e-3));
        mxSetField(s, e, "center", row({x, 0, 0}));
        mxSetField(s, e, "euler", row({0, 0, 0}));
        mxSetField(s, e, "amplitude", scalar(1));
        // The outer elements fire first.
        mxSetField(s, e, "time_delay", scalar((edge - std::hypot(x, focus)) / c));
    }
    return s;
}

// n scatterers spread over |x| <= 4 mm and 8-32 mm deep (golden-ratio steps).
mxArray* scatterers(int n) {
    const char* names[] = {"x", "y", "z", "amplitude"};
    mxArray* s = mxCreateStructMatrix(1, n, 4, names);
    for (int k = 0; k < n; ++k) {
        mxSetField(s, k, "x", scalar(4e-3 * std::sin(k * 2.4)));
        mxSetField(s, k, "y", scalar(0));
        mxSetField(s, k, "z", scalar(8e-3 + 24e-3 * std::fmod(k * 0.618034, 1.0)));
        mxSetField(s, k, "amplitude", scalar(1));
    }
    return s;
}

mxArray* pulse(int type) {
    const char* names[] = {"type", "A0", "f0", "pulse_width", "B"};
    const double tcubed[] = {3, 1, 5e6, 1.5e-6, 1e7}, hanning[] = {2, 1, 5e6, 0.61e-6, 0};
    const double* v = type == 3 ? tcubed : hanning;
    mxArray* s = mxCreateStructMatrix(1, 1, 5, names);
    for (int i = 0; i < 5; ++i) mxSetField(s, 0, names[i], scalar(v[i]));
    return s;
}

mxArray* medium() { return bench::medium_struct({1540, 1000, 0.5, 0.5, 3600, 3800, 0.5, 3.5, 1.1}); }

std::vector<mxArray*> imaging_arguments(int type, int n) {
    return {focused_array(), focused_array(), scatterers(n), medium(), scalar(50e6), scalar(6), scalar(1),
            pulse(type), pulse(type)};
}

// A 64^3 focused-looking complex field: a Gaussian spot with a phase ramp along z.
std::vector<mxArray*> warmfield_arguments() {
    const mwSize n = 64;
    mwSize dims[3] = {n, n, n};
    mxArray* p = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxCOMPLEX);
    mxComplexDouble* v = mxGetComplexDoubles(p);
    for (mwSize k = 0; k < n; ++k)
        for (mwSize j = 0; j < n; ++j)
            for (mwSize i = 0; i < n; ++i) {
                const double x = -1 + 2.0 * i / (n - 1), y = -1 + 2.0 * j / (n - 1), z = -1 + 2.0 * k / (n - 1);
                const double a = 1e5 * std::exp(-(x * x + y * y + 4 * z * z));
                v[i + n * (j + n * k)] = {a * std::cos(3 * z), a * std::sin(3 * z)};
            }
    return {p, medium(), scalar(1e-4), scalar(1e-4), scalar(1e-4), scalar(50)};
}

// The CW plug-ins: x from -10 to 10 mm and z from 5 to 45 mm in 41 steps each.
std::vector<mxArray*> cw_arguments(const std::string& name) {
    const char* names[] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax", "delta"};
    mxArray* grid = mxCreateStructMatrix(1, 1, 7, names);
    const double bounds[] = {-10e-3, 10e-3, 0, 0, 5e-3, 45e-3};
    for (int i = 0; i < 6; ++i) mxSetField(grid, 0, names[i], scalar(bounds[i]));
    mxSetField(grid, 0, "delta", row({0.5e-3, 0, 1e-3}));
    const bool discs = name == "taperwave";
    std::vector<mxArray*> args = {focused_array(discs), grid, medium(), scalar(16), scalar(5e6)};
    if (discs) args.push_back(scalar(1));
    return args;
}

bool is_cw(const std::string& name) { return name == "floatwave" || name == "lanewave" || name == "taperwave"; }

double run(const std::string& folder, const std::string& name, int n) {
    std::vector<mxArray*> args = name == "warmfield"      ? warmfield_arguments()
                                 : is_cw(name)            ? cw_arguments(name)
                                 : name == "echochannels" ? imaging_arguments(2, n)
                                                          : imaging_arguments(3, n);
    std::vector<const mxArray*> in(args.begin(), args.end());
    const std::string path = folder.empty() ? mexhost::plugin_path(name) : folder + "/" + name + ".so";
    mexhost::Plugin plugin(path);
    for (mxArray* a : plugin.call(1, in)) mxDestroyArray(a);  // warm-up
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<mxArray*> out = plugin.call(1, in);
    const double t = bench::seconds_since(t0);
    // A hash of the output's bytes (FNV-1a; a complex output's real and imaginary
    // parts interleaved), so that two builds' answers can be compared bit for bit.
    std::uint64_t hash = 14695981039346656037ull;
    const bool complex = mxIsComplex(out[0]);
    const unsigned char* bytes = complex ? reinterpret_cast<const unsigned char*>(mxGetComplexDoubles(out[0]))
                                         : reinterpret_cast<const unsigned char*>(mxGetPr(out[0]));
    for (std::size_t i = 0; i < mxGetNumberOfElements(out[0]) * sizeof(double) * (complex ? 2 : 1); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    std::printf("  %-13s %8.3f s   output hash %016llx\n", name.c_str(), t, static_cast<unsigned long long>(hash));
    for (mxArray* a : out) mxDestroyArray(a);
    for (mxArray* a : args) mxDestroyArray(a);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "all";
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::string folder = argc > 3 ? argv[3] : "";
    const char* all[] = {"fluxchannels", "glidechannels", "echochannels", "warmfield",
                         "floatwave",    "lanewave",      "taperwave"};
    std::printf("64 focused elements, one A-line, %d scatterers 8-32 mm deep, ndiv 6, fs 50 MHz; warmfield 64^3, 50 "
                "sweeps; CW fields of the array on 41 x 41 points, ndiv 16\n",
                n);
    for (const char* name : all)
        if (which == "all" || which == name) run(folder, name, n);
    return 0;
}
