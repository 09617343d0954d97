#include "echo_span.h"

#include "cw_frame.h"
#include "run_memory.h"

#include "core/interrupt.h"
#include "core/mex_arrays.h"
#include "core/work_array.h"
#include "core/pulse_window.h"
#include "core/excitation_function.h"
#include "core/numeric_helpers.h"
#include "core/scatterer.h"
#include "core/transducer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

const char* const kSampleRange =
    "An element response window lies outside the 32-bit sample range; check the time delays and fs.\n";

// A sample index (already floored, ceiled or truncated) as a 32-bit integer;
// a value outside the int32 range, or NaN, ends the call.
int sample_index(double v) {
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) mexErrMsgTxt(kSampleRange);
    return static_cast<int>(v);
}

// Sets the element's weight and delay for one A-line and finds its impulse
// begin and end times at the grid's point.
void element_times(Transducer* element, double a, double d, double* tb, double* te) {
    // The element keeps this weight and delay; every caller here sets them again before its own
    // measurement.
    element->set_amplitude(a);
    element->set_time_delay(d);
    report_field_status(element->impulse_begin_and_end_times());
    *tb = element->get_impulse_begin_time();
    *te = element->get_impulse_end_time();
}

double pulse_width(const Transducer* element) {
    return element->excitation != nullptr ? element->excitation->pulse_width : 0.0;
}

// One side of one A-line in measure_echo_span.
void measure_side(ImagingCall& call, ImagingSide& side, int k, double rate, double* end, double* begin, int* first,
                  int* last, double* window, double* summed, EchoSpan& span, bool* seen) {
    // lo and hi span this A-line's participating elements only, whereas first, last, window and
    // summed are running extremes across calls.
    double lo = 0.0, hi = 0.0;
    bool any = false;
    poll_interrupt();
    for (int e = 0; e < side.count; ++e) {
        if (!side.takes_part(k, e)) continue;
        Transducer* element = side.elements[static_cast<std::size_t>(e)];
        double tb, te;
        element_times(element, side.amplitude(k, e), side.delay(k, e), &tb, &te);
        const double stop = te + pulse_width(element);
        // end and begin are running extremes across A-lines and scatterers, starting from the
        // EchoSpan's own values.
        if (stop >= *end) *end = stop;
        if (tb < *begin) *begin = tb;
        const double product_end = stop * rate;
        const double product_begin = tb * rate;
        const double rounding = duration_rounding(element->excitation);
        // nmax is the longest single response in samples at rate, the whole part of (stop - tb) *
        // rate within the excitation's rounding; a product of about 800.4 gives 800.
        span.nmax = std::max(span.nmax, sample_index(whole_trunc(product_end - product_begin, rounding)));
        // Window in fs samples: b floors the begin time, e.g. tb 1.005e-6 s at fs 100e6 gives 100,
        // and c is the window end sample of stop.
        const int b = sample_index(std::floor(tb * call.fs));
        const int c = sample_index(window_end(stop, call.fs, element->excitation));
        *first = std::min(*first, b);
        *last = std::max(*last, c);
        *window = std::max(*window, std::max(c, 0) - static_cast<double>(b));
        // The first participating element sets lo and hi outright, and later ones widen them.
        lo = any ? std::min(lo, static_cast<double>(b)) : b;
        hi = any ? std::max(hi, static_cast<double>(c)) : c;
        any = true;
        *seen = true;
        if (side.delay(k, e) < 0.0) span.negative_delay = true;
    }
    // summed is the longest union of one side's windows within a single A-line, with a negative
    // end counted as 0; an A-line where no element of the side takes part leaves it unchanged.
    if (any) *summed = std::max(*summed, std::max(hi, 0.0) - lo);
}

void move_grid(ImagingCall& call, const Scatterer* s) { call.grid.SinglePoint(s->get_position()); }

}  // namespace

EchoSpan measure_echo_span(ImagingCall& call, double rate) {
    EchoSpan span;
    for (const Scatterer* s : call.scatterers) {
        move_grid(call, s);
        for (int k = 0; k < call.nal; ++k) {
            measure_side(call, call.transmit, k, rate, &span.transmit_end, &span.transmit_begin, &span.transmit_first,
                         &span.transmit_last, &span.transmit_window, &span.transmit_union, span, &span.transmit_seen);
            measure_side(call, call.receive, k, rate, &span.receive_end, &span.receive_begin, &span.receive_first,
                         &span.receive_last, &span.receive_window, &span.receive_union, span, &span.receive_seen);
        }
        // After each scatterer, the span end is the sum of the latest transmit and receive ends
        // seen so far, and the begin is the sum of the earliest begins.
        span.span_end = std::max(span.span_end, span.transmit_end + span.receive_end);
        span.span_begin = std::min(span.span_begin, span.transmit_begin + span.receive_begin);
    }
    // Reached only after every scatterer and A-line, so the call ends only when no element of a
    // side ever took part.
    if (!span.transmit_seen) mexErrMsgTxt("At least one non-zero transmit transducer amplitude required.\n");
    if (!span.receive_seen) mexErrMsgTxt("At least one non-zero receive transducer amplitude required.\n");
    return span;
}

