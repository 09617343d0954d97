// The pre-passes of the imaging plug-ins and the memory they size: the time span
// of all echoes, the longest element response, the start offsets that negative
// time delays cause, the RF output arrays, the shared transient buffer and the
// two work traces; and the accumulation of one element response into a work
// trace.
#ifndef QUARN_COMMON_ECHO_SPAN_H
#define QUARN_COMMON_ECHO_SPAN_H

#include "mex.h"

#include "imaging_arguments.h"
#include "trace_convolution.h"

#include <cstddef>
#include <vector>

// Results of measure_echo_span.  Times in seconds, delays included.
struct EchoSpan {
    double transmit_end = 0.0;    // largest te + pw of the side, and 0
    double receive_end = 0.0;
    double transmit_begin = 0.0;  // smallest tb of the side, and 0
    double receive_begin = 0.0;
    double span_end = 0.0;        // largest transmit end + receive end
    double span_begin = 0.0;      // smallest transmit begin + receive begin, and 0
    int nmax = 0;                 // longest window, whole_trunc((te + pw) * rate - tb * rate)
    bool transmit_seen = false;   // some element of the side took part somewhere
    bool receive_seen = false;
    bool negative_delay = false;  // some taking-part element had a delay below 0
    // Extent of every window of a side at fs: the smallest floor(tb * fs) and 0,
    // and the largest of 0 and window_end(te + pw, fs).  They size the work traces.
    int transmit_first = 0;
    int transmit_last = 0;
    int receive_first = 0;
    int receive_last = 0;
    // The longest segment a convolution can take from a side, in samples at fs:
    // of one element's window (from floor(tb * fs) to the larger of 0 and
    // window_end(te + pw, fs)), and of all windows of the side's taking-part
    // elements in one A-line together.  They size the estimate of the transforms.
    double transmit_window = 0.0;
    double receive_window = 0.0;
    double transmit_union = 0.0;
    double receive_union = 0.0;

    // Ns: the number of samples of the echo span at fs.
    double samples(double fs) const { return (span_end - span_begin) * fs; }
};

// Results of measure_start_offsets (all <= 0; all 0 without negative delays).
struct StartOffsets {
    int transmit = 0;   // smallest floor(tb * fs) of a transmit element of a pair
    int receive = 0;    // smallest floor(tb * fs) of a receive element of a pair
    int summed = 0;     // smallest sum of the two over the pairs
    int decimated = 0;  // smallest such sum divided by dec (truncating toward 0)
};

// The window of one element response in samples at fs: [begin, end).
struct ElementWindow {
    int begin;
    int end;
};

// Pass over every scatterer, A-line and taking-part element: the echo span, the
// longest window (at rate: fs, or the simulation rate of the DTshift plug-ins)
// and the flags.  Ends the call when no transmit (then no receive) element takes
// part anywhere.
EchoSpan measure_echo_span(ImagingCall& call, double rate);

// Pass over every scatterer, A-line and pair of taking-part elements: the start
// offsets; then warn_negative_start.  Run only when a delay is negative.
StartOffsets measure_start_offsets(ImagingCall& call, int dec);

// Warns that image_data starts at t = summed * dt when summed is below 0.
void warn_negative_start(int summed, double dt);

// R = 2 * ceil(ns / dec), the rows of every output trace.
int echo_rows(double ns, int dec);

// The trace that a call laid out with dec (ns samples of echo span at fs, start
// offsets offsets) returns with dec_factor 1, on the time axis of its decimated
// columns: 2 * ceil(ns) rows, the first at sample offsets.summed, which lies
// offsets.summed - offsets.decimated * dec samples before the decimated row 0.
FullRateTrace full_rate_trace(double ns, const StartOffsets& offsets, int dec);

// What a gateway sizes its RF output by: the echo span, the start offsets and
// the rows R of every output trace.
struct EchoLayout {
    EchoSpan span;
    StartOffsets offsets;
    int rows = 0;
};

