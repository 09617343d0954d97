// The nearfield imaging plug-ins (glideduet, glidechannels, glidesum,
// fluxchannels): every refusal in the order the arguments are checked, fs_sim
// included, and which message wins when two faults meet.
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace echotest;

namespace {

using Args = std::vector<const mxArray*>;

// arguments is the largest count accepted. count_message is the exact text expected when the count
// is outside the plug-in's range.
struct Plugin {
    const char* name;
    int arguments;  // the largest count accepted
    const char* count_message;
};

// glideduet takes dec_factor at index 9 and fs_sim at 10. glidechannels and glidesum take fs_sim
// at 9. fluxchannels takes neither and accepts only 9.
const Plugin kPlugins[] = {
    {"glideduet", 11, "This function requires 10 or 11 arguments. See the documentation for details.\n"},
    {"glidechannels", 10, "This function requires 9 or 10 arguments. See the documentation for details.\n"},
    {"glidesum", 10, "This function requires 9 or 10 arguments. See the documentation for details.\n"},
    {"fluxchannels", 9, "This function requires 9 arguments. See the documentation for details.\n"},
};

class GlideRefusals : public ::testing::TestWithParam<Plugin> {
public:
    Arena arena;
    const double fs = 50e6;

    // The full argument list of the plug-in: one rectangle per side, one
    // scatterer, one A-line, dec_factor 1 and fs_sim 2 fs where they apply.
    Args base() {
        // imaging_arguments gives nine arguments. glideduet then gains dec_factor 1, and every
        // plug-in accepting more than nine gains fs_sim = 100 MHz last.
        const Plugin& p = GetParam();
        mxArray* el = transducer_array(arena, {rect(0.0, {1.0}, {0.0})});
        Args a = imaging_arguments(arena, el, el, scatterers(arena, {{0.0, 0.0, 4e-3, 1.0}}), fs, 4, 1,
                                   pulse(arena, 5e6, 0.4e-6), pulse(arena, 5e6, 0.4e-6));
        if (std::string(p.name) == "glideduet") a.push_back(arena.scalar(1));
        if (p.arguments > 9) a.push_back(arena.scalar(2 * fs));
        return a;
    }
    // This is the last slot: 10 for glideduet and 9 for glidechannels or glidesum. Cases that
    // write it are skipped for fluxchannels.
    std::size_t fs_sim_index() const { return static_cast<std::size_t>(GetParam().arguments - 1); }

