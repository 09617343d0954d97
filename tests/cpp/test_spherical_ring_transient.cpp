// The spherical ring's impulse window, impulse response and transient
// nearfield operations: each against the same operation of two spherical caps
// (outer minus inner), against the on-axis closed form and the centre of
// curvature, the window against the response, and the degenerate radii.
#include "sphere_fixture.h"

#include "core/excitation_pulses.h"

#include <string>

namespace {

using namespace spheretest;

// A ring placed off the origin and turned, with a delay and an amplitude.
Shell tilted_ring() {
    Shell ring;
    ring.ring = true;
    ring.a = 15e-3;
    ring.ai = 6e-3;
    ring.R = 40e-3;
    ring.ndiv = 48;
    ring.center = {2e-3, -1e-3, 1e-3};
    ring.euler = {0.2, 0.5, -0.3};
    ring.amplitude = 0.8;
    ring.delay = 1.5e-6;
    return ring;
}

// The cap of the ring's outer (inner) radius, placed and weighted as the ring.
Shell cap_of(const Shell& ring, bool inner) {
    Shell cap = ring;
    cap.ring = false;
    if (inner) cap.a = ring.ai;
    return cap;
}

double hi_of(const Shell& ring) { return std::sqrt(ring.R * ring.R - ring.ai * ring.ai); }

// Local points around a ring: on the axis in the bowl, near the focus and
// beyond it; off the axis inside the inner cone, between the cones, outside
// the outer cone and in the plane of the centre of curvature; behind the shell
// on and off the axis; behind the outer shell but in front of the inner rim
// plane (only the inner cap's region rule keeps it); the centre of curvature.
std::vector<Vec3> ring_points(const Shell& ring) {
    const double ho = ring.h(), hi = hi_of(ring), R = ring.R;
    return {{0, 0, 0.01},         {0, 0, 0.035},       {0, 0, 0.07},     {1e-3, 1e-3, 0.03},
            {0, 8e-3, 0.015},     {0.02, 0, 0.02},     {6e-3, 0, R},     {0, 0, -4e-3},
            {0.025, 0, -1e-3},    {0.02, 0, R - (hi + ho) / 2},          {0, 0, R}};
}
const std::size_t kOnlyInner = 9;  // index of the point only the inner pass computes
const std::size_t kCentre = 10;

double peak_of(const std::vector<std::vector<double>>& traces) {
    double m = 0;
    for (const auto& t : traces) m = std::max(m, max_abs(t));
    return m;
}

// Every sample of ring equals outer - inner to within tol.
void expect_difference(const std::vector<std::vector<double>>& ring, const std::vector<std::vector<double>>& outer,
                       const std::vector<std::vector<double>>& inner, double tol, const std::string& what) {
    ASSERT_EQ(ring.size(), outer.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        for (std::size_t n = 0; n < ring[i].size(); ++n)
            ASSERT_NEAR(ring[i][n], outer[i][n] - inner[i][n], tol) << what << " point " << i << " sample " << n;
}

// A sampled excitation (type 0), built inside the call.
ExcitationFunction* sampled_pulse() {
    const int count = 64;
    const double ts = 5e-8;
    mxArray* sig = mxCreateDoubleMatrix(1, count, mxREAL);
    double* v = mxGetPr(sig);
    for (int i = 0; i < count; ++i)
        v[i] = std::sin(2 * kPi * 1e6 * i * ts) * std::exp(-std::pow((i - 30) / 10.0, 2));
    return new ExcitationFunction(sig, ts, (count - 1) * ts, 0.0, 0);
}

TEST(SphericalRingImpulse, IsOuterCapMinusInnerCapInFrontOfAndBehindTheShell) {
    const Shell ring = tilted_ring();
    const std::vector<Vec3> pts = ring_points(ring);
    const Clock clock{2e-9, 0, 8e-5};
    const auto pr = transient(ring, pts, &Transducer::impulse_response, clock, nullptr);
    const auto po = transient(cap_of(ring, false), pts, &Transducer::impulse_response, clock, nullptr);
    const auto pi = transient(cap_of(ring, true), pts, &Transducer::impulse_response, clock, nullptr);
    const double peak = peak_of(po);
    ASSERT_GT(peak, 0.0);
    expect_difference(pr, po, pi, 1e-12 * peak, "impulse response");
    // The inner pass ran: inside the inner cone, between the cones and at the
    // centre the ring differs from the outer cap; both traces are nonzero.
    for (std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{4}, kCentre}) {
        EXPECT_GT(max_abs(pi[i]), 0.0) << i;
        EXPECT_GT(max_abs(pr[i]), 0.0) << i;
    }
    // No region rule: points behind the shell receive the response.
    for (std::size_t i : {std::size_t{7}, std::size_t{8}, kOnlyInner}) EXPECT_GT(max_abs(pr[i]), 0.0) << i;
}

TEST(SphericalRingImpulse, OnAxisIsConstantBetweenTheTwoRimArrivals) {
    Shell ring = tilted_ring();
    ring.center = {0, 0, 0};
    ring.euler = {0, 0, 0};
    const double ho = ring.h(), hi = hi_of(ring);
    const std::vector<double> zs = {0.01, 0.035, 0.07, -4e-3};
    std::vector<Vec3> pts;
    for (double z : zs) pts.push_back({0, 0, z});
    const Clock clock{2e-9, 0, 8e-5};
    const auto h = transient(ring, pts, &Transducer::impulse_response, clock, nullptr);
    for (std::size_t i = 0; i < zs.size(); ++i) {
        const double zc = zs[i] - ring.R;
        const double to = std::sqrt(ring.a * ring.a + (zc + ho) * (zc + ho)) / ring.c;
        const double ti = std::sqrt(ring.ai * ring.ai + (zc + hi) * (zc + hi)) / ring.c;
        const double lo = std::min(to, ti), hi_t = std::max(to, ti);
        const double V = ring.R * ring.c / std::fabs(zc);
        int inside = 0;
        for (int n = 0; n < clock.count(); ++n) {
            const double t = clock.at(n) - ring.delay;
            if (std::fabs(t - lo) < 1e-12 || std::fabs(t - hi_t) < 1e-12) continue;  // the jumps themselves
            const bool on = t > lo && t < hi_t;
            inside += on;
            ASSERT_NEAR(h[i][n], on ? ring.amplitude * V : 0.0, 1e-9 * V) << "z " << zs[i] << " t " << t;
        }
        EXPECT_GT(inside, 10) << zs[i];
    }
}

TEST(SphericalRingImpulse, CentreOfCurvatureGetsOneSampleOfTheRingsSagitta) {
    Shell ring = tilted_ring();
    const double dt = 1e-8;
    const double tc = ring.R / ring.c + ring.delay;
    const Clock clock{dt, tc - 20 * dt, tc + 20 * dt};
    const auto h = transient(ring, {{0, 0, ring.R}}, &Transducer::impulse_response, clock, nullptr);
    const double want = ring.amplitude * (hi_of(ring) - ring.h()) / dt;
    for (int n = 0; n < clock.count(); ++n)
        EXPECT_NEAR(h[0][n], n == 20 ? want : 0.0, 1e-9 * want) << n;
}

TEST(SphericalRingImpulse, WindowIsTheOuterCapsAndCoversTheResponse) {
    const Shell ring = tilted_ring();
    // The centre of curvature is left out: its delta goes into the sample
    // nearest to R/c, which may lie half a sample outside the window R/c.
    std::vector<Vec3> all = ring_points(ring);
    all.erase(all.begin() + kCentre);
    std::vector<std::vector<Vec3>> sets;
    for (const Vec3& p : all) sets.push_back({p});
    sets.push_back(all);
    const Clock clock{2e-9, 0, 1.2e-4};
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const auto w = window(ring, sets[k]);
        const auto wo = window(cap_of(ring, false), sets[k]);
        EXPECT_EQ(w.first, wo.first) << k;
        EXPECT_EQ(w.second, wo.second) << k;
        const auto h = transient(ring, sets[k], &Transducer::impulse_response, clock, nullptr);
        double first = -1, last = -1;
        for (const auto& trace : h)
            for (int n = 0; n < clock.count(); ++n)
                if (trace[n] != 0) {
                    if (first < 0) first = clock.at(n);
                    first = std::min(first, clock.at(n));
                    last = std::max(last, clock.at(n));
                }
        ASSERT_GT(first, 0) << k;
        EXPECT_GE(first, w.first - 1e-12) << k;
        EXPECT_LE(last, w.second + 1e-12) << k;
    }
}

