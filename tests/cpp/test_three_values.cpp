// Three-value fields are read by one rule wherever they appear: an element's
// "center" and "euler" in the CW and the imaging plug-ins, and a lattice's
// "delta".  A faulty value gets the same problem text in every reader, after the
// name of what holds it: "Transducer element 2: field ...", "Transmit
// transducer element 1: field ...", "Coordinate grid field "delta" ...", and
// nothing is printed.
#include "core/coordinate_grid.h"
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using testutil::Arena;

namespace {

using Args = std::vector<const mxArray*>;

// A faulty value and the problem every reader names.  lattice_delta is false for
// the values whose count the lattice reader refuses first with its own lines.
struct Fault {
    const char* what;
    std::function<mxArray*()> value;  // null: the field is left unset
    std::string problem;
    bool lattice_delta;
};

mxArray* doubles(std::vector<mwSize> dims, const std::vector<double>& v) {
    mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL);
    for (std::size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = v[i];
    return a;
}

std::vector<Fault> faults() {
    const std::string real = "must hold three real values.";
    const std::string three = "must hold three values, a row or a column, not a ";
    return {
        {"unset", nullptr, "is missing.", false},
        {"empty", [] { return doubles({0, 0}, {}); }, real, false},
        {"1 x 2", [] { return doubles({1, 2}, {1e-3, 0}); }, real, false},
        {"text of three characters", [] { return mxCreateString("abc"); }, real, true},
        {"complex, a non-zero imaginary part",
         [] {
             mxArray* a = mxCreateNumericMatrix(1, 3, mxDOUBLE_CLASS, mxCOMPLEX);
             mxGetComplexDoubles(a)[1] = {1e-3, -1e-3};
             return a;
         },
         real, true},
        {"sparse 1 x 3",
         [] { return mxCreateSparse(1, 3, 3, mxREAL); },
         real, true},
        {"structure 1 x 3", [] { return mxCreateStructMatrix(1, 3, 0, nullptr); }, real, true},
        {"1 x 4", [] { return doubles({1, 4}, {1e-3, 0, 0, 7}); }, three + "1 x 4 array.", false},
        {"3 x 2", [] { return doubles({3, 2}, {0, 0, 0, 0, 0, 0}); }, three + "3 x 2 array.", false},
        {"1 x 1 x 3", [] { return doubles({1, 1, 3}, {1e-3, 1e-3, 1e-3}); }, three + "1 x 1 x 3 array.", true},
        {"NaN", [] { return doubles({1, 3}, {1e-3, NAN, 1e-3}); }, "must hold three finite numbers.", true},
        {"-Inf in a column", [] { return doubles({3, 1}, {-INFINITY, 1e-3, 1e-3}); }, "must hold three finite numbers.",
         true},
    };
}

// Sets field of element e of structure array s to v (null: unset), destroying
// the old value as MATLAB leaves that to the caller.
void replace_field(mxArray* s, mwIndex e, const char* field, mxArray* v) {
    mxDestroyArray(mxGetField(s, e, field));
    mxSetField(s, e, field, v);
}

// Two 1 x 0.5 mm rectangles, 1 mm apart, with field of element e replaced by v.
mxArray* two_elements(Arena& arena, mwIndex e, const char* field, mxArray* v) {
    mxArray* a =
        echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0}), echotest::rect(1e-3, {1.0}, {0.0})});
    replace_field(a, e, field, v);
    return a;
}

// The message and the printed text of one plug-in call.
std::string refusal(const char* name, Arena& arena, const Args& args, std::string* printed) {
    mexhost::Plugin plugin(mexhost::plugin_path(name));
    mexhost::clear_transcript();
    const std::string message = testutil::call_error(plugin, arena, 1, args);
    *printed = mexhost::printed();
    return message;
}

