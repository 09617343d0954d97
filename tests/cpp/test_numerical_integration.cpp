// Gauss-Legendre rules: known small rules, exactness up to degree 2n - 1,
// mappings, midpoint rules, getters and the refusal of an order below 1.
#include "core/numerical_integration.h"
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

std::string in_call(const std::function<void()>& body) {
    mexhost::clear_transcript();
    try {
        mexhost::run_call(body);
        return "";
    } catch (const mexhost::CallError& e) {
        return e.message();
    }
}

const double kPi = 3.14159265358979;

// Checks the structure and exactness of an n-point rule on [-1, 1].
void check_rule(int n, const double* x, const double* w) {
    for (int i = 0; i + 1 < n; ++i) EXPECT_GT(x[i], x[i + 1]) << "n " << n << " i " << i;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(x[n - 1 - i], -x[i]) << "n " << n;
        EXPECT_EQ(w[n - 1 - i], w[i]) << "n " << n;
        EXPECT_GT(w[i], 0.0);
        EXPECT_LT(std::fabs(x[i]), 1.0);
        sum += w[i];
    }
    if (n % 2 == 1) {
        EXPECT_EQ(x[n / 2], 0.0) << "n " << n;
    }
    EXPECT_NEAR(sum, 2.0, 1e-14) << "n " << n;
    // Every monomial up to degree 2n - 1 integrates exactly (to rounding).
    for (int k = 0; k <= 2 * n - 1; ++k) {
        double q = 0;
        for (int i = 0; i < n; ++i) q += w[i] * std::pow(x[i], k);
        const double exact = k % 2 == 1 ? 0.0 : 2.0 / (k + 1);
        EXPECT_NEAR(q, exact, 4e-15) << "n " << n << " degree " << k;
    }
    // ... and degree 2n does not (visible above rounding for small n).
    if (n <= 8) {
        double q = 0;
        for (int i = 0; i < n; ++i) q += w[i] * std::pow(x[i], 2 * n);
        EXPECT_GT(std::fabs(q - 2.0 / (2 * n + 1)), 1e-6) << "n " << n;
    }
}

TEST(NumericalIntegration, SmallRulesHaveTheirClosedForms) {
    // Each node is the first guess (a library cosine, whose last bit may differ
    // between processors) plus one Newton step, so it lies off the root by the
    // rounding of P_n there over P_n': a few roundings of values up to 1 over
    // sqrt(3) (n = 2) or 3 (n = 3), with the final rounding under 4 ulp of 1/2
    // (2^-51).  The weight formula 2 / ((1 - x^2) P_n'(x)^2) moves by at most
    // 4 times that relative (|2x / (1 - x^2) - 2 P_n'' / P_n'| <= 3.9 at these
    // nodes) plus its own eight roundings: below 2e-15 relative.
    const double node = std::ldexp(1.0, -51), weight = 2e-15;
    in_call([&] {
        NumericalIntegration q;
        double x[3], w[3];
        q.grule(1, x, w);
        EXPECT_EQ(x[0], 0.0);
        EXPECT_NEAR(w[0], 2.0, 1e-15);  // P_1 = x: the step from any guess lands on 0, w = 2
        q.grule(2, x, w);
        EXPECT_NEAR(x[0], 0.57735026918962576451, node);  // 1 / sqrt(3)
        EXPECT_NEAR(x[1], -0.57735026918962576451, node);
        EXPECT_NEAR(w[0], 1.0, weight);
        EXPECT_NEAR(w[1], 1.0, weight);
        q.grule(3, x, w);
        EXPECT_NEAR(x[0], 0.77459666924148337704, node);  // sqrt(3 / 5)
        EXPECT_EQ(x[1], 0.0);
        EXPECT_NEAR(x[2], -0.77459666924148337704, node);
        EXPECT_NEAR(w[0], 5.0 / 9, weight * 5 / 9);
        EXPECT_NEAR(w[1], 8.0 / 9, weight * 8 / 9);
        EXPECT_NEAR(w[2], 5.0 / 9, weight * 5 / 9);
        // n < 1 writes nothing.
        x[0] = 42;
        q.grule(0, x, w);
        q.grule(-3, x, w);
        EXPECT_EQ(x[0], 42);
    });
}

TEST(NumericalIntegration, RulesUpToSixtyFourPointsAreExactToDegreeTwoNMinusOne) {
    in_call([] {
        NumericalIntegration q;
        std::vector<double> x(64), w(64), mx(64), mw(64);
        for (int n = 1; n <= 64; ++n) {
            q.grule(n, x.data(), w.data());
            check_rule(n, x.data(), w.data());
            q.modifiedgrule(n, mx.data(), mw.data());
            check_rule(n, mx.data(), mw.data());
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(mx[i], x[i], 1e-15) << "n " << n;
                EXPECT_NEAR(mw[i], w[i], 1e-15) << "n " << n;
            }
        }
    });
}

