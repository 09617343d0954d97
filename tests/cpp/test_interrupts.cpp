// Interrupting long calls: every plug-in polls the host's interrupt flag
// through its long loops, so that a call that would run for minutes or hours
// ends soon after an interrupt (Ctrl-C in Octave and MATLAB, the project host's
// request_interrupt here), its memory given back, and the next call answers as
// the same call does before.
#include "cw_fixture.h"
#include "echo_fixture.h"
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using testutil::Arena;

namespace {

// A call's arguments, built in an arena of the caller's.
using Arguments = std::function<std::vector<const mxArray*>(Arena&)>;

struct LongCall {
    const char* label;
    const char* plugin;
    Arguments arguments;  // a call that runs for minutes or more
    Arguments small;      // a call of the same plug-in that answers at once
};

std::vector<const mxArray*> cw(Arena& a, const char* shape, const mxArray* grid, double ndiv, bool taper) {
    testutil::ElementSpec e{shape, {}, {0, 0, 0}, {0, 0, 0}};
    if (std::strcmp(shape, "rect") == 0) e.scalars = {{"width", 1e-3}, {"height", 2e-3}};
    else e.scalars = {{"radius", 1e-3}};
    std::vector<const mxArray*> args = {testutil::transducer_array(a, {e}), grid, testutil::medium(a, 1540, 1000, 0.5),
                                        a.scalar(ndiv), a.scalar(1e6)};
    if (taper) args.push_back(a.scalar(1));
    return args;
}

const mxArray* one_point(Arena& a) { return testutil::point_list(a, {{0.2e-3, 0.1e-3, 10e-3}}); }

// 1000 x 1000 points in front of the face.
const mxArray* wide_lattice(Arena& a) { return testutil::lattice(a, -5e-3, 5e-3, -5e-3, 5e-3, 10e-3, 10e-3, {1e-5, 1e-5, 0}); }

// 1001 points along x in front of the face.
const mxArray* row_of_points(Arena& a) { return testutil::lattice(a, -5e-3, 5e-3, 0, 0, 10e-3, 10e-3, {1e-5, 0, 0}); }

std::vector<const mxArray*> warm(Arena& a, mwSize n, double iterations) {
    std::vector<std::complex<double>> p(n * n * n, {1e5, 0.0});
    return {a.complex({n, n, n}, p), testutil::medium(a), a.scalar(1e-4), a.scalar(1e-4), a.scalar(1e-4),
            a.scalar(iterations)};
}

// A linear array of elements each side, one A-line, scatterers on a line in
// front of it; rf of every plug-in (dec_factor 1 where it takes one).
std::vector<const mxArray*> imaging(Arena& a, const echotest::ImagingPlugin& p, int elements, int scatterers,
                                    double fs) {
    std::vector<echotest::Element> array;
    for (int e = 0; e < elements; ++e) array.push_back(echotest::rect((e - elements / 2) * 0.3e-3, {1.0}, {0.0}));
    std::vector<std::vector<double>> points;
    for (int s = 0; s < scatterers; ++s) points.push_back({0.1e-3 * (s % 7), 0.0, 10e-3 + 1e-6 * s, 1.0});
    mxArray* tx = echotest::transducer_array(a, array);
    mxArray* pulse = echotest::pulse(a, 5e6, 0.6e-6, 2);
    std::vector<const mxArray*> args =
        echotest::imaging_arguments(a, tx, tx, echotest::scatterers(a, points), fs, 4, 1, pulse, pulse);
    if (p.dec_factor) args.push_back(a.scalar(1));
    return args;
}

std::vector<LongCall> long_calls() {
    std::vector<LongCall> calls = {
        // The quadrature rule of 1e5 nodes alone takes half a minute.
        {"lanewave_rule", "lanewave", [](Arena& a) { return cw(a, "rect", one_point(a), 1e5, false); },
         [](Arena& a) { return cw(a, "rect", one_point(a), 8, false); }},
        {"lanewave_points", "lanewave", [](Arena& a) { return cw(a, "rect", wide_lattice(a), 400, false); },
         [](Arena& a) { return cw(a, "rect", one_point(a), 8, false); }},
        {"floatwave_points", "floatwave", [](Arena& a) { return cw(a, "rect", wide_lattice(a), 100, false); },
         [](Arena& a) { return cw(a, "rect", one_point(a), 8, false); }},
        // 9e6 terms in each point's Rayleigh sum, half a second or so.
        {"taperwave_rings", "taperwave", [](Arena& a) { return cw(a, "circ", row_of_points(a), 3000, true); },
         [](Arena& a) { return cw(a, "circ", one_point(a), 8, true); }},
        {"warmfield_sweeps", "warmfield", [](Arena& a) { return warm(a, 100, 1e6); },
         [](Arena& a) { return warm(a, 5, 3); }},
    };
    // 1e5 scatterers: echosum, the quickest of these, runs some 16 s alone, fifty times
    // the instant of the interrupt, so that a machine several times faster
    // still interrupts it.
    for (const echotest::ImagingPlugin& p : echotest::kImagingPlugins) {
        calls.push_back({p.name, p.name, [p](Arena& a) { return imaging(a, p, 32, 100000, 100e6); },
                         [p](Arena& a) { return imaging(a, p, 2, 1, 100e6); }});
    }
    return calls;
}

std::vector<double> values_of(const mxArray* a) {
    const std::size_t n = mxGetNumberOfElements(a) * (mxIsComplex(a) ? 2 : 1);
    const double* p = mxIsComplex(a) ? reinterpret_cast<const double*>(mxGetComplexDoubles(a)) : mxGetPr(a);
    return std::vector<double>(p, p + n);
}

// The values of the small call's first output.
std::vector<double> small_answer(const LongCall& c) {
    Arena arena;
    mexhost::Plugin plugin{mexhost::plugin_path(c.plugin)};
    std::vector<mxArray*> out;
    EXPECT_EQ(testutil::call_error(plugin, arena, 1, c.small(arena), &out), "") << c.label;
    return out.empty() ? std::vector<double>() : values_of(out[0]);
}

class LongCallInterrupt : public ::testing::TestWithParam<LongCall> {
protected:
    void TearDown() override { mexhost::clear_interrupt(); }
};

TEST_P(LongCallInterrupt, EndsWithItsMemoryGivenBackAndTheNextCallAnswersAsBefore) {
    const LongCall& c = GetParam();
    const std::vector<double> before = small_answer(c);
    mexhost::Plugin plugin{mexhost::plugin_path(c.plugin)};
    Arena arena;
    const std::vector<const mxArray*> args = c.arguments(arena);
    const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();

    // The interrupt comes while the call runs, as Ctrl-C does.
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mexhost::request_interrupt();
    });
    bool interrupted = false;
    const auto start = std::chrono::steady_clock::now();
    try {
        std::vector<mxArray*> out = plugin.call(1, args);
        for (mxArray* o : out) mxDestroyArray(o);
    } catch (const mexhost::Interrupted&) {
        interrupted = true;
    } catch (const mexhost::CallError& e) {
        ADD_FAILURE() << c.label << " ended with: " << e.message();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    user.join();
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_TRUE(interrupted) << c.label << " ran to its end (" << seconds << " s) without acting on the interrupt";
    EXPECT_FALSE(mexhost::interrupt_pending()) << "the call acted on the interrupt without taking it";
    EXPECT_EQ(mexhost::live_blocks(), blocks) << c.label;
    EXPECT_EQ(mexhost::live_arrays(), arrays) << c.label;
    EXPECT_EQ(small_answer(c), before) << c.label;
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, LongCallInterrupt, ::testing::ValuesIn(long_calls()),
                         [](const ::testing::TestParamInfo<LongCall>& info) { return std::string(info.param.label); });

// An interrupt that comes before a call ends it at its first poll; the small
// calls of every plug-in get that far, since each polls before its work.
TEST(PendingInterrupt, EndsTheNextCallOfEveryPluginAndIsTakenWithIt) {
    for (const LongCall& c : long_calls()) {
        const std::vector<double> before = small_answer(c);
        mexhost::Plugin plugin{mexhost::plugin_path(c.plugin)};
        Arena arena;
        const std::vector<const mxArray*> args = c.small(arena);
        const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
        mexhost::request_interrupt();
        EXPECT_THROW(plugin.call(1, args), mexhost::Interrupted) << c.label;
        mexhost::clear_interrupt();
        EXPECT_EQ(mexhost::live_blocks(), blocks) << c.label;
        EXPECT_EQ(mexhost::live_arrays(), arrays) << c.label;
        EXPECT_EQ(small_answer(c), before) << c.label;
    }
}

}  // namespace
