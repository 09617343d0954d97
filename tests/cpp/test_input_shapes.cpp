// Input arrays whose shape changes how their values are read: a sampled
// excitation's "signal" given as a column or along a higher dimension (the same
// signal as the row), as a matrix (refused), a "clip_threshold" of NaN or of 1 or more (refused),
// a "shape" text that is not a single row of characters (refused as an unknown
// shape in the imaging and the CW readers), and the order in which the
// impulse-response plug-ins check the two excitation pulses: the sizes of both
// before the values of either.
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using echotest::Element;
using testutil::Arena;

namespace {

using Args = std::vector<const mxArray*>;

constexpr double kFs = 50e6;
constexpr double kPi = 3.14159265358979;

// A real double array of the given dimensions holding v in storage order.
mxArray* real_array(Arena& arena, std::vector<mwSize> dims, const std::vector<double>& v) {
    return arena.real(std::move(dims), v);
}

// A char array of the given dimensions holding text in storage order (column by
// column), as MATLAB stores ['rc'; 'et'] as "rect".
mxArray* char_array(const std::vector<mwSize>& dims, const std::string& text) {
    mxArray* a = mxCreateCharArray(static_cast<mwSize>(dims.size()), dims.data());
    mxChar* c = mxGetChars(a);
    for (std::size_t i = 0; i < text.size(); ++i) c[i] = static_cast<mxChar>(text[i]);
    return a;
}

// Replaces the "shape" of element 0 of transducer array s (the old value is the
// caller's to destroy, as in MATLAB).
void set_shape(mxArray* s, mxArray* shape) {
    mxDestroyArray(mxGetField(s, 0, "shape"));
    mxSetField(s, 0, "shape", shape);
}

// The sampled excitation of the examples: 30 samples of a 5 MHz sine at 50 MHz.
std::vector<double> sine_samples() {
    std::vector<double> x(30);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2 * kPi * 5e6 * static_cast<double>(i) / 50e6);
    return x;
}

mxArray* sampled_excitation(Arena& arena, mxArray* signal, double clip = 0.0) {
    return arena.structure({{"signal", signal},
                            {"ts", arena.scalar(1.0 / kFs)},
                            {"w", arena.scalar(29.0 / kFs)},
                            {"clip_threshold", arena.scalar(clip)}});
}

class InputShapes : public ::testing::TestWithParam<echotest::ImagingPlugin> {
public:
    Arena arena;

    // One 1 x 0.5 mm rectangle per side, one scatterer on axis at 5 mm, one
    // A-line, a 5 MHz tone burst of 0.6 us per side and dec_factor 1 where the
    // plug-in takes it.
    Args base() {
        mxArray* el = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0})});
        Args a = echotest::imaging_arguments(arena, el, el, echotest::scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}), kFs,
                                             4, 1, echotest::pulse(arena, 5e6, 0.6e-6),
                                             echotest::pulse(arena, 5e6, 0.6e-6));
        if (GetParam().dec_factor) a.push_back(arena.scalar(1));
        return a;
    }

    std::string error(const Args& args, std::vector<mxArray*>* out = nullptr) {
        mexhost::Plugin plugin(mexhost::plugin_path(GetParam().name));
        return testutil::call_error(plugin, arena, 1, args, out);
    }

    // The RF data of the base call with transmit excitation x.
    std::vector<double> data_with_transmit(mxArray* x) {
        Args args = base();
        args[7] = x;
        std::vector<mxArray*> out;
        const std::string message = error(args, &out);
        EXPECT_EQ(message, "") << GetParam().name;
        return message.empty() ? echotest::values(out[0]) : std::vector<double>{};
    }
};

// The same samples as a row, a column and a vector along the third dimension
// give the same RF data, value for value, and it is not zero.
TEST_P(InputShapes, ASignalIsTheSameWhicheverWayItStands) {
    const std::vector<double> x = sine_samples();
    const std::vector<double> as_row = data_with_transmit(sampled_excitation(arena, real_array(arena, {1, 30}, x)));
    ASSERT_FALSE(as_row.empty());
    EXPECT_GT(echotest::max_abs(as_row), 0.0) << GetParam().name;
    const std::vector<std::vector<mwSize>> others = {{30, 1}, {1, 1, 30}};
    for (const std::vector<mwSize>& dims : others) {
        const std::vector<double> other = data_with_transmit(sampled_excitation(arena, real_array(arena, dims, x)));
        EXPECT_EQ(other, as_row) << GetParam().name << ": " << dims.size() << " dimensions, first " << dims[0];
    }
}

