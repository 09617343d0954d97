// warmfield(pressure, medium, dx, dy, dz, iterations): steady-state temperature rise
// of the Pennes bioheat equation  kappa*lap(T) - wb*cb*T + Q = 0  with the heat
// source Q = |p|^2 * alpha / (rho c), relaxed by successive over-relaxation with
// T = 0 held on the faces of the grid.
#include "mex.h"

#include "arguments.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/mex_arrays.h"
#include "core/mex_values.h"
#include "core/numeric_helpers.h"
#include "medium_checks.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const double kOmega = 1.86;

// An argument read by the shared rule of one real number (read_number: any
// numeric class or logical).  Values it refuses keep this plug-in's messages of
// long standing: one of no numeric class "must be numeric.", an empty one "must
// not be empty."; a sparse or complex value or several values end the call with
// read_argument's text.
double read_scalar_argument(const mxArray* a, const std::string& name) {
    double value = 0.0;
    if (read_number(a, &value) == NumberFault::none) return value;
    if (!(mxIsNumeric(a) || mxIsLogical(a))) mexErrMsgTxt((name + " must be numeric.\n").c_str());
    if (mxIsEmpty(a)) mexErrMsgTxt((name + " must not be empty.\n").c_str());
    return read_argument(a, name.c_str());
}

// A positive, finite spacing argument; NaN is not positive and is refused as
// well (the relaxation would turn the whole interior into NaN), and an infinite
// spacing would drop its axis from the heat flow.
double read_spacing(const mxArray* a, const char* name) {
    std::string n(name);
    const double v = read_scalar_argument(a, n);
    if (!(v > 0)) mexErrMsgTxt((n + " must be positive and non-zero.\n").c_str());
    if (std::isinf(v)) mexErrMsgTxt((n + " must be a finite number.\n").c_str());
    return v;
}

