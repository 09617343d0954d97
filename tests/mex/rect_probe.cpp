// Test gateway: runs one field operation of a rectangular element under either
// host.  Points are given in the element frame (centre at the origin, no
// rotation).
//   [p, status] = rect_probe(op, [width height], points, medium, ndiv, weight)
//     op: 'fnm_cw', 'rayleigh_cw', 'rayleigh_cw_sse' or 'radiator_cw';
//     points: n-by-3; medium: [f0 c rho dBcmMHz]; weight: [amplitude phase].
//     p: the complex pressure added to zeroed buffers, one row per point.
//   [p, status] = rect_probe(op, [width height], points, medium, [ndiv dt tmin tmax], [amplitude delay], excitation)
//     op: 'fnm_transient', 'fnm_tsd', 'fnm_fdtsd', 'fnm_tsd_low_precision' or
//     'buffers' (init_fnm_tsd, call_fnm_tsd, free_fnm_tsd); excitation: an
//     excitation structure (one element).  p: nt-by-n pressure traces.
#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/mex_arrays.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "mex.h"
#include "transducers/rectangular_transducer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<double> real_values(const mxArray* a, const char* name, std::size_t at_least) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) < at_least) {
        std::string text = std::string("rect_probe: ") + name + " must be a real double array of at least " +
                           std::to_string(at_least) + " values.";
        mexErrMsgTxt(text.c_str());
    }
    const double* p = mxGetPr(a);
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    char op[24] = {0};
    if (nrhs < 6 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], op, sizeof(op)) != 0)
        mexErrMsgTxt("rect_probe: expected an operation and five or six arguments.");
    if (nlhs > 2) mexErrMsgTxt("rect_probe: at most two outputs.");
    const std::vector<double> size = real_values(prhs[1], "size", 2);
    if (!mxIsDouble(prhs[2]) || mxIsComplex(prhs[2]) || mxGetN(prhs[2]) != 3)
        mexErrMsgTxt("rect_probe: points must be a real n-by-3 array.");
    const int n = static_cast<int>(mxGetM(prhs[2]));
    const std::vector<double> med = real_values(prhs[3], "medium", 4);
    const std::vector<double> settings = real_values(prhs[4], "settings", 1);
    const std::vector<double> weight = real_values(prhs[5], "weight", 2);

    CoordinateGrid grid;
    grid.CoordinateGridVector(mxGetPr(prhs[2]), n);
    Medium m;
    m._f0 = med[0];
    m._soundspeed = med[1];
    m._rho_density = med[2];
    m._dBcmMHz = med[3];
    NumericalIntegration rule;
    rule.allocate_memory(static_cast<int>(settings[0]));
    rule.gauss_quadrature();

    RectangularTransducer t(size[0], size[1]);
    t.set_global_coordinate_grid(&grid);
    t.set_medium(&m);
    t.set_integral_pointer(&rule);
    int status = 0;

    if (nrhs > 6) {
        if (settings.size() < 4) mexErrMsgTxt("rect_probe: transient operations need [ndiv dt tmin tmax].");
        std::vector<ExcitationFunction*> excitation;
        ExcitationFunction::excitation_vector(&excitation, prhs[6], 1);
        TimeSamples times;
        times.generatetimevectorfromminmaxdeltat(settings[1], settings[2], settings[3]);
        std::vector<double> h(static_cast<std::size_t>(times.nt) * n, 0.0);
        t.set_amplitude(weight[0]);
        t.set_time_delay(weight[1]);
        t.set_time_vector(&times);
        t.set_transient_pressure_pointer(h.data());
        t.excitation = excitation[0];
        if (std::strcmp(op, "fnm_transient") == 0) status = t.fnm_transient();
        else if (std::strcmp(op, "fnm_tsd") == 0) status = t.fnm_tsd();
        else if (std::strcmp(op, "fnm_fdtsd") == 0) status = t.fnm_fdtsd();
        else if (std::strcmp(op, "fnm_tsd_low_precision") == 0) status = t.fnm_tsd_low_precision();
        else if (std::strcmp(op, "buffers") == 0) {
            status = t.init_fnm_tsd();
            if (status == 0) status = t.call_fnm_tsd();
            t.free_fnm_tsd();
        } else {
            delete excitation[0];
            mexErrMsgTxt("rect_probe: unknown operation.");
        }
        delete excitation[0];
        // Buffer entry k*n + i goes to row k, column i.
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(times.nt), static_cast<mwSize>(n), mxREAL);
        double* out = mxGetPr(plhs[0]);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < times.nt; ++k)
                out[static_cast<std::size_t>(i) * times.nt + k] = h[static_cast<std::size_t>(k) * n + i];
        if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(status);
        return;
    }

    std::vector<double> re(n, 0.0), im(n, 0.0);
    t.set_amplitude(weight[0]);
    t.set_phase(weight[1]);
    t.set_complex_pressure_pointers(re.data(), im.data());
    if (std::strcmp(op, "fnm_cw") == 0) status = t.fnm_cw();
    else if (std::strcmp(op, "rayleigh_cw") == 0) status = t.rayleigh_cw();
    else if (std::strcmp(op, "rayleigh_cw_sse") == 0) status = t.rayleigh_cw_sse();
    else if (std::strcmp(op, "radiator_cw") == 0) status = t.radiator_cw();
    else mexErrMsgTxt("rect_probe: unknown operation.");
    plhs[0] = create_complex_matrix(static_cast<mwSize>(n), 1);
    mxComplexDouble* p = mxGetComplexDoubles(plhs[0]);
    for (int i = 0; i < n; ++i) {
        p[i].real = re[i];
        p[i].imag = im[i];
    }
    if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(status);
}
