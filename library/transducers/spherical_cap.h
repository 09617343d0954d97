// The formulas of one spherical cap, shared by the cap element and the
// spherical ring (outer cap minus inner cap) so that both evaluate exactly the
// same expressions.
//
// Cap frame: apex at the origin, axis +z, centre of curvature at (0, 0, R);
// the rim of radius a lies in the plane z = R - h with h = sqrt(R^2 - a^2).
// Per point the formulas use r = sqrt(x^2 + y^2), z and zc = z - R.
//
// A cap of large radius of curvature puts every point of interest about R from
// the centre of curvature, so the formulas never subtract two lengths of order
// R from each other: the depth of the cap is R - h = a^2 / (R + h), the height
// above the rim plane z - (R - h), the distance beyond the sphere dc - R =
// (r^2 + z (z - 2R)) / (dc + R), and the squared distances and angles at the
// centre of curvature are sums of terms of the size of the result.
#ifndef QUARN_TRANSDUCERS_SPHERICAL_CAP_H
#define QUARN_TRANSDUCERS_SPHERICAL_CAP_H

#include "core/pulse_window.h"
#include "core/transducer.h"

#include <complex>
#include <cstddef>

class ExcitationFunction;
class TimeSamples;

namespace spherical_cap {

// One cap: aperture radius a, radius of curvature R, h = sqrt(R^2 - a^2) and
// the depth of the cap, sag = R - h.
struct Cap {
    double a;
    double R;
    double h;
    double sag;
};

// The cap of aperture radius a on a sphere of radius R (h and sag computed here).
Cap make_cap(double a, double R);

// Ends the call with a message naming `what` unless R > 0 and 0 <= a <= R
// (both finite), otherwise h would not be a real number; then, through
// check_curvature, unless R is within kLargestRadiusOfCurvature (field
// "rad_curvature").
void check_cap(double a, double R, char const* what);

// The largest radius of curvature the cap's formulas take, metres: they form
// products such as (r R)^2 and ratios such as (d / R)^2 for distances d of the
// points, which must stay normal doubles.
constexpr double kLargestRadiusOfCurvature = 1e100;

// Whether a radius of curvature lies within kLargestRadiusOfCurvature (also
// false for NaN).  Readers of transducer arrays can refuse a larger one, naming
// its field, with curvature_problem as the text.
bool curvature_in_range(double R);
// The text of that refusal after the field's name: "must be at most 1e100
// (metres); a flatter spherical element is beyond the range of its formulas.".
char const* curvature_problem();

// Ends the call with "<what>: field "<field>" <curvature_problem()>" unless
// curvature_in_range(R).
void check_curvature(double R, char const* what, char const* field);

// A point in the cap frame with the quantities the formulas share, each formed
// without cancellation (see above).
struct CapPoint {
    double r;   // distance from the axis
    double z;   // height above the apex plane
    double zc;  // z - R
    double dc;  // distance to the centre of curvature
    double hz;  // height above the rim plane, z - sag
    double dR;  // dc - R: negative inside the sphere
};

// The point at distance r from the axis and height z above the apex plane.
CapPoint cap_point(Cap const& cap, double r, double z);

// Region rule of the nearfield and CW operations: true for a point behind the
// rim plane and outside the sphere, i.e. behind the shell.
bool behind_shell(Cap const& cap, CapPoint const& p);

// The centre of curvature as the nearfield operations see it: |r| < 1e-10 and
// |zc| < 1e-10.
bool at_centre(double r, double zc);

// Propagation constants of the CW operations.
struct CwConstants {
    double k;      // wavenumber, rad/m
    double alpha;  // attenuation, Np/m
    double rhoc;   // rho * c
};

// Rim-integral node tables: cos(psi_j) with psi_j the Gauss-Legendre rule
// mapped to [0, pi], and W_j = (pi/2) w_j times `scale`.  Each array holds n
// entries taken from mxMalloc by the caller.
void fill_rim_nodes(NumericalIntegration const* q, int n, double scale, double* cospsi, double* weight);

// CW pressure of the cap by the fast nearfield method (unit complex weight).
// At the centre of curvature it returns the limit of the rim integral,
// rho c (alpha + i k) (R - h) e^{-(alpha + i k) R}.
std::complex<double> fnm_cw_value(Cap const& cap, CwConstants const& m, int n, double const* cospsi,
                                  double const* weight, CapPoint const& p);

// The same rim integral with four nodes per step in single precision.
std::complex<double> fnm_cw_value_sse(Cap const& cap, CwConstants const& m, int n, double const* cospsi,
                                      double const* weight, CapPoint const& p);

// Midpoint tables of the Rayleigh integral over the cap: n values each.
struct RayleighTables {
    int n;
    double dphi;            // pi / n
    double dtheta;          // asin(a / R) / n
    double const* cosphi;   // cos and sin of the azimuth midpoints in [0, pi]
    double const* sinphi;
    double const* sintheta; // sin and cos of the polar midpoints in [0, asin(a/R)]
    double const* costheta;
};

// The Rayleigh surface integral of e^{-(alpha + i k) d} / d over the cap (both
// azimuth halves), midpoint rule.  Nodes at distance 0 from the point (a point
// exactly on a node of the surface) are left out.
std::complex<double> rayleigh_sum(Cap const& cap, RayleighTables const& t, double k, double alpha,
                                  CapPoint const& p);
// The same with four polar nodes per step in single precision; x, y, z is the
// local point (converted to single precision inside).
std::complex<double> rayleigh_sum_sse(Cap const& cap, RayleighTables const& t, double k, double alpha, double x,
                                      double y, double z);

// One cap of an element and the sign of its contribution: +1 for the shell and
// the outer cap of the ring, -1 for the ring's inner cap.
struct CapPass {
    Cap cap;
    double polarity;
};

// The CW pressure of each pass's cap at every grid point its region rule keeps
// (points behind the shell are left out), point by point and pass by pass: the
// fast nearfield rim integral with propagation constants m (nearfield) or the
// Rayleigh midpoint sum with m.k and m.alpha, in double or with four lanes in
// single precision (four_lane).  A pass adds value * weight (nearfield) or
// weight * value (Rayleigh), with -weight for polarity -1.  All caps share one
// radius of curvature.
void add_cw(Transducer& element, CoordinateGrid const& grid, NumericalIntegration const* integral,
            CwConstants const& m, CapPass const* passes, std::size_t count, bool nearfield, bool four_lane,
            std::complex<double> const& weight);

// Earliest and latest arrival (seconds, no delay) at a point.
void arrival_window(Cap const& cap, double c, CapPoint const& p, double* begin, double* end);

// Spatial impulse response of the cap at the nt samples t_n - td of the time
// vector (m/s), written (not added) into out.  At the centre of curvature the
// response is (R - h) delta(t - R/c): the sample nearest to R/c gets
// (R - h)/dt.
void impulse_response_trace(Cap const& cap, double c, TimeSamples const* tv, int nt, double td, CapPoint const& p,
                            double* out);

// Shared inputs of the transient nearfield operations for one call.
struct TransientSetup {
    ExcitationFunction* excitation;
    TimeSamples const* tv;
    int nt;
    double t0;       // first sample time
    double inv_dt;   // 1 / sample interval
    double td;       // element time delay
    double pw;       // pulse width
    double window_precision;  // relative precision of t0, inv_dt and pw beyond double (0 or FLT_EPSILON)
    double c;
    double rho;
    int n;                    // rim nodes
    double const* cospsi;     // n entries
    int m;                    // decomposition terms
    double const* temporal;   // m * nt real time factors (real decomposition)
    std::complex<double> const* ctemporal;  // m * nt complex time factors (complex decomposition)
    double* spatial;          // m scratch values
    std::complex<double>* cspatial;         // m scratch values
    double* node_d;           // n scratch values
    double* node_tau;         // n scratch values
    bool decompose;           // false: evaluate the excitation directly at every delay
};

// Samples [start, end) whose local time t_n - td - tau lies in [0, pw], and the
// end of the pulse they hold (pulse_window.h): a local time within rounding of
// pw counts as pw.
PulseEnd sample_window(TransientSetup const& s, double tau, int* start, int* end);

// Each adds polarity * (the cap's transient pressure at the point) into trace.
// `weight` holds the scaled rim weights W_j (R a / pi) rho c.
void fnm_tsd_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity, CapPoint const& p,
                   double* trace);
