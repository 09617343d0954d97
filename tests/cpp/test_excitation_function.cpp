// The sampled excitation (spectral bins through "fft", value, derivative, complex
// decomposition, threshold rules) and the reader of the excitation structure.
#include "mx_fixture.h"

#include "core/excitation_function.h"
#include "core/excitation_pulses.h"
#include "core/time_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using testutil::Arena;

using testutil::call_error;

namespace {

const double kPi = 3.141592653589793;

// A sampled excitation; its arrays belong to the current call, so every test
// runs its body as one call (in_call) and releases the objects inside it.
std::unique_ptr<ExcitationFunction> sampled(const mxArray* signal, double ts, double w, double clip) {
    // Wraps the five-argument constructor; the final 0 is the type code that get_type() reports
    // for a sampled excitation. The caller owns the object through the unique_ptr.
    return std::unique_ptr<ExcitationFunction>(new ExcitationFunction(signal, ts, w, clip, 0));
}

void in_call(const std::function<void()>& body) { mexhost::run_call(body); }

// Eight samples give 8 / 2 + 1 = 5 kept bins, DC at index 0 and Nyquist at index 4. Bin k sits at
// omega = 2 pi k / (8 ts); for k = 1 and ts = 1e-7 that is about 7.85e6 rad/s.
TEST(SampledExcitation, EightSamplesAreReproduced) {
    in_call([&] {
        Arena arena;
        const std::vector<double> x = {0.3, 1.7, -2.0, 0.9, 2.5, -1.1, 0.4, -0.6};
        const double ts = 1e-7;
        // w = 7 ts makes the support end exactly on the last sample, so all eight samples lie
        // inside it.
        auto e = sampled(arena.real({1, 8}, x), ts, 7 * ts, 0.0);
        ASSERT_EQ(e->number_of_tsd_terms(), 5);
        EXPECT_EQ(e->get_nxtimesamples(), 8);
        EXPECT_EQ(e->get_dc_index(), 0);
        EXPECT_EQ(e->get_nyquist_index(), 4);
        EXPECT_EQ(e->get_type(), 0);
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(e->get_omega_array()[k], k * 2 * kPi / (8 * ts), 1e-6 * 2 * kPi / (8 * ts));
            EXPECT_GT(std::abs(e->frequency_domain_input_signal[k]), 1e-3) << "bin " << k;
        }
        // The interpolating sum must pass through every given sample at t = j ts.
        for (int j = 0; j < 8; ++j) EXPECT_NEAR(e->at(j * ts), x[j], 1e-12) << "sample " << j;

        // Support [0, w] with both ends; nothing outside.
        EXPECT_NE(e->at(7 * ts), 0.0);
        // Just outside either end of [0, w], the value and the derivative are exactly zero.
        EXPECT_EQ(e->at(-1e-12), 0.0);
        EXPECT_EQ(e->at(7 * ts + 1e-12), 0.0);
        EXPECT_EQ(e->derivative(-1e-12), 0.0);

        // The derivative of the interpolating sum, against a central difference.
        const double h = 1e-12, t = 2.3 * ts;
        // The tolerance 1e-5 * 1e7 = 100 is relative: derivatives here scale like sample values
        // over ts, about 1e7.
        EXPECT_NEAR(e->derivative(t), (e->at(t + h) - e->at(t - h)) / (2 * h), 1e-5 * 1e7);

        // Spectrum getters: new arrays of the kept bins.
        std::unique_ptr<double[]> re(e->get_frequency_domain_input_signal_real());
        std::unique_ptr<double[]> im(e->get_frequency_domain_input_signal_imag());
        double sum = 0;
        for (double v : x) sum += v;
        // Bin 0 is the plain sum of the samples, 2.1 here. For a real signal its imaginary part is
        // exactly zero.
        EXPECT_NEAR(re[0], sum, 1e-12);
        EXPECT_EQ(im[0], 0.0);
        EXPECT_EQ(re[3], e->frequency_domain_input_signal[3].real());
        EXPECT_EQ(im[3], e->frequency_domain_input_signal[3].imag());
    });
}

