// Shared machinery of the KZK (Khokhlov-Zabolotskaya-Kuznetsov) parabolic-equation
// solvers of the circular piston and the spherical cap.
//
// Both elements march the axisymmetric KZK equation along the normalized range
// sigma (z over the Rayleigh distance of the disc, z over the radius of curvature
// of the cap) on a uniform grid of normalized radii.
//
// Harmonic form: the field is a sum of NH harmonics of the drive frequency, each
// a complex function of the radius (time factor exp(-i n tau)):
//     dU_n/dsigma = -absorb_n U_n - i diffr_n Lap U_n + F_n,
// with Lap the axisymmetric Laplacian in the normalized radius (on the axis
// 4 (U_1 - U_0) / dx^2) and F_n the quadratic coupling between harmonics.
// The field of harmonic n at node r lives at (n - 1)(M + 1) + r (real part) and
// NH (M + 1) entries further (imaginary part).
//
// Time-domain form: the pressure waveform of every radial node as a function of
// the retarded time tau = omega (t - z/c), advanced by operator splitting
// (diffraction, absorption, nonlinear distortion) in single precision.
#ifndef QUARN_TRANSDUCERS_KZK_SOLVER_H
#define QUARN_TRANSDUCERS_KZK_SOLVER_H

#include "mex.h"

#include <functional>

class CoordinateGrid;
class ExcitationFunction;
class NumericalIntegration;
class TimeSamples;

