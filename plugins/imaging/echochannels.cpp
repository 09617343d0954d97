// echochannels: pre-beamform RF data, one trace per receive element and A-line.
// All transmit elements of an A-line fire together: their impulse responses are
// summed into one transmit trace, convolved with each receive element's response
// and with a two-way pulse.
//
// image_data = echochannels(transmit array, receive array, scatterers, medium,
//                           fs, ndiv, number of A-lines, transmit excitation,
//                           receive excitation)
// returns R x Nrx x Nal values and, as a second output, the index of the first
// output sample.
#include "mex.h"

#include "echo_span.h"
#include "imaging_arguments.h"
#include "progress.h"
#include "run_memory.h"
#include "trace_convolution.h"
#include "two_way_pulse.h"

#include "core/transducer.h"

#include <algorithm>

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ProgressReport progress(echochannels_progress);
    ImagingCall call;
    read_imaging_arguments(call, nlhs, nrhs, prhs,
                           {9, 9, "This function requires 9 arguments. See the documentation for details.\n"});
    read_imaging_sides(call, prhs);
    check_sampled_excitations(call, SampledPulseUse::samples_at_fs);

    TwoWayPulse pulse;
    size_two_way_pulse(call, pulse);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");

    const double columns = static_cast<double>(call.receive.count) * call.nal;
    const auto [span, offsets, rows] = measure_echo_layout(call, call.fs, 1, columns);
    ImagingSide& tx = call.transmit;
    ImagingSide& rx = call.receive;
    EchoWork work(call, span);
    RunShape shape = run_shape(work, rows, columns,
                               echochannels_convolution(nullptr, pulse.length), true, false);
    shape.pulse = &pulse;
    check_run_memory(call, span, shape);
    check_excitation_values(call);

    build_two_way_pulse(call, prhs[7], prhs[8], pulse);
    create_echo_output(nlhs, plhs,
                       {static_cast<mwSize>(rows), static_cast<mwSize>(rx.count), static_cast<mwSize>(call.nal)},
                       offsets.summed);
    work.take_memory();
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution = echochannels_convolution(pulse.pulse, pulse.length);
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int n = 0; n < call.nal; ++n) {
        for (int s = 0; s < nscat; ++s) {
            progress.before_scatterer(s);
            const double amp_s = aim_at_scatterer(call, s);

            // The summed transmit trace and its window [lo_t, hi_t).
            const ElementWindow wt = sum_side_traces(work, tx, n, work.transmit_trace, work.transmit_origin);
            const int lo_t = wt.begin, hi_t = wt.end;

            for (int r = 0; r < rx.count; ++r) {
                if (!rx.takes_part(n, r)) continue;
                const ElementWindow w = single_element_trace(work, rx, n, r, work.receive_trace, work.receive_origin);
                const int lo_r = w.begin, hi_r = std::max(w.end, 0);
                if (!(lo_t < hi_t && lo_r < hi_r)) continue;
                const std::size_t column =
                    (static_cast<std::size_t>(n) * rx.count + r) * static_cast<std::size_t>(rows);
                convolve_work_traces(convolution, work, lo_t, hi_t, lo_r, hi_r, amp_s, image + column, rows,
                                     static_cast<long long>(lo_t) + lo_r - offsets.summed);
            }
            progress.after_unit(s, n);
        }
    }

    // The final pass needs only the output: the work memory and the pulse go first.
    work.release_memory();
    pulse.release_memory();
    if (rx.count > 0)
        differentiate_and_scale(image, static_cast<std::size_t>(rx.count) * call.nal, static_cast<std::size_t>(rows),
                                pulse.pre_factor(), call.dt,
                                impulse_response_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
