// The spherical cap and the spherical ring: CW nearfield against the on-axis
// closed form and the Rayleigh integral, four-lane against double forms, ring
// as outer minus inner cap, impulse response against the on-axis closed form,
// a brute-force arc measure and (through its spectrum) the Rayleigh integral,
// and the transient nearfield family against rho d/dt (h * v).
#include "sphere_fixture.h"

#include "core/excitation_pulses.h"

#include <string>

namespace {

using namespace spheretest;

// On-axis CW pressure of a focused cap (unit weight), z measured from the apex.
C on_axis(const Shell& s, double z) {
    // The rim circle lies at radius a in the plane z = R - h, so re is the distance from the axis
    // point to any rim point; at z = R - h it is exactly a.
    const double re = std::sqrt(s.a * s.a + (z - s.R + s.h()) * (z - s.R + s.h()));
    // The field is the difference of E at the apex distance z and the rim distance re, scaled by
    // 1/(1 - z/R). That factor changes sign beyond the focus and has no value at z = R, so the
    // focus is checked as a limit rather than through this helper.
    return s.rho * s.c / (1 - z / s.R) * (s.E(z) - s.E(re));
}

// Independent Rayleigh integral over the cap of exp(-(alpha + i k) d)/d,
// in the polar angle theta from the axis and the azimuth, by Gauss-Legendre
// panels; times i f0 rho it is the CW pressure of unit weight.
C rayleigh_reference(const Shell& s, double a, Vec3 p) {
    // The grid is fixed at 400 by 400 nodes, 160,000 kernel evaluations per field point, whatever
    // the aperture.
    const int nth = 400, nph = 400;
    // Half-angle of the cap seen from the centre of curvature; for example a/R = 0.3 gives about
    // 0.3047 rad.
    const double thmax = std::asin(a / s.R);
    // long double sums keep the rounding of 160,000 added terms below the test tolerances.
    long double sr = 0, si = 0;
    for (int i = 0; i < nth; ++i) {
        // Each node sits in the middle of one of nth equal theta steps, so neither the apex (theta
        // 0) nor the rim is sampled exactly.
        const double th = (i + 0.5) * thmax / nth;
        for (int j = 0; j < nph; ++j) {
            const double ph = (j + 0.5) * 2 * kPi / nph;
            // The sphere point in the apex frame: theta 0 gives the apex (0, 0, 0), and theta =
            // thmax gives z = R - R cos(thmax), the rim plane R - h.
            const double qx = s.R * std::sin(th) * std::cos(ph), qy = s.R * std::sin(th) * std::sin(ph),
                         qz = s.R - s.R * std::cos(th);
            const double d = std::sqrt((p.x - qx) * (p.x - qx) + (p.y - qy) * (p.y - qy) + (p.z - qz) * (p.z - qz));
            // R^2 sin(theta) dtheta dphi is the area element of the sphere, so the sum
            // approximates a surface integral over the cap.
            const C e = s.E(d) / d * (s.R * s.R * std::sin(th) * (thmax / nth) * (2 * kPi / nph));
            sr += e.real();
            si += e.imag();
        }
    }
    // The result is for unit weight; callers multiply by the shell's weight themselves.
    return C(0, 1) * (s.f0 * s.rho) * C(static_cast<double>(sr), static_cast<double>(si));
}

// ---------------------------------------------------------------------------
// CW

TEST(SphericalCw, NearfieldOnAxisEqualsClosedFormBeforeAndAfterFocus) {
    // The same axis points are run once without loss and once with 0.5 dB attenuation, so the
    // closed form's alpha term is covered as well.
    for (double dB : {0.0, 0.5}) {
        Shell s;
        s.dB = dB;
        s.ndiv = 16;
        s.amplitude = 1.5;
        s.phase = 0.3;
        std::vector<Vec3> pts;
        const std::vector<double> zs = {0.0, 0.002, 0.02, 0.04, 0.048, 0.052, 0.06, 0.1, 0.2};
        for (double z : zs) pts.push_back({0, 0, z});
        const std::vector<C> p = cw_field(s, pts, &Transducer::fnm_cw);
        for (std::size_t i = 0; i < zs.size(); ++i) {
            // on_axis is for unit weight, so the reference is scaled by the weight the amplitude
            // 1.5 and phase 0.3 set above give.
            const C want = on_axis(s, zs[i]) * s.weight();
            EXPECT_LT(std::abs(p[i] - want), 1e-10 * std::abs(want)) << "z = " << zs[i] << ", dB " << dB;
        }
    }
}

// The cap's own focus is where the closed form's 1/(1 - z/R) fails, so the operation must return
// its limit there.
TEST(SphericalCw, FocusIsTheLimitOfTheClosedForm) {
    Shell s;
    s.ndiv = 16;
    // Limit of rho c (E(z) - E(r_e)) / (1 - z/R) at z = R: rho c (alpha + i k) (R - h) E(R).
    const C limit = s.rho * s.c * C(s.alpha(), s.k()) * (s.R - s.h()) * s.E(s.R);
    // The centre itself, points within the 1e-10 centre tolerance, and points a
    // nanometre away (where the field differs from the limit by about k * 1e-9).
    const std::vector<Vec3> pts = {{0, 0, s.R},        {0, 0, s.R + 3e-11}, {4e-11, 0, s.R - 5e-11},
                                   {0, 0, s.R - 1e-9}, {0, 0, s.R + 1e-9},  {1e-9, 0, s.R}};
    // The double and four-lane kernels are run on the same points so they can be compared with
    // each other as well as with the limit.
    const std::vector<C> d = cw_field(s, pts, &Transducer::fnm_cw);
    const std::vector<C> f = cw_field(s, pts, &Transducer::fnm_cw_sse);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Indices 0 to 2 are the centre or lie within the centre tolerance and must give the limit
        // to 1e-12. The rest lie a nanometre away, where the true field departs from the limit by
        // roughly k times 1e-9, so they get a 1e-5 bound.
        EXPECT_LT(std::abs(d[i] - limit), (i < 3 ? 1e-12 : 1e-5) * std::abs(limit)) << i;
        // The four-lane form is checked in absolute units of rho c, because near the focus its
        // single-precision error does not shrink with the field.
        EXPECT_LT(std::abs(f[i] - d[i]), 1e-4 * s.rho * s.c) << i;
    }
    // With attenuation the limit keeps its alpha term.
    s.dB = 1.0;
    // With dB = 1, alpha() is nonzero, so this limit differs from the lossless one above through
    // both C(alpha, k) and E(R).
    const C att = s.rho * s.c * C(s.alpha(), s.k()) * (s.R - s.h()) * s.E(s.R);
    const std::vector<C> q = cw_field(s, {{0, 0, s.R}, {0, 0, s.R - 1e-9}}, &Transducer::fnm_cw);
    EXPECT_LT(std::abs(q[0] - att), 1e-12 * std::abs(att));
    EXPECT_LT(std::abs(q[1] - att), 1e-5 * std::abs(att));
}

