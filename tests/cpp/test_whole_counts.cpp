// Counts: ndiv, the number of A-lines, dec_factor, taperwave's apodization
// selector and warmfield's number of iterations.  A value that is not a whole
// number is refused naming the count in every plug-in that takes it (a value
// below the count's range keeps the range's message); whole values of every
// numeric class answer as the double, bitwise.
#include "cw_fixture.h"
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using testutil::Arena;

namespace {

using Args = std::vector<const mxArray*>;

const char* const kImaging[] = {"echoduet", "echochannels", "echosum", "glideduet",
                                "glidechannels", "glidesum", "fluxchannels"};

bool pairwise(const std::string& plugin) { return plugin == "echoduet" || plugin == "glideduet"; }

class CountArguments : public ::testing::Test {
protected:
    Arena arena;

    // A call of plugin with every count at 4: ndiv 4, four A-lines (each element
    // with its own amplitude and delay per A-line), dec_factor 4, the quartic
    // apodization and four relaxation sweeps.
    Args base(const std::string& plugin) {
        mxArray* four = arena.scalar(4);
        if (plugin == "warmfield") {
            std::vector<std::complex<double>> p(5 * 5 * 5, {0.0, 0.0});
            p[62] = {2e5, -1e5};  // the centre point
            mxArray* h = arena.scalar(1e-3);
            return {arena.complex({5, 5, 5}, p), echotest::medium(arena), h, h, h, four};
        }
        if (plugin == "floatwave" || plugin == "lanewave" || plugin == "taperwave") {
            testutil::ElementSpec e = {"rect", {{"width", 2e-3}, {"height", 3e-3}}};
            if (plugin == "taperwave") e = {"circ", {{"radius", 3e-3}}};
            Args a = {testutil::transducer_array(arena, {e}),
                      testutil::point_list(arena, {{0.5e-3, 0, 4e-3}, {1e-3, 0.5e-3, 8e-3}}),
                      echotest::medium(arena), four, arena.scalar(1e6)};
            if (plugin == "taperwave") a.push_back(four);
            return a;
        }
        mxArray* tx = echotest::transducer_array(
            arena, {echotest::rect(0.0, {1.0, 0.5, -1.0, 2.0}, {0.0, 1e-7, 0.0, 2e-7})});
        mxArray* rx = echotest::transducer_array(
            arena, {echotest::rect(0.0, {1.0, 1.0, 0.5, 1.0}, {0.0, 0.0, 1e-7, 0.0})});
        Args a = echotest::imaging_arguments(arena, tx, rx, echotest::scatterers(arena, {{0.0, 0.0, 4e-3, 1.0}}),
                                             50e6, 4, 4, echotest::pulse(arena, 5e6, 0.4e-6),
                                             echotest::pulse(arena, 5e6, 0.4e-6));
        if (pairwise(plugin)) a.push_back(four);
        return a;
    }

    std::string error(const std::string& plugin, const Args& args, std::vector<mxArray*>* out = nullptr) {
        mexhost::clear_transcript();
        return testutil::call_error(mexhost::Plugin(mexhost::plugin_path(plugin)), arena, 1, args, out);
    }

