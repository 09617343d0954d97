// fft_convolve, differentiate_and_scale and finish_rf_columns through the
// project's host: the transform-length rules, agreement with a direct linear
// convolution for every plug-in's settings, the rows touched (with decimation,
// the full-rate derivative's differences at the rows' own times), and the
// temporary arrays released.
#include "mx_fixture.h"

#include "trace_convolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using testutil::call_error;

namespace {

std::vector<double> random_vector(std::mt19937& rng, std::size_t n) {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(rng);
    return v;
}

std::vector<double> direct_convolution(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> c(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
    return c;
}

TEST(TransformLength, PowersOfTwoAboveAndAtLeast) {
    struct Case {
        std::int64_t x;
        std::size_t above, at_least;
    };
    const Case cases[] = {{0, 1, 1},   {1, 2, 1},   {2, 4, 2},     {3, 4, 4},           {7, 8, 8},
                          {8, 16, 8},  {9, 16, 16}, {1000, 1024, 1024}, {1024, 2048, 1024},
                          {(std::int64_t(1) << 30) + 1, std::size_t(1) << 31, std::size_t(1) << 31}};
    for (const Case& c : cases) {
        EXPECT_EQ(transform_length(TransformLength::power_of_two_above, c.x), c.above) << "x = " << c.x;
        EXPECT_EQ(transform_length(TransformLength::power_of_two_at_least, c.x), c.at_least) << "x = " << c.x;
    }
    EXPECT_EQ(call_error([] { transform_length(TransformLength::power_of_two_above, std::int64_t(1) << 31); }),
              "Convolution transform length exceeds 2^31 samples.");
    EXPECT_EQ(transform_length(TransformLength::power_of_two_at_least, std::int64_t(1) << 31), std::size_t(1) << 31);
}

struct PluginCase {
    const char* name;
    std::size_t a, b, lp;
    int dec;
};

// The settings of a plug-in by name, with the given pulse.
ConvolutionSettings settings_of(const std::string& name, const std::vector<double>& pulse, int dec) {
    if (name == "echoduet") return echoduet_convolution(pulse.data(), pulse.size(), dec);
    if (name == "echochannels") return echochannels_convolution(pulse.data(), pulse.size());
    if (name == "echosum") return echosum_convolution(pulse.data(), pulse.size());
    if (name == "glideduet") return glideduet_convolution(dec);
    return nearfield_convolution();
}

TEST(FftConvolve, EqualsDirectConvolutionForEveryPluginRule) {
    const PluginCase cases[] = {
        {"echoduet", 5, 7, 4, 1},      {"echoduet", 6, 3, 5, 3},      {"echoduet", 1, 1, 1, 2},
        {"echoduet", 9, 8, 6, 4},      {"glideduet", 7, 11, 1, 3},    {"glideduet", 12, 5, 1, 4},
        {"echochannels", 5, 7, 4, 1},  {"echochannels", 1, 1, 1, 1},  {"echochannels", 3, 2, 4, 1},
        {"echosum", 4, 4, 3, 1},       {"echosum", 1, 1, 2, 1},       {"glideduet", 9, 4, 1, 2},
        {"glideduet", 1, 1, 1, 1},     {"glidechannels", 1, 1, 1, 1}, {"glidesum", 13, 20, 1, 1},
        {"fluxchannels", 64, 1, 1, 1}, {"fluxchannels", 100, 37, 1, 1}};
    std::mt19937 rng(11);
    for (const PluginCase& pc : cases) {
        const std::string name = pc.name;
        const bool impulse = name.rfind("echo", 0) == 0;
        std::vector<double> u = random_vector(rng, pc.a), v = random_vector(rng, pc.b);
        std::vector<double> pulse = random_vector(rng, pc.lp);
        std::vector<double> full = direct_convolution(u, v);
        if (impulse) full = direct_convolution(full, pulse);
        ConvolutionSettings s = settings_of(name, pulse, pc.dec);
        if (!impulse) s.pulse = nullptr;

        const std::int64_t x = last_result_index(s, static_cast<std::int64_t>(pc.a), static_cast<std::int64_t>(pc.b));
        const std::int64_t want_x =
            (name == "echoduet" || name == "echochannels") ? std::int64_t(pc.a + pc.b + pc.lp - 1)
                                                           : std::int64_t(pc.a + pc.b);
        ASSERT_EQ(x, want_x) << name;
        const std::size_t count = static_cast<std::size_t>(x / pc.dec + 1);
        // With dec > 1 the full-rate trace starts at row 0's time and ends at
        // row 3 + count / 2: both of its one-sided ends fall on rows that some
        // first_sample below reaches.
        s.full_rate = {0, static_cast<std::int64_t>(3 + count / 2) * pc.dec + 1};
        const std::int64_t last = s.full_rate.first + s.full_rate.rows - 1;
        auto c = [&](std::int64_t k) {
            return k >= 0 && k <= x && k < static_cast<std::int64_t>(full.size()) ? full[static_cast<std::size_t>(k)]
                                                                                   : 0.0;
        };

        // Row r stands for sample t = r * dec and result sample k for sample
        // first_sample + k.  With dec 1 row r holds c[r - first_sample].  With
        // dec > 1 it holds the full-rate derivative's difference at t: c[k + 1]
        // - c[k] at the full-rate trace's first row, c[k] - c[k - 1] at its last,
        // (c[k + 1] - c[k - 1]) / 2 elsewhere, k = t - first_sample; so with
        // first_sample = 3 * dec + p (0 < p < dec) row 4 takes the difference
        // around c[dec - p], the sample at its own time.  A negative
        // first_sample cuts the rows before row 0.  The column has margins on
        // both sides: rows outside the added range stay untouched.
        std::vector<std::int64_t> first_samples;
        for (int p = 0; p < pc.dec; ++p) first_samples.push_back(3 * pc.dec + p);
        first_samples.push_back(-pc.dec - 1);
        for (const std::int64_t first_sample : first_samples) {
            const double amplitude = 0.75;
            std::vector<double> column(3 + count + 3, 5.0);
            std::size_t arrays_before = 0, arrays_after = 0;
            mexhost::run_call([&] {
                arrays_before = mexhost::live_arrays();
                fft_convolve(s, u.data(), static_cast<std::int64_t>(pc.a), v.data(),
                             static_cast<std::int64_t>(pc.b), amplitude, column.data(), column.size(), first_sample);
                arrays_after = mexhost::live_arrays();
            });
            EXPECT_EQ(arrays_after, arrays_before) << name << ": temporary arrays left behind";

            double scale = 0.0;
            for (double f : full) scale = std::max(scale, std::fabs(f));
            for (std::size_t r = 0; r < column.size(); ++r) {
                const std::int64_t t = static_cast<std::int64_t>(r) * pc.dec;
                const std::int64_t k = t - first_sample;
                double d = c(k);
                if (pc.dec > 1)
                    d = t == s.full_rate.first ? c(k + 1) - c(k)
                        : t == last            ? c(k) - c(k - 1)
                                               : (c(k + 1) - c(k - 1)) / 2;
                const double want = 5.0 + d * amplitude;
                EXPECT_NEAR(column[r], want, 1e-12 * scale) << name << " a=" << pc.a << " b=" << pc.b << " dec="
                                                            << pc.dec << " first_sample=" << first_sample
                                                            << " row " << r;
            }
        }
    }
}

TEST(FftConvolve, RowsOutsideTheColumnAndEmptySegmentsAreSkipped) {
    std::vector<double> u = {1.0, 2.0}, v = {3.0};
    ConvolutionSettings s = nearfield_convolution();  // x = 3: samples 3, 6, 0, 0
    std::vector<double> column(3, 0.0);
    mexhost::run_call([&] { fft_convolve(s, u.data(), 2, v.data(), 1, 1.0, column.data(), column.size(), -1); });
    EXPECT_NEAR(column[0], 6.0, 1e-12);  // sample 0 would land in row -1
    EXPECT_NEAR(column[1], 0.0, 1e-12);
    EXPECT_NEAR(column[2], 0.0, 1e-12);

    std::vector<double> untouched(4, 1.0);
    mexhost::run_call([&] {
        fft_convolve(s, u.data(), 2, v.data(), -5, 1.0, untouched.data(), untouched.size(), 0);  // x < 0
        fft_convolve(s, u.data(), 2, v.data(), 0, 1.0, untouched.data(), untouched.size(), 0);   // empty v
    });
    for (double value : untouched) EXPECT_NEAR(value, 1.0, 1e-12);
}

TEST(DifferentiateAndScale, GradientTimesScaleOfEveryColumn) {
    // Two columns of four rows; pre-factor 2, spacing 0.5, scale 3.
    std::vector<double> data = {1, 4, 9, 16, 0, 0, 0, 0};
    std::size_t arrays_before = 0, arrays_after = 0;
    mexhost::run_call([&] {
        arrays_before = mexhost::live_arrays();
        differentiate_and_scale(data.data(), 2, 4, 2.0, 0.5, 3.0);
        arrays_after = mexhost::live_arrays();
    });
    EXPECT_EQ(arrays_after, arrays_before);
    // gradient of [2 8 18 32] with h = 0.5: [12, 16, 24, 28]; times 3.
    const double want[] = {36, 48, 72, 84, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(data[i], want[i], 1e-12) << i;
}

TEST(DifferentiateAndScale, FinishedColumnsOfDecimatedRunsAreOnlyScaled) {
    // dec_factor 1: the gradient, as differentiate_and_scale gives it, bit for
    // bit.  dec_factor 3: the rows already hold differences at the full rate,
    // and become value * pre-factor * scale / dt, taking no array.
    const std::vector<double> data = {1, 4, 9, 16, 0, 0, 0, 0};
    std::vector<double> gradient = data, finished = data;
    mexhost::run_call([&] {
        differentiate_and_scale(gradient.data(), 2, 4, 2.0, 0.5, 3.0);
        finish_rf_columns(glideduet_convolution(1), finished.data(), 2, 4, 2.0, 0.5, 3.0);
    });
    for (int i = 0; i < 8; ++i) EXPECT_EQ(finished[i], gradient[i]) << i;

    std::vector<double> decimated = data;
    std::size_t arrays_before = 0, arrays_after = 0;
    mexhost::run_call([&] {
        arrays_before = mexhost::live_arrays();
        finish_rf_columns(echoduet_convolution(nullptr, 0, 3, {-2, 10}), decimated.data(), 2, 4, 2.0, 0.5, 3.0);
        arrays_after = mexhost::live_arrays();
    });
    EXPECT_EQ(arrays_after, arrays_before);
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(decimated[i], data[i] * 12.0) << i;
}

TEST(DifferentiateAndScale, EchoScales) {
    const double rho = 1000.0, c = 1540.0, dt = 1.0 / 40e6;
    EXPECT_DOUBLE_EQ(impulse_response_echo_scale(rho, c, dt), rho * dt * dt * dt / (2 * c * c));
    EXPECT_DOUBLE_EQ(nearfield_echo_scale(rho, c, dt), dt / (2 * rho * c * c));
}

}  // namespace
