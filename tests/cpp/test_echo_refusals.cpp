// The argument checks of echoduet, echochannels and echosum: every refusal in the
// order the plug-ins check, with its exact message and printed line.
#include "echo_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>

using namespace echotest;

namespace {

// Sampling rate of every valid call, and the base of the sampled-excitation step 1/kFs. For
// example, the "pulse shorter than a sample" case uses 0.5 / kFs = 10 ns.
constexpr double kFs = 50e6;

// Fixture shared by all tests below. gtest builds a fresh object for each TEST_F, so each test
// reloads the three plug-ins and gets its own arena for building argument arrays.
class EchoRefusals : public ::testing::Test {
public:
    // duet takes ten arguments and channels and sum take nine, as the tests below require. All
    // three share the same front-end checks on the first nine.
    mexhost::Plugin duet{mexhost::plugin_path("echoduet")};
    mexhost::Plugin channels{mexhost::plugin_path("echochannels")};
    mexhost::Plugin sum{mexhost::plugin_path("echosum")};
    // Every argument array in these tests is made through this arena, and it is also handed to
    // call_error.
    Arena arena;

    // A valid echoduet call with nal A-lines: one rectangle per side.
    std::vector<const mxArray*> valid(int nal = 1) {
        // One amplitude and one time delay per A-line for each element, so the counts match nal
        // and pass the per-A-line count checks.
        std::vector<double> ones(static_cast<std::size_t>(nal), 1.0), zeros(static_cast<std::size_t>(nal), 0.0);
        // The cases use argument indices 0 transmit array, 1 receive array, 2 scatterers, 3
        // medium, 4 fs, 5 ndiv (4 here), 6 A-lines, 7 transmit excitation and 8 receive
        // excitation. One scatterer sits on axis at 5.1 mm with amplitude 1.
        std::vector<const mxArray*> a = imaging_arguments(
            arena, transducer_array(arena, {rect(0, ones, zeros)}), transducer_array(arena, {rect(0, ones, zeros)}),
            scatterers(arena, {{0, 0, 5.1e-3, 1}}), kFs, 4, nal, pulse(arena, 5e6, 0.61e-6),
            pulse(arena, 5e6, 0.61e-6));
        // Appends dec_factor 1 as argument 9, the tenth. Tests for the nine-argument plug-ins drop
        // it again with pop_back or end() - 1.
        a.push_back(arena.scalar(1));
        return a;
    }

