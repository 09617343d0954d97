// The refusals that every imaging plug-in shares, checked on all seven with the
// same input: a medium, fs or count outside what the call can use, geometry
// that is not finite, an unknown shape text and excitations whose values are
// not finite numbers.  The same message must end each call.
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace echotest;

namespace {

using Args = std::vector<const mxArray*>;

constexpr double kFs = 50e6;

class ImagingRefusals : public ::testing::TestWithParam<ImagingPlugin> {
public:
    Arena arena;

    // One rectangle per side, one scatterer, one A-line, a tone burst per side
    // and dec_factor 1 where the plug-in takes it.
    Args base() {
        mxArray* el = transducer_array(arena, {rect(0.0, {1.0}, {0.0})});
        Args a = imaging_arguments(arena, el, el, scatterers(arena, {{0.0, 0.0, 4e-3, 1.0}}), kFs, 4, 1,
                                   pulse(arena, 5e6, 0.4e-6), pulse(arena, 5e6, 0.4e-6));
        if (GetParam().dec_factor) a.push_back(arena.scalar(1));
        return a;
    }

    std::string error(const Args& args, std::vector<mxArray*>* out = nullptr) {
        mexhost::Plugin plugin(mexhost::plugin_path(GetParam().name));
        return testutil::call_error(plugin, arena, 1, args, out);
    }
};

struct Case {
    const char* what;
    std::function<void(ImagingRefusals&, Args&)> change;
    std::string message;
};

TEST_P(ImagingRefusals, OneMessageInEveryPlugin) {
    const std::string density = "Medium field \"density\" must be a finite number greater than 0.";
    const std::string excitation = "Excitation function gives values that are not finite numbers.";
    // A T-cubed pulse growing as exp(2^31 t): its values overflow within 0.4 us.
    auto tcubed_overflow = [](ImagingRefusals& t) { return pulse(t.arena, 5e6, 0.4e-6, 3, 1.0, -2147483648.0); };
    const std::vector<Case> cases = {
        {"density 0", [](ImagingRefusals& t, Args& a) { a[3] = medium(t.arena, 0.0); }, density},
        {"density -1", [](ImagingRefusals& t, Args& a) { a[3] = medium(t.arena, -1.0); }, density},
        {"density NaN", [](ImagingRefusals& t, Args& a) { a[3] = medium(t.arena, NAN); }, density},
        {"sound speed 0", [](ImagingRefusals& t, Args& a) { a[3] = medium(t.arena, kDensity, 0.0); },
         "Medium field \"soundspeed\" must be a finite number greater than 0."},
        {"fs 1e-300", [](ImagingRefusals& t, Args& a) { a[4] = t.arena.scalar(1e-300); },
         "fs must lie between 1e-100 and 1e100."},
        {"ndiv 1e10", [](ImagingRefusals& t, Args& a) { a[5] = t.arena.scalar(1e10); },
         "ndiv is too large: it must be less than 2147483648."},
        {"A-lines 1e10", [](ImagingRefusals& t, Args& a) { a[6] = t.arena.scalar(1e10); },
         "Number of A-lines is too large: it must be less than 2147483648."},
        {"scatterer z NaN",
         [](ImagingRefusals& t, Args& a) { a[2] = scatterers(t.arena, {{0, 0, 4e-3, 1}, {0, 0, NAN, 1}}); },
         "Scatterer 2: field \"z\" must be a finite number."},
        {"receive width NaN",
         [](ImagingRefusals& t, Args& a) {
             Element e = rect(0.0, {1.0}, {0.0});
             e.geometry["width"] = NAN;
             a[1] = transducer_array(t.arena, {e});
         },
         "Receive transducer element 1: field \"width\" must be a finite number."},
        {"transmit delay Inf",
         [](ImagingRefusals& t, Args& a) { a[0] = transducer_array(t.arena, {rect(0.0, {1.0}, {INFINITY})}); },
         "Transmit transducer element 1: field \"time_delay\" must hold finite numbers."},
        // An infinite amplitude makes every value it weights infinite or NaN; NaN
        // keeps its meaning (the element does not take part).
        {"transmit amplitude Inf",
         [](ImagingRefusals& t, Args& a) { a[0] = transducer_array(t.arena, {rect(0.0, {INFINITY}, {0.0})}); },
         "Transmit transducer element 1: field \"amplitude\" must hold finite numbers or NaN."},
        {"receive amplitude -Inf, element 2",
         [](ImagingRefusals& t, Args& a) {
             a[1] = transducer_array(t.arena, {rect(0.0, {1.0}, {0.0}), rect(1e-3, {-INFINITY}, {0.0})});
         },
         "Receive transducer element 2: field \"amplitude\" must hold finite numbers or NaN."},
        {"amplitude Inf in A-line 2 of 2",
         [](ImagingRefusals& t, Args& a) {
             a[0] = transducer_array(t.arena, {rect(0.0, {NAN, INFINITY}, {0.0, 0.0})});
             a[1] = transducer_array(t.arena, {rect(0.0, {1.0, 1.0}, {0.0, 0.0})});
             a[6] = t.arena.scalar(2);
         },
         "Transmit transducer element 1: field \"amplitude\" must hold finite numbers or NaN."},
        {"shape rect NUL xyz",
         [](ImagingRefusals& t, Args& a) {
             Element e = rect(0.0, {1.0}, {0.0});
             e.shape = std::string("rect\0xyz", 8);
             a[0] = transducer_array(t.arena, {e});
         },
         "Invalid transducer shape identifier.\n"},
        {"transmit T-cubed overflow", [&](ImagingRefusals& t, Args& a) { a[7] = tcubed_overflow(t); }, excitation},
        {"receive T-cubed overflow", [&](ImagingRefusals& t, Args& a) { a[8] = tcubed_overflow(t); }, excitation},
        {"signal with NaN",
         [](ImagingRefusals& t, Args& a) { a[7] = sampled(t.arena, {0, 1, NAN, -1, 0}, 1 / kFs, 4 / kFs); },
         "Excitation function field \"signal\" must hold finite numbers."},
        {"receive w Inf",
         [](ImagingRefusals& t, Args& a) { a[8] = sampled(t.arena, {0, 1, 0, -1, 0}, 1 / kFs, INFINITY); },
         "Excitation function field \"w\" must be a finite number."},
        {"transmit pulse_width NaN", [](ImagingRefusals& t, Args& a) { a[7] = pulse(t.arena, 5e6, NAN); },
         "Excitation function field \"pulse_width\" must be a finite number."},
        // An element that takes part in no A-line still drives the DTshift tables.
        {"overflow in a silent element's row",
         [](ImagingRefusals& t, Args& a) {
             a[1] = transducer_array(t.arena, {rect(0.0, {1.0}, {0.0}), rect(1e-3, {0.0}, {0.0})});
             a[8] = pulse_rows(t.arena, {{1, 1, 5e6, 0.4e-6, 0}, {3, 1, 5e6, 0.4e-6, -2147483648.0}});
         },
         excitation},
    };
    for (const Case& c : cases) {
        Args args = base();
        c.change(*this, args);
        EXPECT_EQ(error(args), c.message) << GetParam().name << ": " << c.what;
    }
}

// The checks leave usable input alone: a T-cubed pulse that grows (B < 0) but
// stays finite, and fs at the low end of its range, give finite RF data.
TEST_P(ImagingRefusals, FiniteInputGivesFiniteData) {
    std::vector<std::function<void(ImagingRefusals&, Args&)>> inputs = {
        [](ImagingRefusals&, Args&) {},
        [](ImagingRefusals& t, Args& a) {
            a[7] = pulse(t.arena, 5e6, 0.4e-6, 3, 1e18, -5e6);
            a[8] = pulse(t.arena, 5e6, 0.4e-6, 3, 1e18, -5e6);
        },
        [](ImagingRefusals& t, Args& a) { a[4] = t.arena.scalar(1e-100); },
        // A NaN amplitude keeps an element out of its A-line.
        [](ImagingRefusals& t, Args& a) {
            a[0] = transducer_array(t.arena, {rect(0.0, {1.0}, {0.0}), rect(1e-3, {NAN}, {0.0})});
        },
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Args args = base();
        inputs[i](*this, args);
        std::vector<mxArray*> out;
        ASSERT_EQ(error(args, &out), "") << GetParam().name << ": input " << i;
        const std::vector<double> v = values(out[0]);
        for (double x : v) ASSERT_TRUE(std::isfinite(x)) << GetParam().name << ": input " << i;
        if (i != 2) {
            EXPECT_GT(max_abs(v), 0.0) << GetParam().name << ": input " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllImagingPlugins, ImagingRefusals, ::testing::ValuesIn(kImagingPlugins),
                         [](const ::testing::TestParamInfo<ImagingPlugin>& info) { return std::string(info.param.name); });

}  // namespace
