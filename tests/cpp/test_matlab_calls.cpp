// Transforms called by name: the work memory asked for before a transform, and
// the refusal of a transform whose work memory the process cannot have, which
// ends the call with "Out of memory." before the host is asked.
#include "address_space.h"
#include "mx_fixture.h"

#include "core/matlab_calls.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

using testutil::call_error;

namespace {

TEST(TransformWorkBytes, FourComplexArraysOfTheTransformLength) {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t n, bytes;
    };
    const Case cases[] = {
        {0, 64},                                       // an empty transform still asks for a block
        {1, 64},
        {1024, 65536},
        {std::size_t(1) << 31, std::size_t(1) << 37},  // the longest convolution transform
        {most / 64, most / 64 * 64},                   // the largest count that fits
        {most / 64 + 1, 0},                            // beyond it: cannot be had
        {most, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(transform_work_bytes(c.n), c.bytes) << "n = " << c.n;
}

[[noreturn]] void fail_child(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

// In a process whose address space is capped 1.5 GiB above its use, transforms of
// 2^25 points (2 GiB of work memory) are refused in each of the three forms without
// reaching the host's "fft" or "ifft"; afterwards a small transform still works.
void transforms_beyond_the_address_space_cap() {
    const std::size_t n = std::size_t(1) << 25;
    if (transform_work_bytes(n) <= (std::size_t(3) << 29)) fail_child("the work memory must exceed the headroom");
    if (!testutil::cap_address_space(std::size_t(3) << 29)) std::exit(3);

    int reached = 0;
    auto recording = [&](int, mxArray* plhs[], int, mxArray**) {
        ++reached;
        plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
    };
    mexhost::register_function("fft", recording);
    mexhost::register_function("ifft", recording);

    struct Request {
        const char* form;
        std::function<void()> call;
    };
    const Request requests[] = {
        {"fft(x, N)",
         [&] { matlab_fft(mxCreateDoubleMatrix(4, 1, mxREAL), mxCreateDoubleScalar(static_cast<double>(n)), n); }},
        {"ifft(X, N)",
         [&] { matlab_ifft(mxCreateDoubleMatrix(4, 1, mxREAL), mxCreateDoubleScalar(static_cast<double>(n)), n); }},
        // The one-argument form transforms as many points as x has (256 MiB here).
        {"fft(x)", [&] { matlab_fft(mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL)); }},
    };
    for (const Request& r : requests) {
        const std::string message = call_error(r.call);
        if (message != "Out of memory.") fail_child(std::string(r.form) + " ended with \"" + message + "\"");
    }
    if (reached != 0) fail_child("the host was asked for a transform " + std::to_string(reached) + " times");

    mexhost::register_function("fft", nullptr);
    std::complex<double> bins[4];
    const std::string message = call_error([&] {
        const double x[4] = {1, 2, 3, 4};
        mxArray* spectrum = matlab_fft(create_real_column(x, 4, 4), mxCreateDoubleScalar(4), 4);
        const ResultValues values(spectrum);
        for (std::size_t k = 0; k < 4; ++k) bins[k] = values[k];
    });
    if (!message.empty()) fail_child("a small transform ended with \"" + message + "\"");
    // The rounding error of a 4-point transform stays below 2 log2(4) eps sum|x|.
    const double bound = 2.0 * 2.0 * std::numeric_limits<double>::epsilon() * 10.0;
    const std::complex<double> want[4] = {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}};
    for (std::size_t k = 0; k < 4; ++k)
        if (std::abs(bins[k] - want[k]) > bound) fail_child("a small transform gave a wrong bin " + std::to_string(k));
    std::exit(0);
}

TEST(TransformMemoryDeathTest, TransformsBeyondTheAddressSpaceEndTheCallWithOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space cap conflicts with the sanitizer's shadow memory";
#endif
    EXPECT_EXIT(transforms_beyond_the_address_space_cap(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
