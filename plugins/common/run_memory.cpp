#include "run_memory.h"

#include "machine_memory.h"
#include "two_way_pulse.h"

#include "core/excitation_function.h"
#include "core/matlab_calls.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace {

const double kDouble = 8.0;
const double kComplex = 16.0;

// Columns of a trace's length that "gradient" holds besides its argument at its
// peak: Octave's gradient.m holds the spacing vector, the result and four
// temporaries of the interior differences (measured: six columns of 1e7
// values); the project's own host holds five (its argument and its result as
// complex vectors, and the result handed back).
const double kGradientColumns = 6.0;

// Runs of at most this share of the machine are not held to what is available:
// reading it costs more than such a run (a one-point field), and a machine with
// less than a hundredth of its memory left is at the point where any
// allocation of the session can end it, with or without the run.
const double kAvailableShare = 0.01;

// Transform length of the rule for last result index x, as a double: the
// smallest power of two above x, or not below x; at least 1.
double transform_points(TransformLength rule, double x) {
    double n = 1.0;
    if (rule == TransformLength::power_of_two_above)
        while (n <= x) n *= 2.0;
    else
        while (n < x) n *= 2.0;
    return n;
}

// Bytes of one n-point transform's arrays around a call by name: the
// zero-padded input column and its spectrum for each of inputs real columns,
// and the work memory asked for before each transform.
double transform_bytes(double n, int inputs) {
    return inputs * (kDouble + kComplex) * n + static_cast<double>(transform_work_bytes(1)) * n;
}

// Values per sample that a side's element operation keeps beside its trace: the
// time-space decomposition table, complex for a sampled signal.
double decomposition_values(const ImagingSide& side) {
    double terms = 0.0;
    for (const ExcitationFunction* x : side.excitations)
        if (x != nullptr) terms = std::max(terms, static_cast<double>(x->number_of_tsd_terms()));
    return side.sampled_excitation ? 2.0 * terms : terms;
}

// The longest segment a convolution takes from a side, with two samples of
// margin for the end marker of a shifted window and the rounding between
// windows measured with and without the delay.
double segment(double window, double summed_window, bool summed) { return (summed ? summed_window : window) + 2.0; }

// The rows of every output trace and the time of the echo that ends last (or,
// when least, of an echo that bounds the rows from below).
struct TraceExtent {
    double rows;
    double echo_time;
    bool least;
};

// The sentence that a refusal gains when one trace alone needs more than the
// figure that refuses the run: its length is what makes the run too large.
std::string trace_sentence(const TraceExtent& t) {
    std::ostringstream text;
    text << std::setprecision(3) << " Each of its traces has " << (t.least ? "at least " : "")
         << static_cast<long long>(t.rows) << " rows, up to " << (t.least ? "an echo" : "the latest echo")
         << " at t = " << t.echo_time << " seconds; check the time delays, the pulse widths and fs.";
    return text.str();
}

// Ends the call when needed bytes exceed the machine's memory or what is
// available (check_run_memory); the message gains the trace sentence when
// one_trace, what a single output trace holds by itself, exceeds that figure
// too.
void check_memory(double needed, double one_trace, const TraceExtent& trace) {
    // The message is written only for a run that is refused.
    const auto refuse = [&](const std::string& figure, double bytes) {
        const std::string need = "This run needs about " + format_bytes(needed, true) + " of memory; ";
        const std::string why = one_trace > bytes ? trace_sentence(trace) : "";
        mexErrMsgTxt((need + figure + "." + why + "\n").c_str());
    };
    const double machine = machine_memory_bytes();
    if (machine > 0.0 && needed > machine) refuse("the machine has " + format_bytes(machine, false), machine);
    if (machine > 0.0 && needed <= kAvailableShare * machine) return;
    const double available = available_memory_bytes();
    if (available >= 0.0 && needed > available) refuse(format_bytes(available, false) + " is available", available);
}

}  // namespace

RunShape run_shape(const EchoWork& work, int rows, double columns, const ConvolutionSettings& convolution,
                   bool transmit_summed, bool receive_summed) {
    return RunShape{columns,         rows,          work.trace_length, work.transient_length, 0, false,
                    transmit_summed, receive_summed, convolution,      nullptr};
}

RunShape run_shape(const DtshiftWork& work, int rows, double columns, const ConvolutionSettings& convolution,
                   bool transmit_summed, bool receive_summed) {
    return RunShape{columns,         rows,          work.trace_length, work.row_length, work.table_rows, true,
                    transmit_summed, receive_summed, convolution,      nullptr};
}

