// Small numeric helpers shared by the field operations: the complex
// propagation factor, radial piston weightings, sign, finiteness of values,
// power-of-two test and the complex sinc.
#ifndef QUARN_CORE_NUMERIC_HELPERS_H
#define QUARN_CORE_NUMERIC_HELPERS_H

#include <complex>
#include <cstddef>

// e^a (cos b + i sin b).  When a or b is exactly zero the exponential or the
// sine and cosine are not evaluated: (0, 0) gives exactly 1 + 0i.
std::complex<double> smart_exp(double a, double b);
void smart_exp(double a, double b, double& re, double& im);
std::complex<double> smart_exp(std::complex<double> z);
std::complex<float> smart_exp(float a, float b);
std::complex<float> smart_exp(std::complex<float> z);

// Radial weight of a piston of radius a at radius r, and its derivative in r.
// Index 1 cosine, 2 raised cosine, 3 quadratic, 4 quartic: zero unless a > |r|.
// Any other index (0 is the uniform piston): weight 1 everywhere, derivative 0.
class piston_apodization {
public:
    double evaluate(int index, double r, double a) const;
    double derivative(int index, double r, double a) const;

    static double cosine(double r, double a);
    static double raisedcosine(double r, double a);
    static double quadratic(double r, double a);
    static double quartic(double r, double a);
    static double derivativecosine(double r, double a);
    static double derivativeraisedcosine(double r, double a);
    static double derivativequadratic(double r, double a);
    static double derivativequartic(double r, double a);
};

// 0 when |x| <= 1e-10, otherwise x/|x|.
double sign(double x);
// True when all n values are finite numbers (neither NaN nor infinite).
bool all_finite(const double* v, std::size_t n);
// True for 1, 2, 4, 8, ...; false for zero and negative n.
bool isPowerOfTwo(int n);
// sin z / z, exactly 1 at z = 0.
std::complex<double> fast_sinc(double re, double im);
std::complex<double> fast_sinc(std::complex<double> z);

// The relative rounding a count's quotient of doubles may carry: a duration and
// a step (or a rate) each within half an ulp of the values meant, their
// quotient or product rounded once more, and a sum such as an arrival time plus
// a pulse width rounded once more: at most 2 ulps of the result to first
// order.  Eight ulps (about 1.8e-15) leave a margin for the arrival times'
// own few ulps.
extern const double kQuotientRounding;

// The largest distance below (whole_floor) or above (whole_ceil) an integer at
// which a quotient q counts as that integer: 1e-10 (the lift of the lattice
// counts), or relative * |q| where that is larger (above about 5.6e4 samples at
// kQuotientRounding), but never more than a quarter sample.
double whole_margin(double q, double relative);

// floor(q) and ceil(q) of a quotient that stands for a count of samples, a q
// within whole_margin of an integer counting as that integer: 13 * (1/20e6) *
// 20e6 = 12.999999999999998 counts as 13.  relative is kQuotientRounding plus
// the relative precision of the numeric class a duration was given in.
double whole_floor(double q, double relative = kQuotientRounding);
double whole_ceil(double q, double relative = kQuotientRounding);
// trunc(q) likewise: whole_floor for q >= 0, minus whole_floor(-q) below 0.
double whole_trunc(double q, double relative = kQuotientRounding);

// Number of values of a lattice axis or a time vector from min to max by step:
// 1 when min equals max or the step is 0, otherwise
// floor((max - min)/step + whole_margin(max(|min|, |max|)/|step|)) + 1: the lift
// takes quotients such as 0.3/0.1 = 2.9999999999999996 to the intended integer.
// It is 1e-10 unless min or max lies beyond about 5.6e4 steps from 0, where the
// difference max - min, rounded at their magnitude, can fall further below a
// whole number of steps (a window from sample 1000003 to 1000028 at 20 MHz
// spans 24.999999999886 steps).  Returns false when
// that number is not in 1..2147483647 (a NaN quotient included); *count is
// then 0.  *computed receives the number as a double either way (for messages).
bool count_of_values(double min, double max, double step, int* count, double* computed);

#endif
