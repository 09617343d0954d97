// The project's own MEX host: functions called by name, call semantics, memory
// reclamation and message capture.
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using testutil::Arena;

namespace {

// Calls a function by name inside a call and returns its single result as complex values.
std::vector<std::complex<double>> call_by_name(const char* name, std::vector<mxArray*> args, bool* complex = nullptr,
                                               mwSize* rows = nullptr) {
    // The result is copied into out inside the call because arrays that a call creates and does
    // not keep are reclaimed when run_call returns, so r cannot be read afterwards.
    std::vector<std::complex<double>> out;
    mexhost::run_call([&] {
        mxArray* r = nullptr;
        // An unknown name makes mexCallMATLAB throw mexhost::CallError, which leaves this function
        // before out is filled.
        mexCallMATLAB(1, &r, static_cast<int>(args.size()), args.data(), name);
        std::size_t n = mxGetNumberOfElements(r);
        if (complex) *complex = mxIsComplex(r);
        if (rows) *rows = mxGetM(r);
        // Complex results are read through mxGetComplexDoubles because mxGetPr throws on a complex
        // array; real results come back with a zero imaginary part.
        if (mxIsComplex(r)) {
            mxComplexDouble* c = mxGetComplexDoubles(r);
            for (std::size_t i = 0; i < n; ++i) out.emplace_back(c[i].real, c[i].imag);
        } else {
            double* p = mxGetPr(r);
            for (std::size_t i = 0; i < n; ++i) out.emplace_back(p[i], 0.0);
        }
    });
    return out;
}

// Compares entry by entry with an absolute tolerance of 1e-12 on both parts; if the sizes differ,
// ASSERT_EQ returns at once and no entry is compared.
void expect_values(const std::vector<std::complex<double>>& got, const std::vector<std::complex<double>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].real(), want[i].real(), 1e-12) << "entry " << i;
        EXPECT_NEAR(got[i].imag(), want[i].imag(), 1e-12) << "entry " << i;
    }
}

using C = std::complex<double>;

TEST(HostFunctions, FftFollowsMatlabConventions) {
    Arena arena;
    // fft([1 2 3 4]') = [10, -2+2i, -2, -2-2i]
    expect_values(call_by_name("fft", {arena.column({1, 2, 3, 4})}), {10, C(-2, 2), -2, C(-2, -2)});
    // Length argument zero-pads: fft([1 1]', 4) = [2, 1-i, 0, 1+i]
    expect_values(call_by_name("fft", {arena.column({1, 1}), arena.scalar(4)}), {2, C(1, -1), 0, C(1, 1)});
    // ... and truncates: fft([1 2 3]', 2) = [3, -1]
    bool complex = true;
    // complex starts true so that the test can see call_by_name set it to false.
    expect_values(call_by_name("fft", {arena.column({1, 2, 3}), arena.scalar(2)}, &complex), {3, -1});
    EXPECT_FALSE(complex) << "results with all-zero imaginary parts come back real";
    // A row stays a row.
    mwSize rows = 0;
    // arena.real({1, 3}, ...) makes a 1 x 3 row, so the transform must keep one row rather than
    // return a column.
    call_by_name("fft", {arena.real({1, 3}, {1, 2, 3})}, nullptr, &rows);
    EXPECT_EQ(rows, 1u);
}