TEST(SphericalRingTransient, EachMethodIsOuterCapMinusInnerCap) {
    const Shell ring = tilted_ring();
    const std::vector<Vec3> pts = ring_points(ring);
    const Clock clock{5e-9, 0, 8e-5};
    HanningPulse hann(1.0, 1e6, 3e-6, 0.0, 2);
    ToneBurst tone(2.0, 1.5e6, 2e-6, 0.0, 1);
    struct Case {
        Method method;
        ExcitationFunction* ex;
        bool sampled;
        const char* name;
    };
    const std::vector<Case> cases = {{&Transducer::fnm_transient, &hann, false, "fnm_transient"},
                                     {&Transducer::fnm_tsd, &hann, false, "fnm_tsd hanning"},
                                     {&Transducer::fnm_tsd, &tone, false, "fnm_tsd tone burst"},
                                     {&Transducer::fnm_fdtsd, &hann, false, "fnm_fdtsd analytic"},
                                     {&Transducer::fnm_fdtsd, nullptr, true, "fnm_fdtsd sampled"},
                                     {&Transducer::fnm_tsd_low_precision, &hann, false, "fnm_tsd_low_precision"}};
    for (const Case& c : cases) {
        const std::function<ExcitationFunction*()> make = c.sampled ? sampled_pulse : nullptr;
        const auto pr = transient(ring, pts, c.method, clock, c.ex, make);
        const auto po = transient(cap_of(ring, false), pts, c.method, clock, c.ex, make);
        const auto pi = transient(cap_of(ring, true), pts, c.method, clock, c.ex, make);
        const double peak = peak_of(po);
        ASSERT_GT(peak, 0.0) << c.name;
        expect_difference(pr, po, pi, 1e-12 * peak, c.name);
        // Behind the outer shell and in front of the inner rim plane only the
        // subtracted inner cap remains; behind both rims nothing.
        EXPECT_EQ(max_abs(po[kOnlyInner]), 0.0) << c.name;
        EXPECT_GT(max_abs(pr[kOnlyInner]), 0.0) << c.name;
        for (std::size_t i : {std::size_t{7}, std::size_t{8}}) EXPECT_EQ(max_abs(pr[i]), 0.0) << c.name << " " << i;
        for (std::size_t i : {std::size_t{0}, std::size_t{3}, kCentre}) EXPECT_GT(max_abs(pi[i]), 0.0) << c.name;
    }
}