    // Clears the transcript first, so printed() afterwards holds only this call's output. The
    // result is the refusal text, and it is "" when the call succeeds, as the nine-argument check
    // of channels and sum relies on.
    std::string error(const mexhost::Plugin& p, int nlhs, const std::vector<const mxArray*>& args) {
        mexhost::clear_transcript();
        return testutil::call_error(p, arena, nlhs, args);
    }
};

// One refusal case. change turns a valid one-A-line call into a faulty one by editing the
// arguments and/or the output count. message is the exact error text and printed is the exact text
// written before it ("" when nothing is printed).
struct Case {
    const char* name;
    // Gets the fixture so it can build arrays with its arena at the moment the case runs, not when
    // the list is built.
    std::function<void(EchoRefusals&, std::vector<const mxArray*>&, int&)> change;
    const char* message;
    const char* printed;
};

// Runs every case against duet. The list follows the order in which the plug-in checks, and the "X
// before Y" cases put two faults into one call to show which refusal is reported first.
TEST_F(EchoRefusals, EveryRefusalOfTheFrontEndInOrder) {
    // The same text serves both nine and eleven arguments, so the check counts arguments exactly
    // rather than as a minimum.
    const char* const count10 = "This function requires 10 arguments. See the documentation for details.\n";
    // Builds a change that puts a freshly made array in argument slot i, leaving the other nine
    // valid.
    auto set = [](int i, std::function<const mxArray*(EchoRefusals&)> make) {
        return [i, make](EchoRefusals& t, std::vector<const mxArray*>& a, int&) { a[i] = make(t); };
    };
    // Builds a change that replaces the transmit (side 0) or receive (side 1) array. skip names
    // fields left out of every element structure, e.g. "shape", "width" or "center".
    auto elements = [](int side, std::vector<Element> e, std::string skip = "") {
        return [side, e, skip](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
            a[side] = transducer_array(t.arena, e, skip);
        };
    };
    // Rebuilds the whole valid call with nal A-lines before more edits it. This is needed because
    // amplitude and delay counts are judged against the A-line count, and valid() alone gives one.
    auto with_alines = [](int nal, std::function<void(EchoRefusals&, std::vector<const mxArray*>&)> more) {
        return [nal, more](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
            a = t.valid(nal);
            more(t, a);
        };
    };
    // Shape texts that differ from a valid one only by case, a trailing blank, an underscore or
    // length. The ten-character "rectangles" is refused with "Unable to read transducer shape"
    // instead of "Invalid transducer shape identifier", so the length check comes before the
    // match.
    Element bad_case = rect(0, {1}, {0});
    bad_case.shape = "RECT";
    Element blank = rect(0, {1}, {0});
    blank.shape = "rect ";
    Element underscore = rect(0, {1}, {0});
    underscore.shape = "sph_ring";
    Element ten = rect(0, {1}, {0});
    ten.shape = "rectangles";
    // Copies the default rectangle with only its shape text replaced. std::string keeps embedded
    // NUL characters, which the NUL cases need.
    auto shaped = [](const std::string& shape) {
        Element e = rect(0, {1}, {0});
        e.shape = shape;
        return e;
    };
    // Takes e by value and overwrites or adds a single geometry field, so the rest of the element
    // stays valid.
    auto geometry = [](Element e, const std::string& field, double v) {
        e.geometry[field] = v;
        return e;
    };
    // Replaces the whole geometry map, for shapes whose fields differ from a rectangle's.
    auto with_geometry = [](const std::string& shape, std::map<std::string, double> g) {
        Element e = rect(0, {1}, {0});
        e.shape = shape;
        e.geometry = std::move(g);
        return e;
    };
    // Only the first three entries of center and euler are used, one per axis.
    auto placed = [](Element e, std::vector<double> center, std::vector<double> euler) {
        for (int k = 0; k < 3; ++k) e.center[k] = center[k], e.euler[k] = euler[k];
        return e;
    };
    // Shared texts: density and sound speed refusals carry no trailing newline, unlike the older
    // messages.
    const char* const density_message = "Medium field \"density\" must be a finite number greater than 0.";
    const char* const speed_message = "Medium field \"soundspeed\" must be a finite number greater than 0.";
    const char* const excitation_message = "Excitation function gives values that are not finite numbers.";

    // Each entry starts from a fresh valid() call, so a case needs to carry only its own fault or
    // faults.
    const std::vector<Case> cases = {
        {"no output", [](EchoRefusals&, std::vector<const mxArray*>&, int& n) { n = 0; },
         "This function requires one or two output parameters.\n", ""},
        {"three outputs", [](EchoRefusals&, std::vector<const mxArray*>&, int& n) { n = 3; },
         "This function requires one or two output parameters.\n", ""},
        {"nine arguments", [](EchoRefusals&, std::vector<const mxArray*>& a, int&) { a.pop_back(); }, count10, ""},
        {"eleven arguments",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) { a.push_back(t.arena.scalar(1)); }, count10, ""},
        {"transmit array", set(0, [](EchoRefusals& t) { return t.arena.scalar(1); }),
         "Transducer array must be a MATLAB structure.\n", ""},
        {"receive array", set(1, [](EchoRefusals& t) { return t.arena.text("rect"); }),
         "Transducer array must be a MATLAB structure.\n", ""},
        {"scatterers", set(2, [](EchoRefusals& t) { return t.arena.scalar(1); }),
         "Scatterer array must be a MATLAB structure.\n", ""},
        {"medium", set(3, [](EchoRefusals& t) { return t.arena.scalar(1); }), "Medium must be a MATLAB structure.\n",
         ""},
        {"complex fs", set(4, [](EchoRefusals& t) { return t.arena.complex({1, 1}, {{kFs, 1.0}}); }),
         "fs must be be a real number.\n", ""},
        {"text fs", set(4, [](EchoRefusals& t) { return t.arena.text("50e6"); }), "fs must be be a real number.\n",
         ""},
        {"zero fs", set(4, [](EchoRefusals& t) { return t.arena.scalar(0); }), "fs must be greater than 0.\n", ""},
        {"NaN fs", set(4, [](EchoRefusals& t) { return t.arena.scalar(NAN); }), "fs must be greater than 0.\n", ""},
        // dt = 1/fs enters the final scale cubed: 1e-300 would make it infinite,
        // 1e300 zero.
        {"fs 1e-300", set(4, [](EchoRefusals& t) { return t.arena.scalar(1e-300); }),
         "fs must lie between 1e-100 and 1e100.", ""},
        {"fs just below 1e-100", set(4, [](EchoRefusals& t) { return t.arena.scalar(0.999e-100); }),
         "fs must lie between 1e-100 and 1e100.", ""},
        {"fs just above 1e100", set(4, [](EchoRefusals& t) { return t.arena.scalar(1.001e100); }),
         "fs must lie between 1e-100 and 1e100.", ""},
        {"fs Inf", set(4, [](EchoRefusals& t) { return t.arena.scalar(INFINITY); }),
         "fs must lie between 1e-100 and 1e100.", ""},
        {"complex ndiv", set(5, [](EchoRefusals& t) { return t.arena.complex({1, 1}, {{4.0, 1.0}}); }),
         "ndiv must be a real number.\n", ""},
        {"text A-lines", set(6, [](EchoRefusals& t) { return t.arena.text("1"); }),
         "Number of A-lines must be a real number.", ""},
        {"0.9 A-lines", set(6, [](EchoRefusals& t) { return t.arena.scalar(0.9); }),
         "Number of A-lines must be greater than zero.", ""},
        {"ndiv 0", set(5, [](EchoRefusals& t) { return t.arena.scalar(0); }),
         "Specified number of abscissas is less than 1.\n", "Illegal number of abscissas 0\n"},
        // Counts of 2^31 or more are too large; below the 32-bit range they keep
        // the texts of counts below 1.
        {"ndiv Inf", set(5, [](EchoRefusals& t) { return t.arena.scalar(INFINITY); }),
         "ndiv is too large: it must be less than 2147483648.", ""},
        {"ndiv 1e10", set(5, [](EchoRefusals& t) { return t.arena.scalar(1e10); }),
         "ndiv is too large: it must be less than 2147483648.", ""},
        {"ndiv -1e10", set(5, [](EchoRefusals& t) { return t.arena.scalar(-1e10); }),
         "Specified number of abscissas is less than 1.\n", "Illegal number of abscissas -2147483648\n"},
        {"2^31 A-lines", set(6, [](EchoRefusals& t) { return t.arena.scalar(2147483648.0); }),
         "Number of A-lines is too large: it must be less than 2147483648.", ""},
        {"1e10 A-lines", set(6, [](EchoRefusals& t) { return t.arena.scalar(1e10); }),
         "Number of A-lines is too large: it must be less than 2147483648.", ""},
        {"-1e10 A-lines", set(6, [](EchoRefusals& t) { return t.arena.scalar(-1e10); }),
         "Number of A-lines must be greater than zero.", ""},
        {"NaN A-lines", set(6, [](EchoRefusals& t) { return t.arena.scalar(NAN); }),
         "Number of A-lines must be greater than zero.", ""},
        // The size of ndiv is judged where the quadrature is sized, after the A-lines.
        {"A-lines before ndiv size",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // ndiv 1e10 alone is refused as too large, but with 0 A-lines the A-line refusal
             // comes first, since ndiv's size is judged only later.
             a[5] = t.arena.scalar(1e10);
             a[6] = t.arena.scalar(0);
         },
         "Number of A-lines must be greater than zero.", ""},
        // Density and sound speed: finite and above 0, checked as the medium is read.
        {"density 0", set(3, [](EchoRefusals& t) { return medium(t.arena, 0.0); }), density_message, ""},
        {"density -1000", set(3, [](EchoRefusals& t) { return medium(t.arena, -1000.0); }), density_message, ""},
        {"density NaN", set(3, [](EchoRefusals& t) { return medium(t.arena, NAN); }), density_message, ""},
        {"density Inf", set(3, [](EchoRefusals& t) { return medium(t.arena, INFINITY); }), density_message, ""},
        {"sound speed 0", set(3, [](EchoRefusals& t) { return medium(t.arena, kDensity, 0.0); }), speed_message, ""},
        {"sound speed NaN", set(3, [](EchoRefusals& t) { return medium(t.arena, kDensity, NAN); }), speed_message,
         ""},
        {"density before sound speed", set(3, [](EchoRefusals& t) { return medium(t.arena, 0.0, 0.0); }),
         density_message, ""},
        {"medium before fs",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // fs 1e-300 alone is refused for its range, yet the zero density is reported first:
             // the medium is read before fs's range is checked.
             a[3] = medium(t.arena, 0.0);
             a[4] = t.arena.scalar(1e-300);
         },
         density_message, ""},
        // Scatterers: x, y, z and amplitude finite, named by scatterer.
        {"scatterer 2 z NaN",
         set(2, [](EchoRefusals& t) { return scatterers(t.arena, {{0, 0, 5e-3, 1}, {0, 0, NAN, 1}}); }),
         "Scatterer 2: field \"z\" must be a finite number.", ""},
        {"scatterer x Inf", set(2, [](EchoRefusals& t) { return scatterers(t.arena, {{INFINITY, 0, 5e-3, 1}}); }),
         "Scatterer 1: field \"x\" must be a finite number.", ""},
        {"scatterer y -Inf", set(2, [](EchoRefusals& t) { return scatterers(t.arena, {{0, -INFINITY, 5e-3, 1}}); }),
         "Scatterer 1: field \"y\" must be a finite number.", ""},
        {"scatterer amplitude NaN",
         set(2, [](EchoRefusals& t) { return scatterers(t.arena, {{0, 0, 5e-3, 1}, {0, 0, 6e-3, 1}, {0, 0, 7e-3, NAN}}); }),
         "Scatterer 3: field \"amplitude\" must be a finite number.", ""},
        {"scatterer before medium",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // A NaN scatterer z with a zero density gives the scatterer text, so scatterer values
             // are checked before the medium's.
             a[2] = scatterers(t.arena, {{0, 0, NAN, 1}});
             a[3] = medium(t.arena, 0.0);
         },
         "Scatterer 1: field \"z\" must be a finite number.", ""},
        {"excitation type 4", set(7, [](EchoRefusals& t) { return pulse(t.arena, 5e6, 0.61e-6, 4); }),
         "Invalid excitation function type. Please see the documentation for driveset for a list of valid types.\n",
         ""},
        {"dec 0.9", set(9, [](EchoRefusals& t) { return t.arena.scalar(0.9); }),
         "dec_factor must be a real number greater than 1.\n", ""},
        {"dec 1e10", set(9, [](EchoRefusals& t) { return t.arena.scalar(1e10); }),
         "dec_factor is too large: it must be less than 2147483648.", ""},
        {"dec Inf", set(9, [](EchoRefusals& t) { return t.arena.scalar(INFINITY); }),
         "dec_factor is too large: it must be less than 2147483648.", ""},
        {"dec -1e10", set(9, [](EchoRefusals& t) { return t.arena.scalar(-1e10); }),
         "dec_factor must be a real number greater than 1.\n", ""},
        {"complex dec 2", set(9, [](EchoRefusals& t) { return t.arena.complex({1, 1}, {{2.0, 1.0}}); }),
         "dec_factor must be a real number greater than 1.\n", ""},
        {"table size beyond int32",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // Two transmit elements times 1073741824 A-lines = 2147483648 table entries, one more
             // than 2147483647. The amplitude lists hold only one value each, so this size check
             // comes before the amplitude count check.
             a[0] = transducer_array(t.arena, {rect(0, {1}, {0}), rect(0, {1}, {0})});
             a[6] = t.arena.scalar(1073741824.0);
         },
         "Number of A-lines times number of transducer elements exceeds 2147483647.\n", ""},
        {"transmit amplitude count",
         with_alines(2,
                     [](EchoRefusals& t, std::vector<const mxArray*>& a) {
                         // The first element's two amplitudes fit two A-lines and the second's
                         // three do not. Only this transmit-side refusal prints "3 amplitudes and
                         // 2 A-lines".
                         a[0] = transducer_array(t.arena, {rect(0, {1, 1}, {0, 0}), rect(0, {1, 1, 1}, {0, 0})});
                     }),
         "Incorrect number of amplitude values.\n", "3 amplitudes and 2 A-lines\n"},
        {"receive amplitude count",
         with_alines(2,
                     [](EchoRefusals& t, std::vector<const mxArray*>& a) {
                         // On the receive side the message has no trailing newline and nothing is
                         // printed, unlike the transmit side.
                         a[1] = transducer_array(t.arena, {rect(0, {1, 1, 1}, {0, 0})});
                     }),
         "Incorrect number of amplitude values.", ""},
        {"transmit delay count",
         with_alines(2,
                     [](EchoRefusals& t, std::vector<const mxArray*>& a) {
                         // Two amplitudes but one delay for two A-lines: the delay count is
                         // checked on its own.
                         a[0] = transducer_array(t.arena, {rect(0, {1, 1}, {0})});
                     }),
         "Incorrect number of time delay values.", ""},
        {"receive delay count",
         with_alines(2,
                     [](EchoRefusals& t, std::vector<const mxArray*>& a) {
                         // Three delays for two A-lines are refused as well, so the count must be
                         // exact, not a minimum.
                         a[1] = transducer_array(t.arena, {rect(0, {1, 1}, {0, 0, 0})});
                     }),
         "Incorrect number of time delay values.", ""},
        // Every character of the shape text counts, a NUL character included.
        {"rect NUL xyz", elements(0, {rect(0, {1}, {0}), shaped(std::string("rect\0xyz", 8))}),
         "Invalid transducer shape identifier.\n", ""},
        {"rect NUL", elements(1, {shaped(std::string("rect\0", 5))}), "Invalid transducer shape identifier.\n", ""},
        {"NUL rect", elements(1, {shaped(std::string("\0rect", 5))}), "Invalid transducer shape identifier.\n", ""},
        // Geometry, position, angles and time delays: finite, named by side and element.
        {"NaN width", elements(0, {geometry(rect(0, {1}, {0}), "width", NAN)}),
         "Transmit transducer element 1: field \"width\" must be a finite number.", ""},
        {"Inf height, receive element 2", elements(1, {rect(0, {1}, {0}), geometry(rect(0, {1}, {0}), "height", INFINITY)}),
         "Receive transducer element 2: field \"height\" must be a finite number.", ""},
        {"NaN radius", elements(0, {disc(NAN, 0, {1}, {0})}),
         "Transmit transducer element 1: field \"radius\" must be a finite number.", ""},
        {"ring NaN inner radius",
         elements(1, {with_geometry("ring", {{"inner_radius", NAN}, {"outer_radius", 1e-3}})}),
         "Receive transducer element 1: field \"inner_radius\" must be a finite number.", ""},
        {"shel Inf curvature", elements(0, {with_geometry("shel", {{"radius", 1e-3}, {"rad_curvature", INFINITY}})}),
         "Transmit transducer element 1: field \"rad_curvature\" must be a finite number.", ""},
        {"sph ring NaN focus",
         elements(0, {with_geometry("sph ring", {{"inner_radius", 1e-3}, {"outer_radius", 2e-3},
                                                 {"geometric_focus", NAN}})}),
         "Transmit transducer element 1: field \"geometric_focus\" must be a finite number.", ""},
        {"NaN center", elements(1, {placed(rect(0, {1}, {0}), {0, NAN, 0}, {0, 0, 0})}),
         "Receive transducer element 1: field \"center\" must hold three finite numbers.", ""},
        {"Inf euler", elements(0, {rect(0, {1}, {0}), placed(rect(0, {1}, {0}), {0, 0, 0}, {0, 0, INFINITY})}),
         "Transmit transducer element 2: field \"euler\" must hold three finite numbers.", ""},
        {"NaN time delay", elements(0, {rect(0, {1}, {NAN})}),
         "Transmit transducer element 1: field \"time_delay\" must hold finite numbers.", ""},
        // A delay is refused even where its element takes no part (it still sizes buffers).
        {"Inf time delay, amplitude 0",
         with_alines(2,
                     [](EchoRefusals& t, std::vector<const mxArray*>& a) {
                         a[1] = transducer_array(t.arena, {rect(0, {1, 0}, {0, INFINITY})});
                     }),
         "Receive transducer element 1: field \"time_delay\" must hold finite numbers.", ""},
        {"delay count before delay values",
         with_alines(2,
                     [](EchoRefusals& t, std::vector<const mxArray*>& a) {
                         // One NaN delay for two A-lines reports the count, so counts are checked
                         // before delay values.
                         a[0] = transducer_array(t.arena, {rect(0, {1, 1}, {NAN})});
                     }),
         "Incorrect number of time delay values.", ""},
        {"NUL shape before NaN width", elements(0, {geometry(shaped(std::string("rect\0", 5)), "width", NAN)}),
         "Invalid transducer shape identifier.\n", ""},
        // Excitations whose values are not finite, on either side and in any row.
        {"T-cubed B = -2^31", set(7, [](EchoRefusals& t) { return pulse(t.arena, 5e6, 0.61e-6, 3, 1.0, -2147483648.0); }),
         excitation_message, ""},
        // A field that is not a finite number is named when the structure is read.
        {"receive A0 NaN", set(8, [](EchoRefusals& t) { return pulse(t.arena, 5e6, 0.61e-6, 2, NAN); }),
         "Excitation function field \"A0\" must be a finite number.", ""},
        {"f0 Inf", set(7, [](EchoRefusals& t) { return pulse(t.arena, INFINITY, 0.61e-6); }),
         "Excitation function field \"f0\" must be a finite number.", ""},
        {"A0 NaN, pulse shorter than a sample",
         set(7, [](EchoRefusals& t) { return pulse(t.arena, 5e6, 0.5 / kFs, 3, NAN); }),
         "Excitation function field \"A0\" must be a finite number.", ""},
        {"pulse_width Inf", set(8, [](EchoRefusals& t) { return pulse(t.arena, 5e6, INFINITY); }),
         "Excitation function field \"pulse_width\" must be a finite number.", ""},
        {"B NaN", set(7, [](EchoRefusals& t) { return pulse(t.arena, 5e6, 0.61e-6, 3, 1.0, NAN); }),
         "Excitation function field \"B\" must be a finite number.", ""},
        {"sampled w NaN", set(7, [](EchoRefusals& t) { return sampled(t.arena, {0, 1, 0, -1, 0}, 1 / kFs, NAN); }),
         "Excitation function field \"w\" must be a finite number.", ""},
        {"second row overflows",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // The second transmit element is silent (amplitude 0), and its excitation row 2 is
             // the overflowing T-cubed pulse while row 1 is valid. The refusal still comes.
             a[0] = transducer_array(t.arena, {rect(0, {1}, {0}), rect(1e-3, {0}, {0})});
             a[7] = pulse_rows(t.arena, {{1, 1, 5e6, 0.61e-6, 0}, {3, 1, 5e6, 0.61e-6, -2147483648.0}});
         },
         excitation_message, ""},
        {"signal with NaN",
         set(8, [](EchoRefusals& t) { return sampled(t.arena, {0, 1, NAN, -1, 0}, 1 / kFs, 4 / kFs); }),
         "Excitation function field \"signal\" must hold finite numbers.", ""},
        {"signal with Inf, threshold above 0",
         set(7, [](EchoRefusals& t) { return sampled(t.arena, {0, 1, INFINITY, -1, 0}, 1 / kFs, 4 / kFs, 0.5); }),
         "Excitation function field \"signal\" must hold finite numbers.", ""},
        // Every signal value is finite, but the two-way pulse formed from the
        // signal's derivative leaves the double range.
        {"signal whose derivative overflows",
         set(7, [](EchoRefusals& t) { return sampled(t.arena, {0, 1e300, -1e300, 1e300, 0}, 1 / kFs, 4 / kFs); }),
         excitation_message, ""},
        {"dec_factor before excitation values",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // dec_factor 0 is reported ahead of the overflowing excitation, so excitation values
             // are computed after dec_factor is checked.
             a[7] = pulse(t.arena, 5e6, 0.61e-6, 3, 1.0, -2147483648.0);
             a[9] = t.arena.scalar(0);
         },
         "dec_factor must be a real number greater than 1.\n", ""},
        {"shape before excitation values",
         [=](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // The upper-case shape on the receive side wins over the overflowing receive
             // excitation.
             a[1] = transducer_array(t.arena, {bad_case});
             a[8] = pulse(t.arena, 5e6, 0.61e-6, 3, 1.0, -2147483648.0);
         },
         "Invalid transducer shape identifier.\n", ""},
        {"upper-case shape", elements(0, {bad_case}), "Invalid transducer shape identifier.\n", ""},
        {"trailing blank", elements(1, {rect(0, {1}, {0}), blank}), "Invalid transducer shape identifier.\n", ""},
        {"underscore", elements(0, {underscore}), "Invalid transducer shape identifier.\n", ""},
        {"ten characters", elements(0, {ten}), "Unable to read transducer shape, abort.\n", ""},
        {"no shape", elements(0, {rect(0, {1}, {0})}, "shape"), "Unable to read transducer shape, abort.\n", ""},
        {"no width", elements(0, {rect(0, {1}, {0})}, "width"),
         "Transducer field \"width\" is missing or not a real number.\n", ""},
        {"no center", elements(1, {rect(0, {1}, {0})}, "center"),
         "Receive transducer element 1: field \"center\" is missing.", ""},
        {"scatterer without z",
         set(2, [](EchoRefusals& t) { return scatterers(t.arena, {{0, 0, 5e-3, 1}}, "z"); }),
         "Scatterer field \"z\" is missing or not a real number.\n", ""},
        {"no scatterers", set(2, [](EchoRefusals& t) { return scatterers(t.arena, {}); }),
         "At least one scatterer required.\n", ""},
        {"silent transmit side", elements(0, {rect(0, {0}, {0}), rect(1e-3, {0}, {0})}),
         "At least one non-zero transmit transducer amplitude required.\n", ""},
        {"silent receive side", elements(1, {rect(0, {0}, {0})}),
         "At least one non-zero receive transducer amplitude required.\n", ""},
        {"both sides silent",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // With both sides silent, the transmit side is reported.
             a[0] = transducer_array(t.arena, {rect(0, {0}, {0})});
             a[1] = transducer_array(t.arena, {rect(0, {0}, {0})});
         },
         "At least one non-zero transmit transducer amplitude required.\n", ""},
        {"empty transmit array", elements(0, {}), "At least one non-zero transmit transducer amplitude required.\n",
         ""},
        {"first fault wins",
         [](EchoRefusals& t, std::vector<const mxArray*>& a, int&) {
             // Three faults in slots 2, 4 and 9: the scatterer type check wins, as type checks go
             // ahead of fs and dec_factor values.
             a[2] = t.arena.scalar(1);
             a[4] = t.arena.text("fs");
             a[9] = t.arena.scalar(0);
         },
         "Scatterer array must be a MATLAB structure.\n", ""},
    };

    // SCOPED_TRACE labels any failure with the case name. nlhs starts at 1 and only the
    // output-count cases change it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const mxArray*> args = valid();
        int nlhs = 1;
        c.change(*this, args, nlhs);
        EXPECT_EQ(error(duet, nlhs, args), c.message);
        // Compares the whole printed text, so a case that expects "" also proves nothing was
        // printed before the refusal.
        EXPECT_EQ(mexhost::printed(), c.printed);
    }
}

