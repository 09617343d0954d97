#include "imaging_arguments.h"
#include "core/interrupt.h"
#include "core/pulse_window.h"
#include "core/mex_arrays.h"

#include "arguments.h"
#include "medium_checks.h"

#include "core/excitation_function.h"
#include "core/mex_values.h"
#include "core/numeric_helpers.h"
#include "core/scatterer.h"
#include "core/transducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// A numeric, non-complex array with at least one value.
bool is_real_number(const mxArray* a) {
    return a != nullptr && mxIsNumeric(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) >= 1;
}

// Element i's field name as one real finite number; who names the item (counted
// from 1) in the messages refusing several values or a value that is not finite,
// and hint, when given, follows the message refusing several values.  A
// missing, non-numeric, empty or complex value ends the call with
// "<what> field "<name>" is missing or not a real number.".
double finite_field_scalar(const mxArray* s, mwIndex i, const char* name, const char* what, const std::string& who,
                           const char* hint = nullptr) {
    const mxArray* v = mxGetField(s, i, name);
    double value = 0.0;
    const std::string problem = field_number(s, static_cast<int>(i), name, who, &value);
    if (!problem.empty()) {
        if (is_real_number(v) && mxGetNumberOfElements(v) > 1)
            mexErrMsgTxt((problem + (hint != nullptr ? hint : "")).c_str());
        std::string text = std::string(what) + " field \"" + name + "\" is missing or not a real number.\n";
        mexErrMsgTxt(text.c_str());
    }
    if (!std::isfinite(value)) mexErrMsgTxt(field_message(who, static_cast<int>(i), name, kNotFiniteNumber).c_str());
    return value;
}

// Element i's field name as three finite values (read_triple: a position or
// Euler angles) into out.  Every fault is refused naming the side and the
// element, in the words the CW plug-ins use.
void field_triple(const mxArray* s, mwIndex i, const char* name, const std::string& who, double out[3]) {
    const int item = static_cast<int>(i);
    const TripleFault fault = read_triple(s, item, name, out);
    if (fault != TripleFault::none)
        mexErrMsgTxt(field_message(who, item, name, triple_problem(fault, s, item, name).c_str()).c_str());
}

int element_count(const mxArray* a) {
    const std::size_t n = mxGetNumberOfElements(a);
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(n);
}

// The per-A-line vector of element e (amplitudes or time delays), of any real
// numeric class, into *values: refuses a count other than nal and values that
// are not real numbers.
void per_aline_values(const mxArray* a, mwIndex e, const char* name, int nal, const char* count_message,
                      bool print_counts, const std::string& who, std::vector<double>* values) {
    const mxArray* v = mxGetField(a, e, name);
    const std::size_t count = v == nullptr ? 0 : mxGetNumberOfElements(v);
    if (count != static_cast<std::size_t>(nal)) {
        if (print_counts) mexPrintf("%d amplitudes and %d A-lines\n", static_cast<int>(count), nal);
        mexErrMsgTxt(count_message);
    }
    if (read_numbers(v, values) != NumberFault::none)
        mexErrMsgTxt(field_message(who, static_cast<int>(e), name, "must hold real values.").c_str());
}

// The element messages of a side: "Transmit transducer element" or "Receive ...".
std::string element_label(bool transmit) {
    return transmit ? "Transmit transducer element" : "Receive transducer element";
}

// The element named by shape text, with the shape's geometry fields of element
// e (each a finite number).
Transducer* create_element(const mxArray* a, mwIndex e, const std::string& text, const std::string& who) {
    const ShapeCode* code = find_shape_code(text);
    if (code == nullptr) mexErrMsgTxt("Invalid transducer shape identifier.\n");
    double g[3] = {0.0, 0.0, 0.0};
    for (int f = 0; f < code->field_count; ++f) {
        g[f] = finite_field_scalar(a, e, code->fields[f], "Transducer", who);
        if (const char* problem = geometry_problem(*code, f, g[f]))
            mexErrMsgTxt(field_message(who, static_cast<int>(e), code->fields[f], problem).c_str());
    }
    return new_shape_element(*code, g);
}

std::size_t table_entries(const ImagingSide& side, int nal) {
    const std::int64_t entries = static_cast<std::int64_t>(nal) * side.count;
    return entries > 0 ? static_cast<std::size_t>(entries) : 1;
}

