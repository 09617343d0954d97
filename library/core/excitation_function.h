// The drive signal of a transducer element in the transient operations: its value
// at(t), its time derivative, and its time-space decomposition (TSD), a short sum
// of products of a delay factor and a time factor.  The class itself is the
// sampled excitation (type 0), held as the strongest bins of its spectrum; the
// analytic pulses derive from it (excitation_pulses.h).
#ifndef QUARN_CORE_EXCITATION_FUNCTION_H
#define QUARN_CORE_EXCITATION_FUNCTION_H

#include "mex.h"

#include <complex>
#include <vector>

class TimeSamples;

class ExcitationFunction {
public:
    // Everything zero or null; the pulse constructors start from here.
    ExcitationFunction();
    // The sampled signal: the samples of signal (a row or a column: its number
    // of values is their number), sampling interval ts, duration w and spectral
    // threshold clip_threshold (a fraction of the strongest bin, or decibels when
    // negative).  Ends the call when signal is not a non-empty real double
    // vector, a sample is not finite or the samples' magnitudes sum beyond half
    // the largest double (the spectrum would not be finite), ts is not a finite
    // positive number, w is not finite, or clip_threshold is NaN or 1 or more
    // (no bin would be kept).
    ExcitationFunction(mxArray const* signal, double ts, double w, double clip_threshold, int type);
    virtual ~ExcitationFunction();

    ExcitationFunction(const ExcitationFunction&) = delete;
    ExcitationFunction& operator=(const ExcitationFunction&) = delete;

    // Real decomposition: out[m] = spatial factor m at delay tau.
    virtual void spatial_tsd(double* out, double const& tau) const;
    virtual void spatial_tsd(float* out, float const& tau) const;
    // Real decomposition: out[m * n + i] = time factor m at u = t->time_index_value(i) - t0.
    virtual void temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const;
    virtual void temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const;
    virtual double at(double const& t) const;
    virtual double derivative(double const& t) const;
    virtual int number_of_tsd_terms() const;

    virtual int get_nxtimesamples() const { return nxtimesamples; }
    virtual double get_pulse_width() const { return pulse_width; }
    virtual double get_A0() const { return A0; }
    virtual double get_f0() const { return f0; }
    virtual double get_B() const { return B; }
    virtual int get_type() const { return type; }
    virtual int get_dc_index() const { return dc_index; }
    virtual int get_nyquist_index() const { return nyquist_index; }
    virtual double* get_omega_array() const { return omega_array; }
    // New arrays (array new, n_tsd_terms values, released by the caller with
    // array delete) of the real or imaginary parts of the kept bins.
    virtual double* get_frequency_domain_input_signal_real() const;
    virtual double* get_frequency_domain_input_signal_imag() const;

    // Complex decomposition of the sampled signal, n_tsd_terms terms:
    // Re sum_k spatial_k(tau) * temporal_k(u) is the signal delayed by tau.
    void spatial_tsd(std::complex<double>* out, double const& tau) const;
    void temporal_tsd(std::complex<double>* out, TimeSamples const* t, int const& n, double const& t0) const;

    // Reads the excitation structure s and appends n new objects to out (the
    // caller owns them): one element serves all n transducer elements, or there
    // is one element per transducer element.  A malformed structure ends the call
    // before any object is made, with the constructor's refusals for a sampled
    // one.
    static void excitation_vector(std::vector<ExcitationFunction*>* out, mxArray const* s, int n);

    int type;
    double A0;
    double f0;
    double B;
    double pulse_width;
    double w0;
    double ww;
    int nxtimesamples;
    int n_tsd_terms;
    int nyquist_index;
    int dc_index;
    std::complex<double>* frequency_domain_input_signal;
    double* input_signal;
    double* omega_array;
    double ts;
    // The relative precision of the numeric classes "ts" and the duration ("w"
    // or "pulse_width") were given in (class_precision): what a comparison of
    // ts with 1/fs, or a count of samples taken from the duration, allows for
    // their rounding.  The machine epsilon of double unless excitation_vector
    // read them from another class.
    double ts_precision;
    double pulse_width_precision;

private:
    // c_k: 1 for the DC and Nyquist terms, 2 for the others.
    double term_weight(int k) const;
};

// Ends the call with "Excitation function gives values that are not finite
// numbers." unless all n values are finite.
void check_excitation_samples(const double* v, std::size_t n);

#endif
