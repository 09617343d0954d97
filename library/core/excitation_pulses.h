// The analytic drive pulses: a tone burst (type 1), a Hanning-weighted burst
// (type 2) and a t-cubed pulse A0 t^3 exp(-B t) sin(w0 t) (type 3).  Each has an
// exact time-space decomposition: sum_m spatial_m(tau) * temporal_m(u) equals the
// pulse formula at u - tau (the support is left to the caller).
#ifndef QUARN_CORE_EXCITATION_PULSES_H
#define QUARN_CORE_EXCITATION_PULSES_H

#include "core/excitation_function.h"

#include <cmath>
#include <xmmintrin.h>

class ToneBurst : public ExcitationFunction {
public:
    ToneBurst() = default;
    ToneBurst(double A0, double f0, double pulse_width, double B, int type);

    void spatial_tsd(double* out, double const& tau) const override;
    void spatial_tsd(float* out, float const& tau) const override;
    void temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const override;
    void temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const override;
    double at(double const& t) const override;
    double derivative(double const& t) const override;
    int number_of_tsd_terms() const override { return 2; }
    // Four-lane form; nothing uses it.
    void spatial_tsd(__m128* /*out*/, __m128 /*tau*/) const {}
};

class HanningPulse : public ExcitationFunction {
public:
    HanningPulse() = default;
    HanningPulse(double A0, double f0, double pulse_width, double B, int type);

    void spatial_tsd(double* out, double const& tau) const override;
    void spatial_tsd(float* out, float const& tau) const override;
    void temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const override;
    void temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const override;
    double at(double const& t) const override;
    double derivative(double const& t) const override;
    int number_of_tsd_terms() const override { return 6; }
    void spatial_tsd(__m128* /*out*/, __m128 /*tau*/) const {}
};

// The decomposition carries exp(B tau) in the spatial and exp(-B u) in the time
// factors, whose binomial terms cancel to the pulse.  spatial_tsd(tau) ends the
// call with a "T-cubed pulse decomposition out of range: ..." message unless the
// factors at tau stay finite (with 2^64 of headroom for the element's weights)
// and the rounding and underflow error of the sum over the window of tau stays
// within 1e-4 of the peak of A0 t^3 e^(-B t); temporal_tsd refuses a time factor
// that overflows.  Both forms check in their own precision.
class TCubedPulse : public ExcitationFunction {
public:
    TCubedPulse() = default;
    TCubedPulse(double A0, double f0, double pulse_width, double B, int type);

    // True when the double-precision decomposition serves delay tau: the
    // condition under which spatial_tsd(double*) computes rather than refuses,
    // for callers that can evaluate the pulse directly instead.
    bool decomposition_fits(double tau) const;
    void spatial_tsd(double* out, double const& tau) const override;
    void spatial_tsd(float* out, float const& tau) const override;
    void temporal_tsd(double* out, TimeSamples const* t, int const& n, double const& t0) const override;
    void temporal_tsd(float* out, TimeSamples const* t, int const& n, float const& t0) const override;
    double at(double const& t) const override;
    double derivative(double const& t) const override;
    int number_of_tsd_terms() const override { return 8; }
    void spatial_tsd(__m128* /*out*/, __m128 /*tau*/) const {}

private:
    // An interval of delays that the decomposition is known to serve, found for
    // the parameters it records: a delay inside needs no evaluation of the bound,
    // a delay outside is checked in full (and refused or served as by the check).
    // Found again whenever A0, B, pulse_width or w0 have changed.
    struct ServedDelays {
        mutable double A0 = std::nan(""), B = 0.0, pulse_width = 0.0, w0 = 0.0;
        mutable double lo = 1.0, hi = 0.0;
        bool covers(const ExcitationFunction& e, double tau, bool single) const {
            if (A0 == e.A0 && B == e.B && pulse_width == e.pulse_width && w0 == e.w0) return tau >= lo && tau <= hi;
            return find(e, tau, single);
        }
        // Finds the interval for e's parameters; then as covers.
        bool find(const ExcitationFunction& e, double tau, bool single) const;
    };
    ServedDelays served_double_, served_single_;
};

#endif