// Points off the axis, in the bowl, around the focus, beyond it and beside the
// rim, in a rotated and shifted element.
std::vector<Vec3> off_axis_points(const Shell& s) {
    // The fourth point lies 1 mm in front of the rim plane at radius 0.02; the last lies beside
    // the rim, just in front of the apex plane.
    return {{3e-3, 0, 0.03},   {0, 4e-3, 0.06},   {2e-3, -2e-3, 0.049}, {0.02, 0, s.R - s.h() + 1e-3},
            {1e-3, 1e-3, 0.002}, {15e-3, 0, 0.01}, {6e-3, 0, 0.1},       {0, -9e-3, 0.052},
            {25e-3, 5e-3, 0.003}};
}

TEST(SphericalCw, NearfieldAgreesWithRayleighOffAxis) {
    Shell s;
    s.ndiv = 64;
    s.dB = 0.3;
    // rayleigh_reference takes pts[i] as apex-frame coordinates and ignores center and euler. The
    // comparison therefore only holds if this shift and rotation leave the field at the given
    // points unchanged.
    s.center = {1e-3, -2e-3, 5e-3};
    s.euler = {0.3, -0.2, 0.7};
    const std::vector<Vec3> pts = off_axis_points(s);
    const std::vector<C> fnm = cw_field(s, pts, &Transducer::fnm_cw);
    // The Rayleigh operation is run with a much finer rule (300) than the nearfield one, so that
    // its direct surface sum meets the 2e-3 bound.
    s.ndiv = 300;
    const std::vector<C> ray = cw_field(s, pts, &Transducer::rayleigh_cw);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const C ref = rayleigh_reference(s, s.a, pts[i]) * s.weight();
        EXPECT_LT(std::abs(ray[i] - ref), 2e-3 * std::abs(ref)) << i;
        // The nearfield kernel carries rho c where the attenuated Rayleigh
        // integral has omega rho / (k - i alpha): they differ by about alpha / k.
        EXPECT_LT(std::abs(fnm[i] - ref), (2e-3 + s.alpha() / s.k()) * std::abs(ref)) << i;
    }
}

// The single-precision four-lane kernels are checked against their double versions over quadrature
// orders from 1 to 64 and over points where the kernels are steep.
TEST(SphericalCw, FourLaneFormsMatchDoubleForms) {
    Shell s;
    s.center = {0, 1e-3, -2e-3};
    s.euler = {-0.4, 0.1, 0.2};
    s.amplitude = 2.0;
    s.phase = -0.7;
    std::vector<Vec3> pts = off_axis_points(s);
    pts.push_back({0, 0, 0.0});       // apex
    pts.push_back({0, 0, 0.03});      // axis
    const double zr = s.R - s.h();
    // Points on the rim and within a 60th to an 80th of a wavelength of it, where the integrands
    // change fastest and single precision loses the most.
    const std::vector<Vec3> near_rim = {{s.a, 0, zr}, {s.a + s.lambda() / 60, 0, zr}, {0, s.a, zr + s.lambda() / 70},
                                        {s.a * 0.6, s.a * 0.8, zr - s.lambda() / 80}};
    pts.insert(pts.end(), near_rim.begin(), near_rim.end());
    // rho c |weight| is the natural pressure scale of the element, used as the unit for absolute
    // tolerances.
    const double scale = s.rho * s.c * std::abs(s.weight());
    // ndiv 1 to 3 are crude rules whose sums can be far from the field; they test that the
    // four-lane forms track the double forms even then.
    for (int ndiv : {1, 2, 3, 37, 64}) {
        s.ndiv = ndiv;
        const std::vector<C> d = cw_field(s, pts, &Transducer::fnm_cw);
        const std::vector<C> f = cw_field(s, pts, &Transducer::fnm_cw_sse);
        const std::vector<C> rd = cw_field(s, pts, &Transducer::rayleigh_cw);
        const std::vector<C> rf = cw_field(s, pts, &Transducer::rayleigh_cw_sse);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // near_rim points are appended last, so they are the final four indices. With 9
            // off-axis points plus apex and axis, pts has 15 entries and indices 11 to 14 are rim.
            const bool rim = i + near_rim.size() >= pts.size();
            // Single-precision accuracy: the absolute bound, or a relative one
            // where a crude rule (one to three nodes) gives very large sums.
            const double tol = (rim ? 1e-3 : 1e-4) * scale + 2e-5 * std::abs(rd[i]);
            EXPECT_TRUE(std::isfinite(f[i].real()) && std::isfinite(f[i].imag()));
            EXPECT_LT(std::abs(f[i] - d[i]), (rim ? 1e-3 : 1e-4) * scale) << "fnm ndiv " << ndiv << " point " << i;
            EXPECT_LT(std::abs(rf[i] - rd[i]), tol) << "rayleigh ndiv " << ndiv << " point " << i;
        }
    }
}

