// Shared inputs of the rectangular-element tests: one element's geometry,
// medium and weights, the grid built from points given in the element frame,
// and a runner for the CW methods.
#ifndef QUARN_TESTS_RECTANGLE_FIXTURE_H
#define QUARN_TESTS_RECTANGLE_FIXTURE_H

#include "grid_fixture.h"
#include "mexhost.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace rectfix {

using C = std::complex<double>;
using Method = int (RectangularTransducer::*)();

const double kPi = 3.14159265358979323846;

struct Vec3 {
    double x, y, z;
};

// A call's worth of inputs for one rectangular element.
struct Piston {
    double c = 1500.0, rho = 1000.0, dB = 0.0, f0 = 1e6;
    int ndiv = 64;
    double width = 4e-3, height = 6e-3;
    Vec3 center{0, 0, 0};
    Vec3 euler{0, 0, 0};
    double amplitude = 1.0, phase = 0.0;

    double lambda() const { return c / f0; }
    double k() const { return 2 * kPi * f0 / c; }
    double alpha() const { return dB * 100.0 * f0 / 1e6 / 8.685889638065037; }
    C weight() const { return std::polar(amplitude, phase); }

    // World point of a point given in the element frame: center + Ry(a) Rx(b) Rz(g) p.
    Vec3 to_world(Vec3 p) const {
        const double ca = std::cos(euler.x), sa = std::sin(euler.x);
        const double cb = std::cos(euler.y), sb = std::sin(euler.y);
        const double cg = std::cos(euler.z), sg = std::sin(euler.z);
        const Vec3 a{cg * p.x - sg * p.y, sg * p.x + cg * p.y, p.z};        // Rz
        const Vec3 b{a.x, cb * a.y - sb * a.z, sb * a.y + cb * a.z};          // Rx
        const Vec3 w{ca * b.x + sa * b.z, b.y, -sa * b.x + ca * b.z};         // Ry
        return {w.x + center.x, w.y + center.y, w.z + center.z};
    }
};

inline void fill_grid(CoordinateGrid& grid, const std::vector<Vec3>& world) { testutil::fill_point_list(grid, world); }

inline Medium make_medium(const Piston& s) {
    Medium m;
    m._soundspeed = s.c;
    m._rho_density = s.rho;
    m._dBcmMHz = s.dB;
    m._f0 = s.f0;
    return m;
}

// Runs one CW method of an element built from s at the given local points;
// warnings receives the call's warnings.
inline std::vector<C> cw_field(const Piston& s, const std::vector<Vec3>& local, Method method,
                        std::vector<std::string>* warnings = nullptr,
                        void (*prepare)(RectangularTransducer&) = nullptr) {
    std::vector<Vec3> world;
    for (const Vec3& p : local) world.push_back(s.to_world(p));
    std::vector<double> re(local.size(), 0.0), im(local.size(), 0.0);
    mexhost::clear_transcript();
    mexhost::run_call([&] {
        CoordinateGrid grid;
        fill_grid(grid, world);
        Medium medium = make_medium(s);
        NumericalIntegration q;
        q.allocate_memory(s.ndiv);
        q.gauss_quadrature();
        RectangularTransducer t(s.width, s.height, s.amplitude, s.phase);
        double center[3] = {s.center.x, s.center.y, s.center.z};
        double euler[3] = {s.euler.x, s.euler.y, s.euler.z};
        t.set_center(center);
        t.set_euler(euler);
        t.set_complex_pressure_pointers(re.data(), im.data());
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&q);
        t.set_medium(&medium);
        if (prepare != nullptr) prepare(t);
        EXPECT_EQ((t.*method)(), 0);
    });
    if (warnings != nullptr) *warnings = mexhost::warnings();
    std::vector<C> out;
    for (std::size_t i = 0; i < local.size(); ++i) out.emplace_back(re[i], im[i]);
    return out;
}

}  // namespace rectfix

#endif
