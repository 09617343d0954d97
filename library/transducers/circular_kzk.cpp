// The KZK solvers of the flat circular piston: the harmonic (continuous-wave)
// march and the time-domain march, on the x-z plane of the grid's lattice in the
// element's own frame (the disc at the origin radiating along +z).  Ranges are
// normalized by the Rayleigh distance k a^2 / 2 and radii by the disc radius.
#include "transducers/circular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/kzk_solver.h"

#include <cmath>

void CircularTransducer::INIT(int X, double* A, int M, int NH, int F) {
    kzk::init_source(X, A, M, NH, F > 0, 1.0);
}

double CircularTransducer::COEFF(double, double g, double* absorb, double* diffr, int NH, double alpha, int F) {
    const double G = F > 0 ? 1.0 + g : 1.0;
    kzk::coefficients(absorb, diffr, NH, alpha, G * G);
    return G;
}

double CircularTransducer::NONLIN(double g, double* A, int M, int NH, double* out, double N, int F) {
    const double G = F > 0 ? 1.0 + g : 1.0;
    kzk::nonlinear_terms(A, M, NH, out, N / G);
    return G;
}

void CircularTransducer::TRIDIA(double* rows, int M, double* x, double* b, double* w1, double* w2) {
    kzk::block_tridiagonal_solve(rows, M, x, b, w1, w2);
}

void CircularTransducer::Tridiag(float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w,
                                 float* g) {
    kzk::tridiagonal_solve(lo, hi, a, b, c, d, x, w, g);
}

int CircularTransducer::kzk_cw() {
    // The pieces of the march, through the element's own operations.
    class DiscOps : public kzk::HarmonicOps {
    public:
        DiscOps(CircularTransducer& t, int X, int M, int NH, int F, double alpha, double N)
            : t_(t), X_(X), M_(M), NH_(NH), F_(F), alpha_(alpha), N_(N) {}
        void init(double* A) override { t_.INIT(X_, A, M_, NH_, F_); }
        double coeff(double sigma, double g, double* absorb, double* diffr) override {
            return t_.COEFF(sigma, g, absorb, diffr, NH_, alpha_, F_);
        }
        void nonlin(double g, double* A, double* out) override { t_.NONLIN(g, A, M_, NH_, out, N_, F_); }
        void tridia(double* rows, int M, double* x, double* b, double* w1, double* w2) override {
            t_.TRIDIA(rows, M, x, b, w1, w2);
        }

    private:
        CircularTransducer& t_;
        int X_, M_, NH_, F_;
        double alpha_, N_;
    };

    CoordinateGrid const& grid = *global_coordinate_grid;
    // The solver fills the x-z plane of a lattice; a list of points has none.
    if (!grid.regular) return status_ok;
    const int nx = grid.nx, nz = grid.nz;
    const int NH = integral->kzk_harmonics;
    if (nx < 1 || nz < 1 || NH < 1) return status_ok;

    const float u0 = static_cast<float>(amplitude);
    const float f0 = static_cast<float>(medium->_f0);
    const double c = medium->_soundspeed;
    const float omega = static_cast<float>(f0 * transducer_two_pi);
    const float zR = static_cast<float>(radius * omega * radius * 0.5 / c);
    const float P0 = integral->kzk_parameters[0];
    const float P1 = integral->kzk_parameters[1];
    const float P2 = integral->kzk_parameters[2];
    const int F = integral->kzk_focal_flag;
    const int X = kzk::clamped_count(P0, 0, 1 << 20);
    const int M = kzk::clamped_count(static_cast<float>(X * P1), -1, 1 << 30);
    const double alpha =
        static_cast<float>(f0 / 1e6f) * (zR * medium->_dBcmMHz * 100.0 / kzk::decibels_per_neper);
    const double N = medium->_beta * radius * radius * omega * omega * u0 * 0.5 / (c * c * c);
    const double p0 = medium->_rho_density * u0 * c;

    kzk::HarmonicMarch march;
    march.M = M;
    march.NH = NH;
    // The spacing of the nodes that carry the source (x_r = r X / (M + 1)).
    march.dx = static_cast<double>(X) / (M + 1);
    march.extent = P0;
    march.growth = P2;
    march.nodes_per_radius = P1;
    march.stretched = F > 0;
    march.scale = p0;
    DiscOps ops(*this, X, M, NH, F, alpha, N);
    return kzk::run_element_harmonic(march, ops, grid, radius, zR, complex_pressure_real, complex_pressure_imag);
}

int CircularTransducer::kzk_transient() {
    if (excitation == nullptr) mexErrMsgTxt("A transient field operation needs the element's excitation.");
    CoordinateGrid const& grid = *global_coordinate_grid;
    TimeSamples const& tv = *time_vector;
    // The solver fills the x-z plane of a lattice; a list of points has none.
    if (!grid.regular) return status_ok;

    const float u0 = static_cast<float>(amplitude);
    const double c = medium->_soundspeed;
    const float dt = static_cast<float>(tv.deltat());
    const float fs = 1.0f / dt;
    const float f0 = static_cast<float>(excitation->f0);
    const float omega = static_cast<float>(static_cast<double>(f0) * transducer_two_pi);
    const float tau_min = static_cast<float>(tv.tmin() * omega);
    const float span = static_cast<float>((tv.tmax() - grid.zmax / c) * omega) - tau_min;
    // Counts beyond the int range are clipped (no memory could hold them anyway).
    const int ntau = kzk::clamped_count(std::floor(span * 0.5f / 3.1415927f * fs / f0 + 0.5f), 0, 1 << 30);
    const float dtau = span / ntau;
    const float Q0 = integral->kzk_parameters[0];
    const float Q1 = integral->kzk_parameters[1];
    const int M = kzk::clamped_count(static_cast<float>(kzk::clamped_count(Q0, -1, 1 << 30)) * Q1, -1, 1 << 30);
    const float zR = static_cast<float>(radius * omega * radius * 0.5 / c);
    const float alpha =
        static_cast<float>(f0 / 1e6f) * static_cast<float>(zR * medium->_dBcmMHz * 100.0 / kzk::decibels_per_neper);
    const float N = static_cast<float>(medium->_beta * radius * radius * omega * omega * u0 * 0.5 / (c * c * c));
    mexPrintf("    - Knonlinearity: %e\n", static_cast<double>(N));
    const double p0 = c * u0 * medium->_rho_density;

    kzk::TransientMarch march;
    march.M = M;
    march.nodes_per_radius = Q1;
    march.diffraction_scale = 1.0f;
    march.alpha = alpha;
    march.nonlinearity = N;
    march.omega = omega;
    march.tau_min = tau_min;
    march.dtau = dtau;
    march.ntau = ntau;
    march.focus_gain = 0.0f;
    march.tridiag = [this](float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w, float* g) {
        Tridiag(lo, hi, a, b, c, d, x, w, g);
    };
    march.warn_when_multivalued = false;
    return kzk::run_element_transient(march, grid, tv, *integral, excitation, f0, radius, zR, c, p0,
                                      transient_pressure);
}