// The region rule zeroes a point only when it is both behind the rim plane and outside the sphere.
// Points in the bowl behind the rim plane are inside the sphere and must still be computed.
TEST(SphericalCw, RegionRuleSkipsOnlyPointsBehindTheShell) {
    Shell s;
    // zr is the height of the rim plane above the apex, R - h.
    const double zr = s.R - s.h();  // rim plane
    // behind the shell: behind the rim plane and outside the sphere
    const std::vector<Vec3> behind = {{0, 0, -1e-3}, {4e-3, 0, -1e-4}, {0.02, 0, zr - 1e-3}};
    // in the bowl (inside the sphere, behind the rim plane) and in front of the rim plane
    const std::vector<Vec3> kept = {{0, 0, 1e-4}, {5e-3, 0, zr - 1e-4}, {0.03, 0, zr + 1e-4}};
    for (Method m : {&Transducer::fnm_cw, &Transducer::fnm_cw_sse, &Transducer::rayleigh_cw,
                     &Transducer::rayleigh_cw_sse}) {
        const std::vector<C> b = cw_field(s, behind, m);
        // Skipped points must be exactly zero, not merely small.
        for (const C& v : b) EXPECT_EQ(v, C(0, 0));
        const std::vector<C> k = cw_field(s, kept, m);
        // Computed points must carry a clearly nonzero field, so a skipped point cannot pass here
        // by accident.
        for (const C& v : k) EXPECT_GT(std::abs(v), 1.0);
    }
}

TEST(SphericalCw, ApexRimAndCentreAreFinite) {
    Shell s;
    // The fine rule of 600 lets the Rayleigh sum approach the apex closed form to the 1e-3 bound
    // checked below.
    s.ndiv = 600;
    const double zr = s.R - s.h();
    // The apex, two rim points 90 degrees apart and the centre of curvature are each places where
    // a kernel term can divide by a vanishing distance.
    const std::vector<Vec3> pts = {{0, 0, 0}, {s.a, 0, zr}, {0, -s.a, zr}, {0, 0, s.R}};
    for (Method m : {&Transducer::fnm_cw, &Transducer::fnm_cw_sse, &Transducer::rayleigh_cw,
                     &Transducer::rayleigh_cw_sse}) {
        const std::vector<C> p = cw_field(s, pts, m);
        for (const C& v : p) EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
    }
    // At the apex the Rayleigh sum has no singularity left and tends to the
    // on-axis closed form rho c (1 - E(r_e)).
    const C apex = cw_field(s, {{0, 0, 0}}, &Transducer::rayleigh_cw)[0];
    EXPECT_LT(std::abs(apex - on_axis(s, 0.0)), 1e-3 * std::abs(on_axis(s, 0.0)));
}

// With f0 = 0 the operations fall back to 1 MHz and warn once per call, even when a zero amplitude
// makes the output zero.
TEST(SphericalCw, FrequencyDefaultWarningAndAmplitudeGuard) {
    Shell s;
    s.f0 = 0.0;
    s.amplitude = 0.0;
    for (Method m : {&Transducer::fnm_cw, &Transducer::fnm_cw_sse, &Transducer::rayleigh_cw_sse}) {
        const std::vector<C> p = cw_field(s, {{0, 0, 0.03}}, m);
        EXPECT_EQ(p[0], C(0, 0));
        // The warning list must hold exactly one entry, so each of these calls warns once and only
        // once.
        EXPECT_EQ(mexhost::warnings(),
                  std::vector<std::string>{"f0 not set; using default of 1 MHz to calculate wavelength."});
    }
    // rayleigh_cw, unlike the other three, issues no warning for the missing frequency.
    cw_field(s, {{0, 0, 0.03}}, &Transducer::rayleigh_cw);
    EXPECT_TRUE(mexhost::warnings().empty());
    // With amplitude 1 the nearfield form uses the 1 MHz wavenumber without attenuation.
    s.amplitude = 1.0;
    const C p = cw_field(s, {{0, 0, 0.03}}, &Transducer::fnm_cw)[0];
    Shell one = s;
    one.f0 = 1e6;
    // f0 = 0 must behave exactly like f0 = 1e6, to a relative 1e-10, once the amplitude is
    // nonzero.
    EXPECT_LT(std::abs(p - on_axis(one, 0.03)), 1e-10 * std::abs(p));
}

