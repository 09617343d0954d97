/*
 * Holds the base state of a radiating element: its centre, its Euler angles and the rotation
 * matrix built from them, and an amplitude and phase kept in step with complex_weight. It also
 * holds pointers to the medium, observation grid, quadrature table, time samples and the caller's
 * output buffers, none of which it frees. The order of calls matters: set_euler, then
 * InitializeRotationMatrix, then rotateTranslate. Likewise, the grid and time vector must be set
 * before any superpose or zerofill call reads them. Setting the complex output pointers clears the
 * transient one, and the reverse also holds.
 */
#include "core/transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/time_samples.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iostream>

// -1 for the impulse times is the marker that get_impulse_end_time checks to tell whether the
// times were ever computed.
Transducer::Transducer()
    : excitation(nullptr),
      center(),
      euler(),
      complex_weight(0.0, 0.0),
      amplitude(1.0),
      phase(0.0),
      time_delay(0.0),
      impulse_begin_time(-1.0),
      impulse_end_time(-1.0),
      piston_apodization_index(0),
      global_coordinate_grid(nullptr),
      medium(nullptr),
      integral(nullptr),
      time_vector(nullptr),
      complex_pressure_real(nullptr),
      complex_pressure_imag(nullptr),
      transient_pressure(nullptr) {
    // Identity until InitializeRotationMatrix runs.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation_matrix[r][c] = (r == c) ? 1.0 : 0.0;
}

// Frees nothing, because every pointer member is only stored by its setter.
Transducer::~Transducer() {}

// Prints to std::cout. Level 2 adds the medium and grid, each only when it has been set, and level
// 3 adds one more header.
void Transducer::debug(int level) {
    std::cout << "Center Coordinates Address:" << &center << std::endl;
    std::cout << "center.x:" << center.x << std::endl;
    std::cout << "center.y:" << center.y << std::endl;
    std::cout << "center.z:" << center.z << std::endl;
    std::cout << "Euler Angles Address:" << &euler << std::endl;
    std::cout << "euler.x:" << euler.x << std::endl;
    std::cout << "euler.y:" << euler.y << std::endl;
    std::cout << "euler.z:" << euler.z << std::endl;
    std::cout << "Main obs grid address: " << static_cast<void*>(global_coordinate_grid) << std::endl;
    std::cout << "Parameters address: " << static_cast<void*>(medium) << std::endl;
    std::cout << "Amplitude: " << amplitude << std::endl;
    std::cout << "Phase: " << phase << std::endl;
    if (level >= 2) {
        // The detailed part reads the wired medium and grid; an unwired one is skipped.
        if (medium != nullptr) {
            std::cout << "Parameters Used:" << std::endl;
            std::cout << "FS:" << medium->_fs << std::endl;
            std::cout << "F0:" << medium->_f0 << std::endl;
            std::cout << "c_sound:" << medium->_soundspeed << std::endl;
            std::cout << "atten:" << medium->_dBcmMHz << std::endl;
            std::cout << "rho_den:" << medium->_rho_density << std::endl;
        }
        std::cout << "Local information" << std::endl;
        std::cout << "Global information" << std::endl;
        if (global_coordinate_grid != nullptr) {
            const CoordinateGrid& g = *global_coordinate_grid;
            std::cout << "Number of obs points:" << g.npoints << std::endl;
            std::cout << "X-range:" << g.xmin << " to " << g.xmax << std::endl;
            std::cout << "Y-range:" << g.ymin << " to " << g.ymax << std::endl;
            std::cout << "Z-range:" << g.zmin << " to " << g.zmax << std::endl;
        }
        std::cout << "Integral info" << std::endl;
    }
    if (level >= 3) std::cout << "Coordinates to calculate" << std::endl;
}

