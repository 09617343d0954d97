// The same plug-in calls through the project's own host and through Octave give the
// same numbers: Octave runs a script that writes its results as raw doubles, and
// the test repeats each call through the plug-in loader.
#include "cw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

using testutil::Arena;
using testutil::ElementSpec;

namespace {

#ifdef QUARN_OCTAVE_DIR

// Runs the Octave statements with the plug-ins on the path; results are written by
// save_raw(name, value) into dir (a folder of mkdtemp's, whose name needs no quoting).
// The folders of this build reach Octave through the environment, so that any path
// works: a quote in one would end an Octave or shell string.
bool run_octave(const std::string& dir, const std::string& statements) {
    if (setenv("QUARN_OCTAVE_DIR", QUARN_OCTAVE_DIR, 1) != 0 || setenv("QUARN_TOOLBOX_DIR", QUARN_TOOLBOX_DIR, 1) != 0)
        return false;
    // Octave resolves calls() from calls.m in its current folder, so the file name must match the
    // function name; fwrite_all is a subfunction after it in the same file.
    std::string script = dir + "/calls.m";
    // save_raw writes v in storage order: [real(v(:)), imag(v(:))]' is a 2 x N matrix, and fwrite
    // walks it column by column, so the file holds re, im, re, im… as native doubles, with zero
    // imaginary parts for real results.
    std::ofstream(script) << "function calls()\n"
                          << "  save_raw = @(name, v) fwrite_all([\"" << dir << "/\" name], v);\n"
                          << statements << "\nend\n"
                          << "function fwrite_all(file, v)\n"
                          << "  fid = fopen(file, 'w'); fwrite(fid, [real(v(:)), imag(v(:))]', 'double'); fclose(fid);\n"
                          << "end\n";
    // The cd puts calls.m on Octave's path, and --norc keeps user startup files out of the run.
    // timeout sends a stop signal after 300 s and a kill 10 s later, so a hung Octave ends with a
    // nonzero status.
    std::string command = "cd '" + dir + "' && timeout -k 10 300 octave-cli --no-gui --no-window-system -q --norc "
                          "--no-history --eval \"addpath(getenv('QUARN_OCTAVE_DIR'), getenv('QUARN_TOOLBOX_DIR')); calls();\"";
    // Any Octave error, timeout or missing octave-cli gives a nonzero status and so false.
    return std::system(command.c_str()) == 0;
}

// Reads the pairs that save_raw wrote, 16 bytes per complex value: 48 bytes give 3 values. A
// missing file gives an empty vector, and trailing bytes short of 16 are dropped by the division.
std::vector<std::complex<double>> read_raw(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::complex<double>> v(bytes.size() / 16);
    for (std::size_t i = 0; i < v.size(); ++i) {
        double pair[2];
        // memcpy reads the two doubles without assuming how the char buffer is aligned.
        std::memcpy(pair, bytes.data() + 16 * i, 16);
        v[i] = {pair[0], pair[1]};
    }
    return v;
}

// Real results get zero imaginary parts, matching the pairs that fwrite_all writes for real Octave
// values.
std::vector<std::complex<double>> values(const mxArray* a) {
    if (mxIsComplex(a)) return testutil::complex_values(a);
    std::vector<std::complex<double>> v;
    for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) v.emplace_back(mxGetPr(a)[i], 0.0);
    return v;
}

// The tolerance is relative to the largest Octave magnitude: a scale of 2e5 allows 2e-8 per value.
// Requiring scale > 0 stops two all-zero results from agreeing trivially. An ASSERT here ends only
// this helper, not the test.
void expect_same(const std::vector<std::complex<double>>& host, const std::vector<std::complex<double>>& octave,
                 const char* what) {
    ASSERT_EQ(host.size(), octave.size()) << what;
    double scale = 0;
    for (auto& v : octave) scale = std::max(scale, std::abs(v));
    ASSERT_GT(scale, 0.0) << what;
    for (std::size_t i = 0; i < host.size(); ++i) EXPECT_LE(std::abs(host[i] - octave[i]), 1e-13 * scale) << what << " " << i;
}