// Takes the side's two tables, not yet written: a mistyped number of A-lines
// is refused by the readers before the memory is touched.
void take_tables(ImagingSide& side, int nal) {
    const std::int64_t entries = static_cast<std::int64_t>(nal) * side.count;
    if (entries > std::numeric_limits<int>::max())
        mexErrMsgTxt("Number of A-lines times number of transducer elements exceeds 2147483647.\n");
    const std::size_t n = table_entries(side, nal);
    side.amplitudes = static_cast<double*>(mxMalloc(n * sizeof(double)));
    side.delays = static_cast<double*>(mxMalloc(n * sizeof(double)));
}

// An array without "amplitude" or "time_delay" leaves every element of the side
// at amplitude 1 and delay 0 in every A-line.
void fill_absent_tables(ImagingSide& side, int nal) {
    const std::size_t n = table_entries(side, nal);
    if (!side.amplitudes_given) std::fill(side.amplitudes, side.amplitudes + n, 1.0);
    if (!side.delays_given) std::fill(side.delays, side.delays + n, 0.0);
}

bool has_field(const mxArray* s, const char* name) { return mxIsStruct(s) && mxGetFieldNumber(s, name) >= 0; }

// Bounds of fs within which dt = 1/fs, dt^2 and dt^3 are normal doubles.
const double kLowestFs = 1e-100;
const double kHighestFs = 1e100;

// Two analytic pulses of the same type and parameters.
bool same_pulse(const ExcitationFunction& a, const ExcitationFunction& b) {
    return a.type == b.type && a.A0 == b.A0 && a.f0 == b.f0 && a.pulse_width == b.pulse_width && a.B == b.B;
}

}  // namespace

ImagingSide::~ImagingSide() {
    for (Transducer* t : elements) delete t;
    if (amplitudes != nullptr) mxFree(amplitudes);
    if (delays != nullptr) mxFree(delays);
    for (ExcitationFunction* x : excitations) delete x;
}

ImagingCall::ImagingCall() = default;

ImagingCall::~ImagingCall() {
    for (Scatterer* s : scatterers) delete s;
}

void read_imaging_arguments(ImagingCall& call, int nlhs, int nrhs, const mxArray* prhs[],
                            const ImagingSignature& signature) {
    if (nlhs != 1 && nlhs != 2) mexErrMsgTxt("This function requires one or two output parameters.\n");
    if (nrhs < signature.min_arguments || nrhs > signature.max_arguments) mexErrMsgTxt(signature.count_message);

    if (!mxIsStruct(prhs[0])) mexErrMsgTxt("Transducer array must be a MATLAB structure.\n");
    call.transmit.count = element_count(prhs[0]);
    call.transmit.elements.reserve(static_cast<std::size_t>(call.transmit.count));
    call.transmit.excitations.reserve(static_cast<std::size_t>(call.transmit.count));

    if (!mxIsStruct(prhs[1])) mexErrMsgTxt("Transducer array must be a MATLAB structure.\n");
    call.receive.count = element_count(prhs[1]);
    call.receive.elements.reserve(static_cast<std::size_t>(call.receive.count));
    call.receive.excitations.reserve(static_cast<std::size_t>(call.receive.count));

    if (!mxIsStruct(prhs[2])) mexErrMsgTxt("Scatterer array must be a MATLAB structure.\n");
    read_scatterer_array(prhs[2], call.scatterers);

    if (!mxIsStruct(prhs[3])) mexErrMsgTxt("Medium must be a MATLAB structure.\n");
    call.medium = Medium(prhs + 3);
    // Both divide the final scale and the sound speed sets every arrival time.
    check_acoustic_medium(call.medium);
    call.density = call.medium._rho_density;
    call.soundspeed = call.medium._soundspeed;

    call.fs = read_argument(prhs[4], "fs", "fs must be be a real number.\n");
    // Every sample index of the call is a time times fs.
    if (!(call.fs > 0.0)) mexErrMsgTxt("fs must be greater than 0.\n");
    // The final scales hold dt^3 (and dt^2): beyond these bounds they leave the
    // range of doubles (1e-300 gives an infinite scale, 1e300 a zero one).
    if (!(call.fs >= kLowestFs && call.fs <= kHighestFs)) mexErrMsgTxt("fs must lie between 1e-100 and 1e100.");
    call.dt = 1.0 / call.fs;

    // Judged as a count when the quadrature is sized, after the number of A-lines.
    const double ndiv = read_argument(prhs[5], "ndiv", "ndiv must be a real number.\n");

    const double nal = read_argument(prhs[6], "Number of A-lines", "Number of A-lines must be a real number.");
    call.nal = read_count(nal, "Number of A-lines", 1);
    if (call.nal < 1) mexErrMsgTxt("Number of A-lines must be greater than zero.");

    // Below 1 the quadrature refuses it with its own message.
    call.ndiv = read_count(ndiv, "ndiv", 1);
    if (!call.quadrature.allocate_memory(call.ndiv)) mexErrMsgTxt("Out of Memory");
    call.quadrature.gauss_quadrature();

    ExcitationFunction::excitation_vector(&call.transmit.excitations, prhs[7], call.transmit.count);
    ExcitationFunction::excitation_vector(&call.receive.excitations, prhs[8], call.receive.count);
}

