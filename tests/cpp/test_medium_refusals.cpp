// Values the CW plug-ins and warmfield cannot compute with (a medium value, the
// frequency, an element's amplitude or phase, a grid spacing, a medium given as
// several structures) end the call with a message naming the value, where they
// used to give NaN fields or another medium's.  The values
// the plug-ins give a meaning keep it.
#include "cw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using testutil::Arena;
using testutil::ElementSpec;

namespace {

// A quiet NaN, used below as the not-a-number medium value, frequency, amplitude, phase and grid
// spacing.
const double kNaN = std::nan("");
// Positive infinity from cmath; the cases write -kInf for negative infinity.
const double kInf = INFINITY;

// The soft-tissue medium with the values in changes replaced.
mxArray* medium_with(Arena& arena, const std::map<std::string, double>& changes = {}) {
    // Each default is overwritten or extended by changes. Because v is a std::map, the structure's
    // fields come out in alphabetical key order (attenuationdBcmMHz, bloodperfusion, density, ...,
    // soundspeed, ..., thermalconductivity), not in the order written here.
    std::map<std::string, double> v = {{"soundspeed", 1540},        {"density", 1000},
                                       {"attenuationdBcmMHz", 0.5}, {"bloodperfusion", 0.5},
                                       {"specificheat", 3600},      {"specificheatofblood", 3800},
                                       {"thermalconductivity", 0.5}, {"nonlinearityparameter", 3.5},
                                       {"powerlawexponent", 1.1}};
    // A key not in the defaults adds a new field rather than being ignored.
    for (const auto& c : changes) v[c.first] = c.second;
    std::vector<std::pair<std::string, mxArray*>> fields;
    // Every value becomes a 1 x 1 double made by the arena, paired with its field name.
    for (const auto& f : v) fields.emplace_back(f.first, arena.scalar(f.second));
    return arena.structure(fields);
}

// A 1 x 2 medium structure array: the soft-tissue medium, then one with a sound
// speed of 3000 m/s that reading the first element alone would ignore.
mxArray* two_media(Arena& arena) {
    // Built only to supply the field names and the values that both elements copy.
    const mxArray* first = medium_with(arena);
    const int n = mxGetNumberOfFields(first);
    std::vector<const char*> names;
    // Field names are taken by number, so both elements keep first's alphabetical field order.
    for (int k = 0; k < n; ++k) names.push_back(mxGetFieldNameByNumber(first, k));
    // Handed to arena.own; the scalars created below are set into this structure array with
    // mxSetField, which makes the array their owner.
    mxArray* s = arena.own(mxCreateStructMatrix(1, 2, n, names.data()));
    // Element 0 copies every value of first. Element 1 copies them too, except that its soundspeed
    // becomes 3000, so the array is refused only if the whole array is checked.
    for (mwIndex e = 0; e < 2; ++e)
        for (int k = 0; k < n; ++k)
            mxSetField(s, e, names[static_cast<std::size_t>(k)],
                       mxCreateDoubleScalar(e == 1 && std::string(names[static_cast<std::size_t>(k)]) == "soundspeed"
                                                ? 3000.0
                                                : mxGetScalar(mxGetFieldByNumber(first, 0, k))));
    return s;
}
// The exact refusal text for a 1 x 2 medium; both the CW and the warmfield tests expect it.
const char* const kTwoMedia = "Medium must be one structure, not a 1 x 2 structure array.";

// Builds a medium message. For example, ("density", kPositive) gives: Medium field "density" must
// be a finite number greater than 0.
std::string medium_message(const char* field, const char* rule) {
    return std::string("Medium field \"") + field + "\" must be a finite number " + rule + ".";
}
// The rule for fields that must be strictly positive: sound speed, density and, in warmfield,
// thermal conductivity.
const char* const kPositive = "greater than 0";
// The rule for fields that may be zero but not negative: attenuation, blood perfusion and blood
// specific heat.
const char* const kNotNegative = "not less than 0";

// The test parameter: one plug-in and the element shape and argument list it needs.
struct CwPlugin {
    const char* name;
    const char* shape;  // the shape its field operation serves
    bool selector;      // takes the apodization selector (argument 6)
};

// The suite runs once for each of these three plug-ins. Only taperwave uses circular elements and
// takes the sixth argument.
const CwPlugin kCwPlugins[] = {{"floatwave", "rect", false}, {"lanewave", "rect", false}, {"taperwave", "circ", true}};

// Each test gets a fresh fixture, so each has its own Arena, and every array a test builds lives
// in that arena.
class CwValueRefusals : public ::testing::TestWithParam<CwPlugin> {
public:
    Arena arena;