StartOffsets measure_start_offsets(ImagingCall& call, int dec) {
    StartOffsets o;
    ImagingSide& tx = call.transmit;
    ImagingSide& rx = call.receive;
    for (const Scatterer* s : call.scatterers) {
        for (int k = 0; k < call.nal; ++k) {
            // The grid is moved for each A-line, and the receive element's times are measured anew
            // for every transmit element, since element_times sets the weight and delay each time.
            move_grid(call, s);
            for (int i = 0; i < tx.count; ++i) {
                poll_interrupt();
                if (!tx.takes_part(k, i)) continue;
                double tb_tx, te_tx;
                element_times(tx.elements[static_cast<std::size_t>(i)], tx.amplitude(k, i), tx.delay(k, i), &tb_tx,
                              &te_tx);
                for (int j = 0; j < rx.count; ++j) {
                    if (!rx.takes_part(k, j)) continue;
                    double tb_rx, te_rx;
                    element_times(rx.elements[static_cast<std::size_t>(j)], rx.amplitude(k, j), rx.delay(k, j),
                                  &tb_rx, &te_rx);
                    const int a = sample_index(std::floor(tb_tx * call.fs));
                    const int b = sample_index(std::floor(tb_rx * call.fs));
                    // Both are at least -2^31, so the sum fits 64 bits; it is a
                    // start row of the output and must fit 32.
                    const long long sum = static_cast<long long>(a) + b;
                    if (sum < std::numeric_limits<int>::min()) mexErrMsgTxt(kSampleRange);
                    o.receive = std::min(o.receive, b);
                    o.transmit = std::min(o.transmit, a);
                    o.summed = std::min(o.summed, static_cast<int>(sum));
                    // Integer division truncates toward zero, so a sum of -7 with dec 2 gives -3,
                    // not -4; full_rate_trace accounts for the difference.
                    o.decimated = std::min(o.decimated, static_cast<int>(sum / dec));
                }
            }
        }
    }
    warn_negative_start(o.summed, call.dt);
    return o;
}

void warn_negative_start(int summed, double dt) {
    if (summed >= 0) return;
    std::ostringstream text;
    // The time reported is the sample count times dt, e.g. summed -40 at dt 10e-9 gives -4e-7
    // seconds.
    text << "Due to negative time delays and the proximity of scatterers to the transducer face, "
            "image_data starts at t = "
         << summed * dt << " seconds.";
    mexWarnMsgTxt(text.str().c_str());
}

int echo_rows(double ns, int dec) {
    // Rows come in pairs of ceil(ns / dec): ns 1001 and dec 4 give ceil(250.25) = 251, so 502
    // rows. The bound 1073741823 keeps the doubled count within int, and the negated test refuses
    // NaN.
    const double half = std::ceil(ns / dec);
    if (!(half >= 0.0 && half <= 1073741823.0)) mexErrMsgTxt("The echo span is too long for the output traces.\n");
    return 2 * static_cast<int>(half);
}

FullRateTrace full_rate_trace(double ns, const StartOffsets& offsets, int dec) {
    FullRateTrace trace;
    // Rows between the decimated start and the true start: summed -7, dec 2 and decimated -3 give
    // first = -7 + 6 = -1.
    trace.first = static_cast<std::int64_t>(offsets.summed) - static_cast<std::int64_t>(offsets.decimated) * dec;
    // Full-rate rows, doubled as in echo_rows but without decimation, counted in 64 bits.
    trace.rows = 2 * static_cast<std::int64_t>(std::ceil(ns));
    return trace;
}

