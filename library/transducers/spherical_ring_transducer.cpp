// Spherical ring: outer spherical cap minus inner spherical cap, CW pressure by
// the fast nearfield method and by the Rayleigh integral.
#include "transducers/spherical_ring_transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/spherical_cap.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

const double kTwoPi = transducer_two_pi;

}  // namespace

// A default ring has all radii 0, and R = 0 fails the R > 0 test in check_geometry, so each field
// operation on it stops at that check.
SphericalRingTransducer::SphericalRingTransducer()
    : Transducer(), inner_radius(0.0), outer_radius(0.0), geometric_focus(0.0) {}

SphericalRingTransducer::SphericalRingTransducer(double inner, double outer, double focus)
    : Transducer(), inner_radius(inner), outer_radius(outer), geometric_focus(focus) {}

// Only time_delay is set here; amplitude, phase and complex_weight keep whatever the Transducer
// base gives them.
SphericalRingTransducer::SphericalRingTransducer(double inner, double outer, double focus, double time_delay_)
    : Transducer(), inner_radius(inner), outer_radius(outer), geometric_focus(focus) {
    time_delay = time_delay_;
}

// complex_weight is amplitude·e^{i·phase}, fixed here from the arguments: amplitude 2 and phase
// π/2 give about (0, 2).
SphericalRingTransducer::SphericalRingTransducer(double inner, double outer, double focus, double amplitude_,
                                                 double phase_)
    : Transducer(), inner_radius(inner), outer_radius(outer), geometric_focus(focus) {
    amplitude = amplitude_;
    phase = phase_;
    complex_weight = std::complex<double>(amplitude_ * std::cos(phase_), amplitude_ * std::sin(phase_));
}

SphericalRingTransducer::~SphericalRingTransducer() {}

void SphericalRingTransducer::debug(int level) {
    Transducer::debug(level);
    std::cout << "inner radius: " << inner_radius << "\n";
    std::cout << "outer radius: " << outer_radius << "\n";
    std::cout << "geometric focus: " << geometric_focus << "\n";
}

void SphericalRingTransducer::mex_debug(int level) {
    Transducer::mex_debug(level);
    mexPrintf("inner radius: %f\n", inner_radius);
    mexPrintf("outer radius: %f\n", outer_radius);
    mexPrintf("geometric focus: %f\n\n", geometric_focus);
}

// Accepts only finite radii with 0 <= a_i <= a_o <= R and R > 0. For example, inner 0.01, outer
// 0.02, R 0.05 passes, but a NaN or outer 0.06 fails. A passing R is then also checked by the
// cap's own curvature rule.
void SphericalRingTransducer::check_geometry() const {
    const double ai = inner_radius, ao = outer_radius, R = geometric_focus;
    if (std::isfinite(ai) && std::isfinite(ao) && std::isfinite(R) && R > 0.0 && ai >= 0.0 && ai <= ao && ao <= R) {
        spherical_cap::check_curvature(R, "SphericalRingTransducer", "geometric_focus");
        return;
    }
    // snprintf cuts the message to the 256-byte buffer, so the text stays bounded whatever the %g
    // values print as.
    char text[256];
    std::snprintf(text, sizeof text,
                  "SphericalRingTransducer: the radii must satisfy 0 <= inner_radius <= outer_radius <= "
                  "geometric_focus with geometric_focus > 0 (inner %g, outer %g, geometric focus %g).",
                  ai, ao, R);
    mexErrMsgTxt(text);
}

// These operations give the ring no result and report status_not_implemented.
int SphericalRingTransducer::farfield_cw() { return status_not_implemented; }
int SphericalRingTransducer::fnm_cw_apodized() { return status_not_implemented; }
int SphericalRingTransducer::floatwave() { return status_not_implemented; }
int SphericalRingTransducer::fnm_cw_sse() { return status_not_implemented; }
int SphericalRingTransducer::lanewave() { return status_not_implemented; }
int SphericalRingTransducer::radiator_cw() { return status_not_implemented; }
int SphericalRingTransducer::taperwave() { return status_not_implemented; }
int SphericalRingTransducer::rayleigh_cw_sse() { return status_not_implemented; }
int SphericalRingTransducer::fnm_transient_behind_source() { return status_not_implemented; }
int SphericalRingTransducer::fnm_tsd_behind_source() { return status_not_implemented; }
int SphericalRingTransducer::fnm_tsd_sse() { return status_not_implemented; }
int SphericalRingTransducer::rayleigh_transient() { return status_not_implemented; }
int SphericalRingTransducer::kzk_transient() { return status_not_implemented; }
int SphericalRingTransducer::kzk_cw() { return status_not_implemented; }

// The TSD setup, call and teardown report shape_not_supported, a different status from the
// operations above.
int SphericalRingTransducer::init_fnm_tsd() { return shape_not_supported(); }
int SphericalRingTransducer::call_fnm_tsd() { return shape_not_supported(); }
int SphericalRingTransducer::free_fnm_tsd() { return shape_not_supported(); }

// The outer cap adds, the inner one (left out when its aperture is 0)
// subtracts, point by point.
int SphericalRingTransducer::cw_operation(bool nearfield) {
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    // The Rayleigh form scales by f0 rho w i and takes the stored frequency for
    // the wavenumber; the nearfield form falls back to 1 MHz when none is set.
    const std::complex<double> Q = (f0 * medium->_rho_density * complex_weight) * std::complex<double>(0.0, 1.0);
    const double f0k = nearfield ? frequency_for_wavenumber(f0) : f0;
    // The geometry is checked before the silent and zero-area tests, so bad radii are refused even
    // for an element that would add nothing.
    check_geometry();
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    // The wavenumber is 2π·f0k/c: c = 1500 and f0k = 1e6 give about 4189 rad/m. The attenuation
    // always takes the stored medium frequency, even when f0k is the nearfield fallback, and the
    // third value is the impedance ρc.
    const spherical_cap::CwConstants m{kTwoPi / (c / f0k), attenuation_np_per_m(medium->_dBcmMHz, medium->_f0),
                                       medium->_rho_density * c};
    spherical_cap::CapPass passes[2];
    const std::size_t count = cap_passes(passes);
    // The nearfield form weights by complex_weight alone, while the Rayleigh form weights by Q.
    spherical_cap::add_cw(*this, *global_coordinate_grid, integral, m, passes, count, nearfield, false,
                          nearfield ? complex_weight : Q);
    return status_ok;
}

// fnm_cw and rayleigh_cw differ only in the flag, which picks the frequency for the wavenumber and
// the weight.
int SphericalRingTransducer::fnm_cw() { return cw_operation(true); }
int SphericalRingTransducer::rayleigh_cw() { return cw_operation(false); }
