// taperwave(transducer array, coordinate grid, medium, ndiv, frequency, apodization
// selector [, display flag]): complex CW pressure of radially apodized circular pistons
// by the Rayleigh integral.
#include "mex.h"

#include "core/transducer.h"
#include "cw_frame.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    static const CwPlugin plugin = {
        &Transducer::taperwave, 6,
        "This function requires at least 6 and no more than 7 arguments. See the documentation for details.\n",
        "Frequency must be a real number.\n", true, true};
    run_cw_plugin(plugin, nlhs, plhs, nrhs, prhs);
}
