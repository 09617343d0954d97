// Flat circular piston element: construction, diagnostics, the node tables its
// field operations share with the ring, and the operations it does not offer.
// The CW pressure is in circular_cw.cpp, the impulse response in
// circular_impulse.cpp, the transient pressure in circular_transient.cpp and
// the KZK marches in circular_kzk.cpp.
#include "transducers/circular_transducer.h"

#include "core/interrupt.h"
#include "core/numerical_integration.h"

#include <cmath>
#include <complex>
#include <iostream>

namespace {

const double kPi = transducer_pi;

}  // namespace

namespace disc_field {

// Maps each abscissa x on [-1, 1] to pi/2 (x + 1) and scales each weight by the same factor pi/2,
// so x = -1 goes to 0, x = 1 to pi, and weights that sum to 2 sum to pi; the caller's tables need
// get_npoints() entries.
void map_rule_to_half_turn(NumericalIntegration const& rule, double* node, double* weight) {
    const int n = rule.get_npoints();
    for (int j = 0; j < n; ++j) {
        node[j] = rule.get_abscissa(j) * kPi * 0.5 + kPi * 0.5;
        weight[j] = rule.get_weight(j) * kPi * 0.5;
    }
}

// Example: f = 1e6 and c = 1500 give a wavelength of 1.5e-3 and k of about 4189.
double wavenumber(double f, double c) { return transducer_two_pi / (c / f); }

void angle_nodes(NumericalIntegration const& rule, double* cos_psi, double* w) {
    // The mapped angles land in cos_psi first and are then replaced by their cosines in place; the
    // weights keep their mapped values.
    map_rule_to_half_turn(rule, cos_psi, w);
    for_each_polled(rule.get_npoints(), [&](int j) { cos_psi[j] = std::cos(cos_psi[j]); });
}

void rim_chords(double r, int N, double const* cos_psi, double* C2) {
    for (int j = 0; j < N; ++j) C2[j] = 2 * r * cos_psi[j];
}

// Example: N = 4 and dr = 0.25 give r = 0.125, 0.375, 0.625, 0.875.
void radial_midpoints(int N, double dr, double* r, double* r2) {
    for_each_polled(N, [&](int m) {
        r[m] = (m + 0.5) * dr;
        r2[m] = r[m] * r[m];
    });
}

void midpoint_cosines(int N, double dphi, double* cos_phi) {
    for_each_polled(N, [&](int m) { cos_phi[m] = std::cos((m + 0.5) * dphi); });
}

// The steps are set from n before the tables are filled, which the constructor body relies on; n =
// 4 and a = 0.01 give dr = 0.0025 and dphi = pi/4.
HalfDiscGrid::HalfDiscGrid(int n, double a) : N(n), dphi(kPi / n), dr(a / n), r(n), r2(n), cos_phi(n) {
    radial_midpoints(N, dr, r.data(), r2.data());
    midpoint_cosines(N, dphi, cos_phi.data());
}

}  // namespace disc_field

// Radius 0 makes without_area() true, so the impulse response and the Rayleigh transient add
// nothing.
CircularTransducer::CircularTransducer() : Transducer(), radius(0.0) {}

CircularTransducer::CircularTransducer(double r) : Transducer(), radius(r) {}

CircularTransducer::CircularTransducer(double r, double delay) : Transducer(), radius(r) { time_delay = delay; }

CircularTransducer::CircularTransducer(double r, double amp, double ph) : Transducer(), radius(r) {
    amplitude = amp;
    phase = ph;
    // Example: amp 2 and ph pi/2 give a weight of about (0, 2).
    complex_weight = std::complex<double>(amp * std::cos(ph), amp * std::sin(ph));
}

CircularTransducer::~CircularTransducer() {}

void CircularTransducer::debug(int level) {
    Transducer::debug(level);
    std::cout << "radius: " << radius << std::endl;
}

void CircularTransducer::mex_debug(int level) {
    Transducer::mex_debug(level);
    mexPrintf("radius: %f\n", radius);
}

// ---------------------------------------------------------------------------
// Operations this shape does not offer (or not yet).

int CircularTransducer::farfield_cw() { return status_not_implemented; }
int CircularTransducer::floatwave() { return status_not_implemented; }
int CircularTransducer::lanewave() { return status_not_implemented; }
int CircularTransducer::radiator_cw() { return status_not_implemented; }
int CircularTransducer::fnm_transient_behind_source() { return status_not_implemented; }
int CircularTransducer::fnm_tsd_behind_source() { return status_not_implemented; }

// Unlike the unimplemented operations above, the TSD set-up calls return the result of
// shape_not_supported().
int CircularTransducer::init_fnm_tsd() { return shape_not_supported(); }
int CircularTransducer::call_fnm_tsd() { return shape_not_supported(); }
int CircularTransducer::free_fnm_tsd() { return shape_not_supported(); }
