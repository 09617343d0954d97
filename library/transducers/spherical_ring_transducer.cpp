// Spherical ring: outer spherical cap minus inner spherical cap, CW pressure by
// the fast nearfield method and by the Rayleigh integral.
#include "transducers/spherical_ring_transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "transducers/spherical_transducer.h"

#include <cmath>
#include <cstdio>
#include <iostream>

using spherical_cap::Cap;

namespace {

const double kPi = transducer_pi;
const double kTwoPi = transducer_two_pi;

// Midpoint polar tables of one cap: theta_i, sin and cos.
void fill_theta(int n, double dtheta, double* theta, double* sintheta, double* costheta) {
    for (int i = 0; i < n; ++i) {
        theta[i] = i * dtheta + dtheta / 2.0;
        sintheta[i] = std::sin(theta[i]);
        costheta[i] = std::cos(theta[i]);
    }
}

}  // namespace

SphericalRingTransducer::SphericalRingTransducer()
    : Transducer(), inner_radius(0.0), outer_radius(0.0), geometric_focus(0.0) {}

SphericalRingTransducer::SphericalRingTransducer(double inner, double outer, double focus)
    : Transducer(), inner_radius(inner), outer_radius(outer), geometric_focus(focus) {}

SphericalRingTransducer::SphericalRingTransducer(double inner, double outer, double focus, double time_delay_)
    : Transducer(), inner_radius(inner), outer_radius(outer), geometric_focus(focus) {
    time_delay = time_delay_;
}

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

void SphericalRingTransducer::check_geometry() const {
    const double ai = inner_radius, ao = outer_radius, R = geometric_focus;
    if (std::isfinite(ai) && std::isfinite(ao) && std::isfinite(R) && R > 0.0 && ai >= 0.0 && ai <= ao && ao <= R)
        return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "SphericalRingTransducer: the radii must satisfy 0 <= inner_radius <= outer_radius <= "
                  "geometric_focus with geometric_focus > 0 (inner %g, outer %g, geometric focus %g).",
                  ai, ao, R);
    mexErrMsgTxt(text);
}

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

int SphericalRingTransducer::init_fnm_tsd() { return shape_not_supported(); }
int SphericalRingTransducer::call_fnm_tsd() { return shape_not_supported(); }
int SphericalRingTransducer::free_fnm_tsd() { return shape_not_supported(); }

int SphericalRingTransducer::fnm_cw() {
    const double f0 = medium->_f0;
    const double f0k = frequency_for_wavenumber(f0);
    const double c = medium->_soundspeed;
    const int N = integral->get_npoints();
    check_geometry();
    if (silent_amplitude(amplitude)) return status_ok;

    const int n = N > 0 ? N : 0;
    double* cospsi = static_cast<double*>(mxMalloc((n > 0 ? n : 1) * sizeof(double)));
    double* weight = static_cast<double*>(mxMalloc((n > 0 ? n : 1) * sizeof(double)));
    spherical_cap::fill_rim_nodes(integral, n, 1.0, cospsi, weight);
    const spherical_cap::CwConstants m{kTwoPi / (c / f0k), attenuation_np_per_m(medium->_dBcmMHz, medium->_f0), medium->_rho_density * c};
    const Cap outer = spherical_cap::make_cap(outer_radius, geometric_focus);
    const Cap inner = spherical_cap::make_cap(inner_radius, geometric_focus);
    InitializeRotationMatrix();
    const int npoints = global_coordinate_grid->npoints;
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const double r = std::sqrt(p.y * p.y + p.x * p.x);
        const double zc = p.z - geometric_focus;
        if (!spherical_cap::behind_shell(outer, r, zc))
            superpose_complex_pressure(i, spherical_cap::fnm_cw_value(outer, m, n, cospsi, weight, r, zc) *
                                              complex_weight);
        if (inner.a > 0.0 && !spherical_cap::behind_shell(inner, r, zc))
            superpose_complex_pressure(i, spherical_cap::fnm_cw_value(inner, m, n, cospsi, weight, r, zc) *
                                              (-complex_weight));
    }
    mxFree(weight);
    mxFree(cospsi);
    return status_ok;
}

int SphericalRingTransducer::rayleigh_cw() {
    const int N = integral->get_npoints();
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const std::complex<double> Q = (f0 * medium->_rho_density * complex_weight) * std::complex<double>(0.0, 1.0);
    check_geometry();
    if (silent_amplitude(amplitude)) return status_ok;

    const int n = N > 0 ? N : 0;
    const std::size_t bytes = (n > 0 ? n : 1) * sizeof(double);
    double* table[8];
    for (double*& t : table) t = static_cast<double*>(mxMalloc(bytes));
    double *phi = table[0], *cosphi = table[1];
    const double dphi = kPi / N;
    for (int j = 0; j < n; ++j) {
        phi[j] = j * dphi + dphi / 2.0;
        cosphi[j] = std::cos(phi[j]);
    }
    const double dtheta_o = std::asin(outer_radius / geometric_focus) / N;
    const double dtheta_i = std::asin(inner_radius / geometric_focus) / N;
    fill_theta(n, dtheta_o, table[2], table[3], table[4]);
    fill_theta(n, dtheta_i, table[5], table[6], table[7]);
    const spherical_cap::RayleighTables t_o{n, dphi, dtheta_o, cosphi, table[3], table[4]};
    const spherical_cap::RayleighTables t_i{n, dphi, dtheta_i, cosphi, table[6], table[7]};
    const double k = kTwoPi / (c / f0);
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, medium->_f0);
    const Cap outer = spherical_cap::make_cap(outer_radius, geometric_focus);
    const Cap inner = spherical_cap::make_cap(inner_radius, geometric_focus);
    InitializeRotationMatrix();
    const int npoints = global_coordinate_grid->npoints;
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const double r = std::sqrt(p.y * p.y + p.x * p.x);
        const double zc = p.z - geometric_focus;
        if (!spherical_cap::behind_shell(outer, r, zc))
            superpose_complex_pressure(i, Q * spherical_cap::rayleigh_sum(outer, t_o, k, alpha, r, zc));
        if (inner.a > 0.0 && !spherical_cap::behind_shell(inner, r, zc))
            superpose_complex_pressure(i, (-Q) * spherical_cap::rayleigh_sum(inner, t_i, k, alpha, r, zc));
    }
    for (int j = 7; j >= 0; --j) mxFree(table[j]);
    return status_ok;
}
