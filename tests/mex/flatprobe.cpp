// Test gateway: runs one transient operation of a disc or ring element under
// either host.
//   [p, window, status] = flatprobe(op, radii, points, medium, ndiv, times, weight, excitation)
//     op: 'fnm_tsd', 'fnm_fdtsd', 'fnm_transient', 'fnm_tsd_low_precision',
//         'fnm_tsd_sse', 'rayleigh_transient' or 'impulse';
//     radii: a (disc) or [inner outer] (ring); points: n-by-3 in the element
//     frame; medium: [c rho]; times: [dt tmin tmax]; weight: [amplitude delay];
//     excitation: an excitation structure (one element).
//     p: nt-by-n, the pressure (or impulse response) added to a zeroed buffer;
//     window: [begin end] of impulse_begin_and_end_times.
#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "mex.h"
#include "transducers/circular_transducer.h"
#include "transducers/ring_transducer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<double> real_values(const mxArray* a, const char* name, std::size_t at_least) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) < at_least) {
        std::string text = std::string("flatprobe: ") + name + " must be a real double array of at least " +
                           std::to_string(at_least) + " values.";
        mexErrMsgTxt(text.c_str());
    }
    const double* p = mxGetPr(a);
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    char op[32] = {0};
    if (nrhs != 8 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], op, sizeof(op)) != 0)
        mexErrMsgTxt("flatprobe: expected an operation and seven arguments.");
    if (nlhs > 3) mexErrMsgTxt("flatprobe: at most three outputs.");
    const std::vector<double> radii = real_values(prhs[1], "radii", 1);
    if (!mxIsDouble(prhs[2]) || mxIsComplex(prhs[2]) || mxGetN(prhs[2]) != 3)
        mexErrMsgTxt("flatprobe: points must be a real n-by-3 array.");
    const int n = static_cast<int>(mxGetM(prhs[2]));
    const std::vector<double> med = real_values(prhs[3], "medium", 2);
    const std::vector<double> ndiv = real_values(prhs[4], "ndiv", 1);
    const std::vector<double> span = real_values(prhs[5], "times", 3);
    const std::vector<double> weight = real_values(prhs[6], "weight", 2);

    std::vector<ExcitationFunction*> made;
    ExcitationFunction::excitation_vector(&made, prhs[7], 1);
    std::unique_ptr<ExcitationFunction> excitation(made.front());

    CoordinateGrid grid;
    grid.CoordinateGridVector(mxGetPr(prhs[2]), n);
    Medium m;
    m._soundspeed = med[0];
    m._rho_density = med[1];
    NumericalIntegration rule;
    rule.allocate_memory(static_cast<int>(ndiv[0]));
    rule.gauss_quadrature();
    TimeSamples times;
    times.generatetimevectorfromminmaxdeltat(span[0], span[1], span[2]);
    const std::size_t nt = static_cast<std::size_t>(times.nt);
    std::vector<double> buffer(nt * n, 0.0);

    std::unique_ptr<Transducer> t(radii.size() > 1 ? static_cast<Transducer*>(new RingTransducer(radii[0], radii[1]))
                                                   : static_cast<Transducer*>(new CircularTransducer(radii[0])));
    t->set_amplitude(weight[0]);
    t->set_time_delay(weight[1]);
    t->set_global_coordinate_grid(&grid);
    t->set_medium(&m);
    t->set_integral_pointer(&rule);
    t->set_time_vector(&times);
    t->set_transient_pressure_pointer(buffer.data());
    t->excitation = excitation.get();

    t->impulse_begin_and_end_times();
    const double begin = t->get_impulse_begin_time(), end = t->get_impulse_end_time();
    int status = 0;
    if (std::strcmp(op, "fnm_tsd") == 0) status = t->fnm_tsd();
    else if (std::strcmp(op, "fnm_fdtsd") == 0) status = t->fnm_fdtsd();
    else if (std::strcmp(op, "fnm_transient") == 0) status = t->fnm_transient();
    else if (std::strcmp(op, "fnm_tsd_low_precision") == 0) status = t->fnm_tsd_low_precision();
    else if (std::strcmp(op, "fnm_tsd_sse") == 0) status = t->fnm_tsd_sse();
    else if (std::strcmp(op, "rayleigh_transient") == 0) status = t->rayleigh_transient();
    else if (std::strcmp(op, "impulse") == 0) status = t->impulse_response();
    else mexErrMsgTxt("flatprobe: unknown operation.");

    // Buffer entry k*n + i goes to row k, column i.
    plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(nt), static_cast<mwSize>(n), mxREAL);
    double* out = mxGetPr(plhs[0]);
    for (int i = 0; i < n; ++i)
        for (std::size_t k = 0; k < nt; ++k) out[static_cast<std::size_t>(i) * nt + k] = buffer[k * n + i];
    if (nlhs > 1) {
        plhs[1] = mxCreateDoubleMatrix(1, 2, mxREAL);
        mxGetPr(plhs[1])[0] = begin;
        mxGetPr(plhs[1])[1] = end;
    }
    if (nlhs > 2) plhs[2] = mxCreateDoubleScalar(status);
}