// The iteration count, a whole number; a count of 2^31 or more is refused as too
// large, NaN and counts below 1 (0.9 included) as not positive.
int read_iterations(const mxArray* a) {
    const int n = read_count(read_scalar_argument(a, "Number of iterations"), "Number of iterations", 1);
    if (n < 1) mexErrMsgTxt("Number of iterations must be positive and non-zero.\n");
    return n;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    if (nlhs != 1) mexErrMsgTxt("This function requires exactly one output parameter.\n");
    if (nrhs != 6) mexErrMsgTxt("This function requires exactly 6 arguments. See the documentation for details.\n");

    const mxArray* pressure = prhs[0];
    mwSize ndim = mxGetNumberOfDimensions(pressure);
    if (ndim != 3) {
        mexPrintf("%i\n", static_cast<int>(ndim));
        mexErrMsgTxt("Input pressure must have three dimensions.");
    }
    // A real field is taken with zero imaginary part; single fields are read as
    // their double values; other classes hold no pressure.
    if (!(mxIsDouble(pressure) || mxIsSingle(pressure)) || mxIsSparse(pressure))
        mexErrMsgTxt("Input pressure must be a double or single array (real or complex).");

    if (!mxIsStruct(prhs[1])) mexErrMsgTxt("Medium must be a MATLAB structure.\n");
    Medium medium;
    medium = Medium(prhs + 1);
    // The heat source divides by density and sound speed, the relaxation by the
    // thermal conductivity and by the sum that perfusion and conductivity form.
    check_bioheat_medium(medium);

    const double dx = read_spacing(prhs[2], "dx");
    const double dy = read_spacing(prhs[3], "dy");
    const double dz = read_spacing(prhs[4], "dz");
    const int iterations = read_iterations(prhs[5]);

    const mwSize* dims = mxGetDimensions(pressure);
    const std::int64_t d0 = static_cast<std::int64_t>(dims[0]);
    const std::int64_t d1 = static_cast<std::int64_t>(dims[1]);
    const std::int64_t d2 = static_cast<std::int64_t>(dims[2]);
    const std::size_t n = mxGetNumberOfElements(pressure);

    // Real and imaginary parts as two real arrays of the input's shape (left to the host).
    mxArray* real_part = create_real_array(3, dims);
    mxArray* imag_part = create_real_array(3, dims);
    double* re = mxGetPr(real_part);
    double* im = mxGetPr(imag_part);
    if (mxIsSingle(pressure)) {
        // Interleaved real and imaginary parts when complex.
        const float* p = static_cast<const float*>(mxGetData(pressure));
        const std::size_t stride = mxIsComplex(pressure) ? 2 : 1;
        for_each_polled(static_cast<long long>(n), [&](std::size_t i) {
            re[i] = p[stride * i];
            if (stride == 2) im[i] = p[2 * i + 1];
        });
    } else if (mxIsComplex(pressure)) {
        const mxComplexDouble* p = mxGetComplexDoubles(pressure);
        for_each_polled(static_cast<long long>(n), [&](std::size_t i) {
            re[i] = p[i].real;
            im[i] = p[i].imag;
        });
    } else {
        const double* p = mxGetPr(pressure);
        for_each_polled(static_cast<long long>(n), [&](std::size_t i) { re[i] = p[i]; });
    }
    // A NaN or infinite pressure value would spread through the relaxation.  The
    // field is copied and scanned after the scalar arguments are checked, which
    // cost nothing beside it.
    if (!all_finite(re, n) || !all_finite(im, n)) mexErrMsgTxt("Input pressure must hold finite numbers.");

    plhs[0] = create_real_array(3, dims);
    double* T = mxGetPr(plhs[0]);
    double* Q = static_cast<double*>(mxMalloc(n * sizeof(double)));

    if (n >= 1) {
        const double factor = medium._dBcmMHz / (medium._rho_density * medium._soundspeed);
        for_each_polled(static_cast<long long>(n), [&](std::size_t p) {
            Q[p] = (re[p] * re[p] + im[p] * im[p]) * factor;
            T[p] = 0.0;
        });
    }

    const double kappa = medium._kappa;
    const double a = 1.0 / kappa;
    const double dx2 = dx * dx, dy2 = dy * dy, dz2 = dz * dz;
    const double ax = 1.0 / dx2, ay = 1.0 / dy2, az = 1.0 / dz2;
    const double C = (kOmega * kappa) / (medium._wb * medium._cb + ((ax + ay) + az) * (kappa + kappa));
    const double keep = 1.0 - kOmega;
    const std::int64_t sj = d0, sk = d0 * d1;

    // Gauss-Seidel order: the neighbours at i-1, j-1, k-1 already hold this sweep's values.
    auto relax = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t p = begin; p < end; ++p) {
            const double G = (((T[p + 1] + T[p - 1]) * ax + Q[p] * a) + (T[p + sj] + T[p - sj]) * ay) +
                             (T[p + sk] + T[p - sk]) * az;
            T[p] = T[p] * keep + C * G;
        }
    };
    // A poll for an interrupt every kPollStride points or so: after the lines
    // that make them up, or within a line of more.  A short line goes to relax
    // directly: the chunk loop around every line costs 1 % more instructions on
    // a 64^3 grid.
    const bool long_lines = d0 - 2 > kPollStride;
    long long since_poll = 0;
    poll_interrupt();
    for (int sweep = 0; sweep < iterations; ++sweep) {
        for (std::int64_t k = 1; k < d2 - 1; ++k) {
            for (std::int64_t j = 1; j < d1 - 1; ++j) {
                const std::int64_t line = 1 + sj * j + sk * k;
                if (long_lines)
                    for_each_chunk(d0 - 2, [&](long long begin, long long end) { relax(line + begin, line + end); });
                else
                    relax(line, line + d0 - 2);
                since_poll += d0;
                if (since_poll >= kPollStride) {
                    poll_interrupt();
                    since_poll = 0;
                }
            }
        }
    }
    mxFree(Q);
    // Finite but extreme values (a spacing so small that 1/dx^2 overflows, a heat
    // source beyond the double range) can still overflow on the way; such a result
    // is refused rather than handed back.
    if (!all_finite(T, n))
        mexErrMsgTxt("The temperature rise is not a finite number at every point: the input pressure, the medium "
                     "values or the spacings are too large or too small.");
}
