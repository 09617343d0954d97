// Flat circular piston: a disc of radius `radius` in the plane z = 0 of its own
// frame, centred on the origin and radiating towards +z.
#ifndef QUARN_TRANSDUCERS_CIRCULAR_TRANSDUCER_H
#define QUARN_TRANSDUCERS_CIRCULAR_TRANSDUCER_H

#include "core/transducer.h"
#include "core/work_array.h"

#include <complex>
#include <cstddef>

class ExcitationFunction;
class Medium;
class NumericalIntegration;
class TimeSamples;

class CircularTransducer : public Transducer {
public:
    CircularTransducer();
    explicit CircularTransducer(double radius);
    CircularTransducer(double radius, double time_delay);
    CircularTransducer(double radius, double amplitude, double phase);
    ~CircularTransducer() override;

    void debug(int level) override;
    void mex_debug(int level) override;

    int farfield_cw() override;
    // CW pressure by the fast nearfield method: double precision, four
    // single-precision lanes, and the radially weighted piston.
    int fnm_cw() override;
    int fnm_cw_apodized() override;
    int floatwave() override;
    int fnm_cw_sse() override;
    int lanewave() override;
    int radiator_cw() override;
    // CW pressure by the Rayleigh integral on a polar midpoint grid: uniform,
    // radially weighted (the apodized CW plug-in) and four single-precision lanes.
    int rayleigh_cw() override;
    int taperwave() override;
    int rayleigh_cw_sse() override;
    // Analytic spatial impulse response.
    int impulse_begin_and_end_times() override;
    int impulse_response() override;
    int fnm_transient() override;
    int fnm_transient_behind_source() override;
    int fnm_fdtsd() override;
    int fnm_tsd() override;
    int init_fnm_tsd() override;
    int call_fnm_tsd() override;
    int free_fnm_tsd() override;
    int fnm_tsd_behind_source() override;
    int fnm_tsd_low_precision() override;
    int fnm_tsd_sse() override;
    int rayleigh_transient() override;
    // KZK parabolic-equation solvers (circular_kzk.cpp): time-domain and
    // harmonic fields on the x-z plane of the grid's lattice, assigned into the
    // outputs.
    int kzk_transient() override;
    int kzk_cw() override;

    // Pieces of the KZK solvers, called only by them.  Tridiag: Thomas algorithm
    // on rows lo .. hi.  TRIDIA: block tridiagonal solve with 2x2 blocks.
    // COEFF: absorption and diffraction coefficients of the harmonics (returns
    // the coordinate-stretch factor).  NONLIN: quadratic coupling between the
    // harmonics (returns the stretch factor).  INIT: source condition.
    virtual void Tridiag(float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w, float* g);
    virtual void TRIDIA(double* rows, int M, double* x, double* b, double* w1, double* w2);
    virtual double COEFF(double sigma, double g, double* absorb, double* diffr, int NH, double alpha, int F);
    virtual double NONLIN(double g, double* A, int M, int NH, double* out, double N, int F);
    virtual void INIT(int X, double* A, int M, int NH, int F);

protected:
    // A disc of radius 0 has no area: its operations add nothing.
    bool without_area() const { return radius == 0.0; }
    // fnm_tsd_low_precision (divide false) and fnm_tsd_sse (divide true).
    int fnm_tsd_single(bool divide);

    double radius;
};