// The host's functions take vectors only: a matrix is refused, never read as the
// vector of its values.
TEST(HostFunctions, MatricesAreRefused) {
    Arena arena;
    const struct {
        const char* name;
        bool two_inputs;
        const char* message;
    } cases[] = {
        {"fft", false, "fft: this host transforms vectors only."},
        {"ifft", false, "ifft: this host transforms vectors only."},
        {"gradient", false, "gradient: this host differentiates vectors only."},
        {"specfold", true, "specfold: this host convolves vectors only."},
    };
    for (const auto& c : cases) {
        // The 2 x 3 matrix is always the first input; specfold gets a valid column {1, 2} as its
        // second input, so only the matrix can cause the refusal.
        std::vector<mxArray*> args = {arena.real({2, 3}, {1, 2, 3, 4, 5, 6})};
        if (c.two_inputs) args.push_back(arena.column({1, 2}));
        std::string message;
        // If no error is thrown, message stays empty and the EXPECT_EQ below fails on it.
        try {
            call_by_name(c.name, args);
        } catch (const mexhost::CallError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.name;
    }
}

TEST(HostFunctions, IfftDividesByLengthAndInvertsFft) {
    Arena arena;
    // ifft([10, -2+2i, -2, -2-2i]', 4) = [1 2 3 4]
    expect_values(call_by_name("ifft", {arena.complex({4, 1}, {10, C(-2, 2), -2, C(-2, -2)}), arena.scalar(4)}),
                  {1, 2, 3, 4});
    // ifft([4 0 0 0]', 4) = [1 1 1 1]: the division by N
    expect_values(call_by_name("ifft", {arena.column({4, 0, 0, 0}), arena.scalar(4)}), {1, 1, 1, 1});
}

// Central differences divide by 2h = 1: entry 2 is (9 - 1) / 1 = 8, while the ends use one step,
// for example (4 - 1) / 0.5 = 6.
TEST(HostFunctions, GradientUsesCentralDifferencesInsideAndOneSidedAtEnds) {
    Arena arena;
    // x = [1 4 9 16 25], h = 0.5: [(4-1)/.5, (9-1)/1, (16-4)/1, (25-9)/1, (25-16)/.5]
    expect_values(call_by_name("gradient", {arena.column({1, 4, 9, 16, 25}), arena.scalar(0.5)}), {6, 8, 12, 16, 18});
    // A single sample has no neighbour to difference against, so its gradient is 0.
    expect_values(call_by_name("gradient", {arena.column({7}), arena.scalar(0.5)}), {0});
}

TEST(HostFunctions, SpecfoldIsFullLinearConvolution) {
    Arena arena;
    // The full convolution has 3 + 2 - 1 = 4 entries: [1, 2 - 1, 3 - 2, -3] = [1, 1, 1, -3].
    expect_values(call_by_name("specfold", {arena.column({1, 2, 3}), arena.column({1, -1})}), {1, 1, 1, -3});
}

TEST(HostFunctions, UnknownNameEndsTheCall) {
    Arena arena;
    // FAIL returns from the test, so reaching it means the call went through without an error.
    try {
        call_by_name("nosuchfunction", {arena.column({1})});
        FAIL() << "no error";
    } catch (const mexhost::CallError& e) {
        EXPECT_EQ(e.message(), "Undefined function 'nosuchfunction' called by name.");
    }
}

TEST(HostCalls, MemoryAndArraysAreReclaimedAfterAnError) {
    // The counts taken before the call must match after it: each block and array made before
    // mexErrMsgTxt is reclaimed even though the call ends in an error.
    std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    EXPECT_THROW(mexhost::run_call([] {
                     mxMalloc(100);
                     void* p = mxCalloc(10, 8);
                     p = mxRealloc(p, 1000);
                     mxCreateDoubleMatrix(3, 3, mxCOMPLEX);
                     mxArray* s = mxCreateStructMatrix(1, 1, 0, nullptr);
                     mxSetField(s, 0, "x", mxCreateDoubleScalar(1));
                     mexErrMsgTxt("stop here");
                 }),
                 mexhost::CallError);
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

TEST(HostCalls, KeptOutputsSurviveAndTheRestIsReclaimed) {
    std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    std::vector<mxArray*> keep(1, nullptr);
    // The second argument lists the outputs that survive the call; everything else made inside it
    // is reclaimed.
    mexhost::run_call(
        [&] {
            mxMalloc(8);
            mxCreateDoubleMatrix(2, 2, mxREAL);
            keep[0] = mxCreateDoubleScalar(5);
        },
        &keep);
    // Only the kept scalar is still live; the mxMalloc block and the 2 x 2 matrix are gone.
    EXPECT_EQ(mexhost::live_arrays(), arrays + 1);
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mxGetScalar(keep[0]), 5.0);
    // The caller destroys a kept output itself, which brings the array count back to where it
    // started.
    mxDestroyArray(keep[0]);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

TEST(HostCalls, ReplacedComplexDataIsFreedAndTheNewBlockBelongsToTheArray) {
    std::size_t blocks = mexhost::live_blocks();
    std::vector<mxArray*> keep(1, nullptr);
    mexhost::run_call(
        [&] {
            mxArray* a = mxCreateDoubleMatrix(4, 1, mxCOMPLEX);
            mxComplexDouble* old = mxGetComplexDoubles(a);
            // The calloc'd block becomes the array's data, and the old data is freed by hand at
            // the next step.
            mxSetComplexDoubles(a, static_cast<mxComplexDouble*>(mxCalloc(4, sizeof(mxComplexDouble))));
            mxFree(old);
            mxGetComplexDoubles(a)[3] = {1, 2};
            keep[0] = a;
        },
        &keep);
    // The block count matches even though the kept array holds the new block, so that block
    // belongs to the array and is not left as a loose block; the read below then checks the data
    // is still valid.
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mxGetComplexDoubles(keep[0])[3].imag, 2.0);
    mxDestroyArray(keep[0]);
}

// MATLAB leaves mxMalloc and the grown part of mxRealloc uninitialised and refuses
// mxGetPr on complex arrays in the interleaved API: the host does not hand a plug-in
// zeros or interleaved data it could come to rely on.
TEST(HostCalls, UninitialisedMemoryIsNotZeroAndComplexArraysHaveNoRealPointer) {
    mexhost::run_call([] {
        double* p = static_cast<double*>(mxMalloc(4 * sizeof(double)));
        // mxMalloc memory reads as NaN, so a plug-in that relies on zeroed memory fails visibly.
        EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[3]));
        double* z = static_cast<double*>(mxCalloc(4, sizeof(double)));
        EXPECT_EQ(z[3], 0.0);
        z[0] = 7.0;
        // The array grows from 4 to 1000 doubles: entries 0 to 3 keep their values (7 and the
        // calloc zeros), and entries 4 to 999 are NaN.
        z = static_cast<double*>(mxRealloc(z, 1000 * sizeof(double)));
        EXPECT_EQ(z[0], 7.0);
        EXPECT_EQ(z[3], 0.0);
        EXPECT_TRUE(std::isnan(z[4]) && std::isnan(z[999]));
        mxArray* c = mxCreateDoubleMatrix(2, 1, mxCOMPLEX);
        // The CallError is caught inside the lambda, so run_call itself does not end in an error.
        try {
            mxGetPr(c);
            ADD_FAILURE() << "mxGetPr accepted a complex array";
        } catch (const mexhost::CallError& e) {
            EXPECT_EQ(e.message(), "mxGetPr: array is complex; use mxGetComplexDoubles.");
        }
    });
}

