// echosum: beamformed RF data, one trace per A-line.  The impulse responses of
// the transmit elements of an A-line are summed, those of its receive elements
// likewise (each with its own amplitude and delay), and the two sums are
// convolved with each other and with a two-way pulse.
//
// image_data = echosum(transmit array, receive array, scatterers, medium, fs,
//                      ndiv, number of A-lines, transmit excitation,
//                      receive excitation)
// returns R x Nal values and, as a second output, the index of the first output
// sample.
#include "mex.h"

#include "echo_span.h"
#include "imaging_arguments.h"
#include "progress.h"
#include "trace_convolution.h"
#include "two_way_pulse.h"

#include "core/scatterer.h"
#include "core/transducer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Adds the responses of the side's elements taking part in A-line n into trace
// and widens the window [lo, hi) by theirs.
void sum_side(EchoWork& work, ImagingSide& side, int n, double* trace, int origin, int* lo, int* hi) {
    for (int e = 0; e < side.count; ++e) {
        if (!side.takes_part(n, e)) continue;
        const ElementWindow w = accumulate_element_trace(work, side.elements[static_cast<std::size_t>(e)],
                                                         side.amplitude(n, e), side.delay(n, e), trace, origin);
        *lo = std::min(*lo, w.begin);
        *hi = std::max(*hi, w.end);
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ProgressReport progress(echosum_progress);
    ImagingCall call;
    read_imaging_arguments(call, nlhs, nrhs, prhs,
                           {9, 9, "This function requires 9 arguments. See the documentation for details.\n"});
    read_imaging_sides(call, prhs);

    TwoWayPulse pulse;
    build_two_way_pulse(call, prhs[7], prhs[8], pulse);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");

    const EchoSpan span = measure_echo_span(call, call.fs);
    StartOffsets offsets;
    if (span.negative_delay) offsets = measure_start_offsets(call, 1);
    const int rows = echo_rows(span.samples(call.fs), 1);
    create_echo_output(nlhs, plhs, {static_cast<mwSize>(rows), static_cast<mwSize>(call.nal)}, offsets.summed);
    EchoWork work(call, span);
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution = echosum_convolution(pulse.pulse, pulse.length);
    const std::size_t trace_bytes = work.trace_length * sizeof(double);
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int n = 0; n < call.nal; ++n) {
        for (int s = 0; s < nscat; ++s) {
            progress.before_scatterer(s);
            const Scatterer* scatterer = call.scatterers[static_cast<std::size_t>(s)];
            call.grid.SinglePoint(scatterer->get_position());
            const double amp_s = scatterer->get_amplitude();

            std::memset(work.transmit_trace, 0, trace_bytes);
            std::memset(work.receive_trace, 0, trace_bytes);
            int lo_t = INT_MAX, hi_t = 0, lo_r = INT_MAX, hi_r = 0;
            sum_side(work, call.transmit, n, work.transmit_trace, work.transmit_origin, &lo_t, &hi_t);
            sum_side(work, call.receive, n, work.receive_trace, work.receive_origin, &lo_r, &hi_r);

            const long long a = static_cast<long long>(hi_t) - lo_t;
            const long long b = static_cast<long long>(hi_r) - lo_r;
            if (a > 0 && b > 0)
                fft_convolve(convolution, work.transmit_trace + (lo_t - work.transmit_origin), a,
                             work.receive_trace + (lo_r - work.receive_origin), b, amp_s,
                             image + static_cast<std::size_t>(n) * static_cast<std::size_t>(rows),
                             static_cast<std::size_t>(rows), static_cast<long long>(lo_t) + lo_r - offsets.summed);
            progress.after_unit(s, n);
        }
    }

    differentiate_and_scale(image, static_cast<std::size_t>(call.nal), static_cast<std::size_t>(rows),
                            pulse.pre_factor(), call.dt,
                            impulse_response_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
