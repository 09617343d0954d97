// The example's 64-element linear array on a 200 x 200 x-z lattice, ndiv 8: seconds per
// call of floatwave and lanewave, beside a direct Rayleigh-integral sum over each face
// (a Gauss rule per face, refined until its error against a converged nearfield field
// is no larger than lanewave's), and the ratios.
#include "mexhost.h"

#include "bench_fixture.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/rectangular_transducer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

using cplx = std::complex<double>;
const double kPi = 3.14159265358979323846;
// Here lambda = 1.5 mm and k = 2 pi / lambda, about 4189 rad/m.
const double c = 1500, rho = 1000, f0 = 1e6, lambda = c / f0, k = 2 * kPi / lambda;
const int nelem = 64, nx = 200, nz = 200;
// The pitch is one wavelength, so the 64 elements span about 94.5 mm; each face is 1.35 mm wide
// and 10 mm high.
const double pitch = lambda, width = 0.9 * lambda, height = 10e-3;
// The lattice spans x from -30 to 30 mm with dx = 60/199, about 0.30 mm, and z from 1 to 80 mm
// with dz = 79/199, about 0.40 mm.
const double xmin = -30e-3, dx = 60e-3 / (nx - 1), zmin = 1e-3, dz = 79e-3 / (nz - 1);

// Element 0 sits at -31.5 pitches (-47.25 mm) and element 63 at +47.25 mm.
double element_x(int i) { return (i - (nelem - 1) / 2.0) * pitch; }
cplx weight(int i) {
    // r is the distance from the element centre to the point (0, 0, 40 mm).
    double r = std::sqrt(element_x(i) * element_x(i) + 40e-3 * 40e-3);
    // The phase is +k r, and the Rayleigh sum multiplies by exp(-ikR), so every element's centre
    // contribution arrives in phase at 40 mm depth on the axis. fmod keeps the angle in [0, 2 pi).
    return std::polar(1.0, std::fmod(k * r, 2 * kPi));
}

mxArray* scalar(double v) { return mxCreateDoubleScalar(v); }

mxArray* make_array() {
    const char* names[] = {"shape", "width", "height", "center", "euler", "amplitude", "phase"};
    mxArray* a = mxCreateStructMatrix(1, nelem, 7, names);
    for (int i = 0; i < nelem; ++i) {
        mxSetField(a, i, "shape", mxCreateString("rect"));
        mxSetField(a, i, "width", scalar(width));
        mxSetField(a, i, "height", scalar(height));
        // Only x is written; the y and z of the centre, and the Euler angles below, stay at the
        // zeros mxCreateDoubleMatrix starts with.
        mxArray* ctr = mxCreateDoubleMatrix(1, 3, mxREAL);
        mxGetPr(ctr)[0] = element_x(i);
        mxSetField(a, i, "center", ctr);
        mxSetField(a, i, "euler", mxCreateDoubleMatrix(1, 3, mxREAL));
        mxSetField(a, i, "amplitude", scalar(1));
        // The plug-ins get the same focusing as a phase, arg() folding it into (-pi, pi].
        mxSetField(a, i, "phase", scalar(std::arg(weight(i))));
    }
    return a;
}

mxArray* make_grid() {
    const char* names[] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax", "delta"};
    mxArray* g = mxCreateStructMatrix(1, 1, 7, names);
    // The 1e-12 margin keeps the last point, at xmin + 199 dx, within the bounds despite rounding.
    // ymin = ymax gives a single x-z plane.
    double v[] = {xmin, xmin + (nx - 1) * dx + 1e-12, 0, 0, zmin, zmin + (nz - 1) * dz + 1e-12};
    for (int i = 0; i < 6; ++i) mxSetField(g, 0, names[i], scalar(v[i]));
    mxArray* d = mxCreateDoubleMatrix(1, 3, mxREAL);
    // The y step stays 0 because there is only one y value.
    mxGetPr(d)[0] = dx, mxGetPr(d)[2] = dz;
    mxSetField(g, 0, "delta", d);
    return g;
}

struct Point {
    double x, z;
};