// An aperture wider than the sphere is refused by throwing. Operations the shape does not offer
// report status 1 and leave the output at zero. The tsd setup calls throw for both cap and ring.
TEST(SphericalCw, RefusalsAndPlaceholders) {
    Shell s;
    s.a = 0.06;  // wider than the sphere
    std::string error;
    try {
        cw_field(s, {{0, 0, 0.03}}, &Transducer::fnm_cw);
    } catch (const mexhost::CallError& e) {
        error = e.message();
    }
    // Only the start of the message is matched with find, so any text after the range is free.
    EXPECT_NE(error.find("SphericalTransducer: the aperture radius must lie between 0 and the radius of curvature"),
              std::string::npos)
        << error;
    s.a = 0.01;
    for (Method m : {&Transducer::farfield_cw, &Transducer::floatwave, &Transducer::lanewave, &Transducer::taperwave,
                     &Transducer::radiator_cw, &Transducer::fnm_cw_apodized, &Transducer::rayleigh_transient,
                     &Transducer::fnm_tsd_sse}) {
        int status = -1;
        const std::vector<C> p = cw_field(s, {{0, 0, 0.03}}, m, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(p[0], C(0, 0));
    }
    for (Method m : {&Transducer::init_fnm_tsd, &Transducer::call_fnm_tsd, &Transducer::free_fnm_tsd}) {
        // The same refusal is expected whether the shell is a cap or a ring.
        for (bool ring : {false, true}) {
            s.ring = ring;
            std::string msg;
            try {
                cw_field(s, {{0, 0, 0.03}}, m);
            } catch (const mexhost::CallError& e) {
                msg = e.message();
            }
            EXPECT_EQ(msg, "Transducer shape not supported for this function\n");
        }
    }
}

// ---------------------------------------------------------------------------
// Spherical ring

TEST(SphericalRingCw, EqualsOuterCapMinusInnerCap) {
    // A ring must equal the outer cap minus the inner cap, with each cap placed and weighted like
    // the ring, for both the nearfield and the Rayleigh forms.
    Shell ring;
    ring.ring = true;
    ring.a = 15e-3;
    ring.ai = 6e-3;
    ring.R = 40e-3;
    ring.dB = 0.4;
    ring.center = {2e-3, 0, 1e-3};
    ring.euler = {0.2, 0.5, -0.3};
    ring.phase = 1.1;
    // Heights of the rim planes below the centre of curvature. With R = 0.04: ho = sqrt(0.0016 -
    // 0.000225) ≈ 0.037081 and hi = sqrt(0.0016 - 0.000036) ≈ 0.039547.
    const double ho = std::sqrt(ring.R * ring.R - ring.a * ring.a);
    const double hi = std::sqrt(ring.R * ring.R - ring.ai * ring.ai);
    // Include a point with -h_i <= zc < -h_o outside the sphere (only the inner
    // pass runs there) and the centre of curvature.
    std::vector<Vec3> pts = {{0, 0, 0.02},  {5e-3, 3e-3, 0.035}, {0, 0, ring.R},         {1e-2, 0, 0.07},
                             {0, 0, 1e-3},  {0.02, 0, 0.005},    {0.014, 0, ring.R - hi + 1e-4}};
    // z = 0.04 - 0.038314 ≈ 0.001686, so the local zc ≈ -0.038314 lies between -hi and -ho. The
    // point is behind the outer rim plane but in front of the inner one.
    const Vec3 only_inner = {0.02, 0, ring.R - (hi + ho) / 2};
    // Check that the point is outside the sphere: 0.0004 + 0.038314^2 ≈ 0.001868 > R^2 = 0.0016.
    // The outer cap's region rule therefore drops it.
    ASSERT_GT(only_inner.x * only_inner.x + (only_inner.z - ring.R) * (only_inner.z - ring.R), ring.R * ring.R);
    pts.push_back(only_inner);
    Shell outer = ring, inner = ring;
    outer.ring = inner.ring = false;
    inner.a = ring.ai;
    for (Method m : {&Transducer::fnm_cw, &Transducer::rayleigh_cw}) {
        const std::vector<C> pr = cw_field(ring, pts, m);
        const std::vector<C> po = cw_field(outer, pts, m);
        const std::vector<C> pi = cw_field(inner, pts, m);
        for (std::size_t i = 0; i < pts.size(); ++i)
            EXPECT_LT(std::abs(pr[i] - (po[i] - pi[i])), 1e-12 * std::abs(po[i]) + 1e-9) << i;
        // At only_inner the outer cap gives exactly zero, so the ring's nonzero value there is the
        // negated inner cap alone.
        EXPECT_EQ(po.back(), C(0, 0));
        EXPECT_NE(pr.back(), C(0, 0));
    }
    // Inner radius 0: the ring is the shell; equal radii cancel.
    Shell full = ring;
    full.ai = 0.0;
    const std::vector<C> pf = cw_field(full, pts, &Transducer::fnm_cw);
    const std::vector<C> po = cw_field(outer, pts, &Transducer::fnm_cw);
    // Inner radius 0 must reproduce the cap bit for bit, not only to a tolerance.
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pf[i], po[i]);
    Shell none = ring;
    none.ai = none.a;
    const std::vector<C> pn = cw_field(none, pts, &Transducer::fnm_cw);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) EXPECT_EQ(pn[i], C(0, 0)) << i;
    // Centre of curvature: rho c (alpha + i k)(h_i - h_o) E(R) w.
    const C centre = ring.rho * ring.c * C(ring.alpha(), ring.k()) * (hi - ho) * ring.E(ring.R) * ring.weight();
    const C got = cw_field(ring, {{0, 0, ring.R}}, &Transducer::fnm_cw)[0];
    EXPECT_LT(std::abs(got - centre), 1e-12 * std::abs(centre));
}

// Inner radius above outer radius is refused with a message. Once ai is below a, operations the
// ring lacks report status 1 without throwing.
TEST(SphericalRingCw, RefusesInvertedRadiiAndAnswersUnbuiltOperations) {
    Shell s;
    s.ring = true;
    s.a = 5e-3;
    s.ai = 8e-3;
    std::string error;
    try {
        cw_field(s, {{0, 0, 0.03}}, &Transducer::rayleigh_cw);
    } catch (const mexhost::CallError& e) {
        error = e.message();
    }
    EXPECT_NE(error.find("SphericalRingTransducer: the radii must satisfy 0 <= inner_radius <= outer_radius"),
              std::string::npos)
        << error;
    s.ai = 1e-3;
    for (Method m : {&Transducer::fnm_cw_sse, &Transducer::rayleigh_cw_sse, &Transducer::floatwave,
                     &Transducer::fnm_tsd_behind_source, &Transducer::kzk_cw}) {
        int status = -1;
        cw_field(s, {{0, 0, 0.03}}, m, &status);
        EXPECT_EQ(status, 1);
    }
}

// ---------------------------------------------------------------------------
// Impulse response

