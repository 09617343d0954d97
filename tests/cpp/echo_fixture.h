// Builders and independent reference computations for the tests of the
// impulse-response imaging plug-ins (echoduet, echochannels, echosum).
#ifndef QUARN_TESTS_ECHO_FIXTURE_H
#define QUARN_TESTS_ECHO_FIXTURE_H

#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace echotest {

using testutil::Arena;

constexpr double kPi = 3.14159265358979;
constexpr double kSoundSpeed = 1540.0;
constexpr double kDensity = 1000.0;

// An imaging plug-in by name, and whether it takes dec_factor as argument 10.
struct ImagingPlugin {
    const char* name;
    bool dec_factor;  // takes dec_factor as argument 10
};

// The seven imaging plug-ins.
inline constexpr ImagingPlugin kImagingPlugins[] = {
    {"echoduet", true},       {"echochannels", false}, {"echosum", false},     {"glideduet", true},
    {"glidechannels", false}, {"glidesum", false},     {"fluxchannels", false},
};

// One element of a transducer array: its shape code, geometry fields, position
// and per-A-line amplitudes and delays.
struct Element {
    std::string shape = "rect";
    std::map<std::string, double> geometry = {{"width", 1e-3}, {"height", 0.5e-3}};
    double center[3] = {0.0, 0.0, 0.0};
    double euler[3] = {0.0, 0.0, 0.0};
    std::vector<double> amplitude = {1.0};
    std::vector<double> delay = {0.0};
};

inline Element rect(double x, std::vector<double> amplitude, std::vector<double> delay) {
    Element e;
    e.center[0] = x;
    e.amplitude = std::move(amplitude);
    e.delay = std::move(delay);
    return e;
}

inline Element disc(double radius, double x, std::vector<double> amplitude, std::vector<double> delay) {
    Element e;
    e.shape = "circ";
    e.geometry = {{"radius", radius}};
    e.center[0] = x;
    e.amplitude = std::move(amplitude);
    e.delay = std::move(delay);
    return e;
}

// An element of any shape and geometry at the origin, amplitude 1 and delay 0
// in one A-line.
inline Element shaped(const std::string& shape, std::map<std::string, double> geometry) {
    Element e;
    e.shape = shape;
    e.geometry = std::move(geometry);
    return e;
}

inline mxArray* row(const std::vector<double>& v) {
    mxArray* a = mxCreateDoubleMatrix(1, static_cast<mwSize>(v.size()), mxREAL);
    std::copy(v.begin(), v.end(), mxGetPr(a));
    return a;
}

// A 1 x n structure array; skip names the fields left out of the structure,
// separated by commas.
inline mxArray* transducer_array(Arena& arena, const std::vector<Element>& elements, const std::string& skip = "") {
    std::set<std::string> names = {"shape", "center", "euler", "amplitude", "time_delay"};
    for (const Element& e : elements)
        for (const auto& g : e.geometry) names.insert(g.first);
    for (std::size_t from = 0; from <= skip.size();) {
        const std::size_t comma = std::min(skip.find(',', from), skip.size());
        names.erase(skip.substr(from, comma - from));
        from = comma + 1;
    }
    std::vector<const char*> fields;
    for (const std::string& n : names) fields.push_back(n.c_str());
    mxArray* s = arena.own(
        mxCreateStructMatrix(1, static_cast<mwSize>(elements.size()), static_cast<int>(fields.size()), fields.data()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        auto set = [&](const std::string& name, mxArray* v) {
            if (names.count(name) != 0) mxSetField(s, i, name.c_str(), v);
            else mxDestroyArray(v);
        };
        set("shape", testutil::create_chars(e.shape));
        for (const auto& g : e.geometry) set(g.first, mxCreateDoubleScalar(g.second));
        set("center", row({e.center[0], e.center[1], e.center[2]}));
        set("euler", row({e.euler[0], e.euler[1], e.euler[2]}));
        set("amplitude", row(e.amplitude));
        set("time_delay", row(e.delay));
    }
    return s;
}

// Scatterers as {x, y, z, amplitude}.
inline mxArray* scatterers(Arena& arena, const std::vector<std::vector<double>>& points, const std::string& skip = "") {
    std::vector<const char*> fields;
    for (const char* n : {"x", "y", "z", "amplitude"})
        if (skip != n) fields.push_back(n);
    mxArray* s = arena.own(
        mxCreateStructMatrix(1, static_cast<mwSize>(points.size()), static_cast<int>(fields.size()), fields.data()));
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const int k = std::string("xyza").find(fields[f][0]);
            mxSetField(s, i, fields[f], mxCreateDoubleScalar(points[i][static_cast<std::size_t>(k)]));
        }
    return s;
}

