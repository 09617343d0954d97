// The t-cubed pulse at the edge of its time-space decomposition's range: for
// every delay the decomposition either reproduces the pulse to 1e-4 of its
// envelope's peak or ends the call with its message, and the elements'
// decomposed transient methods either agree with their direct evaluation to
// that accuracy or refuse.  Never a wrong finite value, an infinity or a NaN.
#include "circ_transient_fixture.h"
#include "mx_fixture.h"

#include "core/excitation_pulses.h"
#include "core/time_samples.h"
#include "transducers/circular_transducer.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using circtest::Point;
using testutil::call_error;

namespace {

const std::string kPrefix = "T-cubed pulse decomposition out of range: ";
// The accuracy the decomposition promises, relative to the envelope's peak.
const double kAccuracy = 1e-4;

bool refused(const std::string& message) { return message.compare(0, kPrefix.size(), kPrefix) == 0; }

// Peak of A0 t^3 e^(-B t) over 0 < t <= pw.
double envelope_peak(double A0, double B, double pw) {
    const double t = (B > 0.0 && 3.0 / B < pw) ? 3.0 / B : pw;
    return std::fabs(A0) * t * t * t * std::exp(-B * t);
}

// Exponents around the limit of the delay factor: B tau for B > 0, |B| (tau + pw)
// for B < 0 (where the time factors grow).
const double kExponents[] = {300, 600, 640, 660, 670, 680, 690, 700, 705, 709, 709.7, 709.9, 720};

TEST(TCubedRange, DecompositionReproducesThePulseOrRefuses) {
    struct Pulse {
        double A0, f0, pw;
    };
    // Unit amplitude, and an amplitude that makes the peak of order 1.
    const Pulse pulses[] = {{1.0, 5e6, 1e-6}, {1e24, 5e6, 1e-6}, {3.0, 1e6, 4e-6}};
    for (const Pulse& pl : pulses)
        for (double tau : {3.3e-6, 1.2e-5})
            for (int sign : {1, -1}) {
                int computed = 0, refusals = 0;
                for (double x : kExponents) {
                    const double B = sign > 0 ? x / tau : -x / (tau + pl.pw);
                    const TCubedPulse e(pl.A0, pl.f0, pl.pw, B, 3);
                    const double tol = kAccuracy * envelope_peak(pl.A0, B, pl.pw);
                    const int n = 2001;
                    const std::string message = call_error([&] {
                        double S[8];
                        e.spatial_tsd(S, tau);
                        TimeSamples T;
                        T.generatetimevectorfromminmaxdeltat(pl.pw / (n - 1), tau, tau + pl.pw);
                        std::vector<double> F(8 * static_cast<std::size_t>(T.nt));
                        e.temporal_tsd(F.data(), &T, T.nt, 0.0);
                        for (int i = 0; i < T.nt; ++i) {
                            double sum = 0.0;
                            for (int m = 0; m < 8; ++m) sum += S[m] * F[static_cast<std::size_t>(m) * T.nt + i];
                            const double u = T.time_index_value(i);
                            ASSERT_TRUE(std::isfinite(sum)) << "B " << B << " tau " << tau << " sample " << i;
                            // The ends of the support: the pulse is 0 at 0, and at pw outside its open support.
                            if (!(u - tau > 0.0 && u - tau < pl.pw)) continue;
                            ASSERT_NEAR(sum, e.at(u - tau), tol)
                                << "A0 " << pl.A0 << " B " << B << " tau " << tau << " sample " << i;
                        }
                    });
                    if (message.empty())
                        ++computed;
                    else {
                        EXPECT_TRUE(refused(message)) << message;
                        ++refusals;
                    }
                }
                // The table spans the limit on both sides.
                EXPECT_GT(computed, 0) << "A0 " << pl.A0 << " tau " << tau << " sign " << sign;
                EXPECT_GT(refusals, 0) << "A0 " << pl.A0 << " tau " << tau << " sign " << sign;
            }
}

TEST(TCubedRange, RefusalMessagesStateTheConditionChecked) {
    const double tau = 1e-5;
    struct Case {
        double A0, B;
        const char* want;
    };
    const Case cases[] = {
        {1.0, 7.2e7,
         "T-cubed pulse decomposition out of range: exp(B*tau) overflows for B*tau = 720 (limit 709.78 in double "
         "precision)."},
        {1e20, 6.6e7,
         "T-cubed pulse decomposition out of range: the delay factor A0*tau^k*exp(B*tau) reaches 4.31e+306 at tau = "
         "1e-05 s (B*tau = 660), above 2^-64 of the largest double precision number."},
        {1e-10, 6.8e7,
         "T-cubed pulse decomposition out of range: at tau = 1e-05 s (B*tau = 680) its error in double precision can "
         "reach 0.00039 of the pulse's peak, above 0.0001."},
    };
    for (const Case& c : cases) {
        const TCubedPulse e(c.A0, 5e6, 1e-6, c.B, 3);
        double S[8];
        EXPECT_EQ(call_error([&] { e.spatial_tsd(S, tau); }), c.want);
    }
    // Single precision checks against its own range.
    const TCubedPulse e(1.0, 5e6, 1e-6, 1e7, 3);
    float Sf[8];
    EXPECT_EQ(call_error([&] { e.spatial_tsd(Sf, 1e-5f); }),
              "T-cubed pulse decomposition out of range: exp(B*tau) overflows for B*tau = 100 (limit 88.72 in single "
              "precision).");
}

using Op = std::function<int(Transducer&)>;

struct Element {
    const char* name;
    std::function<Transducer*()> make;
    double r_far_xy;  // largest in-plane distance from the axis to the face
};

TEST(TCubedRange, DecomposedTransientEqualsDirectEvaluationOrRefuses) {
    const Element elements[] = {
        {"rectangle 1 x 2 mm", [] { return new RectangularTransducer(1e-3, 2e-3); }, std::hypot(0.5e-3, 1e-3)},
        {"disc of radius 1 mm", [] { return new CircularTransducer(1e-3); }, 1e-3},
    };
    const Medium m = circtest::water(0.0, 5e6);
    const double c = m._soundspeed, rho = m._rho_density, pw = 1e-6, dt = 0.25e-9;
    const Op tsd = [](Transducer& t) { return t.fnm_tsd(); };
    const Op direct = [](Transducer& t) { return t.fnm_transient(); };
    for (const Element& el : elements)
        for (double z : {5e-3, 15e-3})
            for (int sign : {1, -1}) {
                const double far = std::hypot(el.r_far_xy, z) / c;
                int computed = 0, refusals = 0;
                for (double x : kExponents) {
                    const double B = sign > 0 ? x / far : -x / (far + pw);
                    const circtest::MakeExcitation pulse = circtest::t_cubed(1.0, 5e6, pw, B);
                    const std::vector<Point> pts{{0, 0, z}};
                    const double tmin = z / c - 10 * dt, tmax = far + pw + 10 * dt;
                    std::unique_ptr<Transducer> a(el.make()), b(el.make());
                    circtest::Trace got;
                    const std::string message = [&] {
                        try {
                            got = circtest::run_transient(*a, tsd, pts, m, 6, pulse, dt, tmin, tmax);
                            return std::string();
                        } catch (const mexhost::CallError& err) {
                            return err.message();
                        }
                    }();
                    if (!message.empty()) {
                        EXPECT_TRUE(refused(message)) << el.name << ": " << message;
                        ++refusals;
                        continue;
                    }
                    ++computed;
                    const circtest::Trace want = circtest::run_transient(*b, direct, pts, m, 6, pulse, dt, tmin, tmax);
                    // On the axis every node weight has the sign of their sum, -rho c, so the
                    // nodes' errors add up to at most the accuracy times rho c times the peak.
                    const double tol = kAccuracy * rho * c * envelope_peak(1.0, B, pw);
                    ASSERT_EQ(got.p.size(), want.p.size());
                    for (std::size_t k = 0; k < got.p.size(); ++k) {
                        ASSERT_TRUE(std::isfinite(got.p[k])) << el.name << " B " << B << " sample " << k;
                        ASSERT_NEAR(got.p[k], want.p[k], tol) << el.name << " z " << z << " B " << B << " sample " << k;
                    }
                    EXPECT_GT(want.peak(), 0.0);
                }
                EXPECT_GT(computed, 0) << el.name << " z " << z << " sign " << sign;
                EXPECT_GT(refusals, 0) << el.name << " z " << z << " sign " << sign;
            }
}

}  // namespace