TEST(HostOctaveAgreement, FieldAndBioheatPluginsGiveTheSameNumbers) {
    // mkdtemp overwrites the XXXXXX in tmpl in place, so tmpl then holds the folder's path.
    char tmpl[] = "/tmp/quarn-agreement-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Cell values in struct() make r a 1 x 3 struct array, one element per entry of rects. m, g
    // and d mirror med, grid and disc built below.
    ASSERT_TRUE(run_octave(dir, R"(
  m = struct('soundspeed', 1540, 'density', 1000, 'attenuationdBcmMHz', 0.5, 'bloodperfusion', 0.5, ...
             'specificheat', 3600, 'specificheatofblood', 3800, 'thermalconductivity', 0.5, ...
             'nonlinearityparameter', 3.5, 'powerlawexponent', 1.1);
  r = struct('shape', 'rect', 'width', {3e-3, 2e-3, 1e-3}, 'height', 5e-3, ...
             'center', {[0 0 0], [3e-3 0 1e-3], [-2e-3 1e-3 0]}, 'euler', {[0 0 0], [0.2 0.1 0], [0 0 0.5]}, ...
             'amplitude', {1, 2, 0.5}, 'phase', {0, 1, -2});
  g = struct('xmin', -5e-3, 'xmax', 5e-3, 'ymin', 0, 'ymax', 0, 'zmin', 0, 'zmax', 20e-3, 'delta', [1e-3 0 1e-3]);
  save_raw('lanewave', lanewave(r, g, m, 8, 1e6));
  save_raw('floatwave', floatwave(r, g, m, 8, 1e6));
  d = struct('shape', 'circ', 'radius', 4e-3, 'center', [0 0 0], 'euler', [0 0 0]);
  save_raw('taperwave', taperwave(d, g, m, 12, 1e6, 3));
  p = reshape((1:60) * 1e4 .* exp(1i * (1:60)), 3, 4, 5);
  save_raw('warmfield', warmfield(p, m, 1e-3, 2e-3, 1e-3, 7));
)"));
    Arena A;
    mxArray* med = A.structure({{"soundspeed", A.scalar(1540)}, {"density", A.scalar(1000)},
                                {"attenuationdBcmMHz", A.scalar(0.5)}, {"bloodperfusion", A.scalar(0.5)},
                                {"specificheat", A.scalar(3600)}, {"specificheatofblood", A.scalar(3800)},
                                {"thermalconductivity", A.scalar(0.5)}, {"nonlinearityparameter", A.scalar(3.5)},
                                {"powerlawexponent", A.scalar(1.1)}});
    std::vector<ElementSpec> rects = {
        {"rect", {{"width", 3e-3}, {"height", 5e-3}, {"amplitude", 1}, {"phase", 0}}, {0, 0, 0}, {0, 0, 0}},
        {"rect", {{"width", 2e-3}, {"height", 5e-3}, {"amplitude", 2}, {"phase", 1}}, {3e-3, 0, 1e-3}, {0.2, 0.1, 0}},
        {"rect", {{"width", 1e-3}, {"height", 5e-3}, {"amplitude", 0.5}, {"phase", -2}}, {-2e-3, 1e-3, 0}, {0, 0, 0.5}}};
    mxArray* grid = testutil::lattice(A, -5e-3, 5e-3, 0, 0, 0, 20e-3, {1e-3, 0, 1e-3});
    // Each call loads the plug-in anew. On a refusal the result is empty, and expect_same then
    // fails on the size unless Octave also wrote nothing.
    auto call = [&](const char* name, std::vector<const mxArray*> args) {
        mexhost::Plugin plugin(mexhost::plugin_path(name));
        std::vector<mxArray*> out;
        EXPECT_EQ(testutil::call_error(plugin, A, 1, args, &out), "") << name;
        return out.empty() ? std::vector<std::complex<double>>{} : values(out[0]);
    };
    // The same three-element array serves both lanewave and floatwave, as r does in the script.
    mxArray* arr = testutil::transducer_array(A, rects);
    expect_same(call("lanewave", {arr, grid, med, A.scalar(8), A.scalar(1e6)}), read_raw(dir + "/lanewave"), "lanewave");
    expect_same(call("floatwave", {arr, grid, med, A.scalar(8), A.scalar(1e6)}), read_raw(dir + "/floatwave"), "floatwave");
    mxArray* disc = testutil::transducer_array(A, {{"circ", {{"radius", 4e-3}}}});
    expect_same(call("taperwave", {disc, grid, med, A.scalar(12), A.scalar(1e6), A.scalar(3)}),
                read_raw(dir + "/taperwave"), "taperwave");
    // Storage order equals index order, so p[i] = (i+1)·1e4·e^{i(i+1)}, the same as Octave's
    // reshape of (1:60) into 3 x 4 x 5: p[0] = 1e4·e^{i}.
    std::vector<std::complex<double>> p(60);
    for (int i = 0; i < 60; ++i) p[i] = (i + 1) * 1e4 * std::exp(std::complex<double>(0, i + 1));
    expect_same(call("warmfield", {A.complex({3, 4, 5}, p), med, A.scalar(1e-3), A.scalar(2e-3), A.scalar(1e-3), A.scalar(7)}),
                read_raw(dir + "/warmfield"), "warmfield");
    // Removes calls.m and the raw result files. The single quotes are enough because the mkdtemp
    // name holds no quote.
    std::system(("rm -rf '" + dir + "'").c_str());
}

#endif

}  // namespace