// Shows the same state through mexPrintf, with level 2 adding the medium and grid when set.
void Transducer::mex_debug(int level) {
    mexPrintf("Element center: (%e, %e, %e)\n", center.x, center.y, center.z);
    mexPrintf("Element Euler angles: (%e, %e, %e)\n", euler.x, euler.y, euler.z);
    mexPrintf("Amplitude: %e\n", amplitude);
    mexPrintf("Phase: %e\n", phase);
    mexPrintf("Time Delay: %e\n", time_delay);
    mexPrintf("Complex Weight: %e + %e i\n", complex_weight.real(), complex_weight.imag());
    if (level >= 2) {
        if (medium != nullptr) {
            mexPrintf("Parameters:\n");
            mexPrintf("fs: %f\n", medium->_fs);
            mexPrintf("f0: %f\n", medium->_f0);
            mexPrintf("c: %f\n", medium->_soundspeed);
            mexPrintf("attenuation: %f\n", medium->_dBcmMHz);
            mexPrintf("density: %f\n", medium->_rho_density);
        }
        if (global_coordinate_grid != nullptr) {
            const CoordinateGrid& g = *global_coordinate_grid;
            mexPrintf("\nCoordinate grid:\n");
            mexPrintf("x range: %f to %f\n", g.xmin, g.xmax);
            mexPrintf("y range: %f to %f\n", g.ymin, g.ymax);
            mexPrintf("z range: %f to %f\n", g.zmin, g.zmax);
        }
    }
}

void Transducer::set_center(CartesianCoordinate p) { center = p; }
// Reads p[0], p[1] and p[2], so the array must hold at least three values. set_euler(double*) has
// the same requirement.
void Transducer::set_center(double* p) { center = CartesianCoordinate(p[0], p[1], p[2]); }
void Transducer::set_center(double x, double y, double z) { center = CartesianCoordinate(x, y, z); }
void Transducer::set_euler(CartesianCoordinate e) { euler = e; }
void Transducer::set_euler(double* e) { euler = CartesianCoordinate(e[0], e[1], e[2]); }
void Transducer::set_euler(double a, double b, double g) { euler = CartesianCoordinate(a, b, g); }

// Recomputes complex_weight from the new amplitude and the stored phase. For example, a = 2 with
// phase pi/2 gives about (0, 2).
void Transducer::set_amplitude(double a) {
    amplitude = a;
    complex_weight = std::complex<double>(a * std::cos(phase), a * std::sin(phase));
}

void Transducer::set_phase(double p) {
    phase = p;
    complex_weight = std::complex<double>(amplitude * std::cos(p), amplitude * std::sin(p));
}

// A null component counts as 0. The warning is issued on every call.
void Transducer::set_complex_weight(double* re, double* im) {
    complex_weight = std::complex<double>(re != nullptr ? *re : 0.0, im != nullptr ? *im : 0.0);
    mexWarnMsgTxt("QUARN no longer uses the complex_weight property. Please use phase and amplitude instead.");
}

void Transducer::set_time_delay(double t) { time_delay = t; }
void Transducer::set_piston_apodization_index(int i) { piston_apodization_index = i; }
double Transducer::get_amplitude() const { return amplitude; }
double Transducer::get_phase() const { return phase; }
int Transducer::get_piston_apodization_index() const { return piston_apodization_index; }
void Transducer::set_global_coordinate_grid(CoordinateGrid* g) { global_coordinate_grid = g; }
void Transducer::set_integral_pointer(NumericalIntegration* q) { integral = q; }
void Transducer::set_medium(Medium* m) { medium = m; }
void Transducer::set_time_vector(TimeSamples* t) { time_vector = t; }

// Selects frequency-domain output and clears the transient pointer, so only one output mode is
// wired at a time.
void Transducer::set_complex_pressure_pointers(double* re, double* im) {
    complex_pressure_real = re;
    complex_pressure_imag = im;
    transient_pressure = nullptr;
}

