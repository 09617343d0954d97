/*
 * Computes the continuous-wave pressure of the flat ring at every grid point as the field of a
 * disc of the outer radius minus that of a disc of the inner radius, by either the fast nearfield
 * method or the Rayleigh integral. Both methods read the medium, the integration rule and the
 * global grid, and map each point into the element frame after InitializeRotationMatrix. They skip
 * points with z < 0 and add each point's sum through superpose_complex_pressure. The constructors
 * set the radii and, optionally, the time delay or the amplitude and phase; every other operation
 * reports that it is not offered.
 */
#include "transducers/ring_transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"
#include "core/numerical_integration.h"
#include "transducers/circular_transducer.h"

#include <cmath>
#include <complex>
#include <iostream>

using disc_field::angle_nodes;
using disc_field::midpoint_cosines;
using disc_field::radial_midpoints;
using disc_field::rim_chords;
using disc_field::wavenumber;

namespace {

const double kPi = transducer_pi;

}  // namespace

// Both radii are 0 here, so without_area() holds and every operation adds nothing until the radii
// differ.
RingTransducer::RingTransducer() : Transducer(), inner_radius(0.0), outer_radius(0.0) {}

RingTransducer::RingTransducer(double inner, double outer) : Transducer(), inner_radius(inner), outer_radius(outer) {}

RingTransducer::RingTransducer(double inner, double outer, double delay)
    : Transducer(), inner_radius(inner), outer_radius(outer) {
    time_delay = delay;
}

// Only this constructor forms complex_weight, as amp e^{i ph}; amp 2 and ph 0 give (2, 0).
RingTransducer::RingTransducer(double inner, double outer, double amp, double ph)
    : Transducer(), inner_radius(inner), outer_radius(outer) {
    amplitude = amp;
    phase = ph;
    complex_weight = std::complex<double>(amp * std::cos(ph), amp * std::sin(ph));
}

RingTransducer::~RingTransducer() {}

void RingTransducer::debug(int level) {
    Transducer::debug(level);
    std::cout << "inner radius: " << inner_radius << "\n";
    std::cout << "outer radius: " << outer_radius << "\n";
}

void RingTransducer::mex_debug(int level) {
    Transducer::mex_debug(level);
    mexPrintf("inner radius: %f\n", inner_radius);
    mexPrintf("outer radius: %f\n\n", outer_radius);
}

// Fast nearfield method: the disc sums of the outer radius b and the inner
// radius a in one loop over the angle nodes.
int RingTransducer::fnm_cw() {
    // Returns before any allocation, so a silent or zero-area ring still reports success.
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = inner_radius;
    const double b = outer_radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);

    WorkArray<double> C(N), Cb(N), Ca(N), W(N);
    // C and W receive the cosines and weights of the angle nodes; rim_chords then scales C for
    // each radius, and z^2 + Db is used as the squared distance R to a node on that rim.
    angle_nodes(*integral, C.data(), W.data());
    rim_chords(b, N, C.data(), Cb.data());
    rim_chords(a, N, C.data(), Ca.data());
    // Each disc's prefactor is rho c (radius / pi) times the complex weight, so the two rim sums
    // carry their own radius.
    const std::complex<double> Pb = medium->_rho_density * c * (b / kPi) * complex_weight;
    const std::complex<double> Pa = medium->_rho_density * c * (a / kPi) * complex_weight;

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        // Points behind the element plane get no addition and keep what the grid already holds.
        if (p.z < 0) continue;
        // Ez = e^{-(alpha + ik) z} is subtracted from each rim term, so each node contributes
        // e^{-(alpha + ik) R} - Ez.
        const std::complex<double> Ez = smart_exp(-alpha * p.z, -k * p.z);
        const double rho2 = p.x * p.x + p.y * p.y;
        const double rho = std::sqrt(rho2);
        const double z2 = p.z * p.z;
        const double Qb = b * b + rho2;
        const double Qa = rho2 + a * a;
        std::complex<double> S = 0.0;
        for (int j = 0; j < N; ++j) {
            // Qb and Qa are computed once per point, so only the Cb[j] rho term changes from node
            // to node.
            const double Db = Qb - Cb[j] * rho;
            const double R = std::sqrt(z2 + Db);
            S += W[j] * ((C[j] * rho - b) / Db) * Pb * (smart_exp(-alpha * R, -k * R) - Ez);
            // When a is 0 or below, the inner term is left out and the result is the outer disc
            // alone.
            if (a > 0) {
                const double Da = Qa - Ca[j] * rho;
                const double Ri = std::sqrt(z2 + Da);
                S -= W[j] * ((C[j] * rho - a) / Da) * Pa * (smart_exp(-alpha * Ri, -k * Ri) - Ez);
            }
        }
        superpose_complex_pressure(i, S);
    }
    return status_ok;
}