// Each term k splits into a factor that depends only on the delay tau (spatial_tsd) and one that
// depends only on time (temporal_tsd). Summed over k, their products must give the signal delayed
// by tau.
TEST(SampledExcitation, ComplexDecompositionIsTheDelayedSignal) {
    in_call([&] {
        Arena arena;
        const double ts = 1e-7;
        auto e = sampled(arena.real({1, 8}, {0.3, 1.7, -2.0, 0.9, 2.5, -1.1, 0.4, -0.6}), ts, 7 * ts, 0.0);
        const int K = e->number_of_tsd_terms();
        const double t0 = 2e-7, tau = 0.37e-7;
        const int n = 31;
        // TimeSamples and the term arrays are made in a nested call of their own.
        mexhost::run_call([&] {
            TimeSamples T;
            // The grid has 31 points, 0.25e-7 apart, from t0 = 2e-7 to t0 + 7.5e-7 = 9.5e-7.
            T.generatetimevectorfromminmaxdeltat(0.25e-7, t0, t0 + (n - 1) * 0.25e-7);
            std::vector<std::complex<double>> s(K), tt(static_cast<std::size_t>(K) * n);
            e->spatial_tsd(s.data(), tau);
            // The temporal terms are laid out term-major: term k for time i is at k * n + i.
            e->temporal_tsd(tt.data(), &T, n, t0);
            for (int i = 0; i < n; ++i) {
                const double u = T.time_index_value(i) - t0;
                // Only times whose delayed argument u - tau falls in [0, 7 ts] are compared. With
                // tau = 0.37e-7, rows 0 and 1 (u - tau < 0) and row 30 (u - tau = 7.13e-7) are
                // skipped.
                if (!(u - tau >= 0.0 && u - tau <= 7 * ts)) continue;
                std::complex<double> sum = 0.0;
                for (int k = 0; k < K; ++k) sum += s[k] * tt[static_cast<std::size_t>(k) * n + i];
                EXPECT_NEAR(sum.real(), e->at(u - tau), 1e-12) << "sample " << i;
            }
        });
    });
}

// With 7 samples the test expects 3 terms, while the reported Nyquist index 3 lies past the last
// kept index 2.
TEST(SampledExcitation, OddLengthAndColumnSignal) {
    in_call([&] {
        Arena arena;
        auto odd = sampled(arena.real({1, 7}, {1, 2, 3, 4, 5, 6, 8}), 1e-7, 1e-6, 0.0);
        EXPECT_EQ(odd->number_of_tsd_terms(), 3);
        EXPECT_EQ(odd->get_dc_index(), 0);
        EXPECT_EQ(odd->get_nyquist_index(), 3);  // names no term

        // A column, or a vector along the third dimension, is the same signal as
        // the row: the same samples, bins and values.
        const std::vector<double> x = {1, 2, 3, 4, 5, 6, 8};
        // The signal is also given as a 7 x 1 column and as a 1 x 1 x 7 array. Exact equality is
        // required, so the orientation may not change any arithmetic.
        const std::vector<std::vector<mwSize>> shapes = {{7, 1}, {1, 1, 7}};
        for (const std::vector<mwSize>& shape : shapes) {
            auto other = sampled(arena.real(shape, x), 1e-7, 1e-6, 0.0);
            ASSERT_EQ(other->get_nxtimesamples(), 7);
            ASSERT_EQ(other->number_of_tsd_terms(), odd->number_of_tsd_terms());
            for (int k = 0; k < odd->number_of_tsd_terms(); ++k) {
                EXPECT_EQ(other->frequency_domain_input_signal[k], odd->frequency_domain_input_signal[k]);
                EXPECT_EQ(other->get_omega_array()[k], odd->get_omega_array()[k]);
            }
            // Times run to 10 ts = w, so the end of the support and the zeros beyond it are
            // compared too.
            for (int j = 0; j <= 10; ++j) EXPECT_EQ(other->at(j * 1e-7), odd->at(j * 1e-7)) << "t = " << j << " ts";
        }
    });
}

