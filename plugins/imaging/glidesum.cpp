// glidesum: beamformed RF data, one trace per A-line, from transient nearfield
// pressure shifted per A-line ("DTshift").  The shifted responses of all
// transmit elements of an A-line are summed into one trace, those of all
// receive elements into another, and the two are convolved.
//
// image_data = glidesum(transmit array, receive array, scatterers, medium, fs,
//                       ndiv, number of A-lines, transmit excitation,
//                       receive excitation [, fs_sim])
// returns R x Nal values and, as a second output, the index of the first output
// sample.
#include "mex.h"

#include "dtshift.h"
#include "echo_span.h"
#include "imaging_arguments.h"
#include "progress.h"
#include "run_memory.h"
#include "trace_convolution.h"


void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ProgressReport progress(glidesum_progress);
    ImagingCall call;
    read_imaging_arguments(call, nlhs, nrhs, prhs,
                           {9, 10, "This function requires 9 or 10 arguments. See the documentation for details.\n"});
    read_imaging_sides(call, prhs);
    check_sampled_excitations(call, SampledPulseUse::spectrum);
    const double fs_sim = read_fs_sim(nrhs, prhs, 10, call.fs);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");

    const double columns = static_cast<double>(call.nal);
    const auto [span, offsets, rows] = measure_echo_layout(call, fs_sim, 1, columns);
    DtshiftWork work(call, span, fs_sim);
    check_run_memory(call, span, run_shape(work, rows, columns, nearfield_convolution(), true, true));
    check_excitation_values(call);

    create_echo_output(nlhs, plhs, {static_cast<mwSize>(rows), static_cast<mwSize>(call.nal)}, offsets.summed);
    work.take_memory();
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution = nearfield_convolution();
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int s = 0; s < nscat; ++s) {
        progress.before_scatterer(s);
        const double amp_s = aim_at_scatterer(call, s);
        work.fill_tables();
        for (int k = 0; k < call.nal; ++k) {
            const SummedWindow wt = work.sum_side(work.transmit, k);
            const SummedWindow wr = work.sum_side(work.receive, k);
            if (!wt.empty() && !wr.empty()) {
                const std::size_t column = static_cast<std::size_t>(k) * static_cast<std::size_t>(rows);
                work.convolve(convolution, wt.lo, wt.hi, wr.lo, wr.hi, amp_s, image + column, rows,
                              static_cast<long long>(wt.lo) + wr.lo - offsets.summed);
            }
            progress.after_unit(s, k);
        }
    }

    // The final pass needs only the output: the work memory goes first.
    work.release_memory();
    differentiate_and_scale(image, static_cast<std::size_t>(call.nal), static_cast<std::size_t>(rows), 1.0, call.dt,
                            nearfield_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