    // The plug-in is loaded afresh for each call. An empty string means the call was accepted.
    std::string error(int nlhs, const Args& args) {
        mexhost::Plugin plugin(mexhost::plugin_path(GetParam().name));
        return testutil::call_error(plugin, arena, nlhs, args);
    }
};

struct Case {
    const char* what;
    int nlhs;
    std::function<void(GlideRefusals&, Args&)> change;
    std::string message;
    // Cases marked with_fs_sim are skipped where the plug-in has no fs_sim, and duet_only cases
    // run only for glideduet.
    bool with_fs_sim = false;  // only for the plug-ins that take fs_sim
    bool duet_only = false;
};

// Each case alters a fresh full argument list, so only its intended faults are present and the
// message shows which check runs first.
TEST_P(GlideRefusals, EachFaultInTheOrderOfTheChecks) {
    const Plugin& p = GetParam();
    const bool has_fs_sim = p.arguments > 9;
    const bool duet = std::string(p.name) == "glideduet";
    // A side none of whose elements has a nonzero amplitude.
    auto zero_side = [](GlideRefusals& t) {
        return transducer_array(t.arena, {rect(0.0, {0.0}, {0.0}), rect(1e-3, {0.0}, {0.0})});
    };
    // "one argument short" pops two arguments, because glideduet still accepts 10 after a single
    // pop.
    const std::vector<Case> cases = {
        {"no output", 0, [](GlideRefusals&, Args&) {}, "This function requires one or two output parameters.\n"},
        {"three outputs", 3, [](GlideRefusals&, Args&) {}, "This function requires one or two output parameters.\n"},
        {"one argument short", 1, [](GlideRefusals&, Args& a) { a.pop_back(); a.pop_back(); }, p.count_message},
        {"one argument more", 1, [](GlideRefusals& t, Args& a) { a.push_back(t.arena.scalar(1)); }, p.count_message},
        {"transmit array", 1, [](GlideRefusals& t, Args& a) { a[0] = t.arena.scalar(1); },
         "Transducer array must be a MATLAB structure.\n"},
        {"receive array", 1, [](GlideRefusals& t, Args& a) { a[1] = t.arena.scalar(1); },
         "Transducer array must be a MATLAB structure.\n"},
        {"scatterers", 1, [](GlideRefusals& t, Args& a) { a[2] = t.arena.scalar(1); },
         "Scatterer array must be a MATLAB structure.\n"},
        {"medium", 1, [](GlideRefusals& t, Args& a) { a[3] = t.arena.scalar(1); }, "Medium must be a MATLAB structure.\n"},
        {"fs", 1, [](GlideRefusals& t, Args& a) { a[4] = t.arena.complex({1, 1}, {{50e6, 1.0}}); },
         "fs must be be a real number.\n"},
        {"ndiv", 1, [](GlideRefusals& t, Args& a) { a[5] = t.arena.text("4"); }, "ndiv must be a real number.\n"},
        {"A-lines complex", 1, [](GlideRefusals& t, Args& a) { a[6] = t.arena.complex({1, 1}, {{1.0, 1.0}}); },
         "Number of A-lines must be a real number."},
        {"A-lines 0.9", 1, [](GlideRefusals& t, Args& a) { a[6] = t.arena.scalar(0.9); },
         "Number of A-lines must be greater than zero."},
        {"dec_factor", 1, [](GlideRefusals& t, Args& a) { a[9] = t.arena.scalar(0.9); },
         "dec_factor must be a real number greater than 1.\n", false, true},
        {"dec_factor 2^31", 1, [](GlideRefusals& t, Args& a) { a[9] = t.arena.scalar(2147483648.0); },
         "dec_factor is too large: it must be less than 2147483648.", false, true},
        // Geometry that is not finite reaches neither the pre-passes nor fs_sim.
        {"shape NUL before fs_sim", 1,
         [](GlideRefusals& t, Args& a) {
             Element e = rect(0.0, {1.0}, {0.0});
             // The length of 5 keeps the trailing NUL inside the shape string. It must be refused
             // as an invalid shape before the zero fs_sim is checked.
             e.shape = std::string("rect\0", 5);
             a[1] = transducer_array(t.arena, {e});
             a[t.fs_sim_index()] = t.arena.scalar(0.0);
         },
         "Invalid transducer shape identifier.\n", true},
        // The pulses' values are scanned (a time in proportion to their length in
        // samples) only after every size of the run has been checked.
        {"fs_sim before excitation values", 1,
         [](GlideRefusals& t, Args& a) {
             // The next case shows this pulse is refused on its values. Here the zero fs_sim must
             // be reported first.
             a[7] = pulse(t.arena, 5e6, 0.4e-6, 3, 1.0, -2147483648.0);
             a[t.fs_sim_index()] = t.arena.scalar(0.0);
         },
         "fs_sim must be a real number greater than 0.\n", true},
        {"excitation values", 1,
         [](GlideRefusals& t, Args& a) { a[7] = pulse(t.arena, 5e6, 0.4e-6, 3, 1.0, -2147483648.0); },
         "Excitation function gives values that are not finite numbers."},
        {"shape", 1,
         [](GlideRefusals& t, Args& a) {
             Element e = rect(0.0, {1.0}, {0.0});
             // The shape name is matched with its case, so upper case is refused.
             e.shape = "RECT";
             a[1] = transducer_array(t.arena, {e});
         },
         "Invalid transducer shape identifier.\n"},
        {"time delay count", 1,
         [](GlideRefusals& t, Args& a) { a[0] = transducer_array(t.arena, {rect(0.0, {1.0}, {0.0, 1e-7})}); },
         "Incorrect number of time delay values."},
        {"fs_sim zero", 1, [](GlideRefusals& t, Args& a) { a[t.fs_sim_index()] = t.arena.scalar(0.0); },
         "fs_sim must be a real number greater than 0.\n", true},
        {"fs_sim text", 1, [](GlideRefusals& t, Args& a) { a[t.fs_sim_index()] = t.arena.text("fast"); },
         "fs_sim must be a real number greater than 0.\n", true},
        {"fs_sim negative", 1, [](GlideRefusals& t, Args& a) { a[t.fs_sim_index()] = t.arena.scalar(-100e6); },
         "deltat must be greater or equal to 0.\n", true},
        {"no scatterer", 1,
         [](GlideRefusals& t, Args& a) { a[2] = scatterers(t.arena, {}); }, "At least one scatterer required.\n"},
        {"no transmit amplitude", 1, [&](GlideRefusals& t, Args& a) { a[0] = zero_side(t); },
         "At least one non-zero transmit transducer amplitude required.\n"},
        {"no receive amplitude", 1, [&](GlideRefusals& t, Args& a) { a[1] = zero_side(t); },
         "At least one non-zero receive transducer amplitude required.\n"},
        // Two faults: the earlier check decides.
        {"shape before fs_sim", 1,
         [](GlideRefusals& t, Args& a) {
             Element e = rect(0.0, {1.0}, {0.0});
             // A trailing space makes the shape invalid.
             e.shape = "rect ";
             a[0] = transducer_array(t.arena, {e});
             a[t.fs_sim_index()] = t.arena.scalar(0.0);
         },
         "Invalid transducer shape identifier.\n", true},
        {"fs_sim before scatterer count", 1,
         [](GlideRefusals& t, Args& a) {
             a[2] = scatterers(t.arena, {});
             // A NaN fs_sim is refused before the empty scatterer list is counted.
             a[t.fs_sim_index()] = t.arena.scalar(NAN);
         },
         "fs_sim must be a real number greater than 0.\n", true},
        {"scatterer count before amplitudes", 1,
         [&](GlideRefusals& t, Args& a) {
             a[2] = scatterers(t.arena, {});
             // Both the scatterer list and the transmit amplitudes are faulty, and the scatterer
             // count is reported.
             a[0] = zero_side(t);
         },
         "At least one scatterer required.\n"},
        {"transmit before receive amplitudes", 1,
         [&](GlideRefusals& t, Args& a) {
             a[0] = zero_side(t);
             // With both sides silent, only the transmit side is named.
             a[1] = zero_side(t);
         },
         "At least one non-zero transmit transducer amplitude required.\n"},
    };
    for (const Case& c : cases) {
        if (c.with_fs_sim && !has_fs_sim) continue;
        if (c.duet_only && !duet) continue;
        Args args = base();
        c.change(*this, args);
        EXPECT_EQ(error(c.nlhs, args), c.message) << p.name << ": " << c.what;
    }
}

TEST_P(GlideRefusals, FsSimIsOptional) {
    Args args = base();
    // Only plug-ins that take fs_sim drop it, since fluxchannels' last argument is required.
    if (GetParam().arguments > 9) args.pop_back();
    EXPECT_EQ(error(2, args), "");
    // The full list must also be accepted with a single output.
    EXPECT_EQ(error(1, base()), "");
}

// Each instance is named after its plug-in, so failures show which plug-in refused.
INSTANTIATE_TEST_SUITE_P(NearfieldPlugins, GlideRefusals, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<Plugin>& info) { return std::string(info.param.name); });

}  // namespace
