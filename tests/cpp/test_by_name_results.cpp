// Results of the MATLAB functions called by name ("fft", "ifft", "gradient",
// specfold) are checked before they are read: a sparse array (its data holds
// only its nonzero values), another class, a complex result where a real one is
// read, a count other than the one asked for and values that are not finite
// end the call with a message naming the function.  Replacement functions
// registered with the host stand for a caller's own function shadowing
// MATLAB's; in the sanitizer stage a read past a sparse result's data would be
// reported.
#include "echo_fixture.h"

#include "core/matlab_calls.h"
#include "core/mex_arrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using testutil::Arena;
using testutil::call_error;

namespace {

// Puts the host's own function back when a test ends, however it ends.
class Replaced {
public:
    Replaced(std::string name, mexhost::Function f) : name_(std::move(name)) {
        mexhost::register_function(name_, std::move(f));
    }
    ~Replaced() { mexhost::register_function(name_, nullptr); }
    Replaced(const Replaced&) = delete;
    Replaced& operator=(const Replaced&) = delete;

private:
    std::string name_;
};

// The number of values a caller asks of name for these inputs.
std::size_t asked_count(const std::string& name, int nrhs, mxArray* prhs[]) {
    if ((name == "fft" || name == "ifft") && nrhs == 2) return static_cast<std::size_t>(mxGetScalar(prhs[1]));
    if (name == "specfold") return mxGetNumberOfElements(prhs[0]) + mxGetNumberOfElements(prhs[1]) - 1;
    return mxGetNumberOfElements(prhs[0]);
}

enum class Bad { sparse, single, complex, one_short, one_more, nan, inf };

// A result of the kind bad holding n values (n - 1 or n + 1 for the counts).
mxArray* bad_result(Bad bad, std::size_t n) {
    const mwSize m = static_cast<mwSize>(n);
    switch (bad) {
        case Bad::sparse: return mxCreateSparse(m, 1, 1, mxREAL);
        case Bad::single: return mxCreateNumericMatrix(m, 1, mxSINGLE_CLASS, mxREAL);
        case Bad::complex: return create_complex_matrix(m, 1);
        case Bad::one_short: return mxCreateDoubleMatrix(m - 1, 1, mxREAL);
        case Bad::one_more: return mxCreateDoubleMatrix(m + 1, 1, mxREAL);
        case Bad::nan: {
            mxArray* a = mxCreateDoubleMatrix(m, 1, mxREAL);
            mxGetPr(a)[n - 1] = NAN;
            return a;
        }
        case Bad::inf: {
            mxArray* a = create_complex_matrix(m, 1);
            mxGetComplexDoubles(a)[0].imag = -INFINITY;
            return a;
        }
    }
    return nullptr;
}

// A function that answers every call with a result of the kind bad.
mexhost::Function returning(Bad bad, const std::string& name) {
    return [bad, name](int, mxArray* plhs[], int nrhs, mxArray* prhs[]) {
        plhs[0] = bad_result(bad, asked_count(name, nrhs, prhs));
    };
}

std::string message(const std::string& name, const std::string& problem) {
    return "MATLAB function \"" + name + "\" " + problem;
}

// Each by-name call of the library with each kind of faulty result.
TEST(ByNameResults, EveryResultIsCheckedBeforeItIsRead) {
    struct Call {
        const char* name;
        std::size_t count;  // values asked for
        bool complex_read;  // the caller reads complex values
        std::function<mxArray*()> make;
    };
    auto column = [](std::size_t n) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i + 1);
        return create_real_column(v.data(), n, n);
    };
    const Call calls[] = {
        {"fft", 4, true, [&] { return matlab_fft(column(4)); }},
        {"fft", 8, true, [&] { return matlab_fft(column(5), mxCreateDoubleScalar(8), 8); }},
        {"ifft", 8, true, [&] { return matlab_ifft(create_complex_matrix(8, 1), mxCreateDoubleScalar(8), 8); }},
        {"gradient", 5, false, [&] { return matlab_gradient(column(5), mxCreateDoubleScalar(0.5)); }},
        {"specfold", 6, true, [&] { return matlab_specfold(column(4), column(3)); }},
    };
    struct Kind {
        Bad bad;
        const char* what;
    };
    const Kind kinds[] = {
        {Bad::sparse, "sparse"}, {Bad::single, "single"}, {Bad::complex, "complex"}, {Bad::one_short, "one short"},
        {Bad::one_more, "one more"}, {Bad::nan, "NaN"}, {Bad::inf, "Inf"},
    };
    for (const Call& c : calls) {
        // The host's own function passes every check.
        EXPECT_EQ(call_error([&] { c.make(); }), "") << c.name;
        for (const Kind& k : kinds) {
            std::string want;
            switch (k.bad) {
                case Bad::sparse: want = message(c.name, "returned a sparse array where a full one was expected."); break;
                case Bad::single: want = message(c.name, "returned a result that is not a double array."); break;
                case Bad::complex:
                    want = c.complex_read ? "" : message(c.name, "returned a complex array where a real one was expected.");
                    break;
                case Bad::one_short:
                    want = message(c.name, "returned " + std::to_string(c.count - 1) + " values where " +
                                               std::to_string(c.count) + " were expected.");
                    break;
                case Bad::one_more:
                    want = message(c.name, "returned " + std::to_string(c.count + 1) + " values where " +
                                               std::to_string(c.count) + " were expected.");
                    break;
                case Bad::nan:
                case Bad::inf:
                    want = c.complex_read || k.bad == Bad::nan
                               ? message(c.name, "returned values that are not finite numbers.")
                               : message(c.name, "returned a complex array where a real one was expected.");
                    break;
            }
            Replaced replaced(c.name, returning(k.bad, c.name));
            const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
            EXPECT_EQ(call_error([&] { c.make(); }), want) << c.name << " (" << c.count << " values): " << k.what;
            EXPECT_EQ(mexhost::live_blocks(), blocks) << c.name << ": " << k.what;
            EXPECT_EQ(mexhost::live_arrays(), arrays) << c.name << ": " << k.what;
        }
    }
}

