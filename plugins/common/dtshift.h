// The shared steps of the DTshift imaging plug-ins (glideduet, glidechannels,
// glidesum): the simulation rate fs_sim, the choice of transient operation per
// side, the element response table that holds each element's transient pressure
// at the current scatterer (unit amplitude, zero delay, sampled at fs_sim), and
// the shift that turns one stored response into an element's contribution to an
// A-line (delayed, resampled to fs by linear interpolation and weighted).
#ifndef QUARN_COMMON_DTSHIFT_H
#define QUARN_COMMON_DTSHIFT_H

#include "mex.h"

#include "echo_span.h"
#include "imaging_arguments.h"

#include "core/numeric_helpers.h"

#include <climits>
#include <cstddef>
#include <vector>

class Transducer;

// fs_sim: the value of the last argument when the call has max_arguments
// arguments, else 4 fs.  A value that is not a real number, or is 0, NaN or
// infinite, ends the call; a negative value is left to the time vector, which
// refuses it as a negative step.
double read_fs_sim(int nrhs, const mxArray* prhs[], int max_arguments, double fs);

// A transient field operation of an element.
using TransientOperation = int (Transducer::*)();

// fnm_fdtsd for a side whose excitation is a sampled signal, fnm_tsd for an
// analytic pulse.
TransientOperation choose_transient_operation(bool sampled_excitation);

// The window of a shifted response in output samples at fs: first sample i0,
// last sample i1 and end marker hi = max(i1 + 1, 0).  The segment that belongs
// to the response covers samples first .. end - 1.
struct ShiftedWindow {
    int first;
    int last;
    int end;
};

// The window of a response stored from begin to end (seconds, zero delay) when
// the element fires with delay d: i0 = floor((begin + d) fs), i1 = ceil((d + end) fs),
// a product within rounding (relative, duration_rounding of the element's
// excitation) above an integer counting as that integer.
ShiftedWindow shifted_window(double begin, double end, double delay, double fs,
                             double rounding = kQuotientRounding);

// Adds the response row[0 .. row_length) (sample k at begin + k / fs_sim),
// delayed by delay, resampled to fs (ratio = fs_sim / fs) by linear
// interpolation and multiplied by amplitude, into trace at entry i - origin for
// output samples i = i0 + 1 .. i1 - 1; samples i0 and i1 get nothing.  Entries
// outside the row read as 0 and entries outside the trace are not written.
ShiftedWindow shift_element_response(const double* row, std::size_t row_length, double begin, double end,
                                     double delay, double amplitude, double fs, double ratio, double* trace,
                                     std::size_t trace_length, int origin, double rounding = kQuotientRounding);

// The window of a side whose shifted responses are summed into one trace: the
// smallest first sample and the largest end marker; empty while nothing is added.
struct SummedWindow {
    int lo = INT_MAX;
    int hi = 0;
    void add(const ShiftedWindow& w) {
        if (w.first < lo) lo = w.first;
        if (w.end > hi) hi = w.end;
    }
    bool empty() const { return hi <= lo; }
};

// The element response table of one side and its work trace.
struct DtshiftSide {
    DtshiftSide(ImagingSide& side, TransientOperation operation) : side(side), operation(operation) {}
    ~DtshiftSide();
    void release_memory();  // gives the table and the trace back
    DtshiftSide(const DtshiftSide&) = delete;
    DtshiftSide& operator=(const DtshiftSide&) = delete;

    ImagingSide& side;
    TransientOperation operation;
    double* table = nullptr;  // row e at e * row_length
    std::vector<double> begin;  // per element: impulse begin time at zero delay
    std::vector<double> end;    // per element: impulse end time plus pulse width
    double* trace = nullptr;    // work trace; output sample i at entry i - origin
    int origin = 0;
};

// The work memory of a DTshift call: both sides' tables, the shared transient
// buffer and the two work traces.  Every element is set to amplitude 1 and delay
// 0 for the rest of the call.
class DtshiftWork {
public:
    // span is the first pre-pass with its longest window counted at fs_sim.
    // Sizes the tables, the buffer and the traces (ending the call when a size
    // passes the 32-bit range); take_memory takes them.
    DtshiftWork(ImagingCall& call, const EchoSpan& span, double fs_sim);
    void take_memory();
    // Gives the tables, the buffer and the traces back (the final pass needs
    // none of them).
    void release_memory();
    ~DtshiftWork();
    DtshiftWork(const DtshiftWork&) = delete;
    DtshiftWork& operator=(const DtshiftWork&) = delete;

    // Refills both tables for the grid's current point (the scatterer).
    void fill_tables();
    // Zeroes a side's work trace.
    void clear_trace(DtshiftSide& s);
    // Shifts element e of the side, with its amplitude and delay of A-line k,
    // into the side's work trace.
    ShiftedWindow shift(DtshiftSide& s, int k, int e);
    // Clears the side's work trace and shifts into it every element of the
    // side taking part in A-line k; returns the window of their sum.
    SummedWindow sum_side(DtshiftSide& s, int k);
    // fft_convolve of the transmit trace's output samples [t_first, t_end)
    // with the receive trace's [r_first, r_end), weighted by amplitude, into
    // column (rows rows); first_sample is the time of the first result sample,
    // t_first + r_first, in samples at fs counted from the time of the column's
    // row 0.
    void convolve(const ConvolutionSettings& convolution, int t_first, int t_end, int r_first, int r_end,
                  double amplitude, double* column, int rows, long long first_sample);
    // The side's work trace from output sample i.
    double* at(DtshiftSide& s, int i) { return s.trace + (static_cast<long long>(i) - s.origin); }

    ImagingCall& call;
    double fs_sim;
    double dt_sim;
    double ratio;                  // fs_sim / fs
    std::size_t row_length = 0;    // nbuf: entries of each table row and of the buffer
    std::size_t trace_length = 0;  // entries of each work trace
    std::size_t table_rows = 0;    // rows of both tables together (Ntx + Nrx)
    double* transient = nullptr;   // the shared transient buffer
    DtshiftSide transmit;
    DtshiftSide receive;

private:
    void size_memory(const EchoSpan& span);
    void fill_side(DtshiftSide& s);
};

#endif
