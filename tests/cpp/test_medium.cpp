// Medium read from the MATLAB medium structure: which field lands in which member,
// one element only, larger fields refused, the missing-field refusal.
#include "mx_fixture.h"

#include "core/medium.h"

#include <gtest/gtest.h>

#include <cmath>

using testutil::Arena;

namespace {

const char kMalformed[] =
    "Medium object is not structured correctly. Please see the documentation for the correct structure.";

const char* const kNames[] = {"soundspeed",     "density",      "attenuationdBcmMHz",
                              "bloodperfusion", "specificheat", "specificheatofblood",
                              "thermalconductivity", "nonlinearityparameter", "powerlawexponent"};

// A structure of n elements; element e holds value(field index, e) in every field,
// as a 1 x 2 row [value, -1] when rows is true.
mxArray* medium(Arena& arena, std::size_t n, double (*value)(int, std::size_t), const char* skip = nullptr,
                bool rows = false) {
    std::vector<const char*> names;
    for (const char* f : kNames)
        if (skip == nullptr || std::string(f) != skip) names.push_back(f);
    names.push_back("comment");
    mxArray* s = arena.own(mxCreateStructMatrix(1, n, static_cast<int>(names.size()), names.data()));
    for (std::size_t e = 0; e < n; ++e) {
        for (int k = 0; k < 9; ++k) {
            if (skip != nullptr && std::string(kNames[k]) == skip) continue;
            mxArray* v = mxCreateDoubleMatrix(1, rows ? 2 : 1, mxREAL);
            mxGetPr(v)[0] = value(k, e);
            if (rows) mxGetPr(v)[1] = -1.0;
            mxSetField(s, e, kNames[k], v);
        }
        mxSetField(s, e, "comment", mxCreateString("ignored"));
    }
    return s;
}

double distinct(int k, std::size_t e) { return 10.0 * (k + 1) + 1000.0 * static_cast<double>(e); }

// Builds a Medium from s inside a call; returns the error text, "" on success.
std::string build(const mxArray* s, Medium* out) {
    mexhost::clear_transcript();
    try {
        mexhost::run_call([&] { *out = Medium(&s); });
    } catch (const mexhost::CallError& e) {
        return e.message();
    }
    return "";
}

TEST(Medium, EachFieldLandsInItsMemberFromOneElementOnly) {
    Arena arena;
    Medium m;
    m._f0 = 5.0;
    // A structure array of several elements is refused: its first element alone
    // would answer for a medium the caller did not give.
    EXPECT_EQ(build(medium(arena, 2, distinct), &m), "Medium must be one structure, not a 1 x 2 structure array.");
    EXPECT_EQ(m._f0, 5.0);
    // One element, a further field, every value distinct.
    ASSERT_EQ(build(medium(arena, 1, distinct), &m), "");
    EXPECT_EQ(m._soundspeed, 10.0);
    EXPECT_EQ(m._rho_density, 20.0);
    EXPECT_EQ(m._dBcmMHz, 30.0);
    EXPECT_EQ(m._wb, 40.0);
    EXPECT_EQ(m._ct, 50.0);
    EXPECT_EQ(m._cb, 60.0);
    EXPECT_EQ(m._kappa, 70.0);
    EXPECT_EQ(m._beta, 80.0);
    EXPECT_EQ(m._b, 90.0);
    EXPECT_EQ(m._f0, 0.0);
    EXPECT_EQ(m._fs, 0.0);
    EXPECT_EQ(m._powerlawcoeff, 0.0);

    // A field holding a row is refused, naming the first such field: its other
    // values would be ignored.
    Medium r;
    EXPECT_EQ(build(medium(arena, 1, distinct, nullptr, true), &r),
              "Medium field \"soundspeed\" must be one number, not a 1 x 2 array.");
}

TEST(Medium, ValuesAreStoredUncheckedIncludingZeroSoundSpeed) {
    Arena arena;
    Medium m;
    ASSERT_EQ(build(medium(arena, 1, [](int k, std::size_t) { return k == 0 ? 0.0 : k == 1 ? -3.0 : std::nan(""); }),
                    &m),
              "");
    EXPECT_EQ(m._soundspeed, 0.0);
    EXPECT_EQ(m._rho_density, -3.0);
    EXPECT_TRUE(std::isnan(m._kappa));
}

TEST(Medium, AnyMissingFieldGivesTheOneMessageBeforeAnyValueIsRead) {
    Arena arena;
    for (const char* missing : kNames) {
        Medium m;
        EXPECT_EQ(build(medium(arena, 1, distinct, missing), &m), kMalformed) << missing;
        EXPECT_EQ(mexhost::printed(), "") << missing;
    }
    // The names are all checked first: a text sound speed is not reached when the last
    // name is missing.
    mxArray* s = medium(arena, 1, distinct, "powerlawexponent");
    mxArray* old = mxGetField(s, 0, "soundspeed");
    mxSetField(s, 0, "soundspeed", mxCreateString("fast"));
    mxDestroyArray(old);
    Medium m;
    EXPECT_EQ(build(s, &m), kMalformed);
}

TEST(Medium, DiagnosticPrintListsElevenMembers) {
    Arena arena;
    Medium m;
    ASSERT_EQ(build(medium(arena, 1, distinct), &m), "");
    m._f0 = 1e6;
    mexhost::clear_transcript();
    mexhost::run_call([&] { m.mexDebug(); });
    EXPECT_EQ(mexhost::printed(),
              "f0 (_f0): 1000000.000000\n"
              "fs (_fs): 0.000000\n"
              "soundspeed (_soundspeed): 10.000000\n"
              "attenuation (_dBcmMHz): 30.000000\n"
              "power law coefficient (_powerlawcoeff): 0.000000\n"
              "density (_rho_density): 20.000000\n"
              "specific heat(_ct): 50.000000\n"
              "blood perfusion (_wb): 40.000000\n"
              "power law exponent (_b): 90.000000\n"
              "thermal conductivity (_kappa): 70.000000\n"
              "nonlinearity param (_beta): 80.000000\n");
}

}  // namespace
