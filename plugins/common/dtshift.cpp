/*
 * Builds and uses the DTshift response tables. The constructor sets every element to amplitude 1
 * and delay 0, then sizes the tables, the buffer and the traces in a pass over all scatterers.
 * take_memory allocates them and points every element at one shared transient buffer. For each
 * scatterer, fill_tables runs each element's transient operation into that buffer and copies the
 * stored samples into the element's row. shift and sum_side then place rows, delayed, resampled
 * from fs_sim to fs and weighted, into a side's work trace, and convolve pairs the two traces.
 */
#include "dtshift.h"

#include "arguments.h"

#include "cw_frame.h"

#include "core/interrupt.h"
#include "core/work_array.h"
#include "core/pulse_window.h"
#include "core/excitation_function.h"
#include "core/numeric_helpers.h"
#include "core/scatterer.h"
#include "core/transducer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char* const kSampleRange =
    "An element response window lies outside the 32-bit sample range; check the time delays and fs.\n";
const char* const kBufferLength =
    "The element response buffer would exceed 2147483647 samples; check the time delays, fs and fs_sim.\n";

// A whole sample number as a 32-bit integer; outside that range, or NaN, ends the call.
int sample_number(double v) {
    // The negated test also refuses NaN, which fails both comparisons; inside the int32 limits the
    // cast that follows is defined.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) mexErrMsgTxt(kSampleRange);
    return static_cast<int>(v);
}

double pulse_width(const Transducer* element) {
    // An element without an excitation adds no pulse width to its window end.
    return element->excitation != nullptr ? element->excitation->pulse_width : 0.0;
}

// The element's impulse begin time and its end time plus its pulse width at the
// grid's point, with the element's present amplitude and delay.
void response_times(Transducer* element, double* begin, double* end) {
    // A nonzero status ends the call before the times are read, so begin and end come only from a
    // successful computation.
    report_field_status(element->impulse_begin_and_end_times());
    *begin = element->get_impulse_begin_time();
    *end = element->get_impulse_end_time() + pulse_width(element);
}

// n_e, the last entry of an element's row that holds its response from begin
// to end (seconds) at fs_sim: window_end(end, fs_sim) - floor(begin * fs_sim).
double stored_samples(const Transducer* element, double begin, double end, double fs_sim) {
    // Counts in fs_sim samples from the floored begin sample, e.g. begin 1.001e-6 s at fs_sim
    // 400e6 floors 400.4 to 400. A negative result means nothing is stored, and fill_side then
    // leaves the row at zero.
    return window_end(end, fs_sim, element->excitation) - std::floor(begin * fs_sim);
}

// Row entries beyond the stored response are 0; with exact arithmetic the
// interpolation never reaches them.
double interpolate(const double* p, std::size_t n, double x) {
    // Positions before 0, at or past n, and NaN read as 0; the negated comparisons send NaN into
    // this case.
    if (!(x >= 0.0) || !(x < static_cast<double>(n))) return 0.0;
    const int j = static_cast<int>(std::floor(x));
    const std::size_t ju = static_cast<std::size_t>(j);
    const double pj = p[ju];
    // The last stored entry interpolates toward 0 instead of reading past the row: with p = {2, 4}
    // and x = 1.5, j = 1 gives (0 - 4) * 0.5 + 4 = 2, while x = 0.25 gives (4 - 2) * 0.25 + 2 =
    // 2.5.
    const double pj1 = ju + 1 < n ? p[ju + 1] : 0.0;
    return (pj1 - pj) * (x - j) + pj;
}

}  // namespace

double read_fs_sim(int nrhs, const mxArray* prhs[], int max_arguments, double fs) {
    // Without the optional last argument the simulation rate is four times fs, e.g. 400e6 for fs =
    // 100e6.
    if (nrhs != max_arguments) return 4.0 * fs;
    const char* message = "fs_sim must be a real number greater than 0.\n";
    const double v = read_argument(prhs[max_arguments - 1], "fs_sim", message);
    // read_argument refuses non-numbers with this message; zero, NaN and infinite values are
    // refused here, and a negative value passes on.
    if (v == 0.0 || !std::isfinite(v)) mexErrMsgTxt(message);
    return v;
}