// channels and sum refuse ten arguments and accept the same call once dec_factor is dropped. They
// refuse zero outputs and reach the silent receive check with two outputs, so both accept two
// outputs.
TEST_F(EchoRefusals, ChannelsAndSumTakeNineArguments) {
    const char* count9 = "This function requires 9 arguments. See the documentation for details.\n";
    for (const mexhost::Plugin* p : {&channels, &sum}) {
        std::vector<const mxArray*> args = valid();
        EXPECT_EQ(error(*p, 1, args), count9);
        args.pop_back();
        EXPECT_EQ(error(*p, 1, args), "");
        EXPECT_EQ(error(*p, 0, args), "This function requires one or two output parameters.\n");
        args[1] = transducer_array(arena, {rect(0, {0}, {0})});
        EXPECT_EQ(error(*p, 2, args), "At least one non-zero receive transducer amplitude required.\n");
    }
}

TEST_F(EchoRefusals, DefaultsAndToleratedInputs) {
    // Without "amplitude" and "time_delay" every element takes part with weight 1
    // and no delay; two A-lines with dec_factor 2 give an even number of rows per trace.
    std::vector<const mxArray*> base = valid();
    // call_error fills these with the outputs of a successful call through its last parameter.
    std::vector<mxArray*> plain, defaulted, two_lines;
    ASSERT_EQ(testutil::call_error(duet, arena, 1, base, &plain), "");
    // Leaving out "amplitude" on the transmit side and "time_delay" on the receive side must give
    // output identical, value by value, to amplitude 1 and delay 0.
    base[0] = transducer_array(arena, {rect(0, {1}, {0})}, "amplitude");
    base[1] = transducer_array(arena, {rect(0, {1}, {0})}, "time_delay");
    ASSERT_EQ(testutil::call_error(duet, arena, 1, base, &defaulted), "");
    EXPECT_EQ(values(plain[0]), values(defaulted[0]));

    // Amplitude -1 takes part (and flips the echo); NaN does not take part.
    std::vector<mxArray*> flipped;
    base = valid();
    // With amplitude -1, each output value must be exactly the negative of the plain one, compared
    // with ASSERT_EQ and no tolerance.
    base[0] = transducer_array(arena, {rect(0, {-1}, {0})});
    ASSERT_EQ(testutil::call_error(duet, arena, 1, base, &flipped), "");
    std::vector<double> f = values(flipped[0]), p = values(plain[0]);
    ASSERT_EQ(f.size(), p.size());
    for (std::size_t i = 0; i < p.size(); ++i) ASSERT_EQ(f[i], -p[i]);
    // A NaN amplitude counts as not taking part, so the only transmit element leaves that side
    // silent.
    base[0] = transducer_array(arena, {rect(0, {std::nan("")}, {0})});
    EXPECT_EQ(error(duet, 1, base), "At least one non-zero transmit transducer amplitude required.\n");

    // Two A-lines, dec_factor 2 and two outputs, so the second output is also produced and
    // checked.
    std::vector<const mxArray*> two = valid(2);
    two[9] = arena.scalar(2);
    ASSERT_EQ(testutil::call_error(duet, arena, 2, two, &two_lines), "");
    // The first output is rows x 1 x 1 x A-lines. Rows are even because the rows rule doubles a
    // rounded-up count, e.g. ceil(7.2) = 8 gives 16.
    const std::vector<mwSize> d = dims(two_lines[0]);
    ASSERT_EQ(d.size(), 4u);  // R x 1 x 1 x 2
    EXPECT_EQ(d[1], 1u);
    EXPECT_EQ(d[2], 1u);
    EXPECT_EQ(d[3], 2u);
    EXPECT_EQ(d[0] % 2, 0u);
    // The second output's first value must be exactly 0 for this geometry.
    EXPECT_EQ(*mxGetPr(two_lines[1]), 0.0);
}

}  // namespace

