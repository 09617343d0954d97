// Test gateway: runs one field operation of a spherical cap or spherical ring
// under either host.
//   [p, status] = shell_probe(op, radii, points, medium, ndiv, weight)
//     op: 'fnm_cw', 'fnm_cw_sse', 'rayleigh_cw' or 'rayleigh_cw_sse';
//     radii: [a R] (cap) or [inner outer R] (ring); points: n-by-3 in the
//     element frame; medium: [f0 c rho dBcmMHz]; weight: [amplitude phase].
//     p: the complex pressure added to zeroed buffers, one row per point.
//   [h, window] = shell_probe('impulse', [a R], points, medium, [dt tmin tmax], [amplitude delay])
//     h: nt-by-n impulse responses; window: [begin end].
//   h = shell_probe(op, [a R], points, medium, [dt tmin tmax ndiv], [amplitude delay], pulse)
//     op: 'fnm_transient', 'fnm_transient_behind_source', 'fnm_tsd',
//     'fnm_tsd_behind_source', 'fnm_tsd_low_precision' or 'fnm_fdtsd';
//     pulse: [type A0 f0 pulse_width B] of an analytic pulse; h: nt-by-n pressures.
#include "core/coordinate_grid.h"
#include "core/excitation_pulses.h"
#include "core/medium.h"
#include "core/mex_arrays.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "mex.h"
#include "transducers/spherical_ring_transducer.h"
#include "transducers/spherical_transducer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<double> real_values(const mxArray* a, const char* name, std::size_t at_least) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxGetNumberOfElements(a) < at_least) {
        std::string text = std::string("shell_probe: ") + name + " must be a real double array of at least " +
                           std::to_string(at_least) + " values.";
        mexErrMsgTxt(text.c_str());
    }
    const double* p = mxGetPr(a);
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

// Buffer entry k*n + i goes to row k, column i of an nt-by-n matrix.
mxArray* traces(const std::vector<double>& buffer, int nt, int n) {
    mxArray* out = mxCreateDoubleMatrix(static_cast<mwSize>(nt), static_cast<mwSize>(n), mxREAL);
    double* p = mxGetPr(out);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < nt; ++k)
            p[static_cast<std::size_t>(i) * nt + k] = buffer[static_cast<std::size_t>(k) * n + i];
    return out;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    char op[32] = {0};
    if (nrhs < 6 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], op, sizeof(op)) != 0)
        mexErrMsgTxt("shell_probe: expected an operation and five or six arguments.");
    if (nlhs > 2) mexErrMsgTxt("shell_probe: at most two outputs.");
    const std::vector<double> radii = real_values(prhs[1], "radii", 2);
    if (!mxIsDouble(prhs[2]) || mxIsComplex(prhs[2]) || mxGetN(prhs[2]) != 3)
        mexErrMsgTxt("shell_probe: points must be a real n-by-3 array.");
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

    std::unique_ptr<Transducer> t;
    if (radii.size() > 2)
        t.reset(new SphericalRingTransducer(radii[0], radii[1], radii[2]));
    else
        t.reset(new SphericalTransducer(radii[0], radii[1]));
    t->set_amplitude(weight[0]);
    t->set_global_coordinate_grid(&grid);
    t->set_medium(&m);
    int status = 0;

    const bool cw = std::strcmp(op, "fnm_cw") == 0 || std::strcmp(op, "fnm_cw_sse") == 0 ||
                    std::strcmp(op, "rayleigh_cw") == 0 || std::strcmp(op, "rayleigh_cw_sse") == 0;
    if (cw) {
        t->set_phase(weight[1]);
        NumericalIntegration rule;
        rule.allocate_memory(static_cast<int>(settings[0]));
        rule.gauss_quadrature();
        std::vector<double> re(n, 0.0), im(n, 0.0);
        t->set_integral_pointer(&rule);
        t->set_complex_pressure_pointers(re.data(), im.data());
        if (std::strcmp(op, "fnm_cw") == 0) status = t->fnm_cw();
        else if (std::strcmp(op, "fnm_cw_sse") == 0) status = t->fnm_cw_sse();
        else if (std::strcmp(op, "rayleigh_cw") == 0) status = t->rayleigh_cw();
        else status = t->rayleigh_cw_sse();
        plhs[0] = create_complex_matrix(static_cast<mwSize>(n), 1);
        mxComplexDouble* p = mxGetComplexDoubles(plhs[0]);
        for (int i = 0; i < n; ++i) {
            p[i].real = re[i];
            p[i].imag = im[i];
        }
        if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(status);
        return;
    }

    if (settings.size() < 3) mexErrMsgTxt("shell_probe: transient operations need [dt tmin tmax].");
    TimeSamples times;
    times.generatetimevectorfromminmaxdeltat(settings[0], settings[1], settings[2]);
    std::vector<double> h(static_cast<std::size_t>(times.nt) * n, 0.0);
    t->set_time_delay(weight[1]);
    t->set_time_vector(&times);
    t->set_transient_pressure_pointer(h.data());

    if (std::strcmp(op, "impulse") == 0) {
        status = t->impulse_begin_and_end_times();
        const double begin = t->get_impulse_begin_time(), end = t->get_impulse_end_time();
        if (status == 0) status = t->impulse_response();
        plhs[0] = traces(h, times.nt, n);
        if (nlhs > 1) {
            plhs[1] = mxCreateDoubleMatrix(1, 2, mxREAL);
            mxGetPr(plhs[1])[0] = begin;
            mxGetPr(plhs[1])[1] = end;
        }
        return;
    }

    if (nrhs < 7 || settings.size() < 4) mexErrMsgTxt("shell_probe: nearfield operations need ndiv and a pulse.");
    const std::vector<double> pulse = real_values(prhs[6], "pulse", 5);
    std::unique_ptr<ExcitationFunction> ex;
    const int type = static_cast<int>(pulse[0]);
    if (type == 1) ex.reset(new ToneBurst(pulse[1], pulse[2], pulse[3], pulse[4], 1));
    else if (type == 2) ex.reset(new HanningPulse(pulse[1], pulse[2], pulse[3], pulse[4], 2));
    else if (type == 3) ex.reset(new TCubedPulse(pulse[1], pulse[2], pulse[3], pulse[4], 3));
    else mexErrMsgTxt("shell_probe: pulse type must be 1, 2 or 3.");
    NumericalIntegration rule;
    rule.allocate_memory(static_cast<int>(settings[3]));
    rule.gauss_quadrature();
    t->set_integral_pointer(&rule);
    t->excitation = ex.get();
    if (std::strcmp(op, "fnm_transient") == 0) status = t->fnm_transient();
    else if (std::strcmp(op, "fnm_transient_behind_source") == 0) status = t->fnm_transient_behind_source();
    else if (std::strcmp(op, "fnm_tsd") == 0) status = t->fnm_tsd();
    else if (std::strcmp(op, "fnm_tsd_behind_source") == 0) status = t->fnm_tsd_behind_source();
    else if (std::strcmp(op, "fnm_tsd_low_precision") == 0) status = t->fnm_tsd_low_precision();
    else if (std::strcmp(op, "fnm_fdtsd") == 0) status = t->fnm_fdtsd();
    else mexErrMsgTxt("shell_probe: unknown operation.");
    plhs[0] = traces(h, times.nt, n);
    if (nlhs > 1) plhs[1] = mxCreateDoubleScalar(status);
}
