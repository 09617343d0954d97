// The KZK solvers of the spherical cap: the harmonic (continuous-wave) march and
// the time-domain march, on the x-z plane of the grid's lattice in the element's
// own frame (apex at the origin, axis along +z).  Ranges are normalized by the
// radius of curvature R and radii by the aperture radius a; the focusing gain
// G = k a^2 / (2 R) sets the source phase and the diffraction weight.
#include "transducers/spherical_transducer.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/kzk_solver.h"

#include <cmath>

void SphericalTransducer::INIT(int X, double* U, int Nr, int H, double G) {
    kzk::init_source(X, U, Nr, H, true, G);
}

void SphericalTransducer::COEFF(double, double, double* A, double* B, int H, double alpha, double G) {
    kzk::coefficients(A, B, H, alpha, G);
}

void SphericalTransducer::NONLIN(double, double* U, int Nr, int H, double* F, double b) {
    kzk::nonlinear_terms(U, Nr, H, F, b);
}

void SphericalTransducer::TRIDIA(double* M, int n, double* X, double* B, double* W, double* Q) {
    kzk::block_tridiagonal_solve(M, n, X, B, W, Q);
}

void SphericalTransducer::Tridiag(float lo, float hi, float* a, float* d, float* e, float* r, float* x,
                                  float* beta, float* gamma) {
    kzk::tridiagonal_solve(lo, hi, a, d, e, r, x, beta, gamma);
}

int SphericalTransducer::kzk_cw() {
    // The pieces of the march, through the element's own operations.
    class CapOps : public kzk::HarmonicOps {
    public:
        CapOps(SphericalTransducer& t, int X, int Nr, int H, double alpha, double G, double b)
            : t_(t), X_(X), Nr_(Nr), H_(H), alpha_(alpha), G_(G), b_(b) {}
        void init(double* U) override { t_.INIT(X_, U, Nr_, H_, G_); }
        double coeff(double sigma, double, double* A, double* B) override {
            t_.COEFF(sigma, sigma, A, B, H_, alpha_, G_);
            return G_;
        }
        void nonlin(double g, double* U, double* F) override { t_.NONLIN(g, U, Nr_, H_, F, b_); }
        void tridia(double* M, int n, double* x, double* b, double* w1, double* w2) override {
            t_.TRIDIA(M, n, x, b, w1, w2);
        }

    private:
        SphericalTransducer& t_;
        int X_, Nr_, H_;
        double alpha_, G_, b_;
    };

    CoordinateGrid const& grid = *global_coordinate_grid;
    // The solver fills the x-z plane of a lattice; a list of points has none.
    if (!grid.regular) return status_ok;
    const int nx = grid.nx, nz = grid.nz;
    const int H = integral->kzk_harmonics;
    if (nx < 1 || nz < 1 || H < 1) return status_ok;

    const float u0 = static_cast<float>(amplitude);
    const float p0 = integral->kzk_parameters[0];
    const float p1 = integral->kzk_parameters[1];
    const float p2 = integral->kzk_parameters[2];
    const float f0 = static_cast<float>(medium->_f0);
    const double c = medium->_soundspeed;
    const float omega = static_cast<float>(transducer_two_pi) * f0;
    const double R = ROC;
    const double G = (radius * omega * radius * 0.5 / c) / R;
    const int X = kzk::clamped_count(p0, 0, 1 << 20);
    const int Nr = kzk::clamped_count(static_cast<float>(X) * p1, -1, 1 << 30);
    const double alpha = (medium->_dBcmMHz * R * 100.0 / kzk::decibels_per_neper) * static_cast<float>(f0 / 1e6f);
    const double b = ((R * medium->_beta * omega * u0) / c) / c;
    const double scale = medium->_rho_density * u0 * c;

    kzk::HarmonicMarch march;
    march.M = Nr;
    march.NH = H;
    // The spacing of the nodes that carry the source (s_j = j X / (Nr + 1)).
    march.dx = static_cast<double>(X) / (Nr + 1);
    march.extent = p0;
    march.growth = p2;
    march.nodes_per_radius = p1;
    march.stretched = false;
    march.scale = scale;
    CapOps ops(*this, X, Nr, H, alpha, G, b);
    return kzk::run_element_harmonic(march, ops, grid, radius, R, complex_pressure_real, complex_pressure_imag);
}

int SphericalTransducer::kzk_transient() {
    spherical_cap::require_excitation(excitation, "SphericalTransducer");
    CoordinateGrid const& grid = *global_coordinate_grid;
    TimeSamples const& tv = *time_vector;
    // The solver fills the x-z plane of a lattice; a list of points has none.
    if (!grid.regular) return status_ok;

    const float u0 = static_cast<float>(amplitude);
    const double c = medium->_soundspeed;
    const double R = ROC;
    const float f0 = static_cast<float>(excitation->f0);
    const float omega = static_cast<float>(transducer_two_pi * f0);
    const float tau_min = static_cast<float>(omega * tv.tmin());
    const float span = static_cast<float>(omega * (tv.tmax() - grid.zmax / c)) - tau_min;
    // Counts beyond the int range are clipped (no memory could hold them anyway).
    const int ntau = kzk::clamped_count(std::floor(span / transducer_two_pi * (1.0 / tv.deltat()) / f0 + 0.5), 0,
                                        1 << 30);
    const float dtau = span / ntau;
    const float p0 = integral->kzk_parameters[0];
    const float p1 = integral->kzk_parameters[1];
    const int Nr = kzk::clamped_count(static_cast<float>(kzk::clamped_count(p0, -1, 1 << 30)) * p1, -1, 1 << 30);
    const float G = static_cast<float>((radius * omega * radius * 0.5 / c) / R);
    const float alpha = static_cast<float>((f0 / 1e6f) * (medium->_dBcmMHz * R * 100.0 / kzk::decibels_per_neper));
    const float b = static_cast<float>(((R * medium->_beta * omega * u0) / c) / c);
    const double scale = medium->_rho_density * c * u0;

    kzk::TransientMarch march;
    march.M = Nr;
    march.nodes_per_radius = p1;
    march.diffraction_scale = G;
    march.alpha = alpha;
    march.nonlinearity = b;
    march.omega = omega;
    march.tau_min = tau_min;
    march.dtau = dtau;
    march.ntau = ntau;
    march.focus_gain = G;
    march.tridiag = [this](float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w, float* g) {
        Tridiag(lo, hi, a, b, c, d, x, w, g);
    };
    march.warn_when_multivalued = true;
    return kzk::run_element_transient(march, grid, tv, *integral, excitation, f0, radius, R, c, scale,
                                      transient_pressure);
}