TEST(HostCalls, MessagesAreCapturedInOrder) {
    mexhost::clear_transcript();
    EXPECT_THROW(mexhost::run_call([] {
                     mexPrintf("%i of %i\n", 1, 2);
                     mexWarnMsgTxt("careful");
                     mexPrintf("x=%.2f\n", 0.5);
                     // mexEvalString returns 0 and records its text, which evaluated() returns
                     // below.
                     EXPECT_EQ(mexEvalString("pause(.0001);"), 0);
                     mexErrMsgTxt("done");
                 }),
                 mexhost::CallError);
    using K = mexhost::MessageKind;
    // Print messages are stored after formatting, and the final error appears in the transcript as
    // well, after the messages before it.
    std::vector<mexhost::Message> want = {
        {K::print, "1 of 2\n"}, {K::warning, "careful"}, {K::print, "x=0.50\n"}, {K::error, "done"}};
    EXPECT_EQ(mexhost::transcript(), want);
    // printed() joins only the print messages, leaving out the warning and the error.
    EXPECT_EQ(mexhost::printed(), "1 of 2\nx=0.50\n");
    EXPECT_EQ(mexhost::evaluated(), std::vector<std::string>{"pause(.0001);"});
}

TEST(HostCalls, StringsAndStructuresFollowMatlabRules) {
    Arena arena;
    mxArray* s = arena.structure({{"shape", arena.text("circ")}, {"x", arena.scalar(2)}});
    // Field numbers count from 0 in order of creation ("shape" is 0), and a missing field gives
    // -1.
    EXPECT_EQ(mxGetFieldNumber(s, "x"), 1);
    EXPECT_EQ(mxGetFieldNumber(s, "y"), -1);
    char buf[5] = "zzzz";
    // A buffer length of 5 fits the four characters plus the NUL, so the call returns 0.
    EXPECT_EQ(mxGetString(mxGetField(s, 0, "shape"), buf, 5), 0);
    EXPECT_STREQ(buf, "circ");
    char small[3] = "ab";
    // A buffer length of 3 cannot hold "circ" plus its NUL, so the call returns 1 and leaves small
    // as it was.
    EXPECT_EQ(mxGetString(mxGetField(s, 0, "shape"), small, 3), 1);
    EXPECT_STREQ(small, "ab") << "a short buffer is left untouched";
    // A char array keeps a NUL character as one of its values; mxGetString
    // copies it, so the C string read back ends there.
    mxArray* nul = arena.chars(std::string("rect\0xyz", 8));
    EXPECT_EQ(mxGetNumberOfElements(nul), 8u);
    EXPECT_TRUE(mxIsChar(nul));
    const mxChar* c = mxGetChars(nul);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[3], u't');
    EXPECT_EQ(c[4], 0);
    EXPECT_EQ(c[7], u'z');
    char text[10];
    // All 8 characters fit in the 10-byte buffer, but the NUL at index 4 ends the C string.
    EXPECT_EQ(mxGetString(nul, text, sizeof text), 0);
    EXPECT_STREQ(text, "rect");
    EXPECT_EQ(mxGetChars(mxGetField(s, 0, "x")), nullptr) << "only char arrays have characters";
    mwSize dims[3] = {2, 3, 1};
    mxArray* a = arena.own(mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL));
    // A 2 x 3 x 1 array reports two dimensions.
    EXPECT_EQ(mxGetNumberOfDimensions(a), 2u) << "trailing singleton dimensions are dropped";
}

}  // namespace

