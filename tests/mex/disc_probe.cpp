// Test gateway: runs one field operation of a disc or ring element under either
// host.
//   [p, status] = disc_probe(op, radii, points, medium, ndiv, weight [, index])
//     op: 'fnm_cw', 'fnm_cw_sse', 'fnm_cw_apodized', 'rayleigh_cw', 'taperwave'
//         or 'rayleigh_cw_sse'; radii: a (disc) or [inner outer] (ring);
//     points: n-by-3 in the element frame; medium: [f0 c rho dBcmMHz];
//     weight: [amplitude phase]; index: radial weighting selector (default 0).
//     p: the complex pressure added to zeroed buffers, one row per point.
//   [h, window] = disc_probe('impulse', a, points, medium, [dt tmin tmax], [amplitude delay])
//     h: nt-by-n impulse responses; window: [begin end].
#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/mex_arrays.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "mex.h"
#include "transducers/circular_transducer.h"
#include "transducers/ring_transducer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<double> real_values(const mxArray* a, const char* name, std::size_t at_least) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) < at_least) {
        std::string text = std::string("disc_probe: ") + name + " must be a real double array of at least " +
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
        mexErrMsgTxt("disc_probe: expected an operation and five or six arguments.");
    if (nlhs > 2) mexErrMsgTxt("disc_probe: at most two outputs.");
    const std::vector<double> radii = real_values(prhs[1], "radii", 1);
    if (!mxIsDouble(prhs[2]) || mxIsComplex(prhs[2]) || mxGetN(prhs[2]) != 3)
        mexErrMsgTxt("disc_probe: points must be a real n-by-3 array.");
    const int n = static_cast<int>(mxGetM(prhs[2]));
    const std::vector<double> med = real_values(prhs[3], "medium", 4);
    const std::vector<double> settings = real_values(prhs[4], "ndiv", 1);
    const std::vector<double> weight = real_values(prhs[5], "weight", 2);

    CoordinateGrid grid;
    grid.CoordinateGridVector(mxGetPr(prhs[2]), n);
    Medium m;
    m._f0 = med[0];
    m._soundspeed = med[1];
    m._rho_density = med[2];
    m._dBcmMHz = med[3];

    const bool ring = radii.size() > 1;
    Transducer* t = ring ? static_cast<Transducer*>(new RingTransducer(radii[0], radii[1]))
                         : static_cast<Transducer*>(new CircularTransducer(radii[0]));
    t->set_amplitude(weight[0]);
    t->set_phase(weight[1]);
    t->set_global_coordinate_grid(&grid);
    t->set_medium(&m);
    int status = 0;

    if (std::strcmp(op, "impulse") == 0) {
        if (settings.size() < 3) mexErrMsgTxt("disc_probe: the impulse response needs [dt tmin tmax].");
        TimeSamples times;
        times.generatetimevectorfromminmaxdeltat(settings[0], settings[1], settings[2]);
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(times.nt), static_cast<mwSize>(n), mxREAL);
        std::vector<double> h(static_cast<std::size_t>(times.nt) * n, 0.0);
        t->set_time_delay(weight[1]);
        t->set_amplitude(weight[0]);
        t->set_time_vector(&times);
        t->set_transient_pressure_pointer(h.data());
        status = t->impulse_begin_and_end_times();
        const double begin = t->get_impulse_begin_time(), end = t->get_impulse_end_time();
        if (status == 0) status = t->impulse_response();
        // Buffer entry k*n + i goes to row k, column i.
        double* out = mxGetPr(plhs[0]);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < times.nt; ++k) out[static_cast<std::size_t>(i) * times.nt + k] = h[static_cast<std::size_t>(k) * n + i];
        if (nlhs > 1) {
            plhs[1] = mxCreateDoubleMatrix(1, 2, mxREAL);
            mxGetPr(plhs[1])[0] = begin;
            mxGetPr(plhs[1])[1] = end;
        }
        delete t;
        return;
    }

    NumericalIntegration rule;
    rule.allocate_memory(static_cast<int>(settings[0]));
    rule.gauss_quadrature();
    std::vector<double> re(n, 0.0), im(n, 0.0);
    t->set_integral_pointer(&rule);
    t->set_complex_pressure_pointers(re.data(), im.data());
    if (nrhs > 6) t->set_piston_apodization_index(static_cast<int>(mxGetScalar(prhs[6])));
    if (std::strcmp(op, "fnm_cw") == 0) status = t->fnm_cw();
    else if (std::strcmp(op, "fnm_cw_sse") == 0) status = t->fnm_cw_sse();
    else if (std::strcmp(op, "fnm_cw_apodized") == 0) status = t->fnm_cw_apodized();
    else if (std::strcmp(op, "rayleigh_cw") == 0) status = t->rayleigh_cw();
    else if (std::strcmp(op, "taperwave") == 0) status = t->taperwave();
    else if (std::strcmp(op, "rayleigh_cw_sse") == 0) status = t->rayleigh_cw_sse();
    else {
        delete t;
        mexErrMsgTxt("disc_probe: unknown operation.");
    }
    delete t;
    plhs[0] = create_complex_matrix(static_cast<mwSize>(n), 1);
    mxComplexDouble* p = mxGetComplexDoubles(plhs[0]);
    for (int i = 0; i < n; ++i) {
        p[i].real = re[i];
        p[i].imag = im[i];
    }
    if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(status);
}