TEST(NumericalIntegration, SharedTableAndItsMappings) {
    const std::size_t before = mexhost::live_blocks();
    in_call([before] {
        NumericalIntegration q;
        EXPECT_EQ(q.get_npoints(), 0);
        EXPECT_EQ(q.get_abscissa(0), 0.0);
        ASSERT_TRUE(q.allocate_memory(5));
        EXPECT_EQ(mexhost::live_blocks(), before + 3);
        ASSERT_TRUE(q.gauss_quadrature());
        std::vector<double> x(5), w(5);
        q.grule(5, x.data(), w.data());
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(q.get_abscissa(i), x[i]);
            EXPECT_EQ(q.get_weight(i), w[i]);
        }
        EXPECT_EQ(q.get_abscissa(5), 0.0);
        EXPECT_EQ(q.get_abscissa(-1), 0.0);
        EXPECT_EQ(q.get_weight(-1), 0.0);
        EXPECT_EQ(q.get_weight(5), 0.0);

        // [0, pi] from a filled table equals [0, pi] from scratch: recomputed, not remapped.
        q.gauss_quadrature(0, kPi);
        NumericalIntegration fresh;
        fresh.allocate_memory(5);
        fresh.gauss_quadrature(0, kPi);
        double sum = 0;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(q.get_abscissa(i), fresh.get_abscissa(i));
            EXPECT_EQ(q.get_weight(i), fresh.get_weight(i));
            EXPECT_EQ(q.get_abscissa(i), x[i] * (kPi - 0) * 0.5 + (0 + kPi) * 0.5);
            sum += q.get_weight(i) * std::sin(q.get_abscissa(i));
        }
        EXPECT_NEAR(sum, 2.0, 1e-6);  // integral of sin over [0, pi]

        // The cylindrical form: same nodes on [0, pi] plus their cosines.
        q.gauss_quadrature_cylindrical();
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(q.get_abscissa(i), fresh.get_abscissa(i), 1e-15);
            EXPECT_EQ(q.cos_abscissas[i], std::cos(q.abscissas[i]));
            EXPECT_NEAR(q.get_weight(i), fresh.get_weight(i), 1e-15);
        }

        // A second allocation replaces (and releases) the tables.
        ASSERT_TRUE(q.allocate_memory(4));
        EXPECT_EQ(mexhost::live_blocks(), before + 6);
        EXPECT_EQ(q.get_npoints(), 4);
        q.midpoint_rule(0, 1);
        const double nodes[] = {0.125, 0.375, 0.625, 0.875};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.get_abscissa(i), nodes[i]);
            EXPECT_EQ(q.get_weight(i), 0.25);
        }
        q.midpoint_rule();
        const double sym[] = {-0.75, -0.25, 0.25, 0.75};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.get_abscissa(i), sym[i]);
            EXPECT_EQ(q.get_weight(i), 0.5);
        }
        // Without tables the rules write nothing.
        NumericalIntegration empty;
        EXPECT_TRUE(empty.midpoint_rule());
        EXPECT_TRUE(empty.midpoint_rule(0, 1));
        EXPECT_TRUE(empty.gauss_quadrature());
    });
    EXPECT_EQ(mexhost::live_blocks(), before);
}

TEST(NumericalIntegration, OrderBelowOneIsRefused) {
    for (int n : {0, -7}) {
        EXPECT_EQ(in_call([n] {
                      NumericalIntegration q;
                      q.allocate_memory(n);
                  }),
                  "Specified number of abscissas is less than 1.\n");
        EXPECT_EQ(mexhost::printed(), "Illegal number of abscissas " + std::to_string(n) + "\n");
    }
}

TEST(NumericalIntegration, KzkParameterBlock) {
    NumericalIntegration q;
    q.set_kzk_parameters(1, 2, 3, 4, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q.kzk_parameters[i], i + 1.0f);
    q.cw_set_kzk_parameters(7, 8, 9, 6, 1);
    EXPECT_EQ(q.kzk_parameters[0], 7.0f);
    EXPECT_EQ(q.kzk_parameters[2], 9.0f);
    EXPECT_EQ(q.kzk_parameters[3], 4.0f);
    EXPECT_EQ(q.kzk_harmonics, 6);
    EXPECT_EQ(q.kzk_focal_flag, 1);
}

}  // namespace