    // Returns an element of the plug-in's shape: a circle of 2 mm radius, or a 2 x 3 mm rectangle.
    // Amplitude 1 and phase 0 are the defaults the cases alter.
    ElementSpec element(double amplitude = 1, double phase = 0, std::vector<double> center = {0, 0, 0}) {
        if (std::string(GetParam().shape) == "circ")
            return {"circ", {{"radius", 2e-3}, {"amplitude", amplitude}, {"phase", phase}}, center};
        return {"rect", {{"width", 2e-3}, {"height", 3e-3}, {"amplitude", amplitude}, {"phase", phase}}, center};
    }

    // Two elements, a 5 x 5 lattice in front of them, the soft-tissue medium, 1 MHz.
    std::vector<const mxArray*> base() {
        // The argument positions the cases index into: 0 is the transducer (two elements, the
        // second 1 mm along x), 1 the lattice, 2 the medium, 3 the scalar 6 and 4 the frequency,
        // 1e6 Hz.
        std::vector<const mxArray*> a = {
            testutil::transducer_array(arena, {element(), element(1, 0, {1e-3, 0, 0})}),
            testutil::lattice(arena, -2e-3, 2e-3, 0, 0, 1e-3, 5e-3, {1e-3, 1e-3, 1e-3}), medium_with(arena),
            arena.scalar(6), arena.scalar(1e6)};
        // Only taperwave gets the selector, as argument index 5.
        if (GetParam().selector) a.push_back(arena.scalar(0));
        return a;
    }