// The signal is 10 + 5 cos + 0.5 cos(2x) + 0.05 cos(3x) over 8 samples. Its bin magnitudes are 8 *
// 10 = 80 for DC and 8 * a / 2 for the others, giving 20, 2 and 0.2.
TEST(SampledExcitation, ThresholdRules) {
    in_call([&] {
        // Bins of 8 samples: 80, 20, 2, 0.2, 0 (ratios 1, 0.25, 0.025, 0.0025, 0).
        std::vector<double> x(8);
        for (int j = 0; j < 8; ++j)
            x[j] = 10 + 5 * std::cos(2 * kPi * j / 8) + 0.5 * std::cos(2 * kPi * 2 * j / 8) +
                   0.05 * std::cos(2 * kPi * 3 * j / 8);
        struct Case {
            double clip;
            int terms;
        };
        // A positive clip keeps bins whose ratio to the strongest bin reaches it: 0.2 keeps 1 and
        // 0.25, so 2 terms. The negative cases fit 10^(clip / 10): -20 gives 0.01 (3 terms) and
        // -30 gives 0.001 (4 terms).
        const Case cases[] = {{0.0, 5}, {0.2, 2}, {0.02, 3}, {-20.0, 3}, {-30.0, 4}, {0.5, 1}, {0.99, 1}};
        Arena arena;
        for (const Case& c : cases) {
            auto e = sampled(arena.real({1, 8}, x), 1e-7, 7e-7, c.clip);
            EXPECT_EQ(e->number_of_tsd_terms(), c.terms) << "clip " << c.clip;
            // With a nonzero clip the kept terms are the first ones from DC, and the Nyquist index
            // stays 4 even when that bin is dropped.
            if (c.terms > 0 && c.clip != 0.0) {
                EXPECT_EQ(e->get_dc_index(), 0);
                EXPECT_EQ(e->get_nyquist_index(), 4) << "the Nyquist bin is not kept";
                for (int k = 0; k < c.terms; ++k)
                    EXPECT_NEAR(e->get_omega_array()[k], k * 2 * kPi / 8e-7, 1e-6 * 2 * kPi / 8e-7);
            }
        }
        // Dropping the bins below 1 % leaves samples off by at most their share.
        auto e = sampled(arena.real({1, 8}, x), 1e-7, 7e-7, -20.0);
        // At -20 only bin 3 is dropped, so each sample differs from x by exactly that 0.05 cosine.
        for (int j = 0; j < 8; ++j) EXPECT_NEAR(e->at(j * 1e-7), x[j] - 0.05 * std::cos(2 * kPi * 3 * j / 8), 1e-12);

        // A threshold of 1 or more would keep no bin, the strongest included.
        for (double clip : {1.0, 2.0, HUGE_VAL})
            EXPECT_EQ(call_error([&] { sampled(arena.real({1, 8}, x), 1e-7, 7e-7, clip); }),
                      "Excitation function field \"clip_threshold\" must be less than 1: a threshold of 1 or more "
                      "keeps no spectral bin.")
                << "clip " << clip;

        // An all-zero signal keeps no bin unless the threshold is exactly 0 (zero terms).
        auto zero = sampled(arena.real({1, 8}), 1e-7, 7e-7, 0.5);
        EXPECT_EQ(zero->number_of_tsd_terms(), 0);
        EXPECT_EQ(zero->at(1e-7), 0.0);
        // A clip of exactly 0 still keeps all 5 bins, all of them zero.
        auto zero_terms = sampled(arena.real({1, 8}), 1e-7, 7e-7, 0.0);
        EXPECT_EQ(zero_terms->number_of_tsd_terms(), 5);
        EXPECT_EQ(zero_terms->at(1e-7), 0.0);
    });
}

// Only the real-array overload of spatial_tsd is called here, and it raises the error for a
// sampled excitation.
TEST(SampledExcitation, RealDecompositionIsRefused) {
    in_call([&] {
        Arena arena;
        auto e = sampled(arena.real({1, 8}, {1, 2, 3, 4, 5, 6, 7, 9}), 1e-7, 7e-7, 0.0);
        double out[8];
        EXPECT_EQ(call_error([&] { e->spatial_tsd(out, 1e-7); }),
                  "A sampled excitation has no real time-space decomposition; use the frequency-domain operations "
                  "(fnm_fdtsd).");
    });
}

// ---------------------------------------------------------------- excitation structure