// Gauss-Legendre nodes and weights on [-1, 1] (Newton on the Legendre recurrence).
void gauss(int n, std::vector<double>& x, std::vector<double>& w) {
    x.assign(n, 0), w.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        // The initial guess is near the i-th root of P_n. Newton then refines it using P_n from
        // the three-term recurrence: after the loop, p1 holds P_n(t) and p0 holds P_{n-1}(t).
        double t = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = t;
            for (int j = 2; j <= n; ++j) {
                double p2 = ((2 * j - 1) * t * p1 - (j - 1) * p0) / j;
                p0 = p1, p1 = p2;
            }
            if (n == 1) p1 = t, p0 = 1;
            // This is the derivative identity P_n' = n (t P_n - P_{n-1}) / (t^2 - 1). For n = 1, t
            // starts at cos(pi/2) = 0, giving dp = 1, dt = 0, node 0 and weight 2.
            dp = n * (t * p1 - p0) / (t * t - 1);
            double dt = p1 / dp;
            t -= dt;
            // Stops once the Newton step is below 1e-16, or after 100 iterations.
            if (std::fabs(dt) < 1e-16) break;
        }
        x[i] = t, w[i] = 2 / ((1 - t * t) * dp * dp);
    }
}

// Rayleigh integral p = (i k rho c / 2 pi) sum_e w_e int exp(-ikR)/R dS with an n x m Gauss rule per face.
std::vector<cplx> rayleigh(const std::vector<Point>& pts, int n, int m) {
    std::vector<double> gx, wx, gy, wy;
    gauss(n, gx, wx);
    gauss(m, gy, wy);
    std::vector<cplx> out(pts.size(), 0.0);
    // The prefactor includes the Jacobian (width/2)(height/2) that maps the [-1, 1]^2 Gauss nodes
    // onto one face.
    const cplx pre = cplx(0, k * rho * c / (2 * kPi)) * (width / 2) * (height / 2);
    for (std::size_t p = 0; p < pts.size(); ++p) {
        cplx sum = 0;
        for (int e = 0; e < nelem; ++e) {
            cplx face = 0;
            for (int i = 0; i < n; ++i) {
                double ddx = pts[p].x - (element_x(e) + gx[i] * width / 2);
                for (int j = 0; j < m; ++j) {
                    double y = gy[j] * height / 2;
                    // Faces lie in z = 0 with y spanning +-height/2, and every field point has y =
                    // 0.
                    double R = std::sqrt(ddx * ddx + y * y + pts[p].z * pts[p].z);
                    // polar(1/R, -kR) is exp(-ikR)/R.
                    face += wx[i] * wy[j] * std::polar(1.0 / R, -k * R);
                }
            }
            sum += weight(e) * face;
        }
        out[p] = pre * sum;
    }
    return out;
}

// The double-precision nearfield field with a high-order rule: the reference.
std::vector<cplx> converged(const std::vector<Point>& pts) {
    std::vector<cplx> out;
    mexhost::run_call([&] {
        std::vector<double> flat(pts.size() * 3, 0.0);
        // flat holds all x values, then all y values (left zero), then all z values, each block
        // pts.size() long.
        for (std::size_t i = 0; i < pts.size(); ++i) flat[i] = pts[i].x, flat[i + 2 * pts.size()] = pts[i].z;
        CoordinateGrid grid;
        grid.CoordinateGridVector(flat.data(), static_cast<int>(pts.size()));
        Medium med;
        med._f0 = f0, med._soundspeed = c, med._rho_density = rho;
        NumericalIntegration q;
        // A 48-node rule, against the plug-ins' ndiv 8, serves as the reference.
        bench::set_gauss_rule(q, 48);
        std::vector<double> re(pts.size()), im(pts.size());
        for (int e = 0; e < nelem; ++e) {
            RectangularTransducer t(width, height, 1.0, std::arg(weight(e)));
            t.set_center(element_x(e), 0, 0);
            t.set_euler(0.0, 0.0, 0.0);
            t.set_complex_pressure_pointers(re.data(), im.data());
            t.set_global_coordinate_grid(&grid);
            t.set_integral_pointer(&q);
            t.set_medium(&med);
            t.fnm_cw();
        }
        for (std::size_t i = 0; i < pts.size(); ++i) out.emplace_back(re[i], im[i]);
    });
    return out;
}

double max_error(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    double e = 0;
    // This is the largest complex magnitude of the difference, in Pa; b must be at least as long
    // as a.
    for (std::size_t i = 0; i < a.size(); ++i) e = std::max(e, std::abs(a[i] - b[i]));
    return e;
}

template <typename F>
double seconds(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return bench::seconds_since(t0);
}

}  // namespace

