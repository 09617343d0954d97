#include "core/pulse_window.h"

#include "core/excitation_function.h"
#include "core/numeric_helpers.h"

#include <cmath>

double duration_rounding(const ExcitationFunction* x) {
    return kQuotientRounding + (x != nullptr ? x->pulse_width_precision : 0.0);
}

PulseEnd pulse_end(const ExcitationFunction& x, double q, double precision) {
    const double rounding = duration_rounding(&x) + precision;
    const double last = whole_floor(q, rounding);
    // A q that counts as a whole number has that number as floor and ceiling
    // alike; NaN, the infinities and a pulse ending before the first sample
    // give no sample.
    const bool whole = std::isfinite(last) && last >= 0.0 && whole_ceil(q, rounding) == last;
    return {last + 1.0, whole ? last : -1.0};
}

double pulse_value(const ExcitationFunction& x, const PulseEnd& e, double k, double s) {
    return x.at(k == e.width_sample ? x.pulse_width : s);
}

double pulse_derivative(const ExcitationFunction& x, const PulseEnd& e, double k, double s) {
    return x.derivative(k == e.width_sample ? x.pulse_width : s);
}

double excitation_steps(const ExcitationFunction& x, double dt) {
    return whole_trunc(x.pulse_width / dt, duration_rounding(&x));
}

double excitation_instant(const ExcitationFunction& x, int i, double dt) {
    const double t = i * dt;
    // Only an instant within a sample of the pulse width can stand for it.
    if (x.pulse_width - t >= dt) return t;
    // The instant whose count is the pulse width's, within rounding on either
    // side (the last one excitation_steps counts, when beyond the width by
    // rounding), is taken at the pulse width itself, so that the end of the
    // pulse's support decides alike however the width was spelled.
    return pulse_end(x, x.pulse_width / dt).width_sample == i ? x.pulse_width : t;
}

double window_end(double stop, double rate, const ExcitationFunction* x) {
    return whole_ceil(stop * rate, duration_rounding(x));
}