TransientOperation choose_transient_operation(bool sampled_excitation) {
    return sampled_excitation ? &Transducer::fnm_fdtsd : &Transducer::fnm_tsd;
}

ShiftedWindow shifted_window(double begin, double end, double delay, double fs, double rounding) {
    // Both ends are shifted by the delay before conversion: begin + delay of 1.53e-6 s at fs 10e6
    // gives t0 about 15.3 and first 15, and a (delay + end) * fs of about 35.6 gives last 36 and
    // end marker 37.
    const double t0 = (begin + delay) * fs;
    ShiftedWindow w;
    w.first = sample_number(std::floor(t0));
    w.last = sample_number(whole_ceil((delay + end) * fs, rounding));
    // last + 1 is formed in 64 bits so that last = INT_MAX does not overflow; sample_number then
    // ends the call on that marker, and a negative marker is clamped to 0, e.g. last = -5 gives
    // end 0.
    const long long next = static_cast<long long>(w.last) + 1;
    w.end = next < 0 ? 0 : sample_number(static_cast<double>(next));
    return w;
}

ShiftedWindow shift_element_response(const double* row, std::size_t row_length, double begin, double end,
                                     double delay, double amplitude, double fs, double ratio, double* trace,
                                     std::size_t trace_length, int origin, double rounding) {
    const ShiftedWindow w = shifted_window(begin, end, delay, fs, rounding);
    const double t0 = (begin + delay) * fs;
    // Offset of output sample i0 + 1 in the row, in output samples.
    const double c = (w.first - t0) + 1.0;
    // Only samples first + 1 through last - 1 are written, so a window whose last is at most first
    // + 1 gives a count of 0 or less.
    const long long count = static_cast<long long>(w.last) - w.first - 1;
    // Trace index of output sample first + 1; because the trace starts at output sample origin,
    // sample i sits at entry i - origin.
    const long long base = (1LL - origin) + w.first;
    // Samples k whose index base + k lies in the trace.
    const long long k_begin = std::max(0LL, -base);
    const long long k_end = std::min(count, static_cast<long long>(trace_length) - base);
    for_each_polled_in(k_begin, k_end, [&](long long k) {
        // x is the row position in fs_sim samples: with t0 = 15.3, first = 15 and ratio 4, c = 0.7
        // and output sample 16 reads row position 2.8.
        const double x = (static_cast<double>(k) + c) * ratio;
        trace[base + k] += interpolate(row, row_length, x) * amplitude;
    });
    // The window returned is the unclipped one, even where the trace bounds cut the writes short.
    return w;
}

DtshiftSide::~DtshiftSide() { release_memory(); }

void DtshiftSide::release_memory() {
    // Nulling both pointers lets release_memory run again, as the destructor does after an
    // explicit release.
    if (table != nullptr) mxFree(table);
    if (trace != nullptr) mxFree(trace);
    table = trace = nullptr;
}

DtshiftWork::DtshiftWork(ImagingCall& c, const EchoSpan& span, double rate)
    : call(c),
      fs_sim(rate),
      dt_sim(1.0 / rate),
      ratio(rate / c.fs),
      transmit(c.transmit, choose_transient_operation(c.transmit.sampled_excitation)),
      receive(c.receive, choose_transient_operation(c.receive.sampled_excitation)) {
    // Unit amplitude and zero delay make every table row the element's bare response, with shift
    // applying each A-line's own weight and delay. size_memory and fill_tables measure windows at
    // these settings, so this comes first.
    for (Transducer* t : call.transmit.elements) {
        t->set_amplitude(1.0);
        t->set_time_delay(0.0);
    }
    for (Transducer* t : call.receive.elements) {
        t->set_amplitude(1.0);
        t->set_time_delay(0.0);
    }
    size_memory(span);
}

DtshiftWork::~DtshiftWork() { release_memory(); }

void DtshiftWork::release_memory() {
    // Elements are detached before the shared buffer is freed, so none keeps a pointer to freed
    // memory.
    for (Transducer* t : call.transmit.elements) t->set_transient_pressure_pointer(nullptr);
    for (Transducer* t : call.receive.elements) t->set_transient_pressure_pointer(nullptr);
    if (transient != nullptr) mxFree(transient);
    transient = nullptr;
    transmit.release_memory();
    receive.release_memory();
}

