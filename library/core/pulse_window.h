// Where a pulse lies on a time vector: the end of the samples that hold an
// excitation delayed by an arrival time, a count taken from its duration, and
// the excitation's value at those samples.
//
// The samples of a pulse that arrives at time a on the samples t0 + k dt are
// those whose retarded time t_k - a lies in [0, pw].  The last of them is
// floor(q), q = (a + pw - t0) / dt.  When pw is a whole number of sampling
// intervals, q lies within a few ulps of an integer on either side of it,
// depending on how pw was spelled (n / fs, n * (1 / fs), n * single(ts)): that
// q counts as the integer, so the sample whose retarded time is pw belongs to
// the pulse whichever side of pw rounding left it, and the excitation is taken
// at pw itself there.
#ifndef QUARN_CORE_PULSE_WINDOW_H
#define QUARN_CORE_PULSE_WINDOW_H

class ExcitationFunction;

// The relative rounding of a count of samples taken from excitation x's
// duration, or of a window that ends one duration after a time:
// kQuotientRounding plus the precision of the class the duration was given in
// (kQuotientRounding alone when x is null).
double duration_rounding(const ExcitationFunction* x);

// The end of a pulse's samples from q = (a + pw - t0) / dt.
struct PulseEnd {
    // whole_floor(q) + 1 (q within rounding below an integer counting as that
    // integer): the samples before it hold the pulse.  NaN when q is.
    double end;
    // whole_floor(q) when q counts as that integer (within rounding on either
    // side) and is not negative: the sample whose retarded time stands for pw.
    // -1 otherwise.
    double width_sample;
};

// The end of the samples of excitation x's pulse from q, its rounding allowed
// for by duration_rounding(&x) plus precision, the relative precision of the
// class in which q was formed beyond double (FLT_EPSILON for the
// single-precision forms, whose pw, t0 and 1 / dt are floats).
PulseEnd pulse_end(const ExcitationFunction& x, double q, double precision = 0.0);

// x.at(s) and x.derivative(s) at the retarded time s of sample k of a pulse
// ending at e, taken at x's pulse width at e.width_sample: the support's end
// (open for the analytic pulses, closed for a sampled signal) then decides alike
// whichever side of pw rounding left s.
double pulse_value(const ExcitationFunction& x, const PulseEnd& e, double k, double s);
double pulse_derivative(const ExcitationFunction& x, const PulseEnd& e, double k, double s);

// The last sampling instant of excitation x (pulse width pw) at interval dt,
// counted in intervals: trunc(pw / dt), a quotient within rounding
// (duration_rounding) below an integer counting as that integer, so that pw =
// n * ts, n / fs and n * (1 / fs) give n alike; negative or NaN when x has none.
double excitation_steps(const ExcitationFunction& x, double dt);

// The sampling instant i * dt of excitation x (i at most excitation_steps),
// taken at its pulse width when i is the count that pw / dt lies within
// rounding of, on either side (pulse_end's width_sample): also the last instant
// when rounding puts it beyond the width.
double excitation_instant(const ExcitationFunction& x, int i, double dt);

// The first sample at or after time stop at rate, ceil(stop * rate), a product
// within rounding (duration_rounding(x)) above an integer counting as that
// integer: the end of a window that ends the duration of excitation x after
// an arrival time.
double window_end(double stop, double rate, const ExcitationFunction* x);

#endif