double run_memory_bytes(const ImagingCall& call, const EchoSpan& span, const RunShape& shape) {
    const double buffer = static_cast<double>(shape.buffer_length);
    const double rows = static_cast<double>(shape.rows);
    const double output = kDouble * rows * shape.columns;

    // The two-way pulse and its two sample runs, from its building to the end
    // of the main loop.
    const double pulse_length = shape.pulse != nullptr ? static_cast<double>(shape.pulse->length) : 0.0;
    const double pulse =
        shape.pulse != nullptr ? kDouble * (static_cast<double>(shape.pulse->ntx) + shape.pulse->nrx + pulse_length)
                               : 0.0;

    // Building the two-way pulse, before the output and the work memory are
    // taken: both spectra, the product and the inverse.
    double building = 0.0;
    if (pulse_length > 0.0) {
        const double m = transform_points(TransformLength::power_of_two_above, pulse_length);
        building = pulse + transform_bytes(m, 2) + 2.0 * kComplex * m;
    }

    // Held from the main loop to the end: the output, the work traces, the
    // buffer, the time vector and the tables, and the pulse.  The work memory
    // and the pulse are given back before the final pass, but an allocator may
    // keep their pages (glibc keeps freed blocks below its mmap threshold in
    // its heap, where the final pass's larger arrays do not reuse them).
    const double held = output + pulse + kDouble * 2.0 * static_cast<double>(shape.trace_length) +
                        kDouble * buffer * (2.0 + static_cast<double>(shape.table_rows));

    // Plus the largest passing need: one element response, one convolution of
    // the longest segments of both sides, or the final derivative of one column
    // through "gradient" (dec_factor 1; a decimated run scales its rows in
    // place).
    double terms = 0.0;
    if (shape.transient_operations)
        terms = std::max(decomposition_values(call.transmit), decomposition_values(call.receive));
    const double element = kDouble * buffer * (1.0 + terms);
    const ConvolutionSettings& c = shape.convolution;
    double x = segment(span.transmit_window, span.transmit_union, shape.transmit_summed) +
               segment(span.receive_window, span.receive_union, shape.receive_summed);
    const double folded = static_cast<double>(c.pulse_length);
    if (c.pulse_in_range) x += folded - 1.0;
    const double n = transform_points(c.rule, x);
    double convolution = transform_bytes(n, 2) + 2.0 * kComplex * n;  // the product and the inverse
    if (folded > 0.0) convolution += 2.0 * kDouble * (n + folded - 1.0);  // specfold's result and its copy
    const double derivative = c.dec_factor == 1 ? derivative_bytes(rows) : 0.0;
    const double running = held + std::max(std::max(element, convolution), derivative);

    return std::max(std::max(building, running), handed_back_bytes(output));
}

double host_output_copies() {
#if defined(QUARN_HOST_COPIES_OUTPUTS)
    return 1.0;
#else
    return 0.0;
#endif
}

double host_call_copies() {
#if defined(QUARN_HOST_COPIES_CALL_ARRAYS)
    return 1.0;
#else
    return 0.0;
#endif
}

double handed_back_bytes(double output_bytes) { return output_bytes * (1.0 + host_output_copies()); }

double derivative_bytes(double rows) {
    return kDouble * rows * (1.0 + 2.0 * host_call_copies() + kGradientColumns);
}

// What one trace of rows holds by itself: the trace as it is handed back and,
// with dec 1, the trace and its derivative in the final pass.
double one_trace_bytes(double rows, int dec) {
    const double trace = kDouble * rows;
    return std::max(handed_back_bytes(trace), dec == 1 ? trace + derivative_bytes(rows) : 0.0);
}

void check_output_memory(double rows, double columns, int dec, double echo_time) {
    check_memory(handed_back_bytes(kDouble * rows * columns), one_trace_bytes(rows, dec), {rows, echo_time, true});
}

double cw_memory_bytes(double points, double grid_values, double ndiv) {
    const double output = kComplex * points;
    const double held = output + 2.0 * kDouble * points + kDouble * grid_values + 3.0 * kDouble * ndiv;
    const double element = 6.0 * kDouble * ndiv;
    return std::max(held + element, handed_back_bytes(output));
}

void check_run_memory(double needed) { check_memory(needed, 0.0, {0.0, 0.0, false}); }

void check_run_memory(const ImagingCall& call, const EchoSpan& span, const RunShape& shape) {
    // The trace sentence only where the trace itself is too long, not where
    // what a run holds besides (element tables of many elements, transforms of
    // long element responses) is too large.
    const double rows = static_cast<double>(shape.rows);
    check_memory(run_memory_bytes(call, span, shape), one_trace_bytes(rows, shape.convolution.dec_factor),
                 {rows, span.span_end, false});
}

std::string format_bytes(double bytes, bool up) {
    static const char* const units[] = {"B", "kB", "MB", "GB", "TB"};
    const int last = 4;
    // A tiny allowance keeps exact decimal values (2.2 GB) from rounding past
    // themselves through binary fractions.
    const auto rounded = [up](double v) { return std::max(0.0, up ? std::ceil(v - 1e-9) : std::floor(v + 1e-9)); };
    double v = std::max(bytes, 0.0);
    int u = 0;
    while (u < last && v >= 1000.0) {
        v /= 1000.0;
        ++u;
    }
    std::ostringstream text;
    text << std::fixed;
    for (;;) {
        if (u > 0 && v < 10.0) {
            const double tenths = rounded(v * 10.0);
            if (tenths < 100.0) {
                text << std::setprecision(1) << tenths / 10.0 << ' ' << units[u];
                return text.str();
            }
        }
        const double whole = rounded(v);
        if (whole >= 1000.0 && u < last) {
            v = whole / 1000.0;
            ++u;
            continue;
        }
        text << std::setprecision(0) << whole << ' ' << units[u];
        return text.str();
    }
}