int read_dec_factor(const mxArray* a) {
    const char* message = "dec_factor must be a real number greater than 1.\n";
    const int dec = read_count(read_argument(a, "dec_factor", message), "dec_factor", 1);
    if (dec < 1) mexErrMsgTxt(message);
    return dec;
}

void read_imaging_sides(ImagingCall& call, const mxArray* prhs[]) {
    call.transmit.sampled_excitation = has_field(prhs[7], "signal");
    call.receive.sampled_excitation = has_field(prhs[8], "signal");
    take_tables(call.transmit, call.nal);
    take_tables(call.receive, call.nal);
    call.transmit.largest_delay = read_imaging_transducer_array(call, prhs[0], call.transmit, true);
    call.receive.largest_delay = read_imaging_transducer_array(call, prhs[1], call.receive, false);
    // Defaults are written once both arrays have passed every check.
    fill_absent_tables(call.transmit, call.nal);
    fill_absent_tables(call.receive, call.nal);
}

void check_sampled_excitations(const ImagingCall& call, SampledPulseUse use) {
    // Differences of a few ulps are rounding: ts typed as 1e-8 for fs = 100 MHz.
    // A value given in single carries the rounding of its class: single(1/50e6)
    // lies 6.1e-9 from 1/fs.
    const double rounding = 1e-9;
    for (const ImagingSide* side : {&call.transmit, &call.receive}) {
        for (const ExcitationFunction* x : side->excitations) {
            if (x == nullptr || x->type != 0) continue;
            char text[400];
            std::string a, b;
            const double ts_tolerance = std::max(rounding, x->ts_precision);
            if (use == SampledPulseUse::samples_at_fs && std::fabs(x->ts - call.dt) > ts_tolerance * call.dt) {
                distinct_number_texts(x->ts, call.dt, &a, &b);
                std::snprintf(text, sizeof text,
                              "Excitation function field \"ts\" must equal 1/fs: this plug-in takes the signal's "
                              "samples as spaced 1/fs (ts = %s s, 1/fs = %s s%s).",
                              a.c_str(), b.c_str(), relative_difference_text(x->ts, call.dt).c_str());
                mexErrMsgTxt(text);
            }
            const double span = x->get_nxtimesamples() * x->ts;
            const double w_tolerance = std::max(rounding, x->ts_precision + x->pulse_width_precision);
            if (use == SampledPulseUse::spectrum && x->pulse_width > span * (1.0 + w_tolerance)) {
                distinct_number_texts(span, x->pulse_width, &a, &b);
                std::snprintf(text, sizeof text,
                              "Excitation function field \"w\" must not exceed the signal's length, %d samples "
                              "at ts = %g s (%s s): beyond it the signal would repeat (w = %s s%s).",
                              x->get_nxtimesamples(), x->ts, a.c_str(), b.c_str(),
                              relative_difference_text(x->pulse_width, span).c_str());
                mexErrMsgTxt(text);
            }
        }
    }
}

namespace {

void check_side_excitation_values(const ImagingSide& side, double dt) {
    const ExcitationFunction* previous = nullptr;
    for (const ExcitationFunction* x : side.excitations) {
        if (x->type == 0) continue;
        // Elements served by one structure element carry equal pulses.
        if (previous != nullptr && same_pulse(*previous, *x)) continue;
        previous = x;
        // A0, f0, the pulse width and B are finite (checked when the structure
        // was read); their products can still overflow at some sample.
        const double steps = excitation_steps(*x, dt);
        // A pulse too long to sample is refused where its samples are sized.
        if (!(steps <= kMostExcitationSteps)) continue;
        // The instants 0, dt, ..., floor(steps) dt.
        const long long instants = steps >= 0.0 ? static_cast<long long>(steps) + 1 : 0;
        for_each_polled(instants, [&](int i) {
            const double t = excitation_instant(*x, i, dt);
            const double values[2] = {x->at(t), x->derivative(t)};
            check_excitation_samples(values, 2);
        });
    }
}

}  // namespace