class ExcitationVector : public ::testing::Test {
protected:
    // Points at the arena local to the current run() call; it is null outside it.
    Arena* arena = nullptr;
    // Collects the objects excitation_vector creates. Successive reads append to it, and release()
    // deletes them.
    std::vector<ExcitationFunction*> out;
    // Runs a test body as one call with an arena of its own: arrays and objects
    // made in a call are released in it.
    void run(const std::function<void()>& body) {
        // The body runs and its objects are released inside the same call, because their arrays
        // belong to that call.
        in_call([&] {
            Arena local;
            // The arena is local to the call, so the pointer is cleared before the call ends.
            arena = &local;
            body();
            release();
            arena = nullptr;
        });
    }
    // The objects' arrays belong to the call that made them: release them in it.
    void release() {
        for (ExcitationFunction* e : out) delete e;  // through the base pointer
        out.clear();
    }
    // Returns the error text, empty on success; on success the new objects are appended to out.
    std::string read(const mxArray* s, int n) {
        return call_error([&] { ExcitationFunction::excitation_vector(&out, s, n); });
    }
    mxArray* analytic(double type, double A0 = 1.0, double f0 = 1e6, double pw = 3e-6, double B = 0.0) {
        return arena->structure({{"type", arena->scalar(type)},
                                {"A0", arena->scalar(A0)},
                                {"f0", arena->scalar(f0)},
                                {"pulse_width", arena->scalar(pw)},
                                {"B", arena->scalar(B)}});
    }
    mxArray* sampled_struct(mxArray* signal, mxArray* ts) {
        return arena->structure({{"signal", signal}, {"ts", ts}, {"w", arena->scalar(7e-7)},
                                {"clip_threshold", arena->scalar(0.0)}});
    }
    // A structure array of k elements copying the fields of element 0 of s.
    mxArray* replicate(const mxArray* s, int k, const std::vector<double>& types = {}) {
        // The struct array starts with no fields. Each element gets its own duplicate of every
        // field of element 0, so no value is shared between elements.
        mxArray* r = arena->own(mxCreateStructMatrix(1, static_cast<mwSize>(k), 0, nullptr));
        for (int i = 0; i < k; ++i)
            for (int f = 0; f < mxGetNumberOfFields(s); ++f) {
                const char* name = mxGetFieldNameByNumber(s, f);
                mxArray* v = mxDuplicateArray(mxGetField(s, 0, name));
                // The first types.size() elements get their own type instead of the copied one.
                // The duplicate is destroyed before being replaced.
                if (std::string(name) == "type" && i < static_cast<int>(types.size())) {
                    mxDestroyArray(v);
                    v = mxCreateDoubleScalar(types[i]);
                }
                mxSetField(r, static_cast<mwIndex>(i), name, v);
            }
        return r;
    }
};

// The trailing newline is part of the expected message.
const char kInvalidType[] =
    "Invalid excitation function type. Please see the documentation for driveset for a list of valid types.\n";
const char kRows[] = "Excitation function must have either exactly one row or one row per element.";

TEST_F(ExcitationVector, OneElementServesEveryTransducerElement) {
    run([&] {
        // Type 2.7 is read as type 2, a HanningPulse with 6 terms. One structure element for 4
        // transducer elements yields 4 distinct objects.
        ASSERT_EQ(read(analytic(2.7, 2.0, 1e6, 3e-6, 0.0), 4), "");
        ASSERT_EQ(out.size(), 4u);
        for (ExcitationFunction* e : out) {
            EXPECT_NE(dynamic_cast<HanningPulse*>(e), nullptr);
            EXPECT_EQ(e->get_type(), 2);
            EXPECT_EQ(e->get_A0(), 2.0);
            EXPECT_EQ(e->get_f0(), 1e6);
            EXPECT_EQ(e->get_pulse_width(), 3e-6);
            EXPECT_EQ(e->number_of_tsd_terms(), 6);
        }
        EXPECT_NE(out[0], out[1]);

        // The second read appends, so out grows from 4 to 7 and the new objects are at indices 4
        // to 6.
        ASSERT_EQ(read(sampled_struct(arena->real({1, 8}, {1, 2, 3, 4, 5, 6, 7, 9}), arena->scalar(1e-7)), 3), "");
        ASSERT_EQ(out.size(), 7u);
        for (std::size_t i = 4; i < 7; ++i) {
            EXPECT_EQ(out[i]->get_type(), 0);
            EXPECT_EQ(out[i]->number_of_tsd_terms(), 5);
            EXPECT_EQ(out[i]->at(2e-7), out[4]->at(2e-7));
        }
        // Distinct omega arrays show each object holds its own spectrum rather than sharing one.
        EXPECT_NE(out[4]->get_omega_array(), out[5]->get_omega_array()) << "independent objects";
    });
}

TEST_F(ExcitationVector, OneElementPerTransducerElement) {
    run([&] {
        // Types 1, 3 and 2 give ToneBurst, TCubedPulse and HanningPulse, in element order.
        ASSERT_EQ(read(replicate(analytic(1), 3, {1, 3, 2}), 3), "");
        ASSERT_EQ(out.size(), 3u);
        EXPECT_NE(dynamic_cast<ToneBurst*>(out[0]), nullptr);
        EXPECT_NE(dynamic_cast<TCubedPulse*>(out[1]), nullptr);
        EXPECT_NE(dynamic_cast<HanningPulse*>(out[2]), nullptr);
        EXPECT_EQ(out[1]->number_of_tsd_terms(), 8);
    });
}

