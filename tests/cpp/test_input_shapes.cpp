// Input arrays whose shape changes how their values are read: a sampled
// excitation's "signal" given as a column or along a higher dimension (the same
// signal as the row), as a matrix (refused), a "clip_threshold" of NaN or of 1 or more (refused),
// a "shape" text that is not a single row of characters (refused as an unknown
// shape in the imaging and the CW readers), "center" and "euler" of more than
// three values or as a matrix (refused), point lists that are not M x 3 or hold
// points that are not finite (refused), a medium or grid of several structure
// elements (refused), complex values whose imaginary parts are all zero (read as
// their real parts), and the order in which the impulse-response plug-ins check
// the two excitation pulses: the sizes of both before the values of either.
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A real double array of the given dimensions holding v, or a complex one
// holding v with every imaginary part im.
mxArray* triple_value(std::vector<mwSize> dims, const std::vector<double>& v, double im = 0.0, bool complex = false) {
    mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, complex ? mxCOMPLEX : mxREAL);
    if (!complex) {
        std::copy(v.begin(), v.end(), mxGetPr(a));
        return a;
    }
    // The host's complex arrays are made with room for both parts.
    mxComplexDouble* p = mxGetComplexDoubles(a);
    for (std::size_t i = 0; i < v.size(); ++i) p[i] = {v[i], im};
    return a;
}

// Replaces field of element e of structure array s (the old value is the
// caller's to destroy, as in MATLAB).
void set_field(mxArray* s, mwIndex e, const char* field, mxArray* value) {
    mxDestroyArray(mxGetField(s, e, field));
    mxSetField(s, e, field, value);
}

// "center" and "euler" hold exactly three values, a row or a column: a fourth
// value would be ignored and a matrix read column by column as another triple.
// The refusal names the side, the element and the field.  Complex values whose
// imaginary parts are all zero read as their real parts, as a scalar does.
TEST_P(InputShapes, CenterAndEulerHoldThreeValues) {
    struct Case {
        const char* what;
        int side;     // 0 transmit, 1 receive
        int element;  // of two
        const char* field;
        std::function<mxArray*()> value;
        std::string message;
    };
    const std::string three = "must hold three values, a row or a column, not a ";
    const std::vector<Case> cases = {
        {"center 1 x 4", 0, 0, "center", [] { return triple_value({1, 4}, {1e-3, 0, 0, 7}); },
         "Transmit transducer element 1: field \"center\" " + three + "1 x 4 array."},
        {"euler 2 x 3", 1, 0, "euler", [] { return triple_value({2, 3}, {0.1, 0, 0.2, 0, 0.3, 0}); },
         "Receive transducer element 1: field \"euler\" " + three + "2 x 3 array."},
        {"center 3 x 2", 1, 1, "center", [] { return triple_value({3, 2}, {0, 0, 0, 0, 0, 0}); },
         "Receive transducer element 2: field \"center\" " + three + "3 x 2 array."},
        {"euler 1 x 1 x 3", 0, 1, "euler", [] { return triple_value({1, 1, 3}, {0, 0, 0}); },
         "Transmit transducer element 2: field \"euler\" " + three + "1 x 1 x 3 array."},
        {"complex center 1 x 4, zero imaginary parts", 0, 0, "center",
         [] { return triple_value({1, 4}, {0, 0, 0, 0}, 0.0, true); },
         "Transmit transducer element 1: field \"center\" " + three + "1 x 4 array."},
        // A non-zero imaginary part, or too few values, are named the same way.
        {"complex euler", 1, 0, "euler", [] { return triple_value({1, 3}, {0, 0, 0}, 1e-3, true); },
         "Receive transducer element 1: field \"euler\" must hold three real values."},
        {"center 1 x 2", 0, 1, "center", [] { return triple_value({1, 2}, {0, 0}); },
         "Transmit transducer element 2: field \"center\" must hold three real values."},
    };
    for (const Case& c : cases) {
        Args args = base();
        mxArray* side = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0}),
                                                           echotest::rect(1e-3, {1.0}, {0.0})});
        set_field(side, static_cast<mwIndex>(c.element), c.field, c.value());
        args[static_cast<std::size_t>(c.side)] = side;
        EXPECT_EQ(error(args), c.message) << GetParam().name << ": " << c.what;
    }

    // A column, and complex values with zero imaginary parts, give the RF data
    // of the row, value for value.
    auto data = [&](std::function<mxArray*()> center, std::function<mxArray*()> euler) {
        Args args = base();
        mxArray* receive = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0})});
        set_field(receive, 0, "center", center());
        set_field(receive, 0, "euler", euler());
        args[1] = receive;
        std::vector<mxArray*> out;
        EXPECT_EQ(error(args, &out), "") << GetParam().name;
        return out.empty() ? std::vector<double>{} : echotest::values(out[0]);
    };
    const std::vector<double> c = {0.3e-3, -0.2e-3, 0.1e-3}, e = {0.05, 0.1, -0.2};
    const std::vector<double> row = data([&] { return triple_value({1, 3}, c); }, [&] { return triple_value({1, 3}, e); });
    ASSERT_FALSE(row.empty());
    EXPECT_GT(echotest::max_abs(row), 0.0) << GetParam().name;
    EXPECT_EQ(data([&] { return triple_value({3, 1}, c); }, [&] { return triple_value({3, 1}, e); }), row)
        << GetParam().name << ": columns";
    EXPECT_EQ(data([&] { return triple_value({1, 3}, c, 0.0, true); }, [&] { return triple_value({3, 1}, e, 0.0, true); }),
              row)
        << GetParam().name << ": complex with zero imaginary parts";
    EXPECT_NE(data([&] { return triple_value({1, 3}, {0, 0, 0}); }, [&] { return triple_value({1, 3}, e); }), row)
        << GetParam().name << ": the center changes the data";
}

