// Test gateway: behaviour of a host towards a plug-in.
//   hostprobe('bad_alloc'): lets std::bad_alloc escape mexFunction, as an allocation
//   of a gateway (new, std::vector) does when memory runs out.
#include "mex.h"

#include <cstring>
#include <new>

void mexFunction(int /*nlhs*/, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    char what[16] = {0};
    if (nrhs != 1 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], what, sizeof what) != 0)
        mexErrMsgTxt("hostprobe: one short text argument expected.");
    if (std::strcmp(what, "bad_alloc") == 0) throw std::bad_alloc();
    mexErrMsgTxt("hostprobe: unknown request.");
}