    // Loads the plug-in for this call only. It clears the transcript first, so mexhost::warnings()
    // afterwards holds only this call's warnings. It returns "" when the call succeeds and fills
    // out with the outputs.
    std::string error(const std::vector<const mxArray*>& args, std::vector<mxArray*>* out = nullptr) {
        mexhost::Plugin plugin(mexhost::plugin_path(GetParam().name));
        mexhost::clear_transcript();
        return testutil::call_error(plugin, arena, 1, args, out);
    }
};

// Every case changes one argument of base() and must end the call with exactly its message. The
// test also checks that the refused calls leave no live blocks or arrays behind.
TEST_P(CwValueRefusals, EachValueIsNamed) {
    struct Case {
        const char* what;
        int argument;  // index into the argument list
        // The value is a factory, not an array, because the arrays need the fixture's arena and
        // element(), which exist only once the test object runs.
        std::function<mxArray*(CwValueRefusals&)> value;
        std::string message;
    };
    // Wraps a change set into a factory that builds the altered medium in the test's arena when
    // called.
    auto med = [](std::map<std::string, double> c) {
        return [c](CwValueRefusals& t) { return medium_with(t.arena, c); };
    };
    auto frequency = [](double f) { return [f](CwValueRefusals& t) { return t.arena.scalar(f); }; };
    // Element 2 carries the amplitude a and the phase p.
    auto weight = [](double a, double p) {
        // Element 1 keeps the defaults, so any refusal must name element 2.
        return [a, p](CwValueRefusals& t) {
            return testutil::transducer_array(t.arena, {t.element(), t.element(a, p, {1e-3, 0, 0})});
        };
    };
    const std::string soundspeed = medium_message("soundspeed", kPositive);
    const std::string density = medium_message("density", kPositive);
    const std::string attenuation = medium_message("attenuationdBcmMHz", kNotNegative);
    // -Inf in frequency gets this message, not the "negative" one, so the frequency's finiteness
    // is judged before its sign.
    const std::string finite_frequency = "Frequency must be a finite number.";
    const std::string amplitude = "Transducer element 2: field \"amplitude\" must be a finite number.";
    const std::string phase = "Transducer element 2: field \"phase\" must be a finite number.";
    // The "density before sound speed" case makes both fields invalid and expects the density
    // message. The -2^31 values check that large negative values are caught like small ones.
    const std::vector<Case> cases = {
        {"sound speed 0", 2, med({{"soundspeed", 0}}), soundspeed},
        {"sound speed NaN", 2, med({{"soundspeed", kNaN}}), soundspeed},
        {"sound speed Inf", 2, med({{"soundspeed", kInf}}), soundspeed},
        {"sound speed -1540", 2, med({{"soundspeed", -1540}}), soundspeed},
        {"density NaN", 2, med({{"density", kNaN}}), density},
        {"density Inf", 2, med({{"density", kInf}}), density},
        {"density 0", 2, med({{"density", 0}}), density},
        {"density before sound speed", 2, med({{"density", kNaN}, {"soundspeed", 0}}), density},
        {"attenuation NaN", 2, med({{"attenuationdBcmMHz", kNaN}}), attenuation},
        {"attenuation Inf", 2, med({{"attenuationdBcmMHz", kInf}}), attenuation},
        {"attenuation -2^31", 2, med({{"attenuationdBcmMHz", -2147483648.0}}), attenuation},
        {"attenuation -0.5", 2, med({{"attenuationdBcmMHz", -0.5}}), attenuation},
        {"frequency NaN", 4, frequency(kNaN), finite_frequency},
        {"frequency Inf", 4, frequency(kInf), finite_frequency},
        {"frequency -Inf", 4, frequency(-kInf), finite_frequency},
        {"frequency -1e6", 4, frequency(-1e6), "Frequency must not be negative."},
        {"frequency -2^31", 4, frequency(-2147483648.0), "Frequency must not be negative."},
        {"amplitude NaN", 0, weight(kNaN, 0), amplitude},
        {"amplitude Inf", 0, weight(kInf, 0), amplitude},
        {"amplitude -Inf", 0, weight(-kInf, 0), amplitude},
        {"phase NaN", 0, weight(1, kNaN), phase},
        {"phase Inf", 0, weight(1, kInf), phase},
        {"phase -Inf", 0, weight(1, -kInf), phase},
        {"two media", 2, [](CwValueRefusals& t) { return two_media(t.arena); }, kTwoMedia},
    };
    // Every argument exists before the count of live memory is taken.
    std::vector<std::vector<const mxArray*>> calls;
    // All arguments are built before the live counts are taken, so the arrays made for the calls
    // are not counted against the plug-in.
    for (const Case& c : cases) {
        calls.push_back(base());
        // c.argument is an index into base(): 0, 2 or 4 here.
        calls.back()[static_cast<std::size_t>(c.argument)] = c.value(*this);
    }
    // Unlike error(), one loaded plug-in serves every case, so any leak adds up across the calls
    // and shows in the counts below.
    mexhost::Plugin plugin(mexhost::plugin_path(GetParam().name));
    // Counts taken after all arguments exist; the calls must return both counts to these values.
    const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(testutil::call_error(plugin, arena, 1, calls[i]), cases[i].message)
            << GetParam().name << ": " << cases[i].what;
    // Refused calls must free whatever they allocated before raising the error.
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

// The values that keep a meaning give finite fields: an unset frequency (0 or
// below 1e-10, the 1 MHz wavelength of the nearfield plug-ins with its
// warning), no attenuation, a strong attenuation, a zero amplitude.
TEST_P(CwValueRefusals, MeaningfulValuesGiveFiniteFields) {
    // floatwave and lanewave take no selector, and only they warn about an unset frequency.
    const bool nearfield = !GetParam().selector;
    const std::string unset = "f0 not set; using default of 1 MHz to calculate wavelength.";
    struct Input {
        const char* what;
        int argument;
        std::function<mxArray*(CwValueRefusals&)> value;
        // Set only for frequency 0. The warning is expected only when the plug-in is also a
        // nearfield one.
        bool warns;  // the nearfield plug-ins warn about the unset frequency
    };
    // "as given" has no value factory and runs base() unchanged. In "amplitude 0" both elements
    // have amplitude 0, and the second has phase 1.
    const std::vector<Input> inputs = {
        {"as given", 0, nullptr, false},
        {"frequency 0", 4, [](CwValueRefusals& t) { return t.arena.scalar(0); }, true},
        {"attenuation 0", 2, [](CwValueRefusals& t) { return medium_with(t.arena, {{"attenuationdBcmMHz", 0}}); },
         false},
        {"attenuation 1e6", 2, [](CwValueRefusals& t) { return medium_with(t.arena, {{"attenuationdBcmMHz", 1e6}}); },
         false},
        {"amplitude 0", 0,
         [](CwValueRefusals& t) { return testutil::transducer_array(t.arena, {t.element(0, 0), t.element(0, 1)}); },
         false},
    };
    for (const Input& in : inputs) {
        std::vector<const mxArray*> args = base();
        // A null factory leaves the base arguments in place.
        if (in.value) args[static_cast<std::size_t>(in.argument)] = in.value(*this);
        std::vector<mxArray*> out;
        // ASSERT, not EXPECT: out[0] is read next, and it exists only if the call succeeded.
        ASSERT_EQ(error(args, &out), "") << GetParam().name << ": " << in.what;
        // Both the real and the imaginary part of every output value must be finite.
        for (const auto& v : testutil::complex_values(out[0]))
            ASSERT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag())) << GetParam().name << ": " << in.what;
        std::vector<std::string> want;
        // base() has two elements, so the expected warning list holds the same text twice. Every
        // other input, and taperwave for all inputs, must warn nothing.
        if (in.warns && nearfield) want.assign(2, unset);  // once per element
        EXPECT_EQ(mexhost::warnings(), want) << GetParam().name << ": " << in.what;
    }
}