// Brute-force impulse response: (R c / (2 pi dc)) times the azimuth measure of
// the circle of sphere points at distance c t that lies on the cap.
double arc_reference(const Shell& s, Vec3 p, double t) {
    // zc is the axial offset from the centre of curvature, r the distance from the axis and dc the
    // distance from the centre.
    const double zc = p.z - s.R;
    const double r = std::hypot(p.x, p.y);
    const double dc = std::hypot(r, zc);
    const double d = s.c * t;
    // Law of cosines: sphere points at distance d from P make an angle with cosine cb to the
    // direction of P, as seen from the centre.
    const double cb = (dc * dc + s.R * s.R - d * d) / (2 * s.R * dc);
    // A cosine outside (-1, 1) means no point of the sphere lies at distance c t, so the response
    // is zero at that time.
    if (cb <= -1 || cb >= 1) return 0;
    const double sb = std::sqrt(1 - cb * cb);
    // 20,000 azimuth samples give the on-cap fraction of the circle to about 5e-5.
    const int n = 20000;
    int on = 0;
    for (int j = 0; j < n; ++j) {
        const double ph = (j + 0.5) * 2 * kPi / n;
        // unit vector: cb * P/dc + sb (cos ph e1 + sin ph e2), e1 = (zc, 0, -r)/dc
        const double uz = cb * zc / dc - sb * std::cos(ph) * r / dc;
        if (uz <= -s.h() / s.R) ++on;
    }
    // The fraction on the cap times 2 pi is the azimuth measure in radians, and that is scaled by
    // R c / (2 pi dc).
    return s.R * s.c / (2 * kPi * dc) * (2 * kPi * on / n);
}

TEST(SphericalImpulse, OnAxisClosedForm) {
    Shell s;
    s.delay = 2e-6;
    s.amplitude = 0.5;
    const double re = [&](double z) { return std::sqrt(s.a * s.a + (z - s.R + s.h()) * (z - s.R + s.h())); }(0);
    (void)re;
    // The last point, z = -0.005, is behind the apex, where the nearer arrival is |z| and the
    // response still has no region rule.
    const std::vector<double> zs = {0.01, 0.04, 0.07, -0.005};  // bowl, near focus, beyond, behind the shell
    std::vector<Vec3> pts;
    for (double z : zs) pts.push_back({0, 0, z});
    const Clock clock{2e-9, 0, 1.2e-4};
    const auto h = transient(s, pts, &Transducer::impulse_response, clock, nullptr);
    for (std::size_t i = 0; i < zs.size(); ++i) {
        const double z = zs[i];
        // The rim arrival distance, the same expression as re in on_axis.
        const double rim = std::sqrt(s.a * s.a + (z - s.R + s.h()) * (z - s.R + s.h()));
        // The response switches on at the first of the apex and rim arrivals and off at the
        // second, so which arrival comes first depends on z.
        const double lo = std::min(std::fabs(z), rim) / s.c, hi = std::max(std::fabs(z), rim) / s.c;
        // The plateau height R c / |R - z| grows without bound as z nears the focus.
        const double V = s.R * s.c / std::fabs(s.R - z);
        for (int n = 0; n < clock.count(); ++n) {
            const double t = clock.at(n) - s.delay;
            // Samples within 1e-12 s of a jump may take either level, so they are skipped rather
            // than checked.
            if (std::fabs(t - lo) < 1e-12 || std::fabs(t - hi) < 1e-12) continue;  // the jumps themselves
            const double want = (t > lo && t < hi) ? s.amplitude * V : 0.0;
            ASSERT_NEAR(h[i][n], want, 1e-9 * V) << "z " << z << " t " << t;
        }
    }
}

TEST(SphericalImpulse, OffAxisInsideAndOutsideTheShadowMatchArcMeasure) {
    Shell s;
    s.center = {1e-3, 2e-3, -1e-3};
    s.euler = {0.5, 0.2, -0.1};
    // inside the cone (bowl side, beyond the focus), outside it, in the plane of
    // the centre, behind the shell inside and outside the cone
    const std::vector<Vec3> pts = {{2e-3, 1e-3, 0.03}, {1e-3, -2e-3, 0.08}, {0.015, 0, 0.03},
                                   {0.02, 0.01, 0.07}, {6e-3, 0, s.R},      {0, 1e-3, -4e-3},
                                   {0.03, 0, -2e-3}};
    const Clock clock{5e-9, 0, 1.2e-4};
    const auto h = transient(s, pts, &Transducer::impulse_response, clock, nullptr);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double peak = max_abs(h[i]);
        ASSERT_GT(peak, 0.0) << i;
        int checked = 0;
        // Only every 53rd sample is checked, because each reference value costs 20,000 azimuth
        // tests.
        for (int n = 0; n < clock.count(); n += 53) {
            const double t = clock.at(n);
            const double want = arc_reference(s, pts[i], t);
            // skip samples next to a jump of the response
            if (std::fabs(arc_reference(s, pts[i], t - 2 * clock.dt) - arc_reference(s, pts[i], t + 2 * clock.dt)) >
                1e-2 * peak)
                continue;
            EXPECT_NEAR(h[i][n], want, 1e-3 * peak) << "point " << i << " t " << t;
            ++checked;
        }
        // More than ten comparisons must survive the jump filter for the test to mean anything.
        EXPECT_GT(checked, 10);
    }
}

TEST(SphericalImpulse, SpectrumMatchesRayleighInFrontAndBehindTheShell) {
    Shell s;
    const std::vector<Vec3> pts = {{0, 0, -5e-3}, {2e-3, 0, -3e-3}, {0.02, 0, -1e-3}, {3e-3, 1e-3, 0.045},
                                   {0.012, 0, 0.02}};
    // A 0.1 ns step keeps the discrete Fourier sum close to the continuous transform at f0.
    const Clock clock{1e-10, 0, 1.2e-4};
    const auto h = transient(s, pts, &Transducer::impulse_response, clock, nullptr);
    const double w = 2 * kPi * s.f0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        C ft = 0;
        // Riemann sum for the transform H(omega) = integral of h(t) e^{-i omega t} dt at the drive
        // frequency.
        for (int n = 0; n < clock.count(); ++n) ft += h[i][n] * std::exp(C(0, -w * clock.at(n))) * clock.dt;
        // i omega rho H is the CW pressure of unit weight, which rayleigh_reference gives
        // directly. The first three points lie behind the shell and must agree too.
        const C p = C(0, w * s.rho) * ft;
        const C ref = rayleigh_reference(s, s.a, pts[i]);
        EXPECT_LT(std::abs(p - ref), 3e-3 * std::abs(ref)) << i;
    }
}