void Transducer::set_transient_pressure_pointer(double* p) {
    transient_pressure = p;
    complex_pressure_real = nullptr;
    complex_pressure_imag = nullptr;
}

namespace {

// How many units of DBL_EPSILON times the magnitudes of the point and the
// centre a tilted element's local z may differ from 0 and still lie on its face.
const double kFaceRoundingUlps = 8.0;

}  // namespace

// Returns R (p - center), where R is rotation_matrix. Row 2 of R is the element's normal, so the
// local z is the distance in front of the face.
CartesianCoordinate Transducer::rotateTranslate(CartesianCoordinate const& p) {
    const double dx = p.x - center.x;
    const double dy = p.y - center.y;
    const double dz = p.z - center.z;
    const double(&m)[3][3] = rotation_matrix;
    double z = (m[2][0] * dx + m[2][1] * dy) + m[2][2] * dz;
    // On a tilted element a point that lies on the face plane comes back with
    // a local z of rounding size and either sign (the point's own coordinates
    // are rounded, and so is the rotation), which would put it behind the
    // face.  Such a z is the face itself.  An untilted element's z is p.z -
    // center.z exactly and is left as it is.
    if (z != 0.0 && (m[2][0] != 0.0 || m[2][1] != 0.0)) {
        // Bounds the rounding in z by the magnitudes that went into it. For a point and centre
        // near 0.01, scale is about 0.02 and the threshold is 8 * 2.2e-16 * 0.02, about 3.6e-17.
        const double scale = std::fabs(m[2][0]) * (std::fabs(p.x) + std::fabs(center.x)) +
                             std::fabs(m[2][1]) * (std::fabs(p.y) + std::fabs(center.y)) +
                             std::fabs(m[2][2]) * (std::fabs(p.z) + std::fabs(center.z));
        if (std::fabs(z) <= kFaceRoundingUlps * DBL_EPSILON * scale) z = 0.0;
    }
    return CartesianCoordinate((m[0][0] * dx + m[0][1] * dy) + m[0][2] * dz,
                               (m[1][0] * dx + m[1][1] * dy) + m[1][2] * dz, z);
}

// The index is not checked. set_complex_pressure_pointers must have supplied buffers with at least
// npoints entries.
void Transducer::superpose_complex_pressure(int const& i, std::complex<double> const& v) {
    complex_pressure_real[i] += v.real();
    complex_pressure_imag[i] += v.imag();
}

// The transient output holds sample it of point ip at it * npoints + ip.  The
// index is formed in size_t so that buffers beyond 2^31 entries are addressed
// correctly.
void Transducer::superpose_transient_pressure(int const& ip, double const* s) {
    // Reads nt from time_vector and npoints from the grid, so both must be set. With np = 100,
    // sample 2 of point 5 lands at 205.
    const int nt = time_vector->nt;
    const std::size_t np = static_cast<std::size_t>(global_coordinate_grid->npoints);
    for (int it = 0; it < nt; ++it) transient_pressure[static_cast<std::size_t>(it) * np + ip] += s[it];
}

// Widens each float sample to double before adding it.
void Transducer::superpose_transient_pressure(int const& ip, float const* s) {
    const int nt = time_vector->nt;
    const std::size_t np = static_cast<std::size_t>(global_coordinate_grid->npoints);
    for (int it = 0; it < nt; ++it)
        transient_pressure[static_cast<std::size_t>(it) * np + ip] += static_cast<double>(s[it]);
}

void Transducer::call_superpose_transient_pressure(int const& ip, double const* s) {
    // Adds only nt_local samples, the ones refreshed by the last generation or update, while
    // keeping the full npoints stride.
    const int nt = time_vector->nt_local;
    const std::size_t np = static_cast<std::size_t>(global_coordinate_grid->npoints);
    for (int it = 0; it < nt; ++it) transient_pressure[static_cast<std::size_t>(it) * np + ip] += s[it];
}