// Sizes only; take_memory takes the memory.  The rows and the buffer follow the
// rule ceil(nmax + D fs) + 3, nmax counted at fs_sim; they are lengthened where
// an element's zero-delay window needs more
// (the pre-pass measures windows with the delays applied, and only of elements
// that take part).  The work traces hold the echo span and every shifted window
// of their side, counted from the earliest first sample of the side (or 0).
void DtshiftWork::size_memory(const EchoSpan& span) {
    // The largest delay of either side, in fs samples, is added to nmax. For example, nmax 800 and
    // a delay of 1.005e-6 s at fs 100e6 give ceil(900.5) + 3 = 904 entries.
    const double delay = std::max(call.transmit.largest_delay, call.receive.largest_delay);
    const double rule = std::ceil(span.nmax + delay * call.fs) + 3.0;
    // The negated range test also refuses NaN.
    if (!(rule >= 1.0 && rule <= 2147483647.0)) mexErrMsgTxt(kBufferLength);
    double rows = rule;

    SummedWindow extent[2];
    DtshiftSide* sides[2] = {&transmit, &receive};
    std::vector<double> b, e;
    for (const Scatterer* s : call.scatterers) {
        // Each scatterer moves the grid's single point, and the element times are measured there
        // at the constructor's unit amplitude and zero delay.
        call.grid.SinglePoint(s->get_position());
        for (int k = 0; k < 2; ++k) {
            ImagingSide& side = sides[k]->side;
            b.assign(static_cast<std::size_t>(side.count), 0.0);
            e.assign(static_cast<std::size_t>(side.count), 0.0);
            for (int n = 0; n < side.count; ++n) {
                poll_interrupt();
                const std::size_t u = static_cast<std::size_t>(n);
                response_times(side.elements[u], &b[u], &e[u]);
                // The samples of the response's time vector, by the time vector's
                // own count rule; a window it refuses (a negative fs_sim among
                // them) ends the call with the time vector's message.
                int nt = 0;
                double computed = 0.0;
                if (!(dt_sim >= 0.0) || !(e[u] - b[u] >= 0.0) || !count_of_values(b[u], e[u], dt_sim, &nt, &computed)) {
                    call.time_vector.generatetimevectorfromminmaxdeltat(dt_sim, b[u], e[u]);
                    nt = call.time_vector.nt;
                }
                // stored_samples is a last index, so holding it takes one more entry.
                const double stored = stored_samples(side.elements[u], b[u], e[u], fs_sim) + 1.0;
                rows = std::max(rows, std::max(static_cast<double>(nt), stored));
                if (!(rows <= 2147483647.0)) mexErrMsgTxt(kBufferLength);
            }
            for (int a = 0; a < call.nal; ++a) {
                poll_interrupt();
                for (int n = 0; n < side.count; ++n)
                    if (side.takes_part(a, n)) {
                        const std::size_t u = static_cast<std::size_t>(n);
                        // Each A-line's delay is applied to this scatterer's zero-delay times.
                        // extent accumulates over every scatterer and A-line, so the traces are
                        // sized for the windows shift produces.
                        extent[k].add(shifted_window(b[u], e[u], side.delay(a, n), call.fs,
                                                     duration_rounding(side.elements[u]->excitation)));
                    }
            }
        }
    }
    row_length = static_cast<std::size_t>(rows);
    table_rows = static_cast<std::size_t>(transmit.side.count) + static_cast<std::size_t>(receive.side.count);

    double length = std::ceil(span.samples(call.fs));
    for (int k = 0; k < 2; ++k) {
        DtshiftSide& s = *sides[k];
        // An empty side keeps lo at INT_MAX and origin 0. Otherwise a negative earliest sample
        // moves the origin: lo = -20 and hi = 500 give origin -20 and a need of 520 entries.
        s.origin = std::min(0, extent[k].lo);
        length = std::max(length, static_cast<double>(extent[k].hi) - s.origin);
    }
    if (!(length <= 2147483647.0)) mexErrMsgTxt("The echo span is too long for the work traces.\n");
    trace_length = static_cast<std::size_t>(std::max(length, 0.0));
}

