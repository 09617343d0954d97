// Running the field operations of one flat piston element on a list of points,
// inside one host call, for the disc and ring tests.
#ifndef QUARN_TESTS_CIRC_FIXTURE_H
#define QUARN_TESTS_CIRC_FIXTURE_H

#include "core/coordinate_grid.h"
#include "grid_fixture.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "core/transducer.h"
#include "mexhost.h"

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace circtest {

using cplx = std::complex<double>;

struct Point {
    double x, y, z;
};

// Water-like medium with attenuation, 1 MHz.
inline Medium water(double dBcmMHz = 0.5, double f0 = 1e6) {
    Medium m;
    m._f0 = f0;
    m._soundspeed = 1500;
    m._rho_density = 1000;
    m._dBcmMHz = dBcmMHz;
    return m;
}

inline double attenuation(const Medium& m) { return m._dBcmMHz * 100 * m._f0 / 1e6 / 8.685889638065037; }
// The library's 2 pi literal, so that phases over long paths agree to rounding.
inline double wavenumber(const Medium& m) { return 6.28318530717958 / (m._soundspeed / m._f0); }
// Propagation factor e^{-(alpha + ik) d}.
inline cplx E(const Medium& m, double d) { return std::exp(-cplx(attenuation(m), wavenumber(m)) * d); }

struct CwResult {
    std::vector<cplx> p;
    int status = -1;
};

// Wires element t to the points, the medium and an N-point rule and runs
// operation `op` once in a call of the host; returns what it added to zeroed
// buffers.
inline CwResult run_cw(Transducer& t, const std::function<int(Transducer&)>& op, const std::vector<Point>& pts,
                       Medium m, int N) {
    CwResult r;
    const int n = static_cast<int>(pts.size());
    std::vector<double> re(n, 0.0), im(n, 0.0);
    mexhost::run_call([&] {
        CoordinateGrid grid;
        testutil::fill_point_list(grid, pts);
        NumericalIntegration rule;
        rule.allocate_memory(N);
        rule.gauss_quadrature();
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&rule);
        t.set_medium(&m);
        t.set_complex_pressure_pointers(re.data(), im.data());
        r.status = op(t);
        t.set_global_coordinate_grid(nullptr);
        t.set_integral_pointer(nullptr);
        t.set_medium(nullptr);
    });
    for (int i = 0; i < n; ++i) r.p.emplace_back(re[i], im[i]);
    return r;
}

struct TransientResult {
    std::vector<double> t;     // sample times
    std::vector<double> h;     // entry k*npoints + i
    int status = -1;
    double begin = 0, end = 0;  // impulse window after impulse_begin_and_end_times
};

// Impulse window and response of element t at the points on the sample times
// tmin, tmin + dt, ... tmax.
inline TransientResult run_impulse(Transducer& t, const std::vector<Point>& pts, Medium m, double dt, double tmin,
                                   double tmax) {
    TransientResult r;
    const int n = static_cast<int>(pts.size());
    mexhost::run_call([&] {
        CoordinateGrid grid;
        testutil::fill_point_list(grid, pts);
        TimeSamples times;
        times.generatetimevectorfromminmaxdeltat(dt, tmin, tmax);
        for (int k = 0; k < times.nt; ++k) r.t.push_back(times.time_index_value(k));
        r.h.assign(static_cast<std::size_t>(times.nt) * n, 0.0);
        t.set_global_coordinate_grid(&grid);
        t.set_medium(&m);
        t.set_time_vector(&times);
        t.set_transient_pressure_pointer(r.h.data());
        t.impulse_begin_and_end_times();
        r.begin = t.get_impulse_begin_time();
        r.end = t.get_impulse_end_time();
        r.status = t.impulse_response();
        t.set_global_coordinate_grid(nullptr);
        t.set_time_vector(nullptr);
        t.set_medium(nullptr);
        t.set_transient_pressure_pointer(nullptr);
    });
    return r;
}

// Largest |a_i - b_i| over two equally long lists.
inline double max_difference(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::fmax(d, std::abs(a[i] - b[i]));
    return d;
}

}  // namespace circtest

#endif
