// Run time of the nearfield RF plug-ins on one scene: an 8-element linear array
// of 0.3 x 5 mm rectangles transmitting and receiving, 16 steered A-lines, 40
// scatterers.  fluxchannels recomputes every element's response for every
// A-line; glidechannels computes it once per scatterer and shifts it, at the
// cost of resampling.  Both make one FFT convolution per A-line, scatterer and
// receive element, which under the project's host (FFTW plans made per call)
// can outweigh the transient operations; glidesum makes one per A-line and
// scatterer.  Prints seconds per call.
#include "mexhost.h"

#include "bench_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

mxArray* scalar(double v) { return mxCreateDoubleScalar(v); }

using bench::row;

mxArray* linear_array(int n, int nal, double pitch, double c) {
    const char* fields[] = {"shape", "width", "height", "center", "euler", "amplitude", "time_delay"};
    mxArray* s = mxCreateStructMatrix(1, static_cast<mwSize>(n), 7, fields);
    for (int e = 0; e < n; ++e) {
        const double x = (e - (n - 1) / 2.0) * pitch;
        std::vector<double> amplitude(static_cast<std::size_t>(nal), 1.0), delay(static_cast<std::size_t>(nal));
        for (int k = 0; k < nal; ++k) {
            const double angle = (k - (nal - 1) / 2.0) * 0.02;  // steering, radians
            delay[static_cast<std::size_t>(k)] = (x * std::sin(angle) + 2e-3) / c;
        }
        mxSetField(s, e, "shape", mxCreateString("rect"));
        mxSetField(s, e, "width", scalar(0.3e-3));
        mxSetField(s, e, "height", scalar(5e-3));
        mxSetField(s, e, "center", row({x, 0.0, 0.0}));
        mxSetField(s, e, "euler", row({0.0, 0.0, 0.0}));
        mxSetField(s, e, "amplitude", row(amplitude));
        mxSetField(s, e, "time_delay", row(delay));
    }
    return s;
}

mxArray* structure(const std::vector<std::pair<const char*, double>>& f) {
    std::vector<const char*> names;
    for (const auto& p : f) names.push_back(p.first);
    mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
    for (const auto& p : f) mxSetField(s, 0, p.first, scalar(p.second));
    return s;
}

}  // namespace

int main() {
    const double c = 1540.0, fs = 40e6;
    const int nal = 16, nscat = 40;
    mxArray* array = linear_array(8, nal, 0.35e-3, c);
    const char* sf[] = {"x", "y", "z", "amplitude"};
    mxArray* sc = mxCreateStructMatrix(1, nscat, 4, sf);
    for (int s = 0; s < nscat; ++s) {
        mxSetField(sc, s, "x", scalar(((s * 37) % 21 - 10) * 0.2e-3));
        mxSetField(sc, s, "y", scalar(0.0));
        mxSetField(sc, s, "z", scalar(10e-3 + s * 0.25e-3));
        mxSetField(sc, s, "amplitude", scalar(1.0));
    }
    mxArray* medium = bench::medium_struct({c, 1000, 0.5, 0.5, 3600, 3800, 0.5, 3.5, 1.1});
    mxArray* pulse = structure({{"type", 1}, {"A0", 1}, {"f0", 5e6}, {"pulse_width", 0.6e-6}, {"B", 0}});
    std::vector<const mxArray*> args = {array,       array,        sc,         medium, scalar(fs),
                                        scalar(6.0), scalar(nal),  pulse,      pulse};

    auto time = [&](const char* name, double fs_sim) {
        mexhost::Plugin plugin(mexhost::plugin_path(name));
        std::vector<const mxArray*> a = args;
        mxArray* extra = nullptr;
        if (fs_sim > 0) a.push_back(extra = scalar(fs_sim));
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<mxArray*> out = plugin.call(1, a);
        const double seconds = bench::seconds_since(t0);
        for (mxArray* o : out) mxDestroyArray(o);
        if (extra != nullptr) mxDestroyArray(extra);
        return seconds;
    };

    const double flux = time("fluxchannels", 0.0);
    std::printf("8 tx x 8 rx rectangles, %d A-lines, %d scatterers, fs %.0f MHz\n", nal, nscat, fs / 1e6);
    std::printf("%-28s %8.3f s\n", "fluxchannels", flux);
    for (double factor : {4.0, 16.0}) {
        const double glide = time("glidechannels", factor * fs);
        std::printf("glidechannels fs_sim %2.0f fs    %8.3f s   (fluxchannels / glidechannels %.2f)\n", factor, glide,
                    flux / glide);
    }
    const double sum = time("glidesum", 0.0);
    std::printf("%-28s %8.3f s\n", "glidesum (fs_sim 4 fs)", sum);
    return 0;
}