namespace {

// Live block and array counts must be unchanged after three rounds of successful and refused
// calls. Every returned output is destroyed at once, so only memory left behind by the plug-ins
// would show.
TEST_F(EchoRefusals, CallsLeaveNoMemoryBehind) {
    std::vector<const mxArray*> good = valid(), bad_shape = valid(), silent = valid();
    Element upper = rect(0, {1}, {0});
    upper.shape = "RECT";
    bad_shape[1] = transducer_array(arena, {rect(0, {1}, {0}), upper});
    silent[1] = transducer_array(arena, {rect(0, {0}, {0})});
    // The valid call without dec_factor, for the nine-argument plug-ins.
    std::vector<const mxArray*> nine(good.begin(), good.end() - 1);
    const std::size_t blocks = mexhost::live_blocks(), arrays = mexhost::live_arrays();
    for (int i = 0; i < 3; ++i) {
        for (mxArray* a : duet.call(2, good)) mxDestroyArray(a);
        for (mxArray* a : channels.call(2, nine)) mxDestroyArray(a);
        for (mxArray* a : sum.call(1, nine)) mxDestroyArray(a);
        // These only require a refusal. bad_shape fails on the receive side's second element,
        // after the first has been read, so memory taken by earlier reading must be freed on the
        // error path too.
        EXPECT_NE(error(duet, 1, bad_shape), "");
        EXPECT_NE(error(duet, 1, silent), "");
    }
    EXPECT_EQ(mexhost::live_blocks(), blocks);
    EXPECT_EQ(mexhost::live_arrays(), arrays);
}

}  // namespace

