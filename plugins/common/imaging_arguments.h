// The front end shared by the imaging plug-ins: the call-local library objects,
// the argument checks in their fixed order, the transmit and receive transducer
// arrays (one amplitude and one time delay per element and A-line) and the
// scatterer array.
#ifndef QUARN_COMMON_IMAGING_ARGUMENTS_H
#define QUARN_COMMON_IMAGING_ARGUMENTS_H

#include "mex.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"

#include <cstddef>
#include <vector>

class Transducer;
class ExcitationFunction;
class Scatterer;

// One side (transmit or receive) of an imaging call.  Owns its elements, their
// excitation objects and its two tables.
struct ImagingSide {
    ImagingSide() = default;
    ~ImagingSide();
    ImagingSide(const ImagingSide&) = delete;
    ImagingSide& operator=(const ImagingSide&) = delete;

    std::vector<Transducer*> elements;             // element e of the side's array
    std::vector<ExcitationFunction*> excitations;  // entry e drives element e
    // Amplitude and time delay (seconds) of element e in A-line k at k*count + e.
    double* amplitudes = nullptr;
    double* delays = nullptr;
    double largest_delay = 0.0;        // the largest of 0 and every delay
    bool sampled_excitation = false;   // the excitation structure has "signal"
    bool amplitudes_given = false;     // the array has "amplitude" (else 1 everywhere)
    bool delays_given = false;         // the array has "time_delay" (else 0 everywhere)
    int count = 0;                     // number of elements

    double amplitude(int k, int e) const { return amplitudes[index(k, e)]; }
    double delay(int k, int e) const { return delays[index(k, e)]; }
    // An element takes part in an A-line when its amplitude is not 0; a NaN
    // amplitude does not take part either.
    bool takes_part(int k, int e) const {
        const double a = amplitude(k, e);
        return a != 0.0 && a == a;
    }
    std::size_t index(int k, int e) const {
        return static_cast<std::size_t>(k) * static_cast<std::size_t>(count) + static_cast<std::size_t>(e);
    }
};

// Everything the front end builds; lives on the gateway's stack for one call and
// releases what it owns when the call ends, normally or by a refusal.
struct ImagingCall {
    ImagingCall();
    ~ImagingCall();
    ImagingCall(const ImagingCall&) = delete;
    ImagingCall& operator=(const ImagingCall&) = delete;

    CoordinateGrid grid;                          // moved to one scatterer at a time
    Medium medium;
    NumericalIntegration quadrature;
    TimeSamples time_vector;                      // refilled before every element response
    ImagingSide transmit;
    ImagingSide receive;
    std::vector<Scatterer*> scatterers;           // owned

    double fs = 0.0;          // output sampling frequency, Hz
    double dt = 0.0;          // 1/fs
    int ndiv = 0;
    int nal = 0;              // number of A-lines
    int dec = 1;              // decimation of the pairwise plug-ins, otherwise 1
    double density = 0.0;     // "density" and "soundspeed" of the medium structure,
    double soundspeed = 0.0;  // for the final scale
};

// The argument count a plug-in accepts and the message refusing any other count.
struct ImagingSignature {
    int min_arguments;
    int max_arguments;
    const char* count_message;
};

// The front end up to and including the two excitation lists: output and
// argument counts, the three structures (every scatterer value finite), the
// medium (density and sound speed finite and above 0), fs (within 1e-100 to
// 1e100), ndiv and the number of A-lines (each a whole number below 2^31), the quadrature rule
// and the excitation objects of both sides.  The first failing check ends the
// call with its message.
void read_imaging_arguments(ImagingCall& call, int nlhs, int nrhs, const mxArray* prhs[],
                            const ImagingSignature& signature);

// The decimation factor argument: a whole number of at least 1 and below 2^31.
int read_dec_factor(const mxArray* a);

// The rest of the front end: the sampled-excitation flags of arguments 8 and 9,
// the four tables and both transducer arrays (arguments 1 and 2); then the
// default amplitude 1 and delay 0 of a side whose array lacks "amplitude" or
// "time_delay".  The values of the analytic pulses are scanned later
// (check_excitation_values), once every size of the run has been checked.
void read_imaging_sides(ImagingCall& call, const mxArray* prhs[]);

// How a plug-in reads a sampled excitation ("signal" with its interval "ts").
enum class SampledPulseUse {
    samples_at_fs,  // its samples are taken as spaced 1/fs (the impulse-response plug-ins)
    spectrum,       // through its spectrum, which repeats the signal after its length
};

// Refuses a sampled excitation of either side that the plug-in would read as
// another signal: with samples_at_fs a "ts" that differs from 1/fs by more than
// 1e-9 of 1/fs or, given in single, more than single's epsilon; with spectrum a
// "w" longer than the signal's samples span (count times ts) by more than 1e-9
// or the epsilons of the classes of ts and w together, past which the spectrum
// repeats the signal.  The refusal shows the two numbers it compares with
// enough digits to tell them apart.
void check_sampled_excitations(const ImagingCall& call, SampledPulseUse use);

// The largest number of sampling intervals an excitation's samples may span.
const double kMostExcitationSteps = 1073741823.0;

// Ends the call, by check_excitation_samples, when an analytic pulse of either
// side gives a value that is not a finite number: its A0 and f0, and its value
// and derivative at 0, dt, ..., steps * dt (the instants at which the two-way
// pulse samples the derivative; a pulse of more than kMostExcitationSteps
// intervals is left to the sizes that refuse it).  A sampled excitation's
// samples and spectrum were checked when it was made.  The scan takes time in
// proportion to the pulses' lengths in samples, so the plug-ins run it after
// every size check (pulse lengths, sample ranges, the run's memory), just
// before the run takes its memory.
void check_excitation_values(const ImagingCall& call);

// Reads transducer array a (N = side.count elements) into the side's element
// list, wiring each element to the call's grid, time vector, medium, quadrature
// and its excitation; the shape text must equal a code in every character,
// the geometry, "center", "euler" (three values each, a row or a column) and
// "time_delay" values must be finite and
// the "amplitude" values finite or NaN (NaN: not taking part).  Fills the
// side's amplitude and time delay tables (taken here when not yet taken) from
// the array's "amplitude" and "time_delay" (a table whose field is absent is
// left to read_imaging_sides) and returns the side's largest time delay.
// transmit selects the transmit side's form of the amplitude-count refusal.
double read_imaging_transducer_array(ImagingCall& call, const mxArray* a, ImagingSide& side, bool transmit);

// Reads the scatterer array s into Scatterer objects (appended to out).
void read_scatterer_array(const mxArray* s, std::vector<Scatterer*>& out);

#endif
