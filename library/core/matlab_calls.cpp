#include "core/matlab_calls.h"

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

// Calls name with the given inputs and one output, and checks that the output is
// a double array with at least min_count values.
mxArray* call_one(const char* name, int nrhs, mxArray* prhs[], std::size_t min_count) {
    mxArray* out = nullptr;
    int status = mexCallMATLAB(1, &out, nrhs, prhs, name);
    if (status != 0) refuse_result(name, "failed.");
    if (out == nullptr) refuse_result(name, "returned no result.");
    if (!mxIsDouble(out)) {
        mxDestroyArray(out);
        refuse_result(name, "returned a result that is not a double array.");
    }
    std::size_t count = mxGetNumberOfElements(out);
    if (count < min_count) {
        mxDestroyArray(out);
        refuse_result(name, "returned " + std::to_string(count) + " values where " + std::to_string(min_count) +
                                " were expected.");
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
    return call_one("fft", 1, in, n);
}

mxArray* matlab_fft(mxArray* x, mxArray* length, std::size_t n) {
    mxArray* in[2] = {x, length};
    reserve_transform_memory(n);
    return call_one("fft", 2, in, n);
}

mxArray* matlab_ifft(mxArray* spectrum, mxArray* length, std::size_t n) {
    mxArray* in[2] = {spectrum, length};
    reserve_transform_memory(n);
    return call_one("ifft", 2, in, n);
}

mxArray* matlab_gradient(mxArray* x, mxArray* step) {
    mxArray* in[2] = {x, step};
    return call_one("gradient", 2, in, mxGetNumberOfElements(x));
}

mxArray* matlab_specfold(mxArray* x, mxArray* pulse) {
    mxArray* in[2] = {x, pulse};
    std::size_t nx = mxGetNumberOfElements(x), np = mxGetNumberOfElements(pulse);
    std::size_t full = (nx == 0 || np == 0) ? 0 : nx + np - 1;
    return call_one("specfold", 2, in, full);
}

void matlab_yieldtick() { mexCallMATLAB(0, nullptr, 0, nullptr, "yieldtick"); }

void matlab_flush_command_window() { mexEvalString("pause(.0001);"); }

mxArray* create_real_column(const double* v, std::size_t count, std::size_t rows) {
    mxArray* a = mxCreateDoubleMatrix(static_cast<mwSize>(rows), 1, mxREAL);
    if (count > rows) count = rows;
    if (count > 0) std::memcpy(mxGetPr(a), v, count * sizeof(double));
    return a;
}