double least_echo_samples(ImagingCall& call) {
    // With no scatterer or no A-line there is nothing to measure, and 0 makes the caller skip the
    // early memory check.
    if (call.scatterers.empty() || call.nal < 1) return 0.0;
    move_grid(call, call.scatterers.front());
    double end[2] = {0.0, 0.0};
    ImagingSide* sides[2] = {&call.transmit, &call.receive};
    for (int s = 0; s < 2; ++s) {
        ImagingSide& side = *sides[s];
        for (int e = 0; e < side.count; ++e) {
            if (!side.takes_part(0, e)) continue;
            Transducer* element = side.elements[static_cast<std::size_t>(e)];
            double tb, te;
            element_times(element, side.amplitude(0, e), side.delay(0, e), &tb, &te);
            end[s] = std::max(end[s], te + pulse_width(element));
        }
    }
    // A window that ends past 32-bit sample numbers is refused by the pre-pass,
    // with the message that names its cause.
    if (!(end[0] * call.fs < 2147483647.0 && end[1] * call.fs < 2147483647.0)) return 0.0;
    return (end[0] + end[1]) * call.fs;
}

EchoLayout measure_echo_layout(ImagingCall& call, double rate, int dec, double columns) {
    const double least_samples = least_echo_samples(call);
    const double least_rows = 2.0 * std::ceil(least_samples / dec);
    // The output memory is checked on that estimate before the full pre-pass, so an output too
    // large fails before every scatterer is measured; a zero estimate skips the check.
    if (least_rows > 0.0) check_output_memory(least_rows, columns, dec, least_samples / call.fs);
    EchoLayout layout;
    layout.span = measure_echo_span(call, rate);
    // Start offsets are measured only when some participating delay is negative; otherwise the
    // layout keeps the default StartOffsets values.
    if (layout.span.negative_delay) layout.offsets = measure_start_offsets(call, dec);
    layout.rows = echo_rows(layout.span.samples(call.fs), dec);
    return layout;
}

void create_echo_output(int nlhs, mxArray* plhs[], const std::vector<mwSize>& dims, double start) {
    plhs[0] = create_real_array(static_cast<mwSize>(dims.size()), dims.data());
    // The second output, holding the start time, is created only when exactly two outputs are
    // requested.
    if (nlhs == 2) {
        plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
        *mxGetPr(plhs[1]) = start;
    }
}

EchoWork::EchoWork(ImagingCall& c, const EchoSpan& span) : call(c) {
    const double delay = std::max(call.transmit.largest_delay, call.receive.largest_delay);
    // This is the same rule as the DTshift buffer: nmax 800 and a delay of 1.005e-6 s at fs 100e6
    // give ceil(900.5) + 3 = 904.
    const double nbuf = std::ceil(span.nmax + delay * call.fs) + 3.0;
    if (!(nbuf >= 1.0 && nbuf <= 2147483647.0))
        mexErrMsgTxt("The element response buffer would exceed 2147483647 samples; check the time delays and fs.\n");
    transient_length = static_cast<std::size_t>(nbuf);

    // Traces long enough for the echo span and for every window of their side,
    // counted from the earliest window start of the side (or 0).
    transmit_origin = std::min(0, span.transmit_first);
    receive_origin = std::min(0, span.receive_first);
    const double ns = std::ceil(span.samples(call.fs));
    const double tx = static_cast<double>(span.transmit_last) - transmit_origin;
    const double rx = static_cast<double>(span.receive_last) - receive_origin;
    // The trace holds the echo span or the furthest last sample counted from the origin, whichever
    // is longer; a negative length becomes 0.
    const double length = std::max(ns, std::max(tx, rx));
    if (!(length <= 2147483647.0)) mexErrMsgTxt("The echo span is too long for the work traces.\n");
    trace_length = static_cast<std::size_t>(std::max(length, 0.0));
}

void EchoWork::take_memory() {
    // reserve_transient allocates when no buffer is held and points every element at it.
    reserve_transient(transient_length);
    const std::size_t bytes = std::max<std::size_t>(trace_length, 1) * sizeof(double);
    transmit_trace = static_cast<double*>(mxMalloc(bytes));
    receive_trace = static_cast<double*>(mxMalloc(bytes));
}

EchoWork::~EchoWork() { release_memory(); }

void EchoWork::release_memory() {
    if (transmit_trace != nullptr) mxFree(transmit_trace);
    if (receive_trace != nullptr) mxFree(receive_trace);
    // Elements are detached before the shared buffer is freed, and every pointer is nulled, so the
    // destructor may run this again.
    for (Transducer* t : call.transmit.elements) t->set_transient_pressure_pointer(nullptr);
    for (Transducer* t : call.receive.elements) t->set_transient_pressure_pointer(nullptr);
    if (transient != nullptr) mxFree(transient);
    transmit_trace = receive_trace = transient = nullptr;
}