TEST_F(ExcitationVector, Refusals) {
    run([&] {
        // A structure owns its fields: every structure gets a signal of its own.
        auto good_signal = [&] { return arena->real({1, 8}, {1, 2, 3, 4, 5, 6, 7, 9}); };
        mxArray* no_b = arena->structure({{"type", arena->scalar(1)},
                                         {"A0", arena->scalar(1)},
                                         {"f0", arena->scalar(1e6)},
                                         {"pulse_width", arena->scalar(1e-6)}});
        mxArray* no_clip = arena->structure(
            {{"signal", arena->real({1, 4}, {1, 2, 3, 4})}, {"ts", arena->scalar(1e-7)}, {"w", arena->scalar(1e-6)}});
        mxArray* text_w = arena->structure({{"signal", arena->real({1, 4}, {1, 2, 3, 4})},
                                           {"ts", arena->scalar(1e-7)},
                                           {"w", arena->text("long")},
                                           {"clip_threshold", arena->scalar(0)}});
        struct Case {
            const mxArray* s;
            int n;
            std::string message;
        };
        // Covers a non-structure, types 4, 0.5, NaN and 1e300, and 3 rows for 4 elements. It also
        // covers a valid first two elements followed by type 7, missing fields, and bad signal and
        // ts values.
        const Case cases[] = {
            {arena->scalar(1), 1,
             "Excitation function must be a structure. Please see the documentation for driveset for the correct "
             "structure."},
            {analytic(4), 2, kInvalidType},
            {analytic(0.5), 2, kInvalidType},
            {analytic(std::nan("")), 2, kInvalidType},
            {analytic(1e300), 2, kInvalidType},
            {replicate(analytic(1), 3), 4, kRows},
            {replicate(analytic(1), 3, {1, 2, 7}), 3, kInvalidType},
            {no_b, 1, "Excitation function field \"B\" is missing."},
            {no_clip, 1, "Excitation function field \"clip_threshold\" is missing."},
            {text_w, 1, "Excitation function field \"w\" must be a real numeric scalar."},
            {sampled_struct(arena->real({1, 0}), arena->scalar(1e-7)), 1,
             "Excitation function field \"signal\" must be a non-empty real numeric array."},
            {sampled_struct(arena->real({0, 5}), arena->scalar(1e-7)), 1,
             "Excitation function field \"signal\" must be a non-empty real numeric array."},
            {sampled_struct(arena->complex({1, 4}, {1, 2, {3, 1e-9}, 4}), arena->scalar(1e-7)), 1,
             "Excitation function field \"signal\" must be a non-empty real numeric array."},
            {sampled_struct(good_signal(), arena->scalar(0.0)), 1,
             "Excitation function field \"ts\" must be a finite positive number."},
            {sampled_struct(good_signal(), arena->scalar(-1e-7)), 1,
             "Excitation function field \"ts\" must be a finite positive number."},
            {sampled_struct(good_signal(), arena->scalar(std::nan(""))), 1,
             "Excitation function field \"ts\" must be a finite positive number."},
            {sampled_struct(good_signal(), arena->scalar(INFINITY)), 1,
             "Excitation function field \"ts\" must be a finite positive number."},
            {sampled_struct(good_signal(), arena->real({1, 2}, {1e-7, 1e-7})), 1,
             "Excitation function field \"ts\" must be a real numeric scalar."},
        };
        // A refusal must leave out empty, even when earlier elements of the same array were valid.
        for (const Case& c : cases) {
            EXPECT_EQ(read(c.s, c.n), c.message);
            EXPECT_TRUE(out.empty()) << "a refusal leaves no object behind: " << c.message;
        }
    });
}

// The sampled constructor checks its own signal and ts, so direct construction with text, null or
// ts = 0 is refused too.
TEST_F(ExcitationVector, SampledConstructorRefusesBadSignalItself) {
    run([&] {
        EXPECT_EQ(call_error([&] { ExcitationFunction e(arena->text("abc"), 1e-7, 1e-6, 0.0, 0); }),
                  "Excitation function field \"signal\" must be a non-empty real numeric array.");
        EXPECT_EQ(call_error([&] { ExcitationFunction e(nullptr, 1e-7, 1e-6, 0.0, 0); }),
                  "Excitation function field \"signal\" must be a non-empty real numeric array.");
        EXPECT_EQ(call_error([&] { ExcitationFunction e(arena->column({1, 2}), 0.0, 1e-6, 0.0, 0); }),
                  "Excitation function field \"ts\" must be a finite positive number.");
    });
}

}  // namespace