int main() {
    mxArray* array = make_array();
    mxArray* grid = make_grid();
    // Attenuation and perfusion are 0, so the plug-ins see the same lossless medium as the
    // reference and the Rayleigh sum.
    mxArray* medium = bench::medium_struct({c, rho, 0, 0, 3600, 3800, 0.5, 3.5, 1.1});
    mxArray* ndiv = scalar(8);
    mxArray* freq = scalar(f0);
    std::vector<const mxArray*> args = {array, grid, medium, ndiv, freq};
    mexhost::Plugin floatwave(mexhost::plugin_path("floatwave"));
    mexhost::Plugin lanewave(mexhost::plugin_path("lanewave"));

    std::vector<mxArray*> out_float, out_lane;
    // Each plug-in is timed on one call, with no warm-up.
    double t_float = seconds([&] { out_float = floatwave.call(1, args); });
    double t_lane = seconds([&] { out_lane = lanewave.call(1, args); });

    // Error sample: every 10th lattice point along each axis.
    std::vector<Point> sample;
    std::vector<std::size_t> index;
    // Sampling every 10th point gives 20 x 20 = 400 sample points.
    for (int iz = 0; iz < nz; iz += 10)
        for (int ix = 0; ix < nx; ix += 10) {
            sample.push_back({xmin + ix * dx, zmin + iz * dz});
            // This index assumes x runs fastest in the plug-in's output.
            index.push_back(static_cast<std::size_t>(ix) + static_cast<std::size_t>(nx) * iz);
        }
    std::vector<cplx> ref = converged(sample), lane;
    const mxComplexDouble* pl = mxGetComplexDoubles(out_lane[0]);
    // Only lanewave's output is checked against the reference; floatwave is only timed.
    for (std::size_t i : index) lane.emplace_back(pl[i].real, pl[i].imag);
    const double lane_error = max_error(lane, ref);

    // Refine the per-face rule (across the element, then along it) until it is as accurate as lanewave.
    // The rule keeps the face's aspect ratio: n across the width, m along the height.
    int n = 1, m = 1;
    double ray_error = 0;
    for (;;) {
        // Here width/height = 0.135, so m = 10 gives n = 1 and m = 30 gives n = lround(4.05) = 4.
        n = std::max(1, static_cast<int>(std::lround(m * width / height)));
        ray_error = max_error(rayleigh(sample, n, m), ref);
        // The loop stops at m = 512 even if the accuracy is not reached; ray_error then reports
        // what was achieved.
        if (ray_error <= lane_error || m >= 512) break;
        // m grows by at least 1, otherwise by 20% truncated: 5 to 6, 10 to 12, 100 to 120.
        m = std::max(m + 1, static_cast<int>(m * 1.2));
    }
    // Time the Rayleigh sum on the sample and scale to the whole lattice.
    double t_sample = seconds([&] { rayleigh(sample, n, m); });
    // The run is scaled by lattice size over sample size, 40000 / 400 = 100, assuming cost is
    // linear in points.
    double t_ray = t_sample * (double(nx) * nz) / sample.size();

    double peak = 0;
    // The peak of the reference gives a scale for the printed errors.
    for (const cplx& v : ref) peak = std::max(peak, std::abs(v));
    std::printf("64-element linear array, %d x %d x-z lattice, ndiv 8, %d elements (peak |p| %.3g Pa)\n", nx, nz,
                nelem, peak);
    std::printf("  floatwave            : %8.3f s per call\n", t_float);
    std::printf("  lanewave             : %8.3f s per call   (max error %.2e Pa against a converged field)\n", t_lane,
                lane_error);
    std::printf("  Rayleigh sum (%3dx%3d Gauss per face): %8.3f s per call, scaled from %zu points (max error %.2e Pa)\n",
                n, m, t_ray, sample.size(), ray_error);
    // The goals are only printed; the program returns 0 whatever the ratios are.
    std::printf("  ratio Rayleigh/lanewave : %8.1f  (goal >= 20)\n", t_ray / t_lane);
    std::printf("  ratio floatwave/lanewave: %8.2f  (goal >= 2)\n", t_float / t_lane);

    for (mxArray* a : out_float) mxDestroyArray(a);
    for (mxArray* a : out_lane) mxDestroyArray(a);
    // This frees the five inputs built above; const_cast is needed because args holds const
    // pointers.
    for (const mxArray* a : args) mxDestroyArray(const_cast<mxArray*>(a));
    return 0;
}