inline mxArray* medium(Arena& arena, double density = kDensity, double soundspeed = kSoundSpeed) {
    return arena.structure({{"soundspeed", arena.scalar(soundspeed)},
                            {"density", arena.scalar(density)},
                            {"attenuationdBcmMHz", arena.scalar(0.5)},
                            {"bloodperfusion", arena.scalar(0.5)},
                            {"specificheat", arena.scalar(3600)},
                            {"specificheatofblood", arena.scalar(3800)},
                            {"thermalconductivity", arena.scalar(0.5)},
                            {"nonlinearityparameter", arena.scalar(3.5)},
                            {"powerlawexponent", arena.scalar(1.1)}});
}

// An analytic excitation (type 1 tone burst by default; b is the T-cubed decay rate).
inline mxArray* pulse(Arena& arena, double f0, double width, double type = 1, double a0 = 1.0, double b = 0.0) {
    return arena.structure({{"type", arena.scalar(type)},
                            {"A0", arena.scalar(a0)},
                            {"f0", arena.scalar(f0)},
                            {"pulse_width", arena.scalar(width)},
                            {"B", arena.scalar(b)}});
}

// An analytic excitation with one row per element: {type, A0, f0, pulse_width, B} each.
inline mxArray* pulse_rows(Arena& arena, const std::vector<std::vector<double>>& rows) {
    const char* fields[] = {"type", "A0", "f0", "pulse_width", "B"};
    mxArray* s = arena.own(mxCreateStructMatrix(1, static_cast<mwSize>(rows.size()), 5, fields));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int f = 0; f < 5; ++f) mxSetField(s, i, fields[f], mxCreateDoubleScalar(rows[i][f]));
    return s;
}

// The nine imaging arguments in their order, with medium() and the scalars fs,
// ndiv and the number of A-lines.
inline std::vector<const mxArray*> imaging_arguments(Arena& arena, const mxArray* tx, const mxArray* rx,
                                                     const mxArray* scatterer_array, double fs, double ndiv,
                                                     double nal, const mxArray* tx_pulse, const mxArray* rx_pulse) {
    return {tx, rx, scatterer_array, echotest::medium(arena), arena.scalar(fs), arena.scalar(ndiv), arena.scalar(nal),
            tx_pulse, rx_pulse};
}

// A sampled excitation (clip is its spectral threshold).
inline mxArray* sampled(Arena& arena, const std::vector<double>& signal, double ts, double w, double clip = 0.0) {
    mxArray* sig = arena.own(row(signal));
    return arena.structure({{"signal", sig},
                            {"ts", arena.scalar(ts)},
                            {"w", arena.scalar(w)},
                            {"clip_threshold", arena.scalar(clip)}});
}

// ---- Reference computations, written from the physics, not from the plug-ins.

inline std::vector<double> convolve(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.empty() || y.empty()) return {};
    std::vector<double> r(x.size() + y.size() - 1, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < y.size(); ++j) r[i + j] += x[i] * y[j];
    return r;
}

// MATLAB's gradient of a vector with spacing h.
inline std::vector<double> gradient(const std::vector<double>& x, double h) {
    const std::size_t n = x.size();
    std::vector<double> y(n, 0.0);
    if (n < 2) return y;
    y[0] = (x[1] - x[0]) / h;
    y[n - 1] = (x[n - 1] - x[n - 2]) / h;
    for (std::size_t i = 1; i + 1 < n; ++i) y[i] = (x[i + 1] - x[i - 1]) / (2 * h);
    return y;
}

// Spatial impulse response of a rectangle (half sides a, b) on its axis at depth
// z, at time t after emission: four corner rectangles of sides a and b.
inline double rect_axis_response(double t, double a, double b, double z, double c) {
    const double tz = std::fabs(z) / c, tfar = std::sqrt(a * a + b * b + z * z) / c;
    const double ta = std::sqrt(a * a + z * z) / c, tb = std::sqrt(b * b + z * z) / c;
    const double s2 = t * t * c * c - z * z;
    const double sigma = s2 > 0 ? std::sqrt(s2) : 0.0;
    double v = 0.0;
    if (t >= tz && t <= tfar) v += c / 4;
    if (t >= ta && t <= tfar && sigma >= a) v -= c / (2 * kPi) * std::acos(a / sigma);
    if (t >= tb && t <= tfar && sigma >= b) v -= c / (2 * kPi) * std::acos(b / sigma);
    return 4 * v;
}