void DtshiftWork::take_memory() {
    DtshiftSide* sides[2] = {&transmit, &receive};
    for (DtshiftSide* s : sides) {
        const std::size_t n = static_cast<std::size_t>(s->side.count);
        // At least one entry, so a side with no elements still gets an allocation; mxCalloc starts
        // every row at zero.
        s->table = static_cast<double*>(mxCalloc(std::max<std::size_t>(row_length * n, 1), sizeof(double)));
        s->begin.assign(n, 0.0);
        s->end.assign(n, 0.0);
    }
    transient = static_cast<double*>(mxMalloc(row_length * sizeof(double)));
    // All elements of both sides write into this one buffer, so fill_side copies each element's
    // response out before running the next element.
    for (Transducer* t : call.transmit.elements) t->set_transient_pressure_pointer(transient);
    for (Transducer* t : call.receive.elements) t->set_transient_pressure_pointer(transient);
    for (DtshiftSide* s : sides)
        s->trace = static_cast<double*>(mxMalloc(std::max<std::size_t>(trace_length, 1) * sizeof(double)));
}

void DtshiftWork::fill_tables() {
    fill_side(transmit);
    fill_side(receive);
}

void DtshiftWork::fill_side(DtshiftSide& s) {
    const std::size_t n = static_cast<std::size_t>(s.side.count);
    // Rows whose stored count is negative are never copied into, so this clearing leaves them at
    // zero.
    clear_polled(s.table, static_cast<long long>(row_length * n));
    for (std::size_t e = 0; e < n; ++e) {
        poll_interrupt();
        Transducer* element = s.side.elements[e];
        double b, end;
        response_times(element, &b, &end);
        call.time_vector.generatetimevectorfromminmaxdeltat(dt_sim, b, end);
        // The sizing pass saw this very window; the buffer holds its samples.
        if (call.time_vector.nt < 0 || static_cast<std::size_t>(call.time_vector.nt) > row_length)
            mexErrMsgTxt(kBufferLength);
        // Cleared for each element so that entries the operation leaves untouched do not carry the
        // previous element's response.
        clear_polled(transient, static_cast<long long>(row_length));
        report_field_status((element->*s.operation)());
        // The times are read back after the operation and kept per element, because shift needs
        // them for every A-line.
        s.begin[e] = element->get_impulse_begin_time();
        s.end[e] = element->get_impulse_end_time() + pulse_width(element);
        const double stored = stored_samples(element, b, end, fs_sim);
        if (stored >= 0.0) {
            // The copy is capped at row_length, so a stored count beyond the buffer is cut off
            // instead of running past the row.
            const std::size_t copied = std::min(static_cast<std::size_t>(stored) + 1, row_length);
            std::memcpy(s.table + e * row_length, transient, copied * sizeof(double));
        }
    }
}

void DtshiftWork::clear_trace(DtshiftSide& s) { clear_polled(s.trace, static_cast<long long>(trace_length)); }

ShiftedWindow DtshiftWork::shift(DtshiftSide& s, int k, int e) {
    const std::size_t u = static_cast<std::size_t>(e);
    // Row e pairs with the begin and end that fill_side kept for e, so a shift uses the responses
    // at the scatterer of the last fill_tables.
    return shift_element_response(s.table + u * row_length, row_length, s.begin[u], s.end[u], s.side.delay(k, e),
                                  s.side.amplitude(k, e), call.fs, ratio, s.trace, trace_length, s.origin,
                                  duration_rounding(s.side.elements[u]->excitation));
}

SummedWindow DtshiftWork::sum_side(DtshiftSide& s, int k) {
    clear_trace(s);
    SummedWindow w;
    for (int e = 0; e < s.side.count; ++e)
        if (s.side.takes_part(k, e)) w.add(shift(s, k, e));
    return w;
}

void DtshiftWork::convolve(const ConvolutionSettings& convolution, int t_first, int t_end, int r_first, int r_end,
                           double amplitude, double* column, int rows, long long first_sample) {
    poll_interrupt();
    // at maps each first output sample to its trace entry through the side's origin; the lengths
    // are formed in 64 bits.
    fft_convolve(convolution, at(transmit, t_first), static_cast<long long>(t_end) - t_first, at(receive, r_first),
                 static_cast<long long>(r_end) - r_first, amplitude, column, static_cast<std::size_t>(rows),
                 first_sample);
}