// The samples at fs that the echo span holds at least: those of the first
// scatterer's echo in the first A-line alone (the largest window end plus pulse
// width of each side, from t = 0).  Takes one pass over the elements instead of
// measure_echo_span's pass over every scatterer and A-line.  0 when a window
// ends past sample 2^31 - 1, which the pre-pass refuses by its own message.
double least_echo_samples(ImagingCall& call);

// First refuses, by check_output_memory, a run whose columns output traces of the
// least rows that least_echo_samples allows are larger than the machine; then
// measure_echo_span at rate; measure_start_offsets with dec when some delay is
// negative (otherwise all offsets stay 0); R = echo_rows of the span at fs, dec.
EchoLayout measure_echo_layout(ImagingCall& call, double rate, int dec, double columns);

// plhs[0]: a zero-filled real double array of the given dimensions; when nlhs is
// 2, plhs[1]: a 1 x 1 real double holding start.
void create_echo_output(int nlhs, mxArray* plhs[], const std::vector<mwSize>& dims, double start);

// The shared transient buffer and the two work traces of a call.  The buffer is
// wired to every element of both sides; the traces cover every element window
// of their side (absolute sample i of a side is entry i - origin).
class EchoWork {
public:
    // Sizes the buffer and the traces (ending the call when a size passes the
    // 32-bit range); take_memory takes them.
    EchoWork(ImagingCall& call, const EchoSpan& span);
    void take_memory();
    // Gives the buffer and the traces back (the final pass needs neither).
    void release_memory();
    ~EchoWork();
    EchoWork(const EchoWork&) = delete;
    EchoWork& operator=(const EchoWork&) = delete;

    // Makes the buffer hold at least n samples (rewiring the elements if it moves).
    void reserve_transient(std::size_t n);

    ImagingCall& call;
    double* transient = nullptr;
    std::size_t transient_length = 0;  // the buffer's size before take_memory
    double* transmit_trace = nullptr;
    double* receive_trace = nullptr;
    std::size_t trace_length = 0;
    int transmit_origin = 0;
    int receive_origin = 0;
};

// The response of element (amplitude a, delay d, its own excitation's pulse
// width) at the grid's single point, computed by operation into the shared
// buffer and added into trace from entry window.begin - origin.  Returns the
// window: begin = floor(tb * fs), end = window_end(te + pw, fs): ceil((te + pw) *
// fs), a product within rounding above an integer counting as that integer.
ElementWindow accumulate_element_trace(EchoWork& work, Transducer* element, double a, double d, double* trace,
                                       int origin, int (Transducer::*operation)() = nullptr);

// Puts the grid's single point on scatterer s; returns the scatterer's amplitude.
double aim_at_scatterer(ImagingCall& call, int s);

// Clears trace (work.trace_length entries) and puts into it, by
// accumulate_element_trace, the response of element e of the side with its
// amplitude and delay of A-line n.  Returns the element's window.
ElementWindow single_element_trace(EchoWork& work, ImagingSide& side, int n, int e, double* trace, int origin,
                                   int (Transducer::*operation)() = nullptr);

// Clears trace (work.trace_length entries) and adds into it, by
// accumulate_element_trace, the responses of the side's elements taking part in
// A-line n.  Returns the window covering them all: begin the smallest window
// begin (INT_MAX when none takes part), end the largest of 0 and the window ends.
ElementWindow sum_side_traces(EchoWork& work, ImagingSide& side, int n, double* trace, int origin,
                              int (Transducer::*operation)() = nullptr);

// fft_convolve of the transmit trace's samples [lo_t, hi_t) with the receive
// trace's samples [lo_r, hi_r) (absolute sample numbers), weighted by amplitude,
// into column (rows rows); first_sample is the time of the first result sample,
// lo_t + lo_r, in samples at fs counted from the time of the column's row 0.
void convolve_work_traces(const ConvolutionSettings& convolution, const EchoWork& work, int lo_t, int hi_t, int lo_r,
                          int hi_r, double amplitude, double* column, int rows, long long first_sample);

#endif
