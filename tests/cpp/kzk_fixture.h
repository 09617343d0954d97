// Running the KZK solvers of an element on an x-z lattice in water: the CW
// field of every harmonic, and the transient field under a tone burst.
#ifndef QUARN_TESTS_KZK_FIXTURE_H
#define QUARN_TESTS_KZK_FIXTURE_H

#include "core/coordinate_grid.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "core/transducer.h"
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

namespace kzktest {

using cd = std::complex<double>;

inline const double kTwoPi = 6.28318530717958;
inline const double kC = 1500.0, kRho = 1000.0, kF0 = 1e6;

inline Medium water(double dB = 0.0, double beta = 0.0) {
    Medium m;
    m._f0 = kF0;
    m._soundspeed = kC;
    m._rho_density = kRho;
    m._dBcmMHz = dB;
    m._beta = beta;
    return m;
}

struct Lattice {
    double xmin, xmax, dx, zmin, zmax, dz;
};

// CW field of an element on the x-z lattice: NH planes of nx nz values.
struct CwField {
    int nx = 0, nz = 0, nh = 0;
    std::vector<double> re, im;
    cd at(int h, int iz, int ix) const {
        const int q = h * nx * nz + iz * nx + ix;
        return cd(re[q], im[q]);
    }
};

inline CwField run_cw(Transducer& t, Medium m, Lattice L, float p0, float p1, float p2, int nh, int focal) {
    CwField f;
    mexhost::run_call([&] {
        CoordinateGrid g;
        g.RegularCoordinateGrid(L.xmin, L.xmax, 0, 0, L.zmin, L.zmax, L.dx, 0, L.dz);
        NumericalIntegration q;
        q.cw_set_kzk_parameters(p0, p1, p2, nh, focal);
        f.nx = g.nx;
        f.nz = g.nz;
        f.nh = nh;
        // Garbage first: the solver assigns every value.
        f.re.assign(static_cast<std::size_t>(nh) * g.nx * g.nz, 7.0);
        f.im.assign(f.re.size(), 7.0);
        t.set_global_coordinate_grid(&g);
        t.set_medium(&m);
        t.set_integral_pointer(&q);
        t.set_complex_pressure_pointers(f.re.data(), f.im.data());
        EXPECT_EQ(t.kzk_cw(), 0);
    });
    return f;
}

// Transient field of an element driven by a tone burst of the given cycles.
struct TransientField {
    int npoints = 0, nt = 0;
    double tmin = 0.0, dt = 0.0;
    std::vector<double> p;
    std::vector<double> z;  // range of every point
    double sample(int k, int q) const { return p[static_cast<std::size_t>(k) * npoints + q]; }
    // Amplitude of harmonic h at point q over the retarded window [t0, t1).
    double harmonic(int q, int h, double t0, double t1) const {
        cd s = 0.0;
        int n = 0;
        for (int k = 0; k < nt; ++k) {
            const double t = tmin + k * dt - z[q] / kC;
            if (t < t0 || t >= t1) continue;
            s += sample(k, q) * std::exp(cd(0.0, h * kTwoPi * kF0 * (tmin + k * dt)));
            ++n;
        }
        return 2.0 * std::abs(s) / n;
    }
};

inline TransientField run_transient(Transducer& t, Medium m, Lattice L, float const (&params)[5], int cycles,
                             double tmin, double dt) {
    TransientField f;
    mexhost::run_call([&] {
        CoordinateGrid g;
        g.RegularCoordinateGrid(L.xmin, L.xmax, 0, 0, L.zmin, L.zmax, L.dx, 0, L.dz);
        NumericalIntegration q;
        q.set_kzk_parameters(params[0], params[1], params[2], params[3], params[4]);
        const double tmax = L.zmax / kC + tmin + (cycles + 8) / kF0;
        TimeSamples tv(dt, tmin, tmax);
        ToneBurst drive(1.0, kF0, cycles / kF0, 0.0, 1);
        f.npoints = g.npoints;
        f.nt = tv.nt;
        f.tmin = tmin;
        f.dt = dt;
        f.p.assign(static_cast<std::size_t>(tv.nt) * g.npoints, 7.0);
        for (int i = 0; i < g.npoints; ++i) f.z.push_back(g.spatial_index_value(i).z);
        t.set_global_coordinate_grid(&g);
        t.set_medium(&m);
        t.set_integral_pointer(&q);
        t.set_time_vector(&tv);
        t.set_transient_pressure_pointer(f.p.data());
        t.excitation = &drive;
        EXPECT_EQ(t.kzk_transient(), 0);
        t.excitation = nullptr;
    });
    return f;
}

}  // namespace kzktest

#endif
