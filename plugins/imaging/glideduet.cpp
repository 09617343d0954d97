// glideduet: pulse-echo RF data of every transmit/receive element pair and A-line
// from transient nearfield pressure.  Each element's response at a scatterer is
// computed once, at fs_sim with unit amplitude and no delay, and shifted,
// resampled and weighted for every A-line ("DTshift").
//
// image_data = glideduet(transmit array, receive array, scatterers, medium, fs,
//                        ndiv, number of A-lines, transmit excitation,
//                        receive excitation, dec_factor [, fs_sim])
// returns R x Ntx x Nrx x Nal values and, as a second output, the start index
// S: row r of every trace holds the echo at sample (r + S) * dec_factor (at fs),
// the value the dec_factor 1 trace has at that sample.
#include "mex.h"

#include "dtshift.h"
#include "echo_span.h"
#include "imaging_arguments.h"
#include "progress.h"
#include "run_memory.h"
#include "trace_convolution.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    ProgressReport progress(glideduet_progress);
    ImagingCall call;
    read_imaging_arguments(
        call, nlhs, nrhs, prhs,
        {10, 11, "This function requires 10 or 11 arguments. See the documentation for details.\n"});
    call.dec = read_dec_factor(prhs[9]);
    read_imaging_sides(call, prhs);
    check_sampled_excitations(call, SampledPulseUse::spectrum);
    const double fs_sim = read_fs_sim(nrhs, prhs, 11, call.fs);
    if (call.scatterers.empty()) mexErrMsgTxt("At least one scatterer required.\n");

    const double columns = static_cast<double>(call.transmit.count) * call.receive.count * call.nal;
    const auto [span, offsets, rows] = measure_echo_layout(call, fs_sim, call.dec, columns);
    ImagingSide& tx = call.transmit;
    ImagingSide& rx = call.receive;
    DtshiftWork work(call, span, fs_sim);
    check_run_memory(call, span, run_shape(work, rows, columns, glideduet_convolution(call.dec), false, false));
    check_excitation_values(call);

    create_echo_output(nlhs, plhs,
                       {static_cast<mwSize>(rows), static_cast<mwSize>(tx.count), static_cast<mwSize>(rx.count),
                        static_cast<mwSize>(call.nal)},
                       offsets.decimated);
    work.take_memory();
    double* image = mxGetPr(plhs[0]);
    const ConvolutionSettings convolution =
        glideduet_convolution(call.dec, full_rate_trace(span.samples(call.fs), offsets, call.dec));
    const int nscat = static_cast<int>(call.scatterers.size());

    progress.start(nscat, call.nal);
    for (int s = 0; s < nscat; ++s) {
        progress.before_scatterer(s);
        const double amp_s = aim_at_scatterer(call, s);
        work.fill_tables();
        for (int k = 0; k < call.nal; ++k) {
            for (int e = 0; e < tx.count; ++e) {
                if (!tx.takes_part(k, e)) continue;
                work.clear_trace(work.transmit);
                const ShiftedWindow wt = work.shift(work.transmit, k, e);
                for (int r = 0; r < rx.count; ++r) {
                    if (!rx.takes_part(k, r)) continue;
                    work.clear_trace(work.receive);
                    const ShiftedWindow wr = work.shift(work.receive, k, r);
                    // The pair's values start at output sample wt.first +
                    // wr.first; row 0 stands for sample offsets.decimated * dec,
                    // and each row takes the value (with dec_factor > 1, the
                    // full-rate derivative) at its own time.
                    const long long start = static_cast<long long>(wt.first) + wr.first;
                    const long long row0 = static_cast<long long>(offsets.decimated) * call.dec;
                    const std::size_t column =
                        ((static_cast<std::size_t>(k) * rx.count + r) * tx.count + e) * static_cast<std::size_t>(rows);
                    work.convolve(convolution, wt.first, wt.end, wr.first, wr.end, amp_s, image + column, rows,
                                  start - row0);
                }
            }
            progress.after_unit(s, k);
        }
    }

    // The final pass needs only the output: the work memory goes first.
    work.release_memory();
    finish_rf_columns(convolution, image, static_cast<std::size_t>(tx.count) * rx.count * call.nal,
                      static_cast<std::size_t>(rows), 1.0, call.dt,
                      nearfield_echo_scale(call.density, call.soundspeed, call.dt));
    progress.finish();
}
