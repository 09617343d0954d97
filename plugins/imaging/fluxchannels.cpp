// fluxchannels: pre-beamform RF data, one trace per receive element and A-line,
// from transient nearfield pressure computed anew for every A-line at the
// output rate, each element applying its own amplitude and delay.  The
// transmit elements of an A-line are summed into one trace, which is convolved
// with each receive element's trace.
//
// image_data = fluxchannels(transmit array, receive array, scatterers, medium,
//                           fs, ndiv, number of A-lines, transmit excitation,
//                           receive excitation)
// returns R x Nrx x Nal values and, as a second output, the index of the first
// output sample.
#include "mex.h"

#include "dtshift.h"
#include "echo_span.h"
#include "imaging_arguments.h"
#include "progress.h"
#include "run_memory.h"
#include "trace_convolution.h"

#include "core/transducer.h"

#include <algorithm>

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ProgressReport progress(fluxchannels_progress);
    ImagingCall call;
    read_imaging_arguments(call, nlhs, nrhs, prhs,
                           {9, 9, "This function requires 9 arguments. See the documentation for details.\n"});
    read_imaging_sides(call, prhs);
    check_sampled_excitations(call, SampledPulseUse::spectrum);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");
    const TransientOperation transmit_operation = choose_transient_operation(call.transmit.sampled_excitation);
    const TransientOperation receive_operation = choose_transient_operation(call.receive.sampled_excitation);

    const double columns = static_cast<double>(call.receive.count) * call.nal;
    const auto [span, offsets, rows] = measure_echo_layout(call, call.fs, 1, columns);
    ImagingSide& tx = call.transmit;
    ImagingSide& rx = call.receive;
    EchoWork work(call, span);
    RunShape shape =
        run_shape(work, rows, columns, nearfield_convolution(), true, false);
    shape.transient_operations = true;
    check_run_memory(call, span, shape);
    check_excitation_values(call);

    create_echo_output(nlhs, plhs,
                       {static_cast<mwSize>(rows), static_cast<mwSize>(rx.count), static_cast<mwSize>(call.nal)},
                       offsets.summed);
    work.take_memory();
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution = nearfield_convolution();
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int k = 0; k < call.nal; ++k) {
        for (int s = 0; s < nscat; ++s) {
            progress.before_scatterer(s);
            const double amp_s = aim_at_scatterer(call, s);

            // The summed transmit trace and its window [lo_t, hi_t).
            const ElementWindow wt =
                sum_side_traces(work, tx, k, work.transmit_trace, work.transmit_origin, transmit_operation);
            const int lo_t = wt.begin, hi_t = wt.end;

            for (int r = 0; r < rx.count; ++r) {
                if (!rx.takes_part(k, r)) continue;
                const ElementWindow w =
                    single_element_trace(work, rx, k, r, work.receive_trace, work.receive_origin, receive_operation);
                const int lo_r = w.begin, hi_r = std::max(w.end, 0);
                if (hi_t <= lo_t) continue;
                const std::size_t column = (static_cast<std::size_t>(k) * rx.count + r) * static_cast<std::size_t>(rows);
                convolve_work_traces(convolution, work, lo_t, hi_t, lo_r, hi_r, amp_s, image + column, rows,
                                     static_cast<long long>(lo_t) + lo_r - offsets.summed);
            }
            progress.after_unit(s, k);
        }
    }

    // The final pass needs only the output: the work memory goes first.
    work.release_memory();
    if (rx.count > 0)
        differentiate_and_scale(image, static_cast<std::size_t>(rx.count) * call.nal, static_cast<std::size_t>(rows),
                                1.0, call.dt, nearfield_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