void fnm_fdtsd_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity,
                     CapPoint const& p, double* trace);
void fnm_transient_trace(TransientSetup const& s, Cap const& cap, double const* weight, double polarity,
                         CapPoint const& p, double* trace);
// Single-precision geometry; cospsi_f and weight_f are the float node tables.
void fnm_tsd_low_precision_trace(TransientSetup const& s, Cap const& cap, float const* cospsi_f,
                                 float const* weight_f, double polarity, CapPoint const& p, double* trace);

// The evaluations of the transient nearfield operations.
enum class TransientKind { tsd, fdtsd, low_precision, direct };

// What the impulse-response and transient operations read through the element.
struct ElementInputs {
    CoordinateGrid const* grid;
    Medium const* medium;
    NumericalIntegration const* integral;
    TimeSamples const* tv;
    ExcitationFunction* excitation;
    double amplitude;
    double time_delay;
};

// Ends the call with "<who>: a transient operation needs an excitation." when
// no excitation is wired.
void require_excitation(ExcitationFunction const* excitation, char const* who);

// The window of arrivals of the cap over every grid point, time delay
// included: point 0 sets it, every point widens it.
void impulse_window(Transducer& element, ElementInputs const& in, Cap const& cap, double* begin, double* end);

// For each pass in turn, a loop over every grid point that adds
// polarity * amplitude * (the cap's spatial impulse response).
void add_impulse_responses(Transducer& element, ElementInputs const& in, CapPass const* passes, std::size_t count);

// For each pass in turn, a loop over every grid point (those the pass's cap
// keeps when region_rule is set) that adds polarity * amplitude * (the cap's
// transient pressure).  The decomposition tables are built once for all passes.
// The amplitude test is the caller's.
void add_transient(Transducer& element, ElementInputs const& in, TransientKind kind, bool region_rule,
                   CapPass const* passes, std::size_t count);

}  // namespace spherical_cap

#endif
