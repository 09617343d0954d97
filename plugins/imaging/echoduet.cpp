// echoduet: pulse-echo RF data of every transmit/receive element pair and A-line
// from the spatial impulse responses of the elements and a two-way pulse.
//
// image_data = echoduet(transmit array, receive array, scatterers, medium, fs,
//                       ndiv, number of A-lines, transmit excitation,
//                       receive excitation, dec_factor)
// returns R x Ntx x Nrx x Nal values and, as a second output, the start index
// S: row r of every trace holds the echo at sample (r + S) * dec_factor (at fs),
// the value the dec_factor 1 trace has at that sample.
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
    ProgressReport progress(echoduet_progress);
    ImagingCall call;
    read_imaging_arguments(call, nlhs, nrhs, prhs,
                           {10, 10, "This function requires 10 arguments. See the documentation for details.\n"});
    call.dec = read_dec_factor(prhs[9]);
    read_imaging_sides(call, prhs);
    check_sampled_excitations(call, SampledPulseUse::samples_at_fs);

    TwoWayPulse pulse;
    size_two_way_pulse(call, pulse);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");

    const double columns = static_cast<double>(call.transmit.count) * call.receive.count * call.nal;
    const auto [span, offsets, rows] = measure_echo_layout(call, call.fs, call.dec, columns);
    ImagingSide& tx = call.transmit;
    ImagingSide& rx = call.receive;
    EchoWork work(call, span);
    const std::vector<mwSize> dims = {static_cast<mwSize>(rows), static_cast<mwSize>(tx.count),
                                      static_cast<mwSize>(rx.count), static_cast<mwSize>(call.nal)};
    RunShape shape = run_shape(work, rows, columns,
                               echoduet_convolution(nullptr, pulse.length, call.dec), false, false);
    shape.pulse = &pulse;
    check_run_memory(call, span, shape);
    check_excitation_values(call);

    build_two_way_pulse(call, prhs[7], prhs[8], pulse);
    create_echo_output(nlhs, plhs, dims, offsets.decimated);
    work.take_memory();
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution = echoduet_convolution(
        pulse.pulse, pulse.length, call.dec, full_rate_trace(span.samples(call.fs), offsets, call.dec));
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int k = 0; k < call.nal; ++k) {
        for (int s = 0; s < nscat; ++s) {
            progress.before_scatterer(s);
            const double amp_s = aim_at_scatterer(call, s);
            for (int i = 0; i < tx.count; ++i) {
                if (!tx.takes_part(k, i)) continue;
                const ElementWindow wt =
                    single_element_trace(work, tx, k, i, work.transmit_trace, work.transmit_origin);
                for (int j = 0; j < rx.count; ++j) {
                    if (!rx.takes_part(k, j)) continue;
                    const ElementWindow wr =
                        single_element_trace(work, rx, k, j, work.receive_trace, work.receive_origin);
                    // The pair's samples start at the sum of the two window
                    // starts; row 0 stands for sample offsets.decimated * dec,
                    // and each row takes the value (with dec_factor > 1, the
                    // full-rate derivative) at its own time.
                    const long long begin = static_cast<long long>(wt.begin) + wr.begin;
                    const long long row0 = static_cast<long long>(offsets.decimated) * call.dec;
                    const std::size_t column =
                        ((static_cast<std::size_t>(k) * rx.count + j) * tx.count + i) * static_cast<std::size_t>(rows);
                    convolve_work_traces(convolution, work, wt.begin, std::max(wt.end, 0), wr.begin,
                                         std::max(wr.end, 0), amp_s, image + column, rows, begin - row0);
                }
            }
            progress.after_unit(s, k);
        }
    }

    // The final pass needs only the output: the work memory and the pulse go first.
    work.release_memory();
    pulse.release_memory();
    finish_rf_columns(convolution, image, static_cast<std::size_t>(tx.count) * rx.count * call.nal,
                      static_cast<std::size_t>(rows), pulse.pre_factor(), call.dt,
                      impulse_response_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
