// The two-way pulse of the impulse-response imaging plug-ins: the convolution of
// the time derivatives of the first transmit and the first receive excitation,
// sampled at the output rate and normalised to a peak of 1.
#ifndef QUARN_COMMON_TWO_WAY_PULSE_H
#define QUARN_COMMON_TWO_WAY_PULSE_H

#include "mex.h"

#include "imaging_arguments.h"

#include <cstddef>

class TwoWayPulse {
public:
    TwoWayPulse() = default;
    ~TwoWayPulse();
    TwoWayPulse(const TwoWayPulse&) = delete;
    TwoWayPulse& operator=(const TwoWayPulse&) = delete;
    // Gives the samples back; peak and pre_factor() stay for the final pass.
    void release_memory();

    double* transmit = nullptr;  // derivative samples of the transmit excitation
    int ntx = 0;
    double* receive = nullptr;   // derivative samples of the receive excitation
    int nrx = 0;
    double* pulse = nullptr;     // length ntx + nrx - 1 (0 when a side has no samples)
    std::size_t length = 0;
    // The largest value of the pulse before normalisation, and 0.
    double peak = 0.0;
    // The factor that undoes the normalisation in the final pass: the peak, or 1
    // when the peak is 0 and the pulse was left as it is.
    double pre_factor() const { return peak > 0.0 ? peak : 1.0; }
};

// Ends the call with "The excitation pulse width spans too many samples at this
// fs.\n" when element 0's excitation of either side spans more than
// kMostExcitationSteps sampling intervals: the two-way pulse could not hold its
// samples.  Only sizes are compared (no value of a pulse is computed).
void check_two_way_pulse_lengths(const ImagingCall& call);

// Sizes the two-way pulse from element 0's excitation of each side (ntx, nrx
// and length; nothing is sampled or taken yet): n + 1 derivative samples of an
// analytic pulse, n signal values of a sampled one, n = excitation_steps:
// trunc(pw / dt), a quotient within rounding below an integer counting as it.
// Ends the call when a side has no elements, or by
// check_two_way_pulse_lengths.  Cheap: run before the pre-passes, while
// build_two_way_pulse waits until the run is known to fit the machine.
void size_two_way_pulse(const ImagingCall& call, TwoWayPulse& out);

// Builds the pulse sized by size_two_way_pulse: the derivative of an analytic
// pulse at 0, dt, ... n * dt (excitation_instant: the instant whose count is
// the pulse width's, within rounding, taken at the pulse width), or the
// "gradient" of the first n values of the "signal" of the excitation structure
// (argument 8 or 9) for a sampled one, missing values taken as 0; then their
// convolution.
// Ends the call by check_excitation_samples when a value of the pulse (the
// derivative samples, the product of their spectra or the inverse transform)
// would not be a finite number.
void build_two_way_pulse(const ImagingCall& call, const mxArray* transmit_excitation,
                         const mxArray* receive_excitation, TwoWayPulse& out);

#endif