void check_excitation_values(const ImagingCall& call) {
    check_side_excitation_values(call.transmit, call.dt);
    check_side_excitation_values(call.receive, call.dt);
}

double read_imaging_transducer_array(ImagingCall& call, const mxArray* a, ImagingSide& side, bool transmit) {
    const int n = side.count;
    const int nal = call.nal;
    if (side.amplitudes == nullptr || side.delays == nullptr) take_tables(side, nal);
    if (side.excitations.size() < static_cast<std::size_t>(n))
        mexErrMsgTxt("Excitation function must have either exactly one row or one row per element.");
    const bool amplitudes = has_field(a, "amplitude");
    const bool delays = has_field(a, "time_delay");
    side.amplitudes_given = amplitudes;
    side.delays_given = delays;
    double largest = 0.0;
    const std::string who = element_label(transmit);
    std::vector<double> values;

    for (int e = 0; e < n; ++e) {
        poll_interrupt();
        const mwIndex ei = static_cast<mwIndex>(e);
        if (amplitudes) {
            per_aline_values(a, ei, "amplitude", nal,
                             transmit ? "Incorrect number of amplitude values.\n" : "Incorrect number of amplitude values.",
                             transmit, who, &values);
            const double* p = values.data();
            // A NaN amplitude keeps the element out of that A-line; an infinite
            // one would make every value it touches infinite or NaN.
            for (int k = 0; k < nal; ++k)
                if (std::isinf(p[k])) mexErrMsgTxt(field_message(who, e, "amplitude", kFiniteOrNaNNumbers).c_str());
            for (int k = 0; k < nal; ++k) side.amplitudes[side.index(k, e)] = p[k];
        }
        if (delays) {
            per_aline_values(a, ei, "time_delay", nal, "Incorrect number of time delay values.", false, who,
                             &values);
            const double* d = values.data();
            // Every delay places a window on the sample axis, whatever the amplitude.
            if (!all_finite(d, static_cast<std::size_t>(nal)))
                mexErrMsgTxt(field_message(who, e, "time_delay", kNotFiniteNumbers).c_str());
            for (int k = 0; k < nal; ++k) {
                side.delays[side.index(k, e)] = d[k];
                if (d[k] >= largest) largest = d[k];
            }
        }

        std::string shape;
        if (!read_shape_text(mxGetField(a, ei, "shape"), &shape))
            mexErrMsgTxt("Unable to read transducer shape, abort.\n");

        Transducer* element = create_element(a, ei, shape, who);
        side.elements.push_back(element);

        double triple[3] = {0.0, 0.0, 0.0};
        field_triple(a, ei, "center", who, triple);
        element->set_center(triple);
        field_triple(a, ei, "euler", who, triple);
        element->set_euler(triple);
        element->set_amplitude(1.0);
        element->set_time_delay(0.0);
        element->set_global_coordinate_grid(&call.grid);
        element->set_time_vector(&call.time_vector);
        element->set_medium(&call.medium);
        element->set_integral_pointer(&call.quadrature);
        element->excitation = side.excitations[static_cast<std::size_t>(e)];
    }
    return largest;
}

void read_scatterer_array(const mxArray* s, std::vector<Scatterer*>& out) {
    const std::size_t n = mxGetNumberOfElements(s);
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        poll_interrupt();
        const mwIndex si = static_cast<mwIndex>(i);
        // One structure with vectors in its fields would otherwise be read as
        // its first scatterer.
        const char* hint = " Scatterers are a structure array with one element per scatterer.";
        const double x = finite_field_scalar(s, si, "x", "Scatterer", "Scatterer", hint);
        const double y = finite_field_scalar(s, si, "y", "Scatterer", "Scatterer", hint);
        const double z = finite_field_scalar(s, si, "z", "Scatterer", "Scatterer", hint);
        const double amplitude = finite_field_scalar(s, si, "amplitude", "Scatterer", "Scatterer", hint);
        out.push_back(new Scatterer(x, y, z, amplitude));
    }
}