void EchoWork::reserve_transient(std::size_t n) {
    // The buffer only grows, and a request that fits keeps it. A larger one, e.g. 1200 entries
    // over 1000, frees it, allocates anew without the old contents and re-points every element.
    if (n <= transient_length && transient != nullptr) return;
    if (transient != nullptr) mxFree(transient);
    transient = static_cast<double*>(mxMalloc(std::max<std::size_t>(n, 1) * sizeof(double)));
    transient_length = n;
    for (Transducer* t : call.transmit.elements) t->set_transient_pressure_pointer(transient);
    for (Transducer* t : call.receive.elements) t->set_transient_pressure_pointer(transient);
}

ElementWindow accumulate_element_trace(EchoWork& work, Transducer* element, double a, double d, double* trace,
                                       int origin, int (Transducer::*operation)()) {
    ImagingCall& call = work.call;
    poll_interrupt();
    double tb, te;
    element_times(element, a, d, &tb, &te);
    const double stop = te + pulse_width(element);
    ElementWindow w{sample_index(std::floor(tb * call.fs)),
                    sample_index(window_end(stop, call.fs, element->excitation))};

    // The time vector is laid over the window at the call's dt before the operation runs, and its
    // count nt sizes the buffer.
    call.time_vector.generatetimevectorfromminmaxdeltat(call.dt, w.begin * call.dt, w.end * call.dt);
    // The element writes nt samples at the grid's one point.
    const std::size_t nt = call.time_vector.nt > 0 ? static_cast<std::size_t>(call.time_vector.nt) : 0;
    work.reserve_transient(nt);
    // The whole buffer is cleared, not only nt entries, because it may be longer from an earlier
    // element.
    clear_polled(work.transient, static_cast<long long>(work.transient_length));
    // A null operation selects the impulse response.
    if (operation == nullptr) operation = &Transducer::impulse_response;
    report_field_status((element->*operation)());

    // Sample begin of the call's axis lands at trace entry begin - origin.
    const long long first = static_cast<long long>(w.begin) - origin;
    // At most the window length and at most nt samples are added. A window begin of -5 with origin
    // -20 starts at entry 15, and entries past either end of the trace are skipped.
    const long long count = std::min<long long>(static_cast<long long>(w.end) - w.begin, static_cast<long long>(nt));
    for_each_polled(count, [&](long long m) {
        const long long i = first + m;
        if (i >= 0 && i < static_cast<long long>(work.trace_length)) trace[i] += work.transient[m];
    });
    return w;
}

double aim_at_scatterer(ImagingCall& call, int s) {
    const Scatterer* scatterer = call.scatterers[static_cast<std::size_t>(s)];
    call.grid.SinglePoint(scatterer->get_position());
    // Later element times and operations are taken at this point; the scatterer's amplitude is
    // returned for the caller's weighting.
    return scatterer->get_amplitude();
}

ElementWindow single_element_trace(EchoWork& work, ImagingSide& side, int n, int e, double* trace, int origin,
                                   int (Transducer::*operation)()) {
    clear_polled(trace, static_cast<long long>(work.trace_length));
    return accumulate_element_trace(work, side.elements[static_cast<std::size_t>(e)], side.amplitude(n, e),
                                    side.delay(n, e), trace, origin, operation);
}

ElementWindow sum_side_traces(EchoWork& work, ImagingSide& side, int n, double* trace, int origin,
                              int (Transducer::*operation)()) {
    clear_polled(trace, static_cast<long long>(work.trace_length));
    // Starts empty (begin INT_MAX, end 0) and stays so when no element takes part.
    ElementWindow sum{INT_MAX, 0};
    for (int e = 0; e < side.count; ++e) {
        if (!side.takes_part(n, e)) continue;
        const ElementWindow w = accumulate_element_trace(work, side.elements[static_cast<std::size_t>(e)],
                                                         side.amplitude(n, e), side.delay(n, e), trace, origin,
                                                         operation);
        sum.begin = std::min(sum.begin, w.begin);
        sum.end = std::max(sum.end, w.end);
    }
    return sum;
}

void convolve_work_traces(const ConvolutionSettings& convolution, const EchoWork& work, int lo_t, int hi_t, int lo_r,
                          int hi_r, double amplitude, double* column, int rows, long long first_sample) {
    poll_interrupt();
    // Each low sample is mapped to its trace entry through the side's origin, and the lengths are
    // formed in 64 bits.
    fft_convolve(convolution, work.transmit_trace + (lo_t - work.transmit_origin), static_cast<long long>(hi_t) - lo_t,
                 work.receive_trace + (lo_r - work.receive_origin), static_cast<long long>(hi_r) - lo_r, amplitude,
                 column, static_cast<std::size_t>(rows), first_sample);
}