TEST(SphericalRingTransient, CentreOfCurvatureIsTheDelayedPulseDerivative) {
    const Shell ring = tilted_ring();
    HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
    const Clock clock{1e-8, 0, 4e-5};
    const double scale = ring.amplitude * ring.rho * (hi_of(ring) - ring.h());
    for (Method m : {&Transducer::fnm_transient, &Transducer::fnm_tsd, &Transducer::fnm_fdtsd,
                     &Transducer::fnm_tsd_low_precision}) {
        const double tol = (m == &Transducer::fnm_tsd_low_precision ? 1e-4 : 1e-9) * scale * pulse.w0;
        const auto p = transient(ring, {{0, 0, ring.R}}, m, clock, &pulse);
        ASSERT_GT(max_abs(p[0]), 0.0);
        for (int n = 0; n < clock.count(); ++n)
            ASSERT_NEAR(p[0][n], scale * pulse.derivative(clock.at(n) - ring.delay - ring.R / ring.c), tol) << n;
    }
}

TEST(SphericalRingTransient, InnerRadiusZeroIsTheCapAndEqualRadiiCancel) {
    Shell full = tilted_ring();
    full.ai = 0.0;
    const Shell cap = cap_of(full, false);
    Shell none = tilted_ring();
    none.ai = none.a;
    const std::vector<Vec3> pts = ring_points(full);
    const Clock clock{5e-9, 0, 8e-5};
    HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
    for (Method m : {&Transducer::impulse_response, &Transducer::fnm_transient, &Transducer::fnm_tsd,
                     &Transducer::fnm_fdtsd, &Transducer::fnm_tsd_low_precision}) {
        EXPECT_EQ(transient(full, pts, m, clock, &pulse), transient(cap, pts, m, clock, &pulse));
        EXPECT_EQ(peak_of(transient(none, pts, m, clock, &pulse)), 0.0);
    }
    const auto wf = window(full, pts), wc = window(cap, pts);
    EXPECT_EQ(wf.first, wc.first);
    EXPECT_EQ(wf.second, wc.second);
}

std::string error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const mexhost::CallError& e) {
        return e.message();
    }
    return "";
}

TEST(SphericalRingTransient, AmplitudeGuardRefusalsAndPlaceholders) {
    Shell ring = tilted_ring();
    HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
    const Clock clock{1e-8, 0, 5e-5};
    const std::vector<Vec3> pts = {{0, 0, 0.02}, {0, 0, ring.R}};
    ring.amplitude = 0.0;
    for (Method m : {&Transducer::impulse_response, &Transducer::fnm_transient, &Transducer::fnm_tsd,
                     &Transducer::fnm_fdtsd, &Transducer::fnm_tsd_low_precision})
        EXPECT_EQ(peak_of(transient(ring, pts, m, clock, &pulse)), 0.0);
    ring.amplitude = 1.0;
    EXPECT_EQ(error_of([&] { transient(ring, pts, &Transducer::fnm_tsd, clock, nullptr); }),
              "SphericalRingTransducer: a transient operation needs an excitation.");
    for (Method m : {&Transducer::init_fnm_tsd, &Transducer::call_fnm_tsd, &Transducer::free_fnm_tsd})
        EXPECT_EQ(error_of([&] { transient(ring, pts, m, clock, &pulse); }),
                  "Transducer shape not supported for this function\n");
    Shell inverted = ring;
    inverted.ai = 2 * ring.a;
    for (Method m : {&Transducer::impulse_begin_and_end_times, &Transducer::impulse_response, &Transducer::fnm_tsd})
        EXPECT_EQ(error_of([&] { transient(inverted, pts, m, clock, &pulse); })
                      .rfind("SphericalRingTransducer: the radii must satisfy 0 <= inner_radius", 0),
                  0u);
    for (Method m : {&Transducer::fnm_transient_behind_source, &Transducer::fnm_tsd_behind_source,
                     &Transducer::fnm_tsd_sse, &Transducer::rayleigh_transient, &Transducer::kzk_transient}) {
        int status = -1;
        cw_field(ring, pts, m, &status);
        EXPECT_EQ(status, 1);
    }
}

}  // namespace
