// Test gateway: exposes the readers of the core types to both hosts.
//   [points, info] = coreprobe('grid', s)   points npoints-by-3, info [npoints regular nx ny nz]
//   t = coreprobe('time', s)                the time vector as a column
//   [x, w] = coreprobe('rule', n)           the n-point Gauss-Legendre rule
#include "core/coordinate_grid.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "mex.h"

#include <cstring>

// The kind must fit in 8 bytes including its terminator; a longer string makes mxGetString return
// nonzero and is refused before any comparison.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    char kind[8] = {0};
    if (nrhs != 2 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], kind, sizeof(kind)) != 0)
        mexErrMsgTxt("coreprobe: expected a kind and one argument.");
    const mxArray* arg = prhs[1];
    if (std::strcmp(kind, "grid") == 0) {
        CoordinateGrid g;
        g.allocate_memory_and_set_values(&arg);
        // Output is column-major: x in rows 0 to npoints-1, y starting at offset npoints, z at
        // 2*npoints.
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(g.npoints), 3, mxREAL);
        double* p = mxGetPr(plhs[0]);
        for (int i = 0; i < g.npoints; ++i) {
            CartesianCoordinate c = g.spatial_index_value(i);
            p[i] = c.x;
            p[i + g.npoints] = c.y;
            p[i + 2 * g.npoints] = c.z;
        }
        if (nlhs > 1) {
            plhs[1] = mxCreateDoubleMatrix(1, 5, mxREAL);
            double* info = mxGetPr(plhs[1]);
            info[0] = g.npoints;
            // For an irregular grid, nx, ny and nz are reported as 0.
            info[1] = g.regular ? 1 : 0;
            info[2] = g.regular ? g.nx : 0;
            info[3] = g.regular ? g.ny : 0;
            info[4] = g.regular ? g.nz : 0;
        }
    } else if (std::strcmp(kind, "time") == 0) {
        TimeSamples t;
        t.allocate_memory_and_set_values(&arg);
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(t.nt), 1, mxREAL);
        double* p = mxGetPr(plhs[0]);
        // The time vector comes back as an nt-by-1 column, one value per sample index.
        for (int i = 0; i < t.nt; ++i) p[i] = t.time_index_value(i);
    } else if (std::strcmp(kind, "rule") == 0) {
        NumericalIntegration q;
        // The scalar is truncated to int. The point count used below is read back with
        // get_npoints, not taken from the argument.
        q.allocate_memory(static_cast<int>(mxGetScalar(arg)));
        q.gauss_quadrature();
        const int n = q.get_npoints();
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
        // The weight column is created and filled only when a second output is requested.
        if (nlhs > 1) plhs[1] = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
        for (int i = 0; i < n; ++i) {
            mxGetPr(plhs[0])[i] = q.get_abscissa(i);
            if (nlhs > 1) mxGetPr(plhs[1])[i] = q.get_weight(i);
        }
    } else {
        mexErrMsgTxt("coreprobe: unknown kind.");
    }
}