    mxArray* of_class(mxClassID cls, double v) {
        mxArray* a = arena.numeric({1, 1}, cls);
        if (cls == mxINT32_CLASS) *static_cast<std::int32_t*>(mxGetData(a)) = static_cast<std::int32_t>(v);
        if (cls == mxSINGLE_CLASS) *static_cast<float*>(mxGetData(a)) = static_cast<float>(v);
        return a;
    }
};

// Every count of every plug-in that takes it: the plug-in, the argument (from
// 0), a value that is not whole and the refusal.
struct CountCase {
    std::string plugin;
    std::size_t argument;
    double value;
    std::string message;
};

std::vector<CountCase> count_cases() {
    std::vector<CountCase> cases = {
        {"floatwave", 3, 4.5, "ndiv must be a whole number, not 4.5."},
        {"lanewave", 3, 4.5, "ndiv must be a whole number, not 4.5."},
        {"taperwave", 3, 4.5, "ndiv must be a whole number, not 4.5."},
        {"taperwave", 5, 1.5, "Apodization method must be a whole number, not 1.5."},
        {"warmfield", 5, 3.5, "Number of iterations must be a whole number, not 3.5."},
    };
    for (const char* p : kImaging) {
        cases.push_back({p, 5, 4.5, "ndiv must be a whole number, not 4.5."});
        cases.push_back({p, 6, 1.5, "Number of A-lines must be a whole number, not 1.5."});
        if (pairwise(p)) cases.push_back({p, 9, 2.5, "dec_factor must be a whole number, not 2.5."});
    }
    return cases;
}

// The values and dimensions of an output, complex parts interleaved.
std::vector<double> output_values(const mxArray* a) {
    const std::size_t n = mxGetNumberOfElements(a);
    std::vector<double> v;
    if (mxIsComplex(a)) {
        const mxComplexDouble* c = mxGetComplexDoubles(a);
        for (std::size_t i = 0; i < n; ++i) v.insert(v.end(), {c[i].real, c[i].imag});
    } else {
        v.assign(mxGetPr(a), mxGetPr(a) + n);
    }
    const mwSize* d = mxGetDimensions(a);
    v.insert(v.end(), d, d + mxGetNumberOfDimensions(a));
    return v;
}

TEST_F(CountArguments, CountsThatAreNotWholeAreRefusedNamingThem) {
    for (const CountCase& c : count_cases()) {
        Args args = base(c.plugin);
        ASSERT_EQ(error(c.plugin, args), "") << c.plugin;
        args[c.argument] = arena.scalar(c.value);
        EXPECT_EQ(error(c.plugin, args), c.message) << c.plugin << " argument " << c.argument + 1;
        // The class does not matter: 4.5 in single is the same number.
        args[c.argument] = of_class(mxSINGLE_CLASS, c.value);
        EXPECT_EQ(error(c.plugin, args), c.message) << c.plugin << " argument " << c.argument + 1 << " in single";
    }
}

TEST_F(CountArguments, WholeValuesOfEveryClassAnswerAsTheDouble) {
    for (const CountCase& c : count_cases()) {
        Args args = base(c.plugin);
        std::vector<mxArray*> want;
        ASSERT_EQ(error(c.plugin, args, &want), "") << c.plugin;
        const std::vector<std::pair<const char*, mxArray*>> others = {
            {"int32", of_class(mxINT32_CLASS, 4)},
            {"single", of_class(mxSINGLE_CLASS, 4)},
            {"complex(4, 0)", arena.complex({1, 1}, {{4.0, 0.0}})},
        };
        for (const auto& other : others) {
            args[c.argument] = other.second;
            std::vector<mxArray*> got;
            ASSERT_EQ(error(c.plugin, args, &got), "") << c.plugin << " argument " << c.argument + 1 << " " << other.first;
            EXPECT_EQ(output_values(got[0]), output_values(want[0]))
                << c.plugin << " argument " << c.argument + 1 << " " << other.first;
        }
    }
}

// A value below a count's range keeps the range's message; one that truncates
// into the range but is not whole is refused as not whole, shown with the digits
// that tell it apart from a whole number.
TEST_F(CountArguments, RangeRefusalsComeFirstAndTheValueIsShownExactly) {
    const std::string selector =
        "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n";
    const struct {
        std::string plugin;
        std::size_t argument;
        double value;
        std::string message;
        std::string printed;
    } cases[] = {
        {"taperwave", 5, 4.9, "Apodization method must be a whole number, not 4.9.", ""},
        {"taperwave", 5, -0.5, "Apodization method must be a whole number, not -0.5.", ""},
        {"taperwave", 5, 1e-300, "Apodization method must be a whole number, not 1e-300.", ""},
        {"taperwave", 5, 5.5, selector, ""},
        {"taperwave", 5, -1.5, selector, ""},
        {"floatwave", 3, 0.5, "Specified number of abscissas is less than 1.\n", "Illegal number of abscissas 0\n"},
        {"lanewave", 3, 2147483647.5, "ndiv must be a whole number, not 2147483647.5.", ""},
        {"echosum", 5, 2147483647.5, "ndiv must be a whole number, not 2147483647.5.", ""},
        {"echosum", 6, 0.5, "Number of A-lines must be greater than zero.", ""},
        {"glidesum", 6, 1000000000.5, "Number of A-lines must be a whole number, not 1000000000.5.", ""},
        {"echoduet", 9, 0.5, "dec_factor must be a real number greater than 1.\n", ""},
        {"glideduet", 9, 4.000000000000001, "dec_factor must be a whole number, not 4.000000000000001.", ""},
        {"warmfield", 5, 0.5, "Number of iterations must be positive and non-zero.\n", ""},
        {"warmfield", 5, 2147483647.9999998, "Number of iterations must be a whole number, not 2147483647.9999998.",
         ""},
    };
    for (const auto& c : cases) {
        Args args = base(c.plugin);
        args[c.argument] = arena.scalar(c.value);
        EXPECT_EQ(error(c.plugin, args), c.message) << c.plugin << " " << c.value;
        EXPECT_EQ(mexhost::printed(), c.printed) << c.plugin << " " << c.value;
    }
}

}  // namespace
