#include "core/matlab_calls.h"
#include "core/mex_arrays.h"

#include "core/numeric_helpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

[[noreturn]] void refuse_result(const char* name, const std::string& what) {
    std::string text = std::string("MATLAB function \"") + name + "\" " + what;
    mexErrMsgTxt(text.c_str());
    std::abort();  // not reached: mexErrMsgTxt ends the call
}

// The system allocator, reached through a volatile pointer: a compiler may
// otherwise drop an allocation whose block is never used, and with it the test.
void* (*volatile const system_malloc)(std::size_t) = std::malloc;

// Makes sure that the work memory of an n-point transform can be had now, in the
// memory the process has left, before the host is asked for the transform.
void reserve_transform_memory(std::size_t n) {
    const std::size_t bytes = transform_work_bytes(n);
    void* block = bytes == 0 ? nullptr : system_malloc(bytes);
    if (block == nullptr) refuse_out_of_memory();
    std::free(block);
}

// What a caller reads of a result: its number of values, and whether it takes
// complex values (a spectrum) or only real ones.
struct ResultNeed {
    std::size_t count;
    bool complex_allowed;
};

// True when every value of the double array a (real and imaginary parts) is a
// finite number.
bool all_values_finite(const mxArray* a) {
    const std::size_t n = mxGetNumberOfElements(a);
    // Interleaved storage: the real and imaginary parts of the values in turn.
    if (mxIsComplex(a)) return all_finite(reinterpret_cast<const double*>(mxGetComplexDoubles(a)), 2 * n);
    return all_finite(mxGetPr(a), n);
}

// Calls name with the given inputs and one output, and checks the output before
// anyone reads it: a full double array (a sparse one holds only its nonzero
// values), real unless the caller takes complex values, with exactly the number
// of values asked for, every one a finite number.  A result that fails is
// destroyed and the call ends with a message naming the function.
mxArray* call_one(const char* name, int nrhs, mxArray* prhs[], ResultNeed need) {
    mxArray* out = nullptr;
    int status = mexCallMATLAB(1, &out, nrhs, prhs, name);
    if (status != 0) refuse_result(name, "failed.");
    if (out == nullptr) refuse_result(name, "returned no result.");
    std::string problem;
    const std::size_t count = mxGetNumberOfElements(out);
    if (!mxIsDouble(out)) {
        problem = "returned a result that is not a double array.";
    } else if (mxIsSparse(out)) {
        problem = "returned a sparse array where a full one was expected.";
    } else if (mxIsComplex(out) && !need.complex_allowed) {
        problem = "returned a complex array where a real one was expected.";
    } else if (count != need.count) {
        problem = "returned " + std::to_string(count) + " values where " + std::to_string(need.count) +
                  " were expected.";
    } else if (!all_values_finite(out)) {
        problem = "returned values that are not finite numbers.";
    }
    if (!problem.empty()) {
        mxDestroyArray(out);
        refuse_result(name, problem);
    }
    return out;
}

}  // namespace

std::size_t transform_work_bytes(std::size_t n) {
    const std::size_t per_point = 4 * sizeof(std::complex<double>);
    if (n == 0) return per_point;  // a zero-length request still asks for a block
    if (n > std::numeric_limits<std::size_t>::max() / per_point) return 0;
    return n * per_point;
}

void refuse_out_of_memory() {
    mexErrMsgTxt("Out of memory.");
    std::abort();  // not reached: mexErrMsgTxt ends the call
}

mxArray* matlab_fft(mxArray* x) {
    mxArray* in[1] = {x};
    const std::size_t n = mxGetNumberOfElements(x);
    reserve_transform_memory(n);
    return call_one("fft", 1, in, {n, true});
}

mxArray* matlab_fft(mxArray* x, mxArray* length, std::size_t n) {
    mxArray* in[2] = {x, length};
    reserve_transform_memory(n);
    return call_one("fft", 2, in, {n, true});
}

mxArray* matlab_ifft(mxArray* spectrum, mxArray* length, std::size_t n) {
    mxArray* in[2] = {spectrum, length};
    reserve_transform_memory(n);
    return call_one("ifft", 2, in, {n, true});
}

mxArray* matlab_gradient(mxArray* x, mxArray* step) {
    mxArray* in[2] = {x, step};
    return call_one("gradient", 2, in, {mxGetNumberOfElements(x), false});
}

mxArray* matlab_specfold(mxArray* x, mxArray* pulse) {
    mxArray* in[2] = {x, pulse};
    std::size_t nx = mxGetNumberOfElements(x), np = mxGetNumberOfElements(pulse);
    std::size_t full = (nx == 0 || np == 0) ? 0 : nx + np - 1;
    return call_one("specfold", 2, in, {full, true});
}

void matlab_yieldtick() { mexCallMATLAB(0, nullptr, 0, nullptr, "yieldtick"); }

void matlab_flush_command_window() { mexEvalString("pause(.0001);"); }

mxArray* create_real_column(const double* v, std::size_t count, std::size_t rows) {
    mxArray* a = create_real_matrix(static_cast<mwSize>(rows), 1);
    if (count > rows) count = rows;
    if (count > 0) std::memcpy(mxGetPr(a), v, count * sizeof(double));
    return a;
}