// Rayleigh integral: the midpoint grid of the outer disc minus that of the inner
// disc, both over the half disc on the side of the point's azimuth.
int RingTransducer::rayleigh_cw() {
    const int N = integral->get_npoints();
    const int npoints = global_coordinate_grid->npoints;
    const double a = inner_radius;
    const double b = outer_radius;
    const double c = medium->_soundspeed;
    const double f0 = medium->_f0;
    const double k = wavenumber(f0, c);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    // The Rayleigh prefactor is i 2 rho f0 times the weight; the 2 stands for the mirror half of
    // each disc, because the integrand depends on the azimuth only through cos phi.
    const std::complex<double> P = std::complex<double>(0.0, 2 * medium->_rho_density * f0) * complex_weight;
    // Unlike fnm_cw, this test runs after the constants are formed; either way nothing is added.
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    // There are N radial cells per disc and N azimuth cells over [0, pi]; with b = 0.01 and N = 4,
    // db = 0.0025 and dphi = pi/4.
    const double db = b / N;
    const double da = a / N;
    const double dphi = kPi / N;
    WorkArray<double> rb(N), rb2(N), ra(N), ra2(N), cos_phi(N);
    radial_midpoints(N, db, rb.data(), rb2.data());
    radial_midpoints(N, da, ra.data(), ra2.data());
    midpoint_cosines(N, dphi, cos_phi.data());

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        if (p.z < 0) continue;
        const double rho2 = p.x * p.x + p.y * p.y;
        const double rho = std::sqrt(rho2);
        const double G = p.z * p.z + rho2;
        std::complex<double> S = 0.0;
        for (int m = 0; m < N; ++m) {
            // Cell area r dr dphi, evaluated at the radial midpoint rb[m].
            const double Ab = db * rb[m] * dphi;
            const double Aa = ra[m] * da * dphi;
            for (int n = 0; n < N; ++n) {
                // Law of cosines: R^2 = r^2 + z^2 + rho^2 - 2 r rho cos phi, with G holding z^2 +
                // rho^2.
                const double R = std::sqrt(rb2[m] + G - 2 * rb[m] * rho * cos_phi[n]);
                S += (Ab * std::exp(-alpha * R) / R) * smart_exp(std::complex<double>(0.0, -k * R));
                if (a > 0) {
                    const double Ri = std::sqrt(ra2[m] + G - 2 * ra[m] * rho * cos_phi[n]);
                    S -= (Aa * std::exp(-alpha * Ri) / Ri) * smart_exp(std::complex<double>(0.0, -k * Ri));
                }
            }
        }
        superpose_complex_pressure(i, P * S);
    }
    return status_ok;
}

// Operations this shape does not offer (or not yet).
int RingTransducer::farfield_cw() { return status_not_implemented; }
int RingTransducer::fnm_cw_apodized() { return status_not_implemented; }
int RingTransducer::floatwave() { return status_not_implemented; }
int RingTransducer::fnm_cw_sse() { return status_not_implemented; }
int RingTransducer::lanewave() { return status_not_implemented; }
int RingTransducer::radiator_cw() { return status_not_implemented; }
int RingTransducer::taperwave() { return status_not_implemented; }
int RingTransducer::rayleigh_cw_sse() { return status_not_implemented; }
int RingTransducer::fnm_transient_behind_source() { return status_not_implemented; }
int RingTransducer::fnm_tsd_behind_source() { return status_not_implemented; }
int RingTransducer::fnm_tsd_sse() { return status_not_implemented; }
int RingTransducer::rayleigh_transient() { return status_not_implemented; }
int RingTransducer::kzk_transient() { return status_not_implemented; }
int RingTransducer::kzk_cw() { return status_not_implemented; }

// These three report through shape_not_supported(), not status_not_implemented.
int RingTransducer::init_fnm_tsd() { return shape_not_supported(); }
int RingTransducer::call_fnm_tsd() { return shape_not_supported(); }
int RingTransducer::free_fnm_tsd() { return shape_not_supported(); }
