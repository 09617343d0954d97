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
#include "run_memory.h"
#include "trace_convolution.h"
#include "two_way_pulse.h"

#include "core/transducer.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ProgressReport progress(echosum_progress);
    ImagingCall call;
    read_imaging_arguments(call, nlhs, nrhs, prhs,
                           {9, 9, "This function requires 9 arguments. See the documentation for details.\n"});
    read_imaging_sides(call, prhs);
    check_sampled_excitations(call, SampledPulseUse::samples_at_fs);

    TwoWayPulse pulse;
    size_two_way_pulse(call, pulse);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");

    const double columns = static_cast<double>(call.nal);
    const auto [span, offsets, rows] = measure_echo_layout(call, call.fs, 1, columns);
    EchoWork work(call, span);
    RunShape shape =
        run_shape(work, rows, columns, echosum_convolution(nullptr, pulse.length), true, true);
    shape.pulse = &pulse;
    check_run_memory(call, span, shape);
    check_excitation_values(call);

    build_two_way_pulse(call, prhs[7], prhs[8], pulse);
    create_echo_output(nlhs, plhs, {static_cast<mwSize>(rows), static_cast<mwSize>(call.nal)}, offsets.summed);
    work.take_memory();
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution = echosum_convolution(pulse.pulse, pulse.length);
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int n = 0; n < call.nal; ++n) {
        for (int s = 0; s < nscat; ++s) {
            progress.before_scatterer(s);
            const double amp_s = aim_at_scatterer(call, s);

            const ElementWindow wt = sum_side_traces(work, call.transmit, n, work.transmit_trace, work.transmit_origin);
            const ElementWindow wr = sum_side_traces(work, call.receive, n, work.receive_trace, work.receive_origin);
            const int lo_t = wt.begin, hi_t = wt.end, lo_r = wr.begin, hi_r = wr.end;

            if (lo_t < hi_t && lo_r < hi_r)
                convolve_work_traces(convolution, work, lo_t, hi_t, lo_r, hi_r, amp_s,
                                     image + static_cast<std::size_t>(n) * static_cast<std::size_t>(rows), rows,
                                     static_cast<long long>(lo_t) + lo_r - offsets.summed);
            progress.after_unit(s, n);
        }
    }

    // The final pass needs only the output: the work memory and the pulse go first.
    work.release_memory();
    pulse.release_memory();
    differentiate_and_scale(image, static_cast<std::size_t>(call.nal), static_cast<std::size_t>(rows),
                            pulse.pre_factor(), call.dt,
                            impulse_response_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