TEST(SphericalImpulse, CentreOfCurvatureGoesIntoTheNearestSample) {
    Shell s;
    s.delay = 1e-6;
    const double tc = s.R / s.c + s.delay;
    // The offsets move the grid so that tc falls on a sample, 0.3 of a step away or 0.45 of a step
    // away, testing nearest-sample placement.
    for (double offset : {0.0, 0.3, -0.45}) {
        const double dt = 1e-8;
        const Clock clock{dt, tc - 20 * dt + offset * dt, tc + 20 * dt};
        const auto h = transient(s, {{0, 0, s.R}}, &Transducer::impulse_response, clock, nullptr);
        double area = 0;
        int nonzero = 0;
        for (int n = 0; n < clock.count(); ++n) {
            area += h[0][n] * dt;
            if (h[0][n] != 0) {
                ++nonzero;
                // The single nonzero sample must be the one nearest tc, within half a step.
                EXPECT_LE(std::fabs(clock.at(n) - tc), 0.5 * dt + 1e-15);
            }
        }
        EXPECT_EQ(nonzero, 1) << offset;
        // The delta's weight R - h (the cap's sagitta) must survive as the area of that one
        // sample, so its height is (R - h)/dt.
        EXPECT_NEAR(area, s.R - s.h(), 1e-9 * (s.R - s.h())) << offset;
    }
    // Outside the vector's span nothing lands.
    const auto none = transient(s, {{0, 0, s.R}}, &Transducer::impulse_response, Clock{1e-8, 0, tc - 1e-7}, nullptr);
    EXPECT_EQ(max_abs(none[0]), 0.0);
    const auto w = window(s, {{0, 0, s.R}});
    // At the centre every cap point is at distance R, so the window shrinks to the single instant
    // tc.
    EXPECT_NEAR(w.first, tc, 1e-18);
    EXPECT_NEAR(w.second, tc, 1e-18);
}

TEST(SphericalImpulse, WindowCoversTheResponseAlsoBehindTheShell) {
    Shell s;
    s.delay = 3e-6;
    const std::vector<std::vector<Vec3>> sets = {{{0, 0, -5e-3}}, {{0.02, 0, -1e-3}}, {{2e-3, 0, 0.03}},
                                                 {{1e-3, 0, 0.08}}, {{0.015, 0, 0.05}}, {{0, 0, 0.0}},
                                                 {{0, 0, -5e-3}, {1e-3, 0, 0.08}}};
    for (const auto& pts : sets) {
        const auto w = window(s, pts);
        // No arrival can precede the element's own delay.
        EXPECT_GE(w.first, s.delay);
        const Clock clock{2e-9, 0, 1.5e-4};
        const auto h = transient(s, pts, &Transducer::impulse_response, clock, nullptr);
        double first = -1, last = -1;
        for (const auto& trace : h)
            for (int n = 0; n < clock.count(); ++n)
                if (trace[n] != 0) {
                    if (first < 0 || clock.at(n) < first) first = clock.at(n);
                    last = std::max(last, clock.at(n));
                }
        ASSERT_GT(first, 0);
        EXPECT_GE(first, w.first - 1e-12);
        EXPECT_LE(last, w.second + 1e-12);
        // The window must also be tight: neither end may lie more than three samples from the
        // response's first and last nonzero samples.
        EXPECT_LT(first - w.first, 3 * clock.dt);
        EXPECT_LT(w.second - last, 3 * clock.dt);
    }
}

TEST(SphericalImpulse, ApexAndRimAreFinite) {
    Shell s;
    const std::vector<Vec3> pts = {{0, 0, 0}, {s.a, 0, s.R - s.h()}, {0, s.a, s.R - s.h()}};
    const auto h = transient(s, pts, &Transducer::impulse_response, Clock{1e-9, 0, 1e-4}, nullptr);
    for (const auto& trace : h)
        for (double v : trace) ASSERT_TRUE(std::isfinite(v));
    // The apex response must be more than finite; it must be nonzero.
    EXPECT_GT(max_abs(h[0]), 0.0);
}

// ---------------------------------------------------------------------------
// Transient nearfield

// rho d/dt (h * v) from the impulse response and the pulse, both sampled on the
// clock: rho sum_k h(t_k) v'(t - t_k) dt.
std::vector<double> reference_pressure(const Shell& s, const std::vector<double>& h, const Clock& clock,
                                       const ExcitationFunction& ex) {
    const int nt = clock.count();
    std::vector<double> p(nt, 0.0);
    for (int k = 0; k < nt; ++k) {
        // Zero impulse samples add nothing, which keeps the double loop short outside the
        // response's support.
        if (h[k] == 0) continue;
        // Causal convolution: the sample at n only receives contributions from earlier impulse
        // samples k <= n.
        for (int n = k; n < nt; ++n) {
            const double u = clock.at(n) - clock.at(k);
            // Past pulse_width the derivative is taken to add nothing, so the inner loop stops
            // there.
            if (u > ex.pulse_width) break;
            // h is sampled at unit amplitude; callers scale the result by the shell's amplitude.
            p[n] += s.rho * h[k] * ex.derivative(u) * clock.dt;
        }
    }
    return p;
}

