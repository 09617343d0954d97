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

// Runs of at most this share of the machine are not held to what is available:
// reading it costs more than such a run (a one-point field), and a machine with
// less than a hundredth of its memory left is at the point where any
// allocation of the session can end it, with or without the run.
const double kAvailableShare = 0.01;
const double kComplex = 16.0;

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

    // Held from the output's creation to the end of the call.
    double held = kDouble * rows * shape.columns;
    held += kDouble * 2.0 * static_cast<double>(shape.trace_length);
    held += kDouble * buffer * (2.0 + static_cast<double>(shape.table_rows));  // buffer, time vector, tables
    const double pulse_length = shape.pulse != nullptr ? static_cast<double>(shape.pulse->length) : 0.0;
    if (shape.pulse != nullptr)
        held += kDouble * (static_cast<double>(shape.pulse->ntx) + shape.pulse->nrx + pulse_length);

    // One element response.
    double terms = 0.0;
    if (shape.transient_operations)
        terms = std::max(decomposition_values(call.transmit), decomposition_values(call.receive));
    const double element = kDouble * buffer * (1.0 + terms);

    // One convolution of the longest segments of both sides.
    const ConvolutionSettings& c = shape.convolution;
    double x = segment(span.transmit_window, span.transmit_union, shape.transmit_summed) +
               segment(span.receive_window, span.receive_union, shape.receive_summed);
    const double folded = static_cast<double>(c.pulse_length);
    if (c.pulse_in_range) x += folded - 1.0;
    const double n = transform_points(c.rule, x);
    double convolution = transform_bytes(n, 2) + 2.0 * kComplex * n;  // the product and the inverse
    if (folded > 0.0) convolution += 2.0 * kDouble * (n + folded - 1.0);  // specfold's result and its copy

    // Building the two-way pulse: both spectra, the product and the inverse.
    double building = 0.0;
    if (pulse_length > 0.0) {
        const double m = transform_points(TransformLength::power_of_two_above, pulse_length);
        building = transform_bytes(m, 2) + 2.0 * kComplex * m;
    }

    // The final derivative through "gradient" (dec_factor 1); a decimated run
    // scales its rows in place.
    const double derivative = c.dec_factor == 1 ? 4.0 * kDouble * rows : 0.0;
    const double running = held + std::max(std::max(element, convolution), std::max(building, derivative));
    return std::max(running, handed_back_bytes(kDouble * rows * shape.columns));
}

double host_output_copies() {
#if defined(QUARN_HOST_COPIES_OUTPUTS)
    return 1.0;
#else
    return 0.0;
#endif
}

double handed_back_bytes(double output_bytes) { return output_bytes * (1.0 + host_output_copies()); }

void check_output_memory(double rows, double columns) { check_run_memory(handed_back_bytes(kDouble * rows * columns)); }

double cw_memory_bytes(double points, double grid_values, double ndiv) {
    const double output = kComplex * points;
    const double held = output + 2.0 * kDouble * points + kDouble * grid_values + 3.0 * kDouble * ndiv;
    const double element = 6.0 * kDouble * ndiv;
    return std::max(held + element, handed_back_bytes(output));
}

void check_run_memory(double needed) {
    const std::string need = "This run needs about " + format_bytes(needed, true) + " of memory; ";
    const double machine = machine_memory_bytes();
    if (machine > 0.0 && needed > machine)
        mexErrMsgTxt((need + "the machine has " + format_bytes(machine, false) + ".\n").c_str());
    if (machine > 0.0 && needed <= kAvailableShare * machine) return;
    const double available = available_memory_bytes();
    if (available >= 0.0 && needed > available)
        mexErrMsgTxt((need + format_bytes(available, false) + " is available.\n").c_str());
}

void check_run_memory(const ImagingCall& call, const EchoSpan& span, const RunShape& shape) {
    check_run_memory(run_memory_bytes(call, span, shape));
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