// A medium of several structure elements is refused rather than read as its first.
TEST_P(InputShapes, MediumIsOneStructure) {
    Args args = base();
    const mxArray* m = args[3];
    const int n = mxGetNumberOfFields(m);
    std::vector<const char*> names;
    for (int k = 0; k < n; ++k) names.push_back(mxGetFieldNameByNumber(m, k));
    mxArray* two = arena.own(mxCreateStructMatrix(1, 2, n, names.data()));
    for (mwIndex e = 0; e < 2; ++e)
        for (int k = 0; k < n; ++k) mxSetFieldByNumber(two, e, k, mxDuplicateArray(mxGetFieldByNumber(m, 0, k)));
    args[3] = two;
    EXPECT_EQ(error(args), "Medium must be one structure, not a 1 x 2 structure array.") << GetParam().name;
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

// The CW plug-ins: the same three-value rule for "center" and "euler", naming
// the element; a point list is a two-dimensional M x 3 array of finite points,
// read one point per row; a grid is one structure.
struct CwShapes : public ::testing::TestWithParam<const char*> {
    Arena arena;

    bool apodized() const { return std::string(GetParam()) == "taperwave"; }

    // Two elements of the shape the plug-in serves, 1 mm apart.
    mxArray* elements() {
        std::vector<echotest::Element> e = {echotest::rect(0.0, {1.0}, {0.0}), echotest::rect(1e-3, {1.0}, {0.0})};
        if (apodized()) e = {echotest::disc(1e-3, 0.0, {1.0}, {0.0}), echotest::disc(1e-3, 1e-3, {1.0}, {0.0})};
        return echotest::transducer_array(arena, e, "time_delay");
    }

    Args args(const mxArray* array, const mxArray* grid) {
        Args a = {array, grid, echotest::medium(arena), arena.scalar(6), arena.scalar(1e6)};
        if (apodized()) a.push_back(arena.scalar(0));
        return a;
    }

    std::string error(const Args& a, std::vector<mxArray*>* out = nullptr) {
        mexhost::Plugin plugin(mexhost::plugin_path(GetParam()));
        return testutil::call_error(plugin, arena, 1, a, out);
    }

    // The complex field of a call, value for value.
    std::vector<double> field(const Args& a) {
        std::vector<mxArray*> out;
        EXPECT_EQ(error(a, &out), "") << GetParam();
        if (out.empty()) return {};
        const mxComplexDouble* p = mxGetComplexDoubles(out[0]);
        std::vector<double> v;
        for (std::size_t i = 0; i < mxGetNumberOfElements(out[0]); ++i) {
            v.push_back(p[i].real);
            v.push_back(p[i].imag);
        }
        return v;
    }

    mxArray* list(std::vector<mwSize> dims, const std::vector<double>& v) {
        return arena.structure({{"coordinates", arena.real(std::move(dims), v)}});
    }
};

TEST_P(CwShapes, ThreeValuesAndPointListsAreRefusedNamingTheValue) {
    const double inf = INFINITY;
    const std::string three = "must hold three values, a row or a column, not a ";
    const std::string shape = "Coordinate grid field \"coordinates\" must be an M x 3 array, one point (x, y, z) per row, not a ";
    auto point = [](int i) {
        const std::string n = std::to_string(i);
        return "Coordinate grid field \"coordinates\" must hold finite numbers: point " + n + " (row " + n + ") does not.";
    };
    mxArray* grid = list({1, 3}, {0, 0, 5e-3});
    auto element_with = [&](mwIndex e, const char* field, mxArray* v) {
        mxArray* a = elements();
        set_field(a, e, field, v);
        return a;
    };
    const char* grid_fields[] = {"coordinates"};
    mxArray* two_grids = arena.own(mxCreateStructMatrix(1, 2, 1, grid_fields));
    mxSetField(two_grids, 0, "coordinates", triple_value({1, 3}, {0, 0, 5e-3}));
    mxSetField(two_grids, 1, "coordinates", triple_value({1, 3}, {0, 0, 6e-3}));
    struct Case {
        const char* what;
        const mxArray* array;
        const mxArray* grid;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"center 1 x 4", element_with(0, "center", triple_value({1, 4}, {1e-3, 0, 0, 7})), grid,
         "Transducer element 1: field \"center\" " + three + "1 x 4 array."},
        {"euler 2 x 3", element_with(1, "euler", triple_value({2, 3}, {0.1, 0, 0.2, 0, 0.3, 0})), grid,
         "Transducer element 2: field \"euler\" " + three + "2 x 3 array."},
        {"center 3 x 2", element_with(0, "center", triple_value({3, 2}, {0, 0, 0, 0, 0, 0})), grid,
         "Transducer element 1: field \"center\" " + three + "3 x 2 array."},
        {"complex euler", element_with(1, "euler", triple_value({1, 3}, {0, 0, 0}, -1e-3, true)), grid,
         "Transducer element 2: field \"euler\" must hold three real values."},
        {"transposed list of 4 points", elements(), list({3, 4}, {0, 0, 5e-3, 0, 0, 6e-3, 0, 0, 7e-3, 0, 0, 8e-3}),
         shape + "3 x 4 array."},
        {"2 x 3 x 2 list", elements(), list({2, 3, 2}, std::vector<double>(12, 5e-3)), shape + "2 x 3 x 2 array."},
        {"NaN, Inf and -Inf points", elements(), list({4, 3}, {0, 0, 0, 0, 0, 0, 0, 0, NAN, inf, -inf, 5e-3}), point(1)},
        {"Inf in point 2", elements(), list({2, 3}, {0, inf, 0, 0, 5e-3, 5e-3}), point(2)},
        {"two grids", elements(), two_grids, "Coordinate grid must be one structure, not a 1 x 2 structure array."},
    };
    for (const Case& c : cases) EXPECT_EQ(error(args(c.array, c.grid)), c.message) << GetParam() << ": " << c.what;
}