// Spatial impulse response of a disc of radius r on its axis at depth z: c while
// the whole face is within reach of the sound, 0 otherwise.
inline double disc_axis_response(double t, double r, double z, double c) {
    return (t >= z / c && t <= std::sqrt(z * z + r * r) / c) ? c : 0.0;
}

// One element on the axis of a scatterer at depth z: its arrival window at fs and
// its response sampled on that window (times its amplitude).
struct AxisWindow {
    int begin = 0, end = 0;
    std::vector<double> samples;
};

template <class Response>
AxisWindow axis_window(Response response, double t_near, double t_far, double delay, double amplitude, double pw,
                       double fs) {
    AxisWindow w;
    const double dt = 1.0 / fs;
    w.begin = static_cast<int>(std::floor((t_near + delay) * fs));
    w.end = static_cast<int>(std::ceil((t_far + delay + pw) * fs));
    for (int k = 0; k < w.end - w.begin; ++k) {
        const double t = (k * dt + w.begin * dt) - delay;
        w.samples.push_back(response(t) * amplitude);
    }
    return w;
}

// Tone-burst derivative samples at 0, dt, ..., trunc(pw / dt) dt.
inline std::vector<double> tone_burst_derivative(double f0, double pw, double fs, double a0 = 1.0) {
    const int n = static_cast<int>(std::trunc(pw * fs));
    std::vector<double> d;
    for (int i = 0; i <= n; ++i) d.push_back(2 * kPi * a0 * f0 * std::cos(2 * kPi * f0 * (i / fs)));
    return d;
}

inline double echo_scale(double fs) {
    const double dt = 1.0 / fs;
    return kDensity * dt * dt * dt / (2 * kSoundSpeed * kSoundSpeed);
}

// Column of R rows holding the pair echo v placed from absolute sample begin,
// the first row standing for absolute sample start; then differentiated and
// scaled as RF data.
inline std::vector<double> rf_trace(const std::vector<double>& v, long begin, long start, std::size_t rows, double fs,
                                    double step_factor = 1.0) {
    std::vector<double> col(rows, 0.0);
    for (std::size_t m = 0; m < v.size(); ++m) {
        const long r = begin - start + static_cast<long>(m);
        if (r >= 0 && r < static_cast<long>(rows)) col[static_cast<std::size_t>(r)] += v[m];
    }
    std::vector<double> g = gradient(col, step_factor / fs);
    for (double& x : g) x *= echo_scale(fs);
    return g;
}

