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

// Number of values of a lattice axis or a time vector from min to max by step:
// 1 when min equals max or the step is 0, otherwise
// floor((max - min)/step + 1e-10) + 1, the 1e-10 lifting quotients such as
// 0.3/0.1 = 2.9999999999999996 to the intended integer.  Returns false when
// that number is not in 1..2147483647 (a NaN quotient included); *count is
// then 0.  *computed receives the number as a double either way (for messages).
bool count_of_values(double min, double max, double step, int* count, double* computed);

#endif