// A 3 x 3 list is three points by rows: its field equals the fields of its
// rows given one at a time.  Complex values whose imaginary parts are all zero,
// and a center or euler given as a column, read as the real row.
TEST_P(CwShapes, ListsReadByRowsAndZeroImaginaryPartsAsReal) {
    const std::vector<std::vector<double>> points = {{0.2e-3, 0, 4e-3}, {-0.5e-3, 0.3e-3, 6e-3}, {1e-3, -1e-3, 5e-3}};
    std::vector<double> v(9);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < 3; ++k) v[i + 3 * k] = points[i][k];
    mxArray* array = elements();
    const std::vector<double> all = field(args(array, list({3, 3}, v)));
    ASSERT_EQ(all.size(), 6u) << GetParam();
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<double> one = field(args(array, list({1, 3}, points[i])));
        ASSERT_EQ(one.size(), 2u);
        EXPECT_EQ(one[0], all[2 * i]) << GetParam() << ": point " << i + 1;
        EXPECT_EQ(one[1], all[2 * i + 1]) << GetParam() << ": point " << i + 1;
    }
    mxArray* complex_list = arena.structure({{"coordinates", arena.own(triple_value({3, 3}, v, 0.0, true))}});
    EXPECT_EQ(field(args(array, complex_list)), all) << GetParam() << ": complex list";

    const std::vector<double> c = {0.3e-3, -0.2e-3, 0.1e-3}, e = {0.05, 0.1, -0.2};
    auto placed = [&](mxArray* center, mxArray* euler) {
        mxArray* a = elements();
        set_field(a, 1, "center", center);
        set_field(a, 1, "euler", euler);
        return field(args(a, list({3, 3}, v)));
    };
    const std::vector<double> row = placed(triple_value({1, 3}, c), triple_value({1, 3}, e));
    EXPECT_NE(row, all) << GetParam() << ": the placement changes the field";
    EXPECT_EQ(placed(triple_value({3, 1}, c), triple_value({3, 1}, e)), row) << GetParam() << ": columns";
    EXPECT_EQ(placed(triple_value({1, 3}, c, 0.0, true), triple_value({1, 3}, e, 0.0, true)), row)
        << GetParam() << ": complex with zero imaginary parts";
}

INSTANTIATE_TEST_SUITE_P(CwPlugins, CwShapes, ::testing::Values("floatwave", "lanewave", "taperwave"));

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