namespace {

TEST(HostFunctions, ReplacedFunctionsComeBackWhenRemoved) {
    Arena arena;
    int calls = 0;
    // The replacement ignores its inputs and returns 0, so a result other than 0 shows that the
    // built-in fft ran.
    mexhost::register_function("fft", [&](int, mxArray* plhs[], int, mxArray**) {
        ++calls;
        plhs[0] = mxCreateDoubleScalar(0);
    });
    call_by_name("fft", {arena.column({1, 2})});
    EXPECT_EQ(calls, 1);
    // Registering nullptr removes the replacement; the built-in fft of [1 2] gives [3, -1] again,
    // and calls stays at 1.
    mexhost::register_function("fft", nullptr);
    expect_values(call_by_name("fft", {arena.column({1, 2})}), {3, -1});
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

TEST(HostCalls, AllocationFailureEscapingAPluginEndsItsCallWithAnError) {
    Arena arena;
    mexhost::Plugin probe(mexhost::plugin_path("hostprobe"));
    mxArray* request = arena.text("bad_alloc");
    std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    // The probe plug-in, asked with "bad_alloc", lets an allocation failure leave it; the host
    // turns it into the error "Out of memory." and reclaims everything that call made.
    EXPECT_EQ(testutil::call_error(probe, arena, 0, {request}), "Out of memory.");
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

}  // namespace