namespace {

// Peak resident memory of this process in kilobytes (VmHWM), or -1.
long peak_resident_kb() {
    // Scans the lines until one parses as VmHWM. The result stays -1 when the file cannot be
    // opened or no line matches.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    // A line longer than 255 characters is read in pieces, and a piece can match only if it starts
    // with "VmHWM:".
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// Resets the peak to the present resident size; false where the system lacks it.
bool reset_peak_resident() {
    // Returns false where the file cannot be opened for writing; the test below then skips.
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    // The file is always closed. true needs both the write and the close to succeed.
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Each per-A-line table would take 2e7 x 8 bytes = 160 MB. The peak may rise by less than 100 x
// 1024 kB, below one table, so writing even one table before refusing fails the test.
TEST_F(EchoRefusals, MistypedALineCountIsRefusedBeforeTheTablesAreWritten) {
    // 2e7 A-lines make tables of 160 MB each.  Refused by the first element's
    // amplitude count (transmit), or by the receive count after a transmit array
    // without per-A-line fields: neither refusal may write a table first.
    const double nal = 2e7;
    // counted gives the transmit element one amplitude for 2e7 A-lines, so the transmit count
    // fails. defaulted drops both per-A-line fields from transmit, so its counts pass and the
    // receive count fails.
    std::vector<const mxArray*> counted = valid(), defaulted = valid();
    counted[6] = arena.scalar(nal);
    defaulted[6] = arena.scalar(nal);
    Element plain = rect(0, {1}, {0});
    defaulted[0] = transducer_array(arena, {plain}, "amplitude,time_delay");
    for (const auto& args : {counted, defaulted}) {
        // The peak is reset before each call so the reading covers only that call. GTEST_SKIP ends
        // the test.
        if (!reset_peak_resident()) GTEST_SKIP() << "peak resident size cannot be reset here";
        const long before = peak_resident_kb();
        // sum takes nine arguments, so dec_factor is dropped. Only the first 37 characters are
        // compared because the transmit text ends with a newline and the receive text does not.
        EXPECT_EQ(error(sum, 1, std::vector<const mxArray*>(args.begin(), args.end() - 1)).substr(0, 37),
                  "Incorrect number of amplitude values.");
        // Both readings are in kB, so the bound is 100 MiB of growth.
        EXPECT_LT(peak_resident_kb() - before, 100 * 1024);
    }
}

}  // namespace