// Pieces of the disc field shared with the ring.
namespace disc_field {

// The shared Gauss-Legendre rule on [-1, 1], mapped to [0, pi] into the caller's
// tables (the shared table itself is left as it is).
void map_rule_to_half_turn(NumericalIntegration const& rule, double* node, double* weight);

// Wavenumber 2 pi f / c, formed as 2 pi over the wavelength.
double wavenumber(double f, double c);

// The rule's angle nodes on [0, pi] as cosines: cos_psi[j] and the weights w[j].
void angle_nodes(NumericalIntegration const& rule, double* cos_psi, double* w);

// Chord factors of the disc of radius r: C2[j] = 2 r cos psi_j.
void rim_chords(double r, int N, double const* cos_psi, double* C2);

// Midpoints of N equal steps dr from 0, r[m] = (m + 1/2) dr, and their squares.
void radial_midpoints(int N, double dr, double* r, double* r2);

// Cosines of the midpoints of N equal steps dphi from 0.
void midpoint_cosines(int N, double dphi, double* cos_phi);

// The polar midpoint grid of the half disc of radius a: N rings of width
// dr = a / N at the radii r (squares r2) and N azimuth steps dphi = pi / N with
// the cosines cos_phi of their midpoints.
struct HalfDiscGrid {
    HalfDiscGrid(int N, double a);
    int N;
    double dphi, dr;
    WorkArray<double> r, r2, cos_phi;
};

// ---------------------------------------------------------------------------
// Impulse response of one disc, shared by the disc and the ring.

// Earliest and latest arrival, plus the delay td, at a point at projected radius
// rho and height z (only |z| enters: the disc radiates into both half spaces).
void arrival_window(double r, double c, double rho, double z, double td, double* begin, double* end);

// The velocity-potential impulse response of the disc of radius r at the point
// (rho, z) on every sample of `times`, shifted by td, into h (nt entries).
void impulse_response_trace(double r, double c, double rho, double z, TimeSamples const& times, double td, double* h);

// ---------------------------------------------------------------------------
// Transient nearfield method of one disc, shared by the disc and the ring.

// What every transient method reads once per call.
struct TransientCall {
    ExcitationFunction const* excitation;
    TimeSamples const* times;
    std::size_t nt;  // samples of the time vector (0 when it has none)
    int N;           // angle nodes of the shared rule
    double t0;       // first sample time
    double dt, inv_dt;
    double pw;  // pulse width
    double c, inv_c;
    double rho0;
    double td;  // element time delay
};
TransientCall read_transient_call(ExcitationFunction const* excitation, TimeSamples const* times,
                                  NumericalIntegration const* rule, Medium const* medium, double td);

// The sample index of a window bound x (already rounded to a whole number),
// clamped to [0, nt] in floating point before the conversion; NaN gives 0.
std::size_t window_index(double x, std::size_t nt);

// a * b entries; ends the call when a table of that many entries (of up to 16
// bytes each) could not even be addressed.
std::size_t table_size(std::size_t a, std::size_t b);

// Node tables of the disc of radius r: C2[j] = 2 r cos psi_j and the node
// weight W[j] = w_j rho0 c r / pi.
void disc_nodes(double r, double rho0, double c, int N, double const* cos_psi, double const* w, double* C2,
                double* W);

// The geometry of one disc seen from one point.
struct DiscView {
    double r;           // disc radius
    double const* C2;   // 2 r cos psi_j
    double const* W;    // node weights
    double sign;        // +1 adds the disc's pressure, -1 subtracts it
};

// Adds sign * [sum_j F_j v(t - tau_j - td) - sum F v(t - z/c - td)] into p
// by the real time-space decomposition; T is the call's temporal table (term m
// of sample k at m nt + k) and S holds M spatial terms.
void add_tsd_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z, int M,
                  double* S, double const* T, double* p);
// The same with the complex decomposition of a sampled signal.
void add_fdtsd_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z, int M,
                    std::complex<double>* S, std::complex<double> const* T, double* p);
// The same by evaluating the excitation at every retarded time, over one window
// for the point; F and tau are node work tables of N entries.
void add_direct_disc(TransientCall const& s, double const* cos_psi, DiscView const& d, double rho, double z,
                     double* F, double* tau, double* p);

// Node tables and geometry in single precision.
struct FloatDiscView {
    float r;
    float const* C;   // cos psi_j
    float const* C2;  // cos psi_j * 2 r
    float const* W;   // w_j (rho0 c r in float) / pi
    float sign;
};
void float_disc_nodes(double r, double rho0, double c, int N, double const* cos_psi, double const* w, float* C,
                      float* C2, float* W);
// The real decomposition with single-precision geometry; the decomposition and
// the trace are of type P (float for the disc, double for the ring).  With
// divide set, the delays are divided by the sound speed instead of multiplied by
// its reciprocal.  x, y, z are the point's coordinates in single precision.
// td is the element delay as the caller's precision has it.
template <typename P>
void add_low_precision_disc(TransientCall const& s, FloatDiscView const& d, float x, float y, float z, double td,
                            bool divide, int M, P* S, P const* T, P* p);

// ---------------------------------------------------------------------------
// Whole-element transient passes of the disc (a = 0) and the ring (the disc of
// radius b minus the disc of radius a, the inner one left out unless a > 0).
// Each loops over the grid points in front of the face (z >= 0), scales the
// trace by the amplitude and adds it into the element's transient output.

// The decomposed nearfield pressure: Term double takes the real time-space
// decomposition (fnm_tsd), Term std::complex<double> the complex one of a
// sampled signal (fnm_fdtsd); M terms.  Both discs go into one trace.
template <typename Term>
void superpose_decomposed_discs(Transducer& element, CoordinateGrid const& grid, NumericalIntegration const& rule,
                                TransientCall const& s, int M, double b, double a, double amplitude);

// The nearfield pressure by evaluating the excitation at every retarded time
// (fnm_transient); each disc is its own trace and its own addition, the inner
// one times -amplitude.
void superpose_direct_discs(Transducer& element, CoordinateGrid const& grid, NumericalIntegration const& rule,
                            TransientCall const& s, double b, double a, double amplitude);

// The window of arrivals over the grid, the delay td included, of the discs
// with the `count` radii: per point the earliest begin and the latest end of
// its discs; point 0 sets the window, every point widens it.
void impulse_window(Transducer& element, CoordinateGrid const& grid, double c, double td, double const* radii,
                    int count, double* begin, double* end);

// The spatial impulse response at every grid point (behind the face too): the
// outer disc's times amplitude, then the inner disc's times -amplitude.
void superpose_disc_impulse_responses(Transducer& element, CoordinateGrid const& grid, TimeSamples const& times,
                                      double c, double td, double b, double a, double amplitude);

}  // namespace disc_field

#endif