TEST(SphericalTransient, NearfieldEqualsDerivativeOfImpulseResponseConvolvedWithPulse) {
    Shell s;
    s.ndiv = 64;
    s.delay = 1e-6;
    s.amplitude = 1.3;
    s.center = {0, 0, 1e-3};
    s.euler = {0.1, 0.2, 0.3};
    HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
    const Clock clock{2e-9, 0, 1.1e-4};
    const std::vector<Vec3> front = {{0, 0, 0.03}, {3e-3, 1e-3, 0.045}, {0.015, 0, 0.03}, {2e-3, 0, 0.07},
                                     {5e-3, 0, 1e-3}};
    const std::vector<Vec3> behind = {{0, 0, -5e-3}, {2e-3, 0, -3e-3}, {0.025, 0, -1e-3}};
    std::vector<Vec3> all = front;
    all.insert(all.end(), behind.begin(), behind.end());
    // The reference impulse response is taken at unit amplitude, and the amplitude 1.3 is applied
    // once when comparing.
    Shell unit = s;
    unit.amplitude = 1.0;
    const auto h = transient(unit, all, &Transducer::impulse_response, clock, nullptr);
    for (Method m : {&Transducer::fnm_transient, &Transducer::fnm_tsd, &Transducer::fnm_transient_behind_source,
                     &Transducer::fnm_tsd_behind_source, &Transducer::fnm_tsd_low_precision,
                     &Transducer::fnm_fdtsd}) {
        // Only the behind-source variants compute points behind the shell; the other forms must
        // leave them exactly zero.
        const bool behind_too =
            m == &Transducer::fnm_transient_behind_source || m == &Transducer::fnm_tsd_behind_source;
        const auto p = transient(s, all, m, clock, &pulse);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool is_behind = i >= front.size();
            if (is_behind && !behind_too) {
                EXPECT_EQ(max_abs(p[i]), 0.0) << i;
                continue;
            }
            const std::vector<double> ref = reference_pressure(s, h[i], clock, pulse);
            const double peak = max_abs(ref);
            ASSERT_GT(peak, 0.0);
            double err = 0;
            for (int n = 0; n < clock.count(); ++n) err = std::max(err, std::fabs(p[i][n] - s.amplitude * ref[n]));
            // A 1 percent bound absorbs the error of the rectangle-rule convolution against the
            // operation's own integration.
            EXPECT_LT(err, 1e-2 * s.amplitude * peak) << "point " << i;
        }
    }
}

TEST(SphericalTransient, DecompositionsAgreeWithDirectEvaluation) {
    Shell s;
    s.ndiv = 40;
    s.delay = 5e-7;
    const std::vector<Vec3> pts = {{0, 0, 0.03}, {4e-3, 1e-3, 0.048}, {0.02, 0, 0.01}, {0, 0, s.R},
                                   {1e-3, 0, 0.08}};
    const Clock clock{5e-9, 0, 1.0e-4};
    ToneBurst tone(2.0, 1e6, 2e-6, 0.0, 1);
    HanningPulse hann(1.0, 2e6, 2e-6, 0.0, 2);
    // B tau well above 709 for every delay: the decomposition would overflow.
    TCubedPulse tcubed(1e18, 3e6, 1e-6, 3e7, 3);
    // Each excitation type has its own decomposition path; type 3 also checks that the overflow
    // guard still gives finite values.
    for (ExcitationFunction* ex : std::vector<ExcitationFunction*>{&tone, &hann, &tcubed}) {
        const auto direct = transient(s, pts, &Transducer::fnm_transient, clock, ex);
        const auto tsd = transient(s, pts, &Transducer::fnm_tsd, clock, ex);
        const auto fd = transient(s, pts, &Transducer::fnm_fdtsd, clock, ex);
        const auto low = transient(s, pts, &Transducer::fnm_tsd_low_precision, clock, ex);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double peak = max_abs(direct[i]);
            ASSERT_GT(peak, 0.0) << "type " << ex->type << " point " << i;
            for (int n = 0; n < clock.count(); ++n) {
                ASSERT_TRUE(std::isfinite(tsd[i][n]));
                // The t-cubed decomposition spreads (u - tau)^3 over eight terms
                // that cancel, so it agrees less closely than the other two.
                ASSERT_NEAR(tsd[i][n], direct[i][n], (ex->type == 3 ? 1e-6 : 1e-8) * peak)
                    << "type " << ex->type << " point " << i;
                // fnm_fdtsd must reproduce fnm_tsd bit for bit for these analytic pulses.
                ASSERT_EQ(fd[i][n], tsd[i][n]);
                // The single-precision form only has to agree to 2e-3 of the peak.
                ASSERT_NEAR(low[i][n], direct[i][n], 2e-3 * peak) << "type " << ex->type << " point " << i;
            }
        }
    }
}

TEST(SphericalTransient, TCubedDecompositionOutOfRangeIsEvaluatedDirectly) {
    // A delay of 50 us puts the first local times at u = -50 us, where the
    // pulse's time factor e^{-B u} overflows (B u = -1500): the operation
    // evaluates the pulse directly instead of ending the call or returning NaN.
    Shell s;
    s.ndiv = 24;
    s.delay = 5e-5;
    TCubedPulse tcubed(1e18, 3e6, 1e-6, 3e7, 3);
    const std::vector<Vec3> pts = {{0, 0, 0.03}, {0.02, 0, 0.01}};
    const Clock clock{5e-9, 0, 1.0e-4};
    const auto direct = transient(s, pts, &Transducer::fnm_transient, clock, &tcubed);
    for (Method m : {&Transducer::fnm_tsd, &Transducer::fnm_tsd_low_precision, &Transducer::fnm_fdtsd}) {
        // The three decomposed forms must fall back to direct evaluation here and agree with it to
        // 2e-3.
        const auto p = transient(s, pts, m, clock, &tcubed);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const double peak = max_abs(direct[i]);
            ASSERT_GT(peak, 0.0);
            for (int n = 0; n < clock.count(); ++n) ASSERT_NEAR(p[i][n], direct[i][n], 2e-3 * peak) << i;
        }
    }
    // The fallback must be silent: no warning is recorded.
    EXPECT_TRUE(mexhost::warnings().empty());
}