// Test names end in the plug-in name, for example
// CwPlugins/CwValueRefusals.EachValueIsNamed/floatwave.
INSTANTIATE_TEST_SUITE_P(CwPlugins, CwValueRefusals, ::testing::ValuesIn(kCwPlugins),
                         [](const ::testing::TestParamInfo<CwPlugin>& info) { return std::string(info.param.name); });

// The warmfield tests. The plug-in is loaded once per test by the member initializer and reused by
// every call in that test.
class WarmfieldValueRefusals : public ::testing::Test {
protected:
    mexhost::Plugin plugin{mexhost::plugin_path("warmfield")};
    Arena arena;

    // A 5 x 5 x 5 field with a pressure of 1e5 Pa everywhere, spacings of 1 mm, 4 sweeps.
    std::vector<const mxArray*> base() {
        // Argument positions: 0 is the pressure field, 1 the medium, 2 to 4 dx, dy and dz, and 5
        // the sweep count.
        return {arena.complex({5, 5, 5}, std::vector<std::complex<double>>(125, {1e5, 0})), medium_with(arena),
                arena.scalar(1e-3), arena.scalar(1e-3), arena.scalar(1e-3), arena.scalar(4)};
    }
};

TEST_F(WarmfieldValueRefusals, EachValueIsNamed) {
    struct Case {
        const char* what;
        int argument;
        // The arrays are made at once here, since the fixture's arena already exists when cases is
        // built.
        mxArray* value;
        std::string message;
    };
    // Captures the fixture by reference so the medium is made in its arena.
    auto med = [&](std::map<std::string, double> c) { return medium_with(arena, c); };
    const std::string density = medium_message("density", kPositive);
    const std::string soundspeed = medium_message("soundspeed", kPositive);
    // Thermal conductivity must be strictly positive, while the blood values and attenuation may
    // be zero.
    const std::string conductivity = medium_message("thermalconductivity", kPositive);
    const std::string blood_heat = medium_message("specificheatofblood", kNotNegative);
    const std::string perfusion = medium_message("bloodperfusion", kNotNegative);
    const std::string attenuation = medium_message("attenuationdBcmMHz", kNotNegative);
    // The spacing messages end in a newline, unlike the medium messages. NaN and -Inf get the
    // "positive" message while +Inf gets the "finite" one, so the positivity test catches NaN and
    // -Inf before finiteness is checked.
    const std::vector<Case> cases = {
        {"density 0", 1, med({{"density", 0}}), density},
        {"density NaN", 1, med({{"density", kNaN}}), density},
        {"density -1000", 1, med({{"density", -1000}}), density},
        {"sound speed 0", 1, med({{"soundspeed", 0}}), soundspeed},
        {"sound speed NaN", 1, med({{"soundspeed", kNaN}}), soundspeed},
        {"sound speed Inf", 1, med({{"soundspeed", kInf}}), soundspeed},
        {"conductivity 0", 1, med({{"thermalconductivity", 0}}), conductivity},
        {"conductivity NaN", 1, med({{"thermalconductivity", kNaN}}), conductivity},
        {"conductivity Inf", 1, med({{"thermalconductivity", kInf}}), conductivity},
        {"conductivity -0.5", 1, med({{"thermalconductivity", -0.5}}), conductivity},
        {"blood specific heat NaN", 1, med({{"specificheatofblood", kNaN}}), blood_heat},
        {"blood specific heat -3800", 1, med({{"specificheatofblood", -3800}}), blood_heat},
        {"perfusion NaN", 1, med({{"bloodperfusion", kNaN}}), perfusion},
        {"perfusion Inf", 1, med({{"bloodperfusion", kInf}}), perfusion},
        {"perfusion -0.5", 1, med({{"bloodperfusion", -0.5}}), perfusion},
        {"attenuation NaN", 1, med({{"attenuationdBcmMHz", kNaN}}), attenuation},
        {"attenuation Inf", 1, med({{"attenuationdBcmMHz", kInf}}), attenuation},
        {"attenuation -0.5", 1, med({{"attenuationdBcmMHz", -0.5}}), attenuation},
        // In the order the medium structure lists them: acoustic values first.
        {"sound speed before conductivity", 1, med({{"soundspeed", 0}, {"thermalconductivity", 0}}), soundspeed},
        {"perfusion before conductivity", 1, med({{"bloodperfusion", kNaN}, {"thermalconductivity", 0}}), perfusion},
        {"dx NaN", 2, arena.scalar(kNaN), "dx must be positive and non-zero.\n"},
        {"dy NaN", 3, arena.scalar(kNaN), "dy must be positive and non-zero.\n"},
        {"dz NaN", 4, arena.scalar(kNaN), "dz must be positive and non-zero.\n"},
        // An infinite spacing would take its axis out of the heat flow.
        {"dx Inf", 2, arena.scalar(kInf), "dx must be a finite number.\n"},
        {"dy Inf", 3, arena.scalar(kInf), "dy must be a finite number.\n"},
        {"dz Inf", 4, arena.scalar(kInf), "dz must be a finite number.\n"},
        {"dx -Inf", 2, arena.scalar(-kInf), "dx must be positive and non-zero.\n"},
        {"two media", 1, two_media(arena), kTwoMedia},
    };
    std::vector<std::vector<const mxArray*>> calls;
    // Each call is base() with the one argument replaced.
    for (const Case& c : cases) {
        calls.push_back(base());
        calls.back()[static_cast<std::size_t>(c.argument)] = c.value;
    }
    // The medium is judged before the spacings.
    std::vector<const mxArray*> both = base();
    both[1] = med({{"density", 0}});
    both[2] = arena.scalar(kNaN);
    // Taken after every argument exists, as in the CW test.
    const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(testutil::call_error(plugin, arena, 1, calls[i]), cases[i].message) << cases[i].what;
    // The medium message, not the dx message, comes back when both arguments are invalid.
    EXPECT_EQ(testutil::call_error(plugin, arena, 1, both), density);
    // Refused calls, including the two-media one, must leave no live blocks or arrays.
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

// Zero perfusion (no cooling by blood) and zero blood specific heat give the
// heated interior of a lossy medium; zero attenuation gives no heat at all.
TEST_F(WarmfieldValueRefusals, ZeroPerfusionAndZeroAttenuationStayValid) {
    struct Input {
        const char* what;
        std::map<std::string, double> changes;
        // true means the centre temperature must be above 0; false means it must be exactly 0.
        bool heated;
    };
    const std::vector<Input> inputs = {
        {"as given", {}, true},
        {"perfusion 0", {{"bloodperfusion", 0}}, true},
        {"blood specific heat 0", {{"specificheatofblood", 0}}, true},
        {"attenuation 0", {{"attenuationdBcmMHz", 0}}, false},
    };
    for (const Input& in : inputs) {
        std::vector<const mxArray*> args = base();
        // Only the medium changes; the field, spacings and sweep count stay as in base().
        args[1] = medium_with(arena, in.changes);
        std::vector<mxArray*> out;
        // ASSERT stops at the first failing input, so out[0] is read only after a successful call.
        ASSERT_EQ(testutil::call_error(plugin, arena, 1, args, &out), "") << in.what;
        // The output is read as real doubles, 125 of them for the 5 x 5 x 5 field.
        const double* T = mxGetPr(out[0]);
        // The column-major index of voxel (2, 2, 2): 2 + 5 * (2 + 5 * 2) = 62, the middle of the
        // grid.
        const double centre = T[2 + 5 * (2 + 5 * 2)];
        for (std::size_t i = 0; i < 125; ++i) ASSERT_TRUE(std::isfinite(T[i])) << in.what;
        if (in.heated) {
            EXPECT_GT(centre, 0.0) << in.what;
        } else {
            EXPECT_EQ(centre, 0.0) << in.what;
        }
    }
}

}  // namespace
