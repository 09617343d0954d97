// MATLAB functions that plug-ins call by name, as the project's own host runs them:
// "fft", "ifft" (through FFTW, with MATLAB's length and scaling conventions),
// "gradient", and the toolbox functions "specfold" and "yieldtick".
#include "state.h"

#include <fftw3.h>

#include <complex>
#include <map>
#include <string>
#include <vector>

namespace mexhost {
namespace detail {

std::map<std::string, Function>& functions();

namespace {

using cplx = std::complex<double>;

void require_args(const char* name, int nlhs, int nrhs, int min_in, int max_in, int max_out) {
    if (nrhs < min_in || nrhs > max_in) fail(std::string(name) + ": wrong number of input arguments.");
    if (nlhs > max_out) fail(std::string(name) + ": too many output arguments.");
}

// Reads a real or complex double vector.
std::vector<cplx> read_vector(const mxArray* a, const char* name) {
    if (!mxIsDouble(a)) fail(std::string(name) + ": input must be of class double.");
    if (mxIsSparse(a)) fail(std::string(name) + ": this host does not take sparse input.");
    std::size_t n = mxGetNumberOfElements(a);
    std::vector<cplx> v(n);
    if (mxIsComplex(a)) {
        const mxComplexDouble* c = mxGetComplexDoubles(a);
        for (std::size_t i = 0; i < n; ++i) v[i] = cplx(c[i].real, c[i].imag);
    } else {
        const double* r = mxGetPr(a);
        for (std::size_t i = 0; i < n; ++i) v[i] = r[i];
    }
    return v;
}

bool is_vector(const mxArray* a) {
    return mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

// A 1 x n array with n != 1: results of vector functions keep that orientation.
bool is_row(const mxArray* a) { return mxGetM(a) == 1 && mxGetN(a) != 1; }

// A vector result in the orientation of the input (a row stays a row). Results whose
// imaginary parts are all zero come back real, as the hosts we mirror narrow them.
mxArray* make_vector(const std::vector<cplx>& v, bool row) {
    bool complex = false;
    for (const cplx& z : v)
        if (z.imag() != 0.0) complex = true;
    mwSize m = row ? 1 : v.size(), n = row ? v.size() : 1;
    mxArray* out = mxCreateDoubleMatrix(m, n, complex ? mxCOMPLEX : mxREAL);
    if (complex) {
        mxComplexDouble* c = mxGetComplexDoubles(out);
        for (std::size_t i = 0; i < v.size(); ++i) c[i] = {v[i].real(), v[i].imag()};
    } else {
        double* r = mxGetPr(out);
        for (std::size_t i = 0; i < v.size(); ++i) r[i] = v[i].real();
    }
    return out;
}

std::size_t read_length(const mxArray* a, const char* name) {
    if (!mxIsNumeric(a) || mxGetNumberOfElements(a) != 1)
        fail(std::string(name) + ": N must be a scalar.");
    double n = mxGetScalar(a);
    if (!(n >= 1.0) || n != static_cast<double>(static_cast<long long>(n)) || n > 4.0e15)
        fail(std::string(name) + ": N must be a positive integer.");
    return static_cast<std::size_t>(n);
}

void transform(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], bool inverse) {
    const char* name = inverse ? "ifft" : "fft";
    require_args(name, nlhs, nrhs, 1, 2, 1);
    if (!is_vector(prhs[0])) fail(std::string(name) + ": this host transforms vectors only.");
    std::vector<cplx> x = read_vector(prhs[0], name);
    std::size_t n = nrhs == 2 ? read_length(prhs[1], name) : x.size();
    x.resize(n);  // zero-pads or truncates to the transform length
    if (n > 0) {
        if (n > static_cast<std::size_t>(INT32_MAX)) fail(std::string(name) + ": transform too long.");
        fftw_complex* buf = reinterpret_cast<fftw_complex*>(x.data());
        fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, inverse ? FFTW_BACKWARD : FFTW_FORWARD,
                                          FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        if (inverse)
            for (cplx& z : x) z /= static_cast<double>(n);
    }
    plhs[0] = make_vector(x, is_row(prhs[0]));
}

// gradient(x, h) of a vector: central differences inside, one-sided at the ends.
void gradient(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    require_args("gradient", nlhs, nrhs, 1, 2, 1);
    if (!is_vector(prhs[0])) fail("gradient: this host differentiates vectors only.");
    std::vector<cplx> x = read_vector(prhs[0], "gradient");
    double h = 1.0;
    if (nrhs == 2) {
        if (!mxIsNumeric(prhs[1]) || mxGetNumberOfElements(prhs[1]) != 1)
            fail("gradient: spacing must be a scalar.");
        h = mxGetScalar(prhs[1]);
    }
    std::size_t n = x.size();
    std::vector<cplx> g(n, 0.0);
    if (n > 1) {
        g[0] = (x[1] - x[0]) / h;
        g[n - 1] = (x[n - 1] - x[n - 2]) / h;
        for (std::size_t i = 1; i + 1 < n; ++i) g[i] = (x[i + 1] - x[i - 1]) / (2.0 * h);
    }
    plhs[0] = make_vector(g, is_row(prhs[0]));
}

// specfold(a, b): the full linear convolution of two vectors, as a column.
void specfold(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
    require_args("specfold", nlhs, nrhs, 2, 2, 1);
    if (!is_vector(prhs[0]) || !is_vector(prhs[1])) fail("specfold: this host convolves vectors only.");
    std::vector<cplx> a = read_vector(prhs[0], "specfold");
    std::vector<cplx> b = read_vector(prhs[1], "specfold");
    std::vector<cplx> c;
    if (!a.empty() && !b.empty()) {
        c.assign(a.size() + b.size() - 1, 0.0);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
    }
    plhs[0] = make_vector(c, false);
}

void yieldtick(int nlhs, mxArray* /*plhs*/[], int nrhs, mxArray* /*prhs*/[]) {
    require_args("yieldtick", nlhs, nrhs, 0, 0, 0);
}

}  // namespace

namespace {

const std::map<std::string, Function>& builtins() {
    static const std::map<std::string, Function> table = {
        {"fft", [](int nl, mxArray* pl[], int nr, mxArray* pr[]) { transform(nl, pl, nr, pr, false); }},
        {"ifft", [](int nl, mxArray* pl[], int nr, mxArray* pr[]) { transform(nl, pl, nr, pr, true); }},
        {"gradient", gradient},
        {"specfold", specfold},
        {"yieldtick", yieldtick},
    };
    return table;
}

}  // namespace

void install_builtin_functions() {
    for (auto& kv : builtins()) functions()[kv.first] = kv.second;
}

void install_builtin_function(const std::string& name) {
    auto it = builtins().find(name);
    if (it != builtins().end()) functions()[name] = it->second;
}

}  // namespace detail
}  // namespace mexhost