// Clears npoints entries in each of the two buffers set by set_complex_pressure_pointers.
void Transducer::zerofill_complex_pressure() {
    const int np = global_coordinate_grid->npoints;
    for (int i = 0; i < np; ++i) {
        complex_pressure_real[i] = 0.0;
        complex_pressure_imag[i] = 0.0;
    }
}

void Transducer::zerofill_transient_pressure() {
    const int nt = time_vector->nt;
    const int np = global_coordinate_grid->npoints;
    // The early return skips the size product when there is nothing to clear. The product is
    // formed in size_t because nt * np can exceed the int range.
    if (nt < 1 || np < 1) return;
    const std::size_t n = static_cast<std::size_t>(nt) * static_cast<std::size_t>(np);
    for (std::size_t i = 0; i < n; ++i) transient_pressure[i] = 0.0;
}

double Transducer::get_impulse_begin_time() const { return impulse_begin_time; }

double Transducer::get_impulse_end_time() const {
    // Only the construction value means "never computed": a large negative time delay
    // legitimately gives a negative end time, which must not draw the warning.
    if (impulse_end_time == -1.0)
        mexWarnMsgTxt("Impulse end time used before impulse_begin_and_end_times was called.\n");
    return impulse_end_time;
}

double Transducer::get_time_delay() const { return time_delay; }
CartesianCoordinate Transducer::get_center() const { return center; }

// Treats amplitudes within transducer_zero_tolerance of 0, of either sign, as silent.
bool Transducer::silent_amplitude(double a) { return std::fabs(a) <= transducer_zero_tolerance; }

double Transducer::frequency_for_wavenumber(double f0) {
    if (f0 > transducer_zero_tolerance) return f0;  // also false for NaN
    mexWarnMsgTxt("f0 not set; using default of 1 MHz to calculate wavelength.");
    return 1e6;
}

// A zero, negative or NaN sound speed fails the comparison and falls back to 1500 m/s with a
// warning.
double Transducer::sound_speed_for_wavenumber(double c) {
    if (c > transducer_zero_tolerance) return c;
    mexWarnMsgTxt("Sound speed not set; using default of 1500 m/s to calculate wavenumber.");
    return 1500.0;
}

double Transducer::attenuation_np_per_m(double dBcmMHz, double f0) {
    // Converts dB/(cm MHz) to Np/m: multiply by 100 cm/m and by f0 in MHz, then divide by 20 / ln
    // 10, the number of dB per neper. For example, 0.5 dB/(cm MHz) at 3 MHz gives 150 / 8.686,
    // about 17.27 Np/m.
    return dBcmMHz * 100.0 * f0 / 1e6 / 8.685889638065037;
}

int Transducer::shape_not_supported() {
    // mexErrMsgTxt ends the MEX call, so a MEX caller never sees the status return.
    mexErrMsgTxt("Transducer shape not supported for this function\n");
    return status_not_implemented;
}

// Uses euler.x, euler.y and euler.z as the angles a, b and g. All-zero angles give the identity. A
// nonzero a or b puts nonzero terms in row 2's first two entries, which switches on the face
// snapping in rotateTranslate.
void Transducer::InitializeRotationMatrix() {
    const double sa = std::sin(euler.x), ca = std::cos(euler.x);
    const double sb = std::sin(euler.y), cb = std::cos(euler.y);
    const double sg = std::sin(euler.z), cg = std::cos(euler.z);
    double(&m)[3][3] = rotation_matrix;
    m[0][0] = ca * cg + (sa * sb) * sg;
    m[0][1] = cb * sg;
    m[0][2] = (ca * sb) * sg - sa * cg;
    m[1][0] = (sb * cg) * sa - ca * sg;
    m[1][1] = cb * cg;
    m[1][2] = sa * sg + (ca * cg) * sb;
    m[2][0] = sa * cb;
    m[2][1] = -sb;
    m[2][2] = ca * cb;
}
