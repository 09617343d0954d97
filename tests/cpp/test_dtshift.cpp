// The DTshift building blocks: the shift, resampling and weighting of a stored
// element response, its window, the choice of transient operation and fs_sim.
#include "dtshift.h"

#include "mx_fixture.h"

#include "core/transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> ramp(std::size_t n) {
    std::vector<double> p(n);
    for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<double>(k);
    return p;
}

TEST(DtshiftShift, WindowAndInterpolationOfTheWorkedExample) {
    // fs 10 MHz, fs_sim 40 MHz, B = 1.23 us, E = 2.0 us, d = 0.5 us.
    const std::vector<double> p = ramp(32);  // a ramp interpolates exactly: value = position
    std::vector<double> w(40, 0.0);
    const ShiftedWindow s =
        shift_element_response(p.data(), p.size(), 1.23e-6, 2.0e-6, 0.5e-6, 2.0, 10e6, 4.0, w.data(), w.size(), 0);
    EXPECT_EQ(s.first, 17);
    EXPECT_EQ(s.last, 25);
    EXPECT_EQ(s.end, 26);
    for (int i = 0; i < 40; ++i) {
        if (i >= 18 && i <= 24) {
            const double x = (i - 17.3) * 4.0;  // 2.8, 6.8, ..., 26.8
            EXPECT_NEAR(w[i], 2.0 * x, 1e-9) << i;
        } else {
            EXPECT_EQ(w[i], 0.0) << i;
        }
    }
}

TEST(DtshiftShift, EqualRatesTakeRowEntriesOrWeightThem) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> p(12);
    for (double& v : p) v = u(gen);

    // t0 whole: sample i0 + 1 + k takes p[k + 1] exactly.
    std::vector<double> w(20, 0.0);
    ShiftedWindow s = shift_element_response(p.data(), p.size(), 3.0, 11.0, 0.0, 1.0, 1.0, 1.0, w.data(), w.size(), 0);
    EXPECT_EQ(s.first, 3);
    EXPECT_EQ(s.last, 11);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(w[4 + k], p[k + 1]) << k;
    EXPECT_EQ(w[3], 0.0);
    EXPECT_EQ(w[11], 0.0);

    // t0 = 3.25: every sample weights p[j + 1] by 1 - (t0 - i0) = 0.75.
    std::fill(w.begin(), w.end(), 0.0);
    s = shift_element_response(p.data(), p.size(), 3.25, 10.5, 0.0, 1.0, 1.0, 1.0, w.data(), w.size(), 0);
    EXPECT_EQ(s.first, 3);
    EXPECT_EQ(s.last, 11);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(w[4 + k], 0.25 * p[k] + 0.75 * p[k + 1], 1e-15) << k;
}

TEST(DtshiftShift, DelayMovesTheSamplesAndOriginPlacesThem) {
    const std::vector<double> p = ramp(40);
    std::vector<double> a(60, 0.0), b(60, 0.0);
    // Same response with delays 0 and -5 samples; the second trace starts at
    // output sample -8 (origin -8).
    shift_element_response(p.data(), p.size(), 2.5, 9.0, 0.0, 1.0, 1.0, 2.0, a.data(), a.size(), 0);
    const ShiftedWindow s =
        shift_element_response(p.data(), p.size(), 2.5, 9.0, -5.0, 1.0, 1.0, 2.0, b.data(), b.size(), -8);
    EXPECT_EQ(s.first, -3);
    EXPECT_EQ(s.last, 4);
    EXPECT_EQ(s.end, 5);
    for (int i = -8; i < 40; ++i) EXPECT_EQ(b[i + 8], i + 5 >= 0 ? a[i + 5] : 0.0) << i;
}

TEST(DtshiftShift, ShortWindowsAddNothingButReturnTheirWindow) {
    const std::vector<double> p = ramp(8);
    std::vector<double> w(10, 0.0);
    // i0 = 2, i1 = 3: no sample strictly between them.
    ShiftedWindow s = shift_element_response(p.data(), p.size(), 2.2, 2.9, 0.0, 1.0, 1.0, 1.0, w.data(), w.size(), 0);
    EXPECT_EQ(s.first, 2);
    EXPECT_EQ(s.last, 3);
    EXPECT_EQ(s.end, 4);
    for (double v : w) EXPECT_EQ(v, 0.0);
    // A window wholly before sample -1 has end marker 0.
    s = shifted_window(1.0, 2.0, -10.0, 1.0);
    EXPECT_EQ(s.first, -9);
    EXPECT_EQ(s.last, -8);
    EXPECT_EQ(s.end, 0);
}

TEST(DtshiftShift, NeverReadsOrWritesOutsideRowAndTrace) {
    // A row shorter than the window and a trace shorter than the window: the
    // missing entries read as 0 and nothing is written past the trace.
    std::vector<double> p(6, 1.0);
    std::vector<double> w(8, 0.0);
    w.push_back(-7.0);  // guard entry after the 8 the call may use
    shift_element_response(p.data(), p.size(), 0.0, 20.0, 0.0, 1.0, 1.0, 1.0, w.data(), 8, 0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(w[i], 1.0) << i;
    EXPECT_EQ(w[6], 0.0);
    EXPECT_EQ(w[7], 0.0);
    EXPECT_EQ(w[8], -7.0);
}

TEST(DtshiftSummedWindow, TakesSmallestFirstAndLargestEnd) {
    SummedWindow s;
    EXPECT_TRUE(s.empty());
    s.add({5, 9, 10});
    s.add({3, 6, 7});
    EXPECT_EQ(s.lo, 3);
    EXPECT_EQ(s.hi, 10);
    EXPECT_FALSE(s.empty());
}

TEST(DtshiftOperation, SampledSignalsUseTheComplexDecomposition) {
    EXPECT_TRUE(choose_transient_operation(true) == &Transducer::fnm_fdtsd);
    EXPECT_TRUE(choose_transient_operation(false) == &Transducer::fnm_tsd);
}

TEST(DtshiftFsSim, DefaultValueAndRefusals) {
    testutil::Arena arena;
    const double fs = 25e6;
    auto read = [&](int nrhs, const mxArray* last, double* out) -> std::string {
        std::vector<const mxArray*> args(10, nullptr);
        args[9] = last;
        try {
            mexhost::run_call([&] { *out = read_fs_sim(nrhs, args.data(), 10, fs); });
        } catch (const mexhost::CallError& e) {
            return e.message();
        }
        return "";
    };
    double v = 0.0;
    EXPECT_EQ(read(9, nullptr, &v), "");
    EXPECT_EQ(v, 100e6);
    EXPECT_EQ(read(10, arena.scalar(80e6), &v), "");
    EXPECT_EQ(v, 80e6);
    // A negative value passes here; the time vector refuses it as a step.
    EXPECT_EQ(read(10, arena.scalar(-80e6), &v), "");
    EXPECT_EQ(v, -80e6);
    const std::string refusal = "fs_sim must be a real number greater than 0.\n";
    EXPECT_EQ(read(10, arena.scalar(0.0), &v), refusal);
    EXPECT_EQ(read(10, arena.scalar(NAN), &v), refusal);
    EXPECT_EQ(read(10, arena.scalar(INFINITY), &v), refusal);
    EXPECT_EQ(read(10, arena.complex({1, 1}, {{1e8, 1.0}}), &v), refusal);
    EXPECT_EQ(read(10, arena.text("fast"), &v), refusal);
    EXPECT_EQ(read(10, arena.real({0, 0}), &v), refusal);
}

}  // namespace