namespace kzk {

// 400 pi^2 with the library's pi: the start-up step of the harmonic march.
constexpr double four_hundred_pi_squared = 3947.841760435735;
// Decibels per neper as the KZK solvers write it.
constexpr double decibels_per_neper = 8.686;

// Source condition of the harmonic form on nodes r = 0 .. M at normalized radii
// x = r X / (M + 1): inside the aperture (|x| <= 1) harmonic 1 is
// sin(gain x^2) + i cos(gain x^2) when phased, 1 otherwise; zero outside the
// aperture and for every higher harmonic.  Nothing happens when M < 0.
void init_source(int X, double* A, int M, int NH, bool phased, double gain);

// Absorption and diffraction coefficients of the harmonics:
// absorb[n-1] = n^2 alpha, diffr[n-1] = -1 / (4 n scale).
void coefficients(double* absorb, double* diffr, int NH, double alpha, double scale);

// Quadratic coupling between harmonics at every node:
//   out_n = -i (n coeff / 2) [1/2 sum_{m<n} A_m A_{n-m} + sum_{k<=NH-n} conj(A_k) A_{n+k}].
// out is overwritten.
void nonlinear_terms(double const* A, int M, int NH, double* out, double coeff);

// Block tridiagonal solve of M + 1 block rows with 2x2 real blocks.  Row r holds
// 12 doubles: lower block (0..3), diagonal block (4..7), upper block (8..11),
// each stored column by column ((0,0), (1,0), (0,1), (1,1)); only the
// off-diagonal entries (1,0) and (0,1) of the lower and upper blocks are read.
// b holds the right-hand side as pairs (2r, 2r + 1) and is overwritten by the
// forward-substituted values; x receives the solution; w1 and w2 (12 (M + 1)
// doubles each) receive the reduced diagonal blocks and the elimination blocks.
// Each 2x2 solve pivots on its (0,0) entry.  Nothing happens when M < 0.
void block_tridiagonal_solve(double const* rows, int M, double* x, double* b, double* w1, double* w2);

// Thomas algorithm on rows lo .. hi (whole numbers held as floats): a the
// sub-diagonal (a[i] multiplies x[i-1]), b the diagonal, c the super-diagonal,
// d the right-hand side; x receives the solution; w and g are work arrays.
// a[lo] and c[hi] are not read.  No pivoting.
void tridiagonal_solve(float lo, float hi, float const* a, float const* b, float const* c, float const* d,
                       float* x, float* w, float* g);

// The element-specific pieces of a harmonic march.  The elements implement them
// with their own operations.
class HarmonicOps {
public:
    virtual ~HarmonicOps() = default;
    // Source condition into the field.
    virtual void init(double* A) = 0;
    // Absorption and diffraction coefficients for a step ending at sigma whose
    // diffraction is evaluated at g; returns the coordinate-stretch factor.
    virtual double coeff(double sigma, double g, double* absorb, double* diffr) = 0;
    // Nonlinear terms of the field A at range g.
    virtual void nonlin(double g, double* A, double* out) = 0;
    // The block tridiagonal solve.
    virtual void tridia(double* rows, int M, double* x, double* b, double* w1, double* w2) = 0;
};

// Geometry and output of one harmonic march.
struct HarmonicMarch {
    int M = 0;               // last radial node
    int NH = 1;              // harmonics
    double dx = 0.0;         // radial node spacing, normalized
    double extent = 0.0;     // computational radius in aperture radii (start-up step)
    double growth = 0.0;     // step coefficient of the main phase
    int nx = 0, nz = 0;      // output columns and rows
    float const* xi = nullptr;        // nx normalized radii (column 0 is the axis)
    double const* sigma = nullptr;    // nz normalized ranges, ascending
    float nodes_per_radius = 0.0f;    // maps a normalized radius to a node
    bool stretched = false;  // field held in coordinates stretched by 1 + sigma
    double scale = 1.0;      // pressure of a unit field
    double* out_re = nullptr;         // NH nx nz values each, assigned
    double* out_im = nullptr;
};

// Marches the harmonic equation from sigma = 0 and writes every row of the
// output (zeros when the ranges or the radial step are not finite positive
// numbers); returns 0, or 2 when the work memory could not be obtained.
int march_harmonic(HarmonicMarch const& m, HarmonicOps& ops);

// Everything a time-domain march needs.
struct TransientMarch {
    int M = 0;                   // last radial node; node M is held at its value
    float nodes_per_radius = 1;  // radial step is 1 / nodes_per_radius
    float step = 0;              // nominal range step
    bool implicit = false;       // fully implicit sub-steps instead of averaged ones
    bool diffraction = true;     // apply the diffraction sub-step
    float diffraction_scale = 1; // divides the diffraction weight (focusing gain of a cap)
    float alpha = 0;             // normalized absorption
    float nonlinearity = 0;      // normalized nonlinear coefficient
    float omega = 0;             // angular drive frequency
    float tau_min = 0;           // first retarded time, radians
    float dtau = 0;              // retarded-time step, radians
    int ntau = 0;                // retarded-time intervals (samples 0 .. ntau)
    double const* tau = nullptr; // the ntau + 1 retarded times
    int source_first = 0;        // first source sample (tau = 0)
    int source_count = 0;        // source samples after the first
    float focus_gain = 0;        // source delay of a node at radius x is gain x^2 (radians)
    std::function<double(double)> source;  // drive waveform at time t
    // The element's tridiagonal solver (arguments as tridiagonal_solve);
    // tridiagonal_solve itself when empty.
    std::function<void(float, float, float*, float*, float*, float*, float*, float*, float*)> tridiag;
    bool warn_when_multivalued = false;    // how a too-steep waveform is reported
    int nx = 0, nz = 0;
    float const* xi = nullptr;       // nx normalized radii (column 0 is the axis)
    double const* sigma = nullptr;   // nz normalized ranges, ascending
    double* store = nullptr;         // nx nz (ntau + 1) waveforms, row-major by point
};

// Runs the time-domain march, writing the waveform of every output point into
// m.store as the march passes its row (rows it never reaches, and every row when
// the ranges are not finite, keep what the store held).  The march ends when
// every row is stored, one step after a waveform folded over, or at a step too
// small to advance the single-precision range.  Returns 0, or
// 2 when the work memory could not be obtained.
int march_transient(TransientMarch const& m);

// Writes the stored waveforms into the transient output: sample k of point
// q = ix + iz nx at k nx nz + q for k < nt_out, zero before the arrival of the
// row (z / c + tmin) and beyond the stored waveform, scale times the stored
// samples in between.
void write_transient_output(TransientMarch const& m, double const* z, double c, TimeSamples const& tv,
                            int nt_out, double scale, double* out);

// The normalized lattice positions of a solver, taken from MATLAB's allocator
// and released with the object.
struct GridTables {
    float* xi = nullptr;      // nx normalized radii
    double* sigma = nullptr;  // nz normalized ranges
    double* z = nullptr;      // nz ranges, metres
    GridTables() = default;
    GridTables(const GridTables&) = delete;
    GridTables& operator=(const GridTables&) = delete;
    ~GridTables();
    // Takes the three tables; false when the memory could not be obtained.
    bool take(int nx, int nz);
};

// A count from a floating-point value: its integer part, limited to [lo, hi]
// (lo for a value that is not a number).
int clamped_count(double v, int lo, int hi);

// Normalized positions of the lattice: sigma[iz] = z_iz / range_scale and
// xi[ix] = |x_ix| / radius (xi[0] = 0, the axis), z[iz] = z_iz; a single row or
// column sits at the lower bound.  Arrays hold nz and nx entries.
void normalize_grid(CoordinateGrid const& g, double radius, double range_scale, float* xi, double* sigma,
                    double* z);

// The march of one element on its lattice.  The caller sets what belongs to
// the element (M, NH, dx, extent, growth, nodes_per_radius, stretched, scale);
// this takes the lattice tables (radii normalized by `radius`, ranges by
// `range_scale`), runs the march into out_re / out_im and releases the tables.
// Returns 0, or 2 when the work memory could not be obtained.
int run_element_harmonic(HarmonicMarch march, HarmonicOps& ops, CoordinateGrid const& grid, double radius,
                         double range_scale, double* out_re, double* out_im);

// The time-domain march of one element on its lattice.  The caller sets what
// belongs to the element (M, nodes_per_radius, diffraction_scale, alpha,
// nonlinearity, omega, tau_min, dtau, ntau, focus_gain,
// warn_when_multivalued); this sets the rest from the integration settings
// (range step, implicit and diffraction flags), the drive (f0, its pulse width
// and waveform) and the time vector, runs the march and writes the pressure,
// scale times the stored waveforms, into out (at most the time vector's nt
// samples per point).  Radii are normalized by
// `radius`, ranges by `range_scale`.  Nothing happens without a retarded-time
// interval or lattice points.  Returns 0, or 2 when the work memory could not
// be obtained.
int run_element_transient(TransientMarch march, CoordinateGrid const& grid, TimeSamples const& tv,
                          NumericalIntegration const& integral, ExcitationFunction const* drive, float f0,
                          double radius, double range_scale, double c, double scale, double* out);

}  // namespace kzk

#endif
