// The abstract transducer element: placement, weights, wiring to the objects of
// a call, and the table of field operations that every element shape fills in.
#ifndef QUARN_CORE_TRANSDUCER_H
#define QUARN_CORE_TRANSDUCER_H

#include "mex.h"

#include "core/cartesian_coordinate.h"
#include "core/numeric_helpers.h"

#include <complex>

class CoordinateGrid;
class Medium;
class NumericalIntegration;
class TimeSamples;
class ExcitationFunction;

// Status of a field operation.
constexpr int status_ok = 0;
constexpr int status_not_implemented = 1;
constexpr int status_out_of_memory = 2;

// The value of pi used in every formula of the library (and its double and half).
constexpr double transducer_pi = 3.14159265358979;
constexpr double transducer_two_pi = 6.28318530717958;
constexpr double transducer_half_pi = 1.570796326794895;

// Below this magnitude an amplitude counts as zero and a frequency or a sound
// speed as not set.
constexpr double transducer_zero_tolerance = 1e-10;

class Transducer {
public:
    Transducer();
    virtual ~Transducer();

    virtual void debug(int level);
    virtual void mex_debug(int level);

    virtual void set_center(CartesianCoordinate p);
    virtual void set_center(double* p);
    virtual void set_center(double x, double y, double z);
    virtual void set_euler(CartesianCoordinate e);
    virtual void set_euler(double* e);
    virtual void set_euler(double a, double b, double g);
    virtual void set_amplitude(double a);
    virtual void set_phase(double p);
    // Retired: stores the weight (imaginary part 0 when im is null) and warns.
    virtual void set_complex_weight(double* re, double* im);
    virtual void set_time_delay(double t);
    virtual void set_piston_apodization_index(int i);
    virtual double get_amplitude() const;
    virtual double get_phase() const;
    virtual int get_piston_apodization_index() const;
    virtual void set_global_coordinate_grid(CoordinateGrid* g);
    virtual void set_integral_pointer(NumericalIntegration* q);
    virtual void set_medium(Medium* m);
    virtual void set_time_vector(TimeSamples* t);
    // Wires the CW output (real and imaginary parts) and unwires the transient one.
    virtual void set_complex_pressure_pointers(double* re, double* im);
    // Wires the transient output and unwires both CW arrays.
    virtual void set_transient_pressure_pointer(double* p);

    // Field operations.  Each adds its contribution into the wired output and
    // returns status_ok, status_not_implemented or status_out_of_memory.
    virtual int farfield_cw() = 0;
    virtual int fnm_cw() = 0;
    virtual int fnm_cw_apodized() = 0;
    virtual int floatwave() = 0;
    virtual int fnm_cw_sse() = 0;
    virtual int lanewave() = 0;
    virtual int radiator_cw() = 0;
    virtual int rayleigh_cw() = 0;
    virtual int taperwave() = 0;
    virtual int rayleigh_cw_sse() = 0;
    virtual int impulse_begin_and_end_times() = 0;
    virtual int impulse_response() = 0;
    virtual int fnm_transient() = 0;
    virtual int fnm_transient_behind_source() = 0;
    virtual int fnm_fdtsd() = 0;
    virtual int fnm_tsd() = 0;
    virtual int init_fnm_tsd() = 0;
    virtual int call_fnm_tsd() = 0;
    virtual int free_fnm_tsd() = 0;
    virtual int fnm_tsd_behind_source() = 0;
    virtual int fnm_tsd_low_precision() = 0;
    virtual int fnm_tsd_sse() = 0;
    virtual int rayleigh_transient() = 0;
    virtual int kzk_transient() = 0;
    virtual int kzk_cw() = 0;

    // A world point in the element frame: rotation_matrix * (p - center).  On a
    // tilted element (third row of the matrix not along z) a local z within
    // rounding of 0 (8 DBL_EPSILON times the row's weighted magnitudes of the
    // point and the centre) is returned as 0: the point lies on the face.
    virtual CartesianCoordinate rotateTranslate(CartesianCoordinate const& p);

    // Adds v (already weighted) to point i of the CW output.
    void superpose_complex_pressure(int const& i, std::complex<double> const& v);
    // Adds the nt samples s[0..nt) to point ip of the transient output.
    void superpose_transient_pressure(int const& ip, double const* s);
    void superpose_transient_pressure(int const& ip, float const* s);
    // As above over the time vector's nt_local samples.
    void call_superpose_transient_pressure(int const& ip, double const* s);
    void zerofill_complex_pressure();
    void zerofill_transient_pressure();

    double get_impulse_begin_time() const;
    // Warns while the end time has not been computed yet; returns it anyway.
    double get_impulse_end_time() const;
    double get_time_delay() const;
    CartesianCoordinate get_center() const;

    // Rebuilds rotation_matrix from euler.
    void InitializeRotationMatrix();

    ExcitationFunction* excitation;  // not owned; assigned directly by the imaging gateways

protected:
    // Shared rules of the field operations.
    // True when the amplitude counts as zero (|a| <= 1e-10): the operation adds nothing.
    static bool silent_amplitude(double a);
    // The frequency of the wavelength and wavenumber: f0 when above 1e-10,
    // otherwise 1 MHz after the warning "f0 not set; ...".
    static double frequency_for_wavenumber(double f0);
    // The sound speed of the wavenumber: c when above 1e-10, otherwise 1500 m/s
    // after the warning "Sound speed not set; ...".
    static double sound_speed_for_wavenumber(double c);
    // Attenuation in nepers per metre of dBcmMHz dB/(cm MHz) at frequency f0.
    static double attenuation_np_per_m(double dBcmMHz, double f0);
    // The answer of a shape without the reusable transient work buffers: ends
    // the call with "Transducer shape not supported for this function\n".
    static int shape_not_supported();

    piston_apodization apodization;
    CartesianCoordinate center;
    CartesianCoordinate euler;
    std::complex<double> complex_weight;
    double amplitude;
    double phase;
    double time_delay;
    double impulse_begin_time;
    double impulse_end_time;
    int piston_apodization_index;
    CoordinateGrid* global_coordinate_grid;
    Medium* medium;
    NumericalIntegration* integral;
    TimeSamples* time_vector;
    double* complex_pressure_real;
    double* complex_pressure_imag;
    double* transient_pressure;
    double rotation_matrix[3][3];
};

#endif
