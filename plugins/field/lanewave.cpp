// lanewave(transducer array, coordinate grid, medium, ndiv, frequency [, display flag]):
// complex CW pressure of an array of rectangular elements.
#include "mex.h"

#include "core/transducer.h"
#include "cw_frame.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    static const CwPlugin plugin = {
        &Transducer::lanewave, 5,
        "This function requires at least 5 and no more than 6 arguments. See the documentation for details.\n",
        "Frequency must a real number.\n", false, false};
    run_cw_plugin(plugin, nlhs, plhs, nrhs, prhs);
}