TEST_P(InputShapes, RefusalsNameTheValue) {
    const std::vector<double> x = sine_samples();
    const std::string unknown_shape = "Invalid transducer shape identifier.\n";
    std::vector<double> two_rows = x;
    two_rows.insert(two_rows.end(), x.begin(), x.end());
    struct Case {
        const char* what;
        std::function<void(InputShapes&, Args&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"transmit signal 2 x 30",
         [&](InputShapes& t, Args& a) { a[7] = sampled_excitation(t.arena, real_array(t.arena, {2, 30}, two_rows)); },
         "Excitation function field \"signal\" must be a row or a column of samples, not a 2 x 30 array."},
        {"receive signal 30 x 2",
         [&](InputShapes& t, Args& a) { a[8] = sampled_excitation(t.arena, real_array(t.arena, {30, 2}, two_rows)); },
         "Excitation function field \"signal\" must be a row or a column of samples, not a 30 x 2 array."},
        {"signal 1 x 2 x 30",
         [&](InputShapes& t, Args& a) { a[7] = sampled_excitation(t.arena, real_array(t.arena, {1, 2, 30}, two_rows)); },
         "Excitation function field \"signal\" must be a row or a column of samples, not a 1 x 2 x 30 array."},
        {"transmit clip_threshold NaN",
         [&](InputShapes& t, Args& a) { a[7] = sampled_excitation(t.arena, real_array(t.arena, {1, 30}, x), NAN); },
         "Excitation function field \"clip_threshold\" must be a number, not NaN."},
        {"receive clip_threshold NaN",
         [&](InputShapes& t, Args& a) { a[8] = sampled_excitation(t.arena, real_array(t.arena, {30, 1}, x), NAN); },
         "Excitation function field \"clip_threshold\" must be a number, not NaN."},
        {"receive clip_threshold 1",
         [&](InputShapes& t, Args& a) { a[8] = sampled_excitation(t.arena, real_array(t.arena, {1, 30}, x), 1.0); },
         "Excitation function field \"clip_threshold\" must be less than 1: a threshold of 1 or more keeps no "
         "spectral bin."},
        {"transmit shape ['rc'; 'et']",
         [](InputShapes&, Args& a) { set_shape(const_cast<mxArray*>(a[0]), char_array({2, 2}, "rect")); },
         unknown_shape},
        {"receive shape 1 x 1 x 4",
         [](InputShapes& t, Args& a) {
             mxArray* el = echotest::transducer_array(t.arena, {echotest::rect(0.0, {1.0}, {0.0})});
             set_shape(el, char_array({1, 1, 4}, "rect"));
             a[1] = el;
         },
         unknown_shape},
        {"transmit shape 4 x 1",
         [](InputShapes&, Args& a) { set_shape(const_cast<mxArray*>(a[0]), char_array({4, 1}, "rect")); },
         unknown_shape},
    };
    for (const Case& c : cases) {
        Args args = base();
        c.change(*this, args);
        EXPECT_EQ(error(args), c.message) << GetParam().name << ": " << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(AllImagingPlugins, InputShapes, ::testing::ValuesIn(echotest::kImagingPlugins),
                         [](const ::testing::TestParamInfo<echotest::ImagingPlugin>& info) { return std::string(info.param.name); });

// The CW readers refuse the same shape values, naming the element in their line.
TEST(InputShapesCw, ShapeTextsThatAreNotOneRow) {
    Arena arena;
    mxArray* grid = arena.structure({{"coordinates", arena.real({1, 3}, {0, 0, 5e-3})}});
    struct Case {
        const char* plugin;
        std::vector<mwSize> dims;
        std::string printed;
    };
    const Case cases[] = {
        {"floatwave", {2, 2}, "*** 2x2 char array is not a valid transducer shape (element 2) ***\n"},
        {"lanewave", {1, 1, 4}, "*** 1x1x4 char array is not a valid transducer shape (element 2) ***\n"},
        {"taperwave", {4, 1}, "*** 4x1 char array is not a valid transducer shape (element 2) ***\n"},
    };
    for (const Case& c : cases) {
        mxArray* array =
            echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0}), echotest::rect(1e-3, {1.0}, {0.0})});
        mxDestroyArray(mxGetField(array, 1, "shape"));
        mxSetField(array, 1, "shape", char_array(c.dims, "rect"));
        Args args = {array, grid, echotest::medium(arena), arena.scalar(4), arena.scalar(1e6)};
        if (std::string(c.plugin) == "taperwave") args.push_back(arena.scalar(0));
        mexhost::Plugin plugin(mexhost::plugin_path(c.plugin));
        mexhost::clear_transcript();
        EXPECT_EQ(testutil::call_error(plugin, arena, 1, args), "Invalid transducer shape identifier.\n") << c.plugin;
        EXPECT_EQ(mexhost::printed(), c.printed) << c.plugin;
    }
}

// The impulse-response plug-ins refuse a pulse that spans too many samples on
// either side before scanning the values of the other: a transmit pulse of 4.7 s
// at 50 MHz (2.35e8 samples, nearly 2 GB of derivative samples) is never
// sampled when the receive pulse is refused.
TEST(InputShapesPulseOrder, SizesOfBothSidesBeforeValues) {
    Arena arena;
    const char* const message = "The excitation pulse width spans too many samples at this fs.\n";
    const echotest::ImagingPlugin plugins[] = {{"echoduet", true}, {"echochannels", false}, {"echosum", false}};
    struct Widths {
        double transmit, receive;
    };
    const Widths widths[] = {{4.7, 1e9}, {1e9, 4.7}};
    for (const echotest::ImagingPlugin& p : plugins) {
        for (const Widths& w : widths) {
            mxArray* el = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0})});
            Args args = echotest::imaging_arguments(arena, el, el, echotest::scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}),
                                                    kFs, 4, 1, echotest::pulse(arena, 5e6, w.transmit),
                                                    echotest::pulse(arena, 5e6, w.receive));
            if (p.dec_factor) args.push_back(arena.scalar(1));
            mexhost::Plugin plugin(mexhost::plugin_path(p.name));
            EXPECT_EQ(testutil::call_error(plugin, arena, 1, args), message)
                << p.name << ": transmit " << w.transmit << " s, receive " << w.receive << " s";
        }
    }
}

}  // namespace
