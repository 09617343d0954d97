// [values, terms] = excitation_probe(excitation, n, times)
// Test gateway: reads the excitation structure for n transducer elements and
// returns at(t) of every object at the given times (one column per object) and
// each object's number of decomposition terms.
#include "mex.h"

#include "core/excitation_function.h"

#include <vector>

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 3) mexErrMsgTxt("excitation_probe requires 3 arguments.");
    if (nlhs > 2) mexErrMsgTxt("excitation_probe has at most two outputs.");
    if (!mxIsDouble(prhs[1]) || mxGetNumberOfElements(prhs[1]) != 1) mexErrMsgTxt("n must be a scalar.");
    if (!mxIsDouble(prhs[2]) || mxIsComplex(prhs[2])) mexErrMsgTxt("times must be real.");
    const int n = static_cast<int>(mxGetScalar(prhs[1]));
    const double* times = mxGetPr(prhs[2]);
    const std::size_t nt = mxGetNumberOfElements(prhs[2]);

    std::vector<ExcitationFunction*> objects;
    ExcitationFunction::excitation_vector(&objects, prhs[0], n);
    mxArray* values = mxCreateDoubleMatrix(static_cast<mwSize>(nt), static_cast<mwSize>(objects.size()), mxREAL);
    mxArray* terms = mxCreateDoubleMatrix(1, static_cast<mwSize>(objects.size()), mxREAL);
    double* v = mxGetPr(values);
    for (std::size_t j = 0; j < objects.size(); ++j) {
        for (std::size_t i = 0; i < nt; ++i) v[j * nt + i] = objects[j]->at(times[i]);
        mxGetPr(terms)[j] = objects[j]->number_of_tsd_terms();
        delete objects[j];
    }
    plhs[0] = values;
    if (nlhs > 1) plhs[1] = terms;
    else mxDestroyArray(terms);
}