// Through the plug-ins: a sparse result of each function ends the call with
// its message, wherever the function is called (the sampled excitation's
// spectrum, the two-way pulse, the trace convolution, the final derivative),
// and a NaN result of "ifft" ends a nearfield plug-in's call instead of giving
// NaN traces.
TEST(ByNameResults, PluginsRefuseAFaultyResult) {
    Arena arena;
    std::vector<double> x(30);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2 * echotest::kPi * 5e6 * static_cast<double>(i) / 50e6);
    struct Case {
        const char* plugin;
        const char* function;
        Bad bad;
        bool sampled;  // a sampled transmit excitation (its spectrum through "fft")
    };
    const Case cases[] = {
        {"echosum", "fft", Bad::sparse, true},          {"echosum", "ifft", Bad::sparse, false},
        {"echosum", "specfold", Bad::sparse, false},    {"echosum", "gradient", Bad::sparse, false},
        {"echochannels", "specfold", Bad::sparse, false}, {"echoduet", "gradient", Bad::sparse, true},
        {"glidesum", "fft", Bad::sparse, true},         {"glidesum", "ifft", Bad::sparse, false},
        {"glidesum", "gradient", Bad::sparse, false},   {"fluxchannels", "fft", Bad::sparse, false},
        {"glidechannels", "ifft", Bad::nan, false},     {"glideduet", "fft", Bad::inf, false},
        {"fluxchannels", "gradient", Bad::nan, false},
    };
    for (const Case& c : cases) {
        mxArray* el = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0})});
        mxArray* tone = echotest::pulse(arena, 5e6, 0.6e-6);
        mxArray* transmit = c.sampled ? echotest::sampled(arena, x, 2e-8, 58e-8) : tone;
        std::vector<const mxArray*> args = echotest::imaging_arguments(
            arena, el, el, echotest::scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}), 50e6, 4, 1, transmit, tone);
        const std::string name = c.plugin;
        if (name == "echoduet" || name == "glideduet") args.push_back(arena.scalar(1));
        mexhost::Plugin plugin(mexhost::plugin_path(c.plugin));
        ASSERT_EQ(call_error(plugin, arena, 1, args), "") << c.plugin << " with the host's own functions";

        const std::string want = c.bad == Bad::sparse
                                     ? message(c.function, "returned a sparse array where a full one was expected.")
                                     : message(c.function, "returned values that are not finite numbers.");
        Replaced replaced(c.function, returning(c.bad, c.function));
        EXPECT_EQ(call_error(plugin, arena, 1, args), want) << c.plugin << ": " << c.function;
    }
}

// Finite excitations whose spectrum, derivative or two-way pulse would leave the
// range of doubles are refused as the excitation's fault before any function is
// called with them, not as a fault of the function that would return Inf.
TEST(ByNameResults, OverflowingExcitationsAreRefusedBeforeTheCall) {
    Arena arena;
    const std::string message = "Excitation function gives values that are not finite numbers.";
    const double fs = 50e6;
    struct Case {
        const char* what;
        std::function<mxArray*()> transmit, receive;
    };
    auto tone = [&](double a0) { return [&arena, a0] { return echotest::pulse(arena, 5e6, 0.6e-6, 1, a0); }; };
    auto signal = [&](std::vector<double> x) {
        return [&arena, x, fs] { return echotest::sampled(arena, x, 1 / fs, 4 / fs); };
    };
    const Case cases[] = {
        // Every sample finite, the sum of their magnitudes (bin 0) not.
        {"spectrum", signal({1e308, 1e308, 0, 0, 0}), tone(1)},
        // The "gradient" of 1e301 over 2 dt = 4e-8 s exceeds the largest double.
        {"derivative", tone(1), signal({0, 1e301, 0, 0, 0})},
        // Derivative samples near 3e207 on each side: their spectra multiply beyond it.
        {"product of spectra", tone(1e200), tone(1e200)},
    };
    for (const char* name : {"echosum", "echoduet"}) {
        mexhost::Plugin plugin(mexhost::plugin_path(name));
        for (const Case& c : cases) {
            mxArray* el = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0})});
            std::vector<const mxArray*> args = echotest::imaging_arguments(
                arena, el, el, echotest::scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}), fs, 4, 1, c.transmit(),
                c.receive());
            if (std::string(name) == "echoduet") args.push_back(arena.scalar(1));
            EXPECT_EQ(call_error(plugin, arena, 1, args), message) << name << ": " << c.what;
        }
    }
}

}  // namespace
