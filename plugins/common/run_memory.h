// The peak memory of an imaging run, estimated from the sizes the pre-passes
// find before anything large is taken, and the refusal of a run that needs more
// than the machine has (physical memory plus swap) or more than is available as
// it starts: such a run would otherwise fill the machine and end in swap or in
// the system killing the host.
//
// The estimate counts the large items of a call, in bytes (8 per double, 16 per
// complex double):
//   held from the main loop to the end of the call
//     - the RF output, R x columns doubles;
//     - the two work traces and the shared transient buffer;
//     - the call's time vector, at most one buffer length;
//     - the element response tables of the DTshift plug-ins, one buffer length
//       per element of both sides;
//     - the two-way pulse and its two sample runs (impulse-response plug-ins);
//     (the work memory and the pulse are given back before the final pass,
//     which lowers the peak where the allocator returns their pages to the
//     system; glibc keeps blocks below its mmap threshold in its heap)
//   plus the largest of these passing needs
//     - one element response: the operation's own trace and its time-space
//       decomposition table (terms x samples, complex for a sampled signal),
//       at most one buffer length of samples;
//     - one convolution of the longest segments: both zero-padded columns and
//       spectra, the product, the inverse and the work memory asked for each
//       transform (transform_work_bytes, which holds the host's copies), plus
//       the specfold result and its copy;
//     - the final derivative of one output column (derivative_bytes; none with
//       a dec_factor above 1, whose rows take their derivative as they are
//       filled and are scaled in place);
//   or, when it is more, building the two-way pulse before the output and the
//   work memory are taken (the pulse, its transform arrays and work memory), or
//   the output as it is handed back: a host that copies every output into an
//   array of its own (Octave 7 does) holds the output twice at that moment.
// Small items (element objects, quadrature rules, tables per A-line) are left
// out; the items above dominate whenever a run comes near the machine's size.
#ifndef QUARN_COMMON_RUN_MEMORY_H
#define QUARN_COMMON_RUN_MEMORY_H

#include "dtshift.h"
#include "echo_span.h"
#include "imaging_arguments.h"
#include "trace_convolution.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TwoWayPulse;

// What a gateway knows of its run once its work memory is sized.
struct RunShape {
    double columns = 0.0;             // output traces (R rows each)
    int rows = 0;                     // R
    std::size_t trace_length = 0;     // each of the two work traces
    std::size_t buffer_length = 0;    // the shared transient buffer, and each table row
    std::size_t table_rows = 0;       // rows of the element response tables (DTshift), else 0
    bool transient_operations = false;  // nearfield operations (with decomposition tables)
    bool transmit_summed = false;     // the side's responses of an A-line share one segment
    bool receive_summed = false;
    ConvolutionSettings convolution;  // rule, and the pulse length where a pulse is folded in
    const TwoWayPulse* pulse = nullptr;  // sized two-way pulse, impulse-response plug-ins
};

// The shape of a run sized by an EchoWork (impulse-response plug-ins, with
// pulse to be set, and fluxchannels, with transient_operations to be set) or
// by a DtshiftWork: rows R, columns output traces, the convolution settings
// (the pulse length counts, not the pulse) and which sides are summed.
RunShape run_shape(const EchoWork& work, int rows, double columns, const ConvolutionSettings& convolution,
                   bool transmit_summed, bool receive_summed);
RunShape run_shape(const DtshiftWork& work, int rows, double columns, const ConvolutionSettings& convolution,
                   bool transmit_summed, bool receive_summed);

// Copies of an output array that the host makes when the plug-in hands it back:
// 1 in the Octave build (Octave 7's MEX layer copies every output into an array
// of its own and frees the plug-in's afterwards), 0 for the project's own host
// and MATLAB, which take the plug-in's array as it is.
double host_output_copies();

// The memory that an output of the given bytes holds at its peak: the output,
// and the host's copies of it as it is handed back.
double handed_back_bytes(double output_bytes);

// Copies that the host makes of each argument and of the result of a function
// called by name: 1 in the Octave build (Octave 7's MEX layer turns every MEX
// array it is handed into a value of its own, and the result back into a MEX
// array), 0 for the project's own host and MATLAB.
double host_call_copies();

// What the final derivative of one output column of rows rows holds at its
// peak: the column handed to "gradient", the host's copies of it and of the
// result, and six columns of gradient's own (Octave's gradient.m: the spacing
// vector, the result and four temporaries; the project's own host holds five):
// 72 bytes per row in Octave, 56 elsewhere.
double derivative_bytes(double rows);

// The estimated peak memory of the run, in bytes.
double run_memory_bytes(const ImagingCall& call, const EchoSpan& span, const RunShape& shape);

// Ends the call when needed bytes exceed the machine's memory
// (machine_memory_bytes), with
// "This run needs about <needed> of memory; the machine has <machine>.\n",
// and when they exceed what is available as the run starts
// (available_memory_bytes), with
// "This run needs about <needed> of memory; <available> is available.\n".
// What is available is read only for a run of more than a hundredth of the
// machine's memory (or of a machine of unknown size): reading it takes longer
// than a one-point call.  A figure that is unknown refuses nothing.
void check_run_memory(double needed);

// The estimate of the run, then the refusal of check_run_memory.  When a single
// output trace by itself (as handed back, or with dec_factor 1 with its final
// derivative) needs more than that figure as well, the length of the traces is
// what makes it too large (time delays given in us
// instead of s, a pulse width of 1), and the message says so before its end:
// "... <figure>. Each of its traces has <R> rows, up to the latest echo at
// t = <span end> seconds; check the time delays, the pulse widths and fs.\n",
// the time to three digits.
void check_run_memory(const ImagingCall& call, const EchoSpan& span, const RunShape& shape);

// The refusal of a run whose output alone, as it is handed back, is larger than
// the machine or than what is available, before the pre-passes that size the
// rest: rows is a lower bound on the rows of every output trace, columns the
// number of traces, echo_time the time of the echo that bounds the rows.  When
// a run of one such trace would not fit either (its output as handed back, or
// with dec 1 the trace and its final derivative, is more than the figure), the
// message gains "Each of its traces has at least <rows> rows, up to an echo at
// t = <echo_time> seconds; check the time delays, the pulse widths and fs.".
void check_output_memory(double rows, double columns, int dec, double echo_time);

// The estimated peak memory of a CW field call, in bytes, for points observation
// points, grid_values doubles held by the grid (three per point of a point list,
// one per axis value of a lattice) and ndiv quadrature nodes: the complex output
// and the two real sums that the elements add into, the grid's values, the
// quadrature rule (three tables of ndiv doubles) and one element operation's
// node tables (at most six doubles per node); or the output as it is handed
// back, when that is more (the sums and the grid are released first).  A field
// that Octave narrows to a real array is handed back as its real sum, which
// holds less (hand_back_cw_output).
double cw_memory_bytes(double points, double grid_values, double ndiv);

// A byte count in decimal units (B, kB, MB, GB, TB; 1 kB = 1000 B): one decimal
// below 10 units and whole units from 10 on ("2.3 TB", "24 GB", "512 MB"),
// counts of 1000 TB and more in TB.  up rounds away from zero (a need),
// otherwise toward it (what a machine has or has available), so that a need
// above the machine's figure never reads as less.
std::string format_bytes(double bytes, bool up);

#endif