TEST(ThreeValues, CenterAndEulerHaveOneWordingInTheCwAndTheImagingPlugins) {
    Arena arena;
    const mxArray* grid = arena.structure({{"coordinates", arena.real({1, 3}, {0, 0, 5e-3})}});
    for (const Fault& f : faults()) {
        for (const char* field : {"center", "euler"}) {
            const std::string where = std::string(f.what) + ", " + field;
            for (const char* cw : {"floatwave", "lanewave"}) {
                mxArray* array = two_elements(arena, 1, field, f.value ? f.value() : nullptr);
                std::string printed;
                EXPECT_EQ(refusal(cw, arena, {array, grid, echotest::medium(arena), arena.scalar(4), arena.scalar(1e6)},
                                  &printed),
                          std::string("Transducer element 2: field \"") + field + "\" " + f.problem)
                    << cw << ": " << where;
                EXPECT_EQ(printed, "") << cw << ": " << where;
            }
            for (const echotest::ImagingPlugin& p : echotest::kImagingPlugins) {
                // The transmit side's first element, then the receive side's second.
                for (int side = 0; side < 2; ++side) {
                    const mwIndex e = side == 0 ? 0 : 1;
                    mxArray* faulty = two_elements(arena, e, field, f.value ? f.value() : nullptr);
                    mxArray* good = echotest::transducer_array(arena, {echotest::rect(0.0, {1.0}, {0.0})});
                    Args args = echotest::imaging_arguments(
                        arena, side == 0 ? faulty : good, side == 0 ? good : faulty,
                        echotest::scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}), 50e6, 4, 1,
                        echotest::pulse(arena, 5e6, 0.6e-6), echotest::pulse(arena, 5e6, 0.6e-6));
                    if (p.dec_factor) args.push_back(arena.scalar(1));
                    const std::string who =
                        side == 0 ? "Transmit transducer element 1" : "Receive transducer element 2";
                    std::string printed;
                    EXPECT_EQ(refusal(p.name, arena, args, &printed),
                              who + ": field \"" + field + "\" " + f.problem)
                        << p.name << ": " << where;
                    EXPECT_EQ(printed, "") << p.name << ": " << where;
                }
            }
        }
    }
}

// The lattice of x in [0, 0.3], y in [-1, 1], z = 0 with the given "delta".
mxArray* lattice(Arena& arena, mxArray* delta) {
    std::vector<std::pair<std::string, mxArray*>> f;
    const char* names[] = {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"};
    const double values[] = {0, 0.3, -1, 1, 0, 0};
    for (int k = 0; k < 6; ++k) f.emplace_back(names[k], arena.scalar(values[k]));
    f.emplace_back("delta", arena.own(delta));
    return arena.structure(f);
}

// The points the grid reader builds from s, {x, y, z} each, or its message.
std::string read_lattice(const mxArray* s, std::vector<std::vector<double>>* points, std::string* printed) {
    mexhost::clear_transcript();
    const std::string message = testutil::call_error([&] {
        CoordinateGrid g;
        g.allocate_memory_and_set_values(&s);
        for (int i = 0; i < g.npoints; ++i) {
            const CartesianCoordinate p = g.spatial_index_value(i);
            points->push_back({p.x, p.y, p.z});
        }
    });
    *printed = mexhost::printed();
    return message;
}

// "delta" follows the rule of "center" and "euler" once its count of three is
// found: a 1 x 1 x 3 array, a text, a complex or sparse value and a value that
// is not finite are refused naming the field and printing nothing.
TEST(ThreeValues, LatticeStepsFollowTheSameRule) {
    Arena arena;
    for (const Fault& f : faults()) {
        if (!f.lattice_delta) continue;
        std::vector<std::vector<double>> points;
        std::string printed;
        EXPECT_EQ(read_lattice(lattice(arena, f.value()), &points, &printed),
                  "Coordinate grid field \"delta\" " + f.problem)
            << f.what;
        EXPECT_EQ(printed, "") << f.what;
    }
}

}  // namespace
