// convolve_probe(plugin, u, v, pulse, dec_factor [, first_sample [, full_rate]])
//   -> [c, N]
// Test gateway: runs fft_convolve with the convolution settings of the named
// imaging plug-in on segments u and v (pulse: the two-way pulse of the
// impulse-response plug-ins, ignored by the others; dec_factor: used by echoduet
// and glideduet) with amplitude 1 into a zeroed column, and returns that column
// and the transform length.  Result sample 0 falls at sample first_sample
// (default 0) of the column's time axis, on which row r stands for sample r *
// dec_factor; the column reaches the row of the last result sample (with
// dec_factor > 1, of the sample after it, the last that a difference reaches).
// full_rate = [first rows], default [0 0]: the full-rate trace whose ends take
// one-sided differences when dec_factor > 1.
#include "mex.h"

#include "trace_convolution.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<double> read_real(const mxArray* a, const char* name) {
    if (!mxIsDouble(a) || mxIsComplex(a)) {
        std::string text = std::string(name) + " must be a real double array.";
        mexErrMsgTxt(text.c_str());
    }
    const double* p = mxGetPr(a);
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs < 5 || nrhs > 7) mexErrMsgTxt("convolve_probe requires 5 to 7 arguments.");
    if (nlhs > 2) mexErrMsgTxt("convolve_probe has at most two outputs.");
    char name[32];
    if (!mxIsChar(prhs[0]) || mxGetString(prhs[0], name, sizeof name) != 0)
        mexErrMsgTxt("The first argument must name an imaging plug-in.");
    std::vector<double> u = read_real(prhs[1], "u");
    std::vector<double> v = read_real(prhs[2], "v");
    std::vector<double> pulse = read_real(prhs[3], "pulse");
    if (!mxIsNumeric(prhs[4]) || mxGetNumberOfElements(prhs[4]) != 1) mexErrMsgTxt("dec_factor must be a scalar.");
    const int dec = static_cast<int>(mxGetScalar(prhs[4]));
    if (nrhs == 6 && (!mxIsNumeric(prhs[5]) || mxGetNumberOfElements(prhs[5]) != 1))
        mexErrMsgTxt("first_sample must be a scalar.");
    const std::int64_t first_sample = nrhs >= 6 ? static_cast<std::int64_t>(mxGetScalar(prhs[5])) : 0;
    FullRateTrace full_rate;
    if (nrhs == 7) {
        const std::vector<double> f = read_real(prhs[6], "full_rate");
        if (f.size() != 2) mexErrMsgTxt("full_rate must hold two values.");
        full_rate = {static_cast<std::int64_t>(f[0]), static_cast<std::int64_t>(f[1])};
    }

    const std::string plugin(name);
    ConvolutionSettings s;
    if (plugin == "echoduet") s = echoduet_convolution(pulse.data(), pulse.size(), dec, full_rate);
    else if (plugin == "echochannels") s = echochannels_convolution(pulse.data(), pulse.size());
    else if (plugin == "echosum") s = echosum_convolution(pulse.data(), pulse.size());
    else if (plugin == "glideduet") s = glideduet_convolution(dec, full_rate);
    else if (plugin == "glidechannels" || plugin == "glidesum" || plugin == "fluxchannels") s = nearfield_convolution();
    else mexErrMsgTxt("Unknown imaging plug-in.");

    const std::int64_t a = static_cast<std::int64_t>(u.size()), b = static_cast<std::int64_t>(v.size());
    const std::int64_t x = last_result_index(s, a, b);
    // Rows 0 .. floor(last / dec), last the last sample the rows can take.
    const std::int64_t step = s.dec_factor > 0 ? s.dec_factor : 1;
    const std::int64_t last = first_sample + x + (step > 1 ? 1 : 0);
    const std::int64_t last_row = last >= 0 ? last / step : -1;
    const std::size_t rows = x < 0 ? 0 : static_cast<std::size_t>(last_row + 1);
    mxArray* out = mxCreateDoubleMatrix(static_cast<mwSize>(rows), 1, mxREAL);
    fft_convolve(s, u.data(), a, v.data(), b, 1.0, mxGetPr(out), rows, first_sample);
    plhs[0] = out;
    if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(x < 0 ? 0.0 : static_cast<double>(transform_length(s.rule, x)));
}