inline double max_abs(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Largest difference of two traces a and b whose first rows stand for the
// absolute samples sa and sb, on their common sample axis (a trace is 0 beyond
// its rows).
inline double aligned_difference(const std::vector<double>& a, long sa, const std::vector<double>& b, long sb) {
    auto at = [](const std::vector<double>& v, long s, long i) {
        const long k = i - s;
        return k >= 0 && k < static_cast<long>(v.size()) ? v[static_cast<std::size_t>(k)] : 0.0;
    };
    const long end = std::max(sa + static_cast<long>(a.size()), sb + static_cast<long>(b.size()));
    double d = 0.0;
    for (long i = std::min(sa, sb); i < end; ++i) d = std::max(d, std::fabs(at(a, sa, i) - at(b, sb, i)));
    return d;
}

inline std::vector<double> values(const mxArray* a) {
    const double* p = mxGetPr(a);
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

inline std::vector<mwSize> dims(const mxArray* a) {
    const mwSize* d = mxGetDimensions(a);
    return std::vector<mwSize>(d, d + mxGetNumberOfDimensions(a));
}

// ---- Decimation of echoduet and glideduet.
//
// With dec_factor 1, row i of a trace stands for absolute sample i + S1 (S1 the
// start index, the second output); with dec_factor d, row q stands for absolute
// sample (q + Sd) * d (Sd the decimated start index) and must hold the value
// that the dec_factor 1 trace of the same call has at that sample (0 past that
// trace's end, where the echo has long ended).

// X recovered from y = gradient(X, h) * scale, given X[0] = 0: the one-sided end
// of gradient gives X[1] = X[0] + h y[0] / scale and its central differences
// X[i + 1] = X[i - 1] + 2 h y[i] / scale.
inline std::vector<double> undo_gradient(const std::vector<double>& y, double h, double scale) {
    std::vector<double> x(y.size(), 0.0);
    if (y.size() > 1) x[1] = h * y[0] / scale;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) x[i + 1] = x[i - 1] + 2 * h * y[i] / scale;
    return x;
}

// A scene of a decimating plug-in: elements of both sides (one A-line per
// amplitude and delay value), scatterers as {x, y, z, amplitude}, the sampling
// rate and the pulse of both sides.
struct DecimationScene {
    const char* name;
    double fs;
    double pulse_type, f0, pulse_width;
    std::vector<Element> transmit, receive;
    std::vector<std::vector<double>> scatterers;
    int nal;
    bool negative_start;  // the delays put the start index below 0
};

// One run of a decimating plug-in: its two outputs for the nine imaging
// arguments and dec_factor dec.
using DecimatingRun = std::function<std::vector<mxArray*>(const std::vector<const mxArray*>& args, int dec)>;

// Checks, for dec_factor 2 to 5, on the scene run with ndiv, that row q of every
// trace equals the dec_factor 1 trace at the row's own time (see above), that
// the decimated start index is the dec_factor 1 index over dec (truncated), and
// that the start index is below 0 exactly when the scene says so.  scale is the
// plug-in's pulse-echo scale at the scene's fs, dt = 1 / fs.
//
// Tolerance.  Both runs add the same convolution values: with dec_factor 1 as
// samples, then differenced by "gradient" (one-sided at the trace's ends, (X[i
// + 1] - X[i - 1]) / 2h inside) and scaled; with a larger dec_factor as the
// same differences taken per scatterer, then scaled.  A row of a column that n
// scatterers fill differs between them only by the rounding of the weighting
// (two products), of the n sums, of the difference and of the final products:
// to first order at most (n + 6) u M / dt * scale in each, u = eps / 2, M the
// sum over the scatterers of the largest |X| of each alone (X the column
// before its derivative, recovered by undo_gradient from a dec_factor 1 run of
// that scatterer alone).  The check allows twice the sum of both, 2 (n + 6) eps
// M / dt * scale.  A row that held the sample one step (1/fs) early would be
// off by a fifth of a 5 MHz period or more: checked to exceed this by far.
// (At the dec_factor 1 trace's first and last rows no echo has arrived yet or
// is left, so their one-sided differences are checked in test_trace_convolution.)
inline void expect_decimated_rows_at_their_times(Arena& arena, const DecimatingRun& plugin, double ndiv,
                                                 const DecimationScene& scene, double scale) {
    const mxArray* tx = transducer_array(arena, scene.transmit);
    const mxArray* rx = transducer_array(arena, scene.receive);
    const mxArray* p = pulse(arena, scene.f0, scene.pulse_width, scene.pulse_type);
    auto run = [&](int dec, const std::vector<std::vector<double>>& points) {
        return plugin(imaging_arguments(arena, tx, rx, scatterers(arena, points), scene.fs, ndiv, scene.nal, p, p),
                      dec);
    };
    const double eps = 2.220446049250313e-16;
    const double dt = 1.0 / scene.fs;
    const std::vector<mxArray*> full = run(1, scene.scatterers);
    ASSERT_EQ(full.size(), 2u);
    const std::vector<mwSize> d1 = dims(full[0]);
    ASSERT_EQ(d1.size(), 4u);
    const std::size_t rows1 = d1[0], columns = d1[1] * d1[2] * d1[3];
    const long s1 = static_cast<long>(mxGetScalar(full[1]));
    EXPECT_EQ(s1 < 0, scene.negative_start) << "start index " << s1;
    const std::vector<double> y1 = values(full[0]);

    // M of every column: the scatterers' largest |X| added.
    std::vector<double> m(columns, 0.0);
    for (const std::vector<double>& point : scene.scatterers) {
        // Its own span and start index: only the largest |X| of each column counts.
        const std::vector<mxArray*> alone = run(1, {point});
        const std::vector<mwSize> da = dims(alone[0]);
        ASSERT_EQ(da.size(), 4u);
        ASSERT_EQ(da[1] * da[2] * da[3], columns);
        const std::size_t rows_alone = da[0];
        const std::vector<double> y = values(alone[0]);
        for (std::size_t c = 0; c < columns; ++c) {
            const std::vector<double> x =
                undo_gradient(std::vector<double>(y.begin() + static_cast<long>(c * rows_alone),
                                                  y.begin() + static_cast<long>((c + 1) * rows_alone)),
                              dt, scale);
            m[c] += max_abs(x);
        }
    }
    const double n = static_cast<double>(scene.scatterers.size());

    for (int dec : {2, 3, 4, 5}) {
        SCOPED_TRACE("dec_factor " + std::to_string(dec));
        const std::vector<mxArray*> out = run(dec, scene.scatterers);
        const std::vector<mwSize> d = dims(out[0]);
        ASSERT_EQ(d.size(), 4u);
        ASSERT_EQ(d[1] * d[2] * d[3], columns);
        const std::size_t rows = d[0];
        const long sd = static_cast<long>(mxGetScalar(out[1]));
        EXPECT_EQ(sd, s1 / dec);
        const std::vector<double> y = values(out[0]);
        // The dec_factor 1 trace of column c at absolute sample (q + sd) * dec +
        // shift, 0 outside it.
        auto at_row_time = [&](std::size_t c, std::size_t q, long shift) {
            const long i = (static_cast<long>(q) + sd) * dec + shift - s1;
            return i >= 0 && i < static_cast<long>(rows1) ? y1[c * rows1 + static_cast<std::size_t>(i)] : 0.0;
        };
        double kept_peak = 0.0;
        for (std::size_t c = 0; c < columns; ++c) {
            SCOPED_TRACE("column " + std::to_string(c));
            const double tol = 2.0 * (n + 6.0) * eps * m[c] / dt * scale;
            double moved = 0.0, peak = 0.0;
            for (std::size_t q = 0; q < rows; ++q) {
                const double want = at_row_time(c, q, 0);
                ASSERT_NEAR(y[c * rows + q], want, tol) << "row " << q;
                peak = std::max(peak, std::fabs(want));
                moved = std::max(moved, std::fabs(at_row_time(c, q, -1) - want));
            }
            if (peak > 0.0) {
                EXPECT_GT(moved, 1e3 * tol);
            }
            kept_peak = std::max(kept_peak, peak);
        }
        EXPECT_GT(kept_peak, 0.0);
    }
}

// The scenes.  Two transmit and two receive elements, two A-lines with their own
// amplitudes and delays.
//   At 50 MHz, a 5 MHz tone burst of 0.61 us: rectangles off the scatterers'
//   axes; three scatterers, two at the same lateral place half a sample
//   (two-way) apart in depth, one deeper; delays of fractions of a sample, and
//   a set that moves transmit element 0 of A-line 1 8 us earlier (and receive
//   element 1 a little), which puts the start index below 0.
//   At 100 MHz, a 5 MHz Hanning pulse of 0.6 us: a 1 x 0.5 mm rectangle at the
//   origin and one beside it on each side, one scatterer on the origin's axis at
//   5 mm; no delays, delays of fractions of a sample, and negative delays that
//   put the start index below 0 (at -32; -86 in the 50 MHz scene).
inline std::vector<DecimationScene> decimation_scenes() {
    const std::vector<std::vector<double>> three = {
        {0.3e-3, 0.0, 5.1e-3, 1.0}, {0.3e-3, 0.0, 5.1077e-3, -0.8}, {-0.8e-3, 0.2e-3, 6.3e-3, 0.5}};
    const std::vector<std::vector<double>> on_axis = {{0.0, 0.0, 5e-3, 1.0}};
    auto at50 = [&](const char* name, std::vector<double> tx0, std::vector<double> tx1, std::vector<double> rx0,
                    std::vector<double> rx1, bool negative) {
        return DecimationScene{name, 50e6, 1, 5e6, 0.61e-6,
                               {rect(-1e-3, {1.0, 0.5}, tx0), rect(1e-3, {0.8, 1.0}, tx1)},
                               {rect(-0.5e-3, {1.0, 0.7}, rx0), rect(0.7e-3, {0.6, 1.0}, rx1)},
                               three, 2, negative};
    };
    auto at100 = [&](const char* name, std::vector<double> tx0, std::vector<double> tx1, std::vector<double> rx0,
                     std::vector<double> rx1, bool negative) {
        return DecimationScene{name, 100e6, 2, 5e6, 0.6e-6,
                               {rect(0.0, {1.0, 0.5}, tx0), rect(1.2e-3, {0.8, 1.0}, tx1)},
                               {rect(0.0, {1.0, 0.7}, rx0), rect(-0.9e-3, {0.6, 1.0}, rx1)},
                               on_axis, 2, negative};
    };
    return {
        at50("50 MHz, delays of fractions of a sample", {0.0, 13e-9}, {7e-9, 0.0}, {0.0, 31e-9}, {21e-9, 3e-9},
             false),
        at50("50 MHz, negative delays", {0.0, -8e-6}, {7e-9, 0.0}, {0.0, 31e-9}, {21e-9, -0.37e-6}, true),
        at100("100 MHz, no delays", {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, false),
        at100("100 MHz, delays of fractions of a sample", {0.0, 13e-9}, {7e-9, 0.0}, {0.0, 31e-9},
              {21e-9, 3e-9}, false),
        at100("100 MHz, negative delays", {-5.5e-6, -5.47e-6}, {0.0, 17e-9}, {-1.3e-6, -1.26e-6}, {-0.257e-6, 0.0},
              true),
    };
}

}  // namespace echotest

#endif