TEST(SphericalTransient, CentreOfCurvatureIsTheDelayedPulseDerivative) {
    Shell s;
    s.delay = 2e-7;
    s.amplitude = 0.7;
    HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
    const Clock clock{1e-8, 0, 4e-5};
    // The bound scales with rho times the sagitta times pulse.w0, the size of the pulse derivative
    // term.
    const double scale = s.rho * (s.R - s.h()) * pulse.w0;
    for (Method m : {&Transducer::fnm_transient, &Transducer::fnm_tsd, &Transducer::fnm_tsd_low_precision}) {
        // The single-precision form rounds the delay R/c to single precision.
        const double tol = (m == &Transducer::fnm_tsd_low_precision ? 1e-4 : 1e-9) * scale;
        const auto p = transient(s, {{0, 0, s.R}}, m, clock, &pulse);
        for (int n = 0; n < clock.count(); ++n) {
            const double want =
                s.amplitude * s.rho * (s.R - s.h()) * pulse.derivative(clock.at(n) - s.delay - s.R / s.c);
            ASSERT_NEAR(p[0][n], want, tol) << n;
        }
    }
}

TEST(SphericalTransient, SampledExcitationThroughComplexDecomposition) {
    Shell s;
    s.ndiv = 32;
    std::vector<double> samples(64);
    const double ts = 5e-8;
    for (int i = 0; i < 64; ++i) samples[i] = std::sin(2 * kPi * 1e6 * i * ts) * std::exp(-std::pow((i - 30) / 10.0, 2));
    const std::vector<Vec3> pts = {{0, 0, 0.03}, {3e-3, 0, 0.045}, {0.015, 0, 0.02}};
    const Clock clock{1e-8, 0, 8e-5};
    // A factory rather than one object, so each transient call gets a newly built
    // ExcitationFunction over a newly allocated mxArray of the same 64 samples.
    auto make = [&]() -> ExcitationFunction* {
        mxArray* sig = mxCreateDoubleMatrix(1, 64, mxREAL);
        std::copy(samples.begin(), samples.end(), mxGetPr(sig));
        // Type 0 is the sampled excitation; its duration is 63 ts = 3.15 us, the span of the 64
        // samples.
        return new ExcitationFunction(sig, ts, 63 * ts, 0.0, 0);
    };
    const auto direct = transient(s, pts, &Transducer::fnm_transient, clock, nullptr, make);
    const auto fd = transient(s, pts, &Transducer::fnm_fdtsd, clock, nullptr, make);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double peak = max_abs(direct[i]);
        ASSERT_GT(peak, 0.0);
        // The frequency-domain decomposition of a sampled pulse must match direct evaluation to
        // 1e-8 of the peak.
        for (int n = 0; n < clock.count(); ++n) ASSERT_NEAR(fd[i][n], direct[i][n], 1e-8 * peak) << i;
    }
}

TEST(SphericalTransient, AmplitudeGuardAndMissingExcitation) {
    Shell s;
    s.amplitude = 0.0;
    HanningPulse pulse(1.0, 1e6, 3e-6, 0.0, 2);
    const Clock clock{1e-8, 0, 1e-5};
    for (Method m : {&Transducer::fnm_transient, &Transducer::fnm_tsd, &Transducer::fnm_fdtsd,
                     &Transducer::impulse_response}) {
        // With amplitude zero every form, including the impulse response, must return exact zeros.
        const auto p = transient(s, {{0, 0, 0.01}}, m, clock, &pulse);
        EXPECT_EQ(max_abs(p[0]), 0.0);
    }
    s.amplitude = 1.0;
    std::string error;
    try {
        transient(s, {{0, 0, 0.01}}, &Transducer::fnm_tsd, clock, nullptr);
    } catch (const mexhost::CallError& e) {
        error = e.message();
    }
    // With a nonzero amplitude, a missing excitation must throw this exact message instead of
    // returning zeros.
    EXPECT_EQ(error, "SphericalTransducer: a transient operation needs an excitation.");
}

}  // namespace

namespace {

TEST(SphericalElements, DiagnosticDumpsNameTheGeometry) {
    std::string shell, ring;
    // The transcript is cleared before each call, so printed() holds only that element's dump.
    mexhost::clear_transcript();
    mexhost::run_call([] {
        SphericalTransducer s(0.01, 0.05);
        s.mex_debug(1);
    });
    shell = mexhost::printed();
    mexhost::clear_transcript();
    mexhost::run_call([] {
        SphericalRingTransducer r(0.002, 0.01, 0.05);
        r.mex_debug(1);
    });
    ring = mexhost::printed();
    // The dump prints the radius with six decimals, so 0.01 appears as 0.010000.
    const std::string tail = "radius: 0.010000\n";
    ASSERT_GE(shell.size(), tail.size());
    EXPECT_EQ(shell.substr(shell.size() - tail.size()), tail);
    // The ring's dump ends with inner radius, outer radius and focus, followed by a blank line.
    const std::string ring_tail = "inner radius: 0.002000\nouter radius: 0.010000\ngeometric focus: 0.050000\n\n";
    ASSERT_GE(ring.size(), ring_tail.size());
    EXPECT_EQ(ring.substr(ring.size() - ring_tail.size()), ring_tail);
}

TEST(SphericalElements, DefaultConstructedElementIsRefusedWithAMessage) {
    std::string error;
    try {
        mexhost::run_call([] {
            // A one-point grid and a sound speed are supplied, so the only thing missing is the
            // element's geometry.
            CoordinateGrid grid;
            grid.SinglePoint(0, 0, 0.01);
            Medium medium;
            medium._soundspeed = 1500;
            SphericalTransducer s;
            s.set_global_coordinate_grid(&grid);
            s.set_medium(&medium);
            // Asking for the impulse window makes the element check its radii, which a
            // default-constructed element fails.
            s.impulse_begin_and_end_times();
        });
    } catch (const mexhost::CallError& e) {
        error = e.message();
    }
    // rfind with position 0 returns 0 only when the message begins with this prefix.
    EXPECT_EQ(error.rfind("SphericalTransducer: the aperture radius must lie between 0", 0), 0u) << error;
}

}  // namespace
