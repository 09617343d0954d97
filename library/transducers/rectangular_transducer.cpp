// Flat rectangular piston element: construction, diagnostics, the far field
// and the operations it does not offer.  The CW nearfield pressure is in
// rectangular_fnm_cw.cpp, the Rayleigh sums in rectangular_rayleigh.cpp, the
// impulse response in rectangular_impulse.cpp and the transient pressure in
// rectangular_transient.cpp.
#include "transducers/rectangular_transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numeric_helpers.h"

#include <cmath>
#include <complex>
#include <iostream>

// ---------------------------------------------------------------------------
// Construction and diagnostics

RectangularTransducer::RectangularTransducer() : Transducer(), width(0.0), height(0.0) { clear_tsd_buffers(); }

// The face spans |x| <= w/2 and |y| <= h/2, and neither size is checked. A width or height of 0
// makes without_area true, so each field operation returns at once and adds nothing.
// clear_tsd_buffers runs before any use so that free_fnm_tsd, which releases only non-null
// pointers, has nothing to release on a fresh element.
RectangularTransducer::RectangularTransducer(double w, double h) : Transducer(), width(w), height(h) {
    clear_tsd_buffers();
}

RectangularTransducer::RectangularTransducer(double w, double h, double delay) : RectangularTransducer(w, h) {
    Transducer::set_time_delay(delay);
}

RectangularTransducer::RectangularTransducer(double w, double h, double amp, double ph)
    : RectangularTransducer(w, h) {
    Transducer::set_amplitude(amp);
    set_phase(ph);
    // The weight is amplitude times e^(i phase), and farfield multiplies its source strength by
    // it. For example, amp 2 and ph pi/2 give about (0, 2).
    complex_weight = std::complex<double>(amplitude * std::cos(phase), amplitude * std::sin(phase));
}

RectangularTransducer::~RectangularTransducer() {}

// Only marks the element as holding no buffers; it releases nothing. Calling it while buffers from
// init_fnm_tsd are held would lose them.
void RectangularTransducer::clear_tsd_buffers() {
    tsd_split_abscissa_sq = nullptr;
    tsd_x_abscissa = nullptr;
    tsd_y_abscissa = nullptr;
    tsd_x_weight = nullptr;
    tsd_y_weight = nullptr;
    tsd_split_weight = nullptr;
    tsd_trace = nullptr;
    tsd_spatial_terms1 = nullptr;
    tsd_spatial_terms2 = nullptr;
    tsd_spatial_terms3 = nullptr;
    tsd_spatial_terms4 = nullptr;
    tsd_temporal_terms = nullptr;
    tsd_buffer_order = 0;
    tsd_buffer_samples = 0;
    tsd_buffer_terms = 0;
}

void RectangularTransducer::debug(int level) {
    Transducer::debug(level);
    std::cout << "Width:" << width << "\nHeight:" << height << std::endl;
}

void RectangularTransducer::mex_debug(int level) {
    Transducer::mex_debug(level);
    mexPrintf("width: %f\n", width);
    mexPrintf("height: %f\n\n", height);
}

// ---------------------------------------------------------------------------
// Far field

int RectangularTransducer::farfield_cw() { return farfield(true); }

// Same as farfield_cw, but with the decay factor e^(-alpha r) left out of each point's value.
int RectangularTransducer::farfield_cw_lossless() { return farfield(false); }

// Each point gets Q e^(-(alpha + ik) r) / r, times sin(u)/u along x and along y. Q is
// complex_weight times i f0 rho times the area 4ab = width * height.
int RectangularTransducer::farfield(bool lossy) {
    const double a = width * 0.5;
    const double b = height * 0.5;
    const double f0 = medium->_f0;
    const double c = medium->_soundspeed;
    const double rho = medium->_rho_density;
    const double fk = frequency_for_wavenumber(f0);
    const std::complex<double> Q = complex_weight * std::complex<double>(0.0, f0 * rho * 4.0 * a * b);
    // The medium is read before this test, so a silent element still needs one.
    if (silent_amplitude(amplitude) || without_area()) return status_ok;

    // The wavenumber comes from fk, while Q uses f0. For example, c = 1500 and fk = 1e6 give
    // lambda = 1.5 mm and k ≈ 4189 rad/m.
    const double lambda = c / fk;
    const double k = transducer_two_pi / lambda;
    const double ka = a * k;
    const double kb = b * k;
    const double alpha = attenuation_np_per_m(medium->_dBcmMHz, f0);
    const int npoints = global_coordinate_grid->npoints;

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        const CartesianCoordinate p = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        // Points behind the face plane of the element frame get no contribution.
        if (p.z < 0.0) continue;
        const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Written as !(r > 0) so that the origin and a NaN distance are both skipped before the
        // division by r.
        if (!(r > 0.0)) continue;
        const std::complex<double> e = lossy ? smart_exp(-alpha * r, -k * r) : smart_exp(0.0 * r, -k * r);
        std::complex<double> v = Q * e;
        double re = v.real() / r;
        double im = v.imag() / r;
        // At u = 0 the factor sin(u)/u would be 0/0; its limit is 1, so the factor is skipped. The
        // first null is at u = pi, that is p.x / r = pi / ka.
        if (p.x != 0.0) {
            const double u = p.x * ka / r;
            const double s = std::sin(u) / u;
            re *= s;
            im *= s;
        }
        if (p.y != 0.0) {
            const double u = p.y * kb / r;
            const double s = std::sin(u) / u;
            re *= s;
            im *= s;
        }
        // Adds to the field already stored at point i, so several elements can sum into one grid.
        superpose_complex_pressure(i, std::complex<double>(re, im));
    }
    return status_ok;
}

// ---------------------------------------------------------------------------
// Operations this shape does not have (yet)

int RectangularTransducer::fnm_cw_apodized() { return status_not_implemented; }
// These return status_not_implemented and leave the field unchanged.
int RectangularTransducer::taperwave() { return status_not_implemented; }
int RectangularTransducer::fnm_transient_behind_source() { return status_not_implemented; }
int RectangularTransducer::fnm_tsd_behind_source() { return status_not_implemented; }
int RectangularTransducer::fnm_tsd_sse() { return status_not_implemented; }
int RectangularTransducer::rayleigh_transient() { return status_not_implemented; }
int RectangularTransducer::kzk_transient() { return status_not_implemented; }
int RectangularTransducer::kzk_cw() { return status_not_implemented; }
