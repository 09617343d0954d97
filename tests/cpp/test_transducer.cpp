// The element base: weights, wiring, rotation, superposition and dumps, seen
// through the rectangular element.
#include "mexhost.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/circular_transducer.h"
#include "transducers/rectangular_transducer.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

// Exposes the protected state of an element to the tests.
class Probe : public RectangularTransducer {
public:
    using RectangularTransducer::RectangularTransducer;
    // Reads complex_weight as stored, which is not always amplitude times e^(i phase): it is
    // rebuilt by set_phase, set_amplitude and the four-argument constructor, and overwritten by
    // set_complex_weight.
    std::complex<double> weight() const { return complex_weight; }
    double* cw_real() const { return complex_pressure_real; }
    double* cw_imag() const { return complex_pressure_imag; }
    double* transient() const { return transient_pressure; }
    // Returns a reference to the stored rotation_matrix, so a test sees exactly what
    // InitializeRotationMatrix last wrote and can check that set_euler alone leaves it as it was.
    const double (&matrix() const)[3][3] { return rotation_matrix; }
    using Transducer::frequency_for_wavenumber;
    using Transducer::shape_not_supported;
    using Transducer::silent_amplitude;
    using Transducer::sound_speed_for_wavenumber;
};

// The warning that get_impulse_end_time gives when the end time still holds its -1 starting value;
// NewElementAndWeights expects it exactly once.
const std::string kEndTimeWarning = "Impulse end time used before impulse_begin_and_end_times was called.\n";

TEST(Transducer, NewElementAndWeights) {
    mexhost::clear_transcript();
    mexhost::run_call([] {
        Probe t(1e-3, 2e-3);
        EXPECT_EQ(t.get_amplitude(), 1.0);
        EXPECT_EQ(t.get_phase(), 0.0);
        EXPECT_EQ(t.weight(), std::complex<double>(0, 0)) << "default weight is 0 although amplitude is 1";
        EXPECT_EQ(t.get_time_delay(), 0.0);
        EXPECT_EQ(t.get_piston_apodization_index(), 0);
        EXPECT_EQ(t.get_impulse_begin_time(), -1.0);
        // Reading the begin time, also -1, draws no warning; only the end-time getter checks.
        EXPECT_TRUE(mexhost::warnings().empty());
        EXPECT_EQ(t.get_impulse_end_time(), -1.0);
        EXPECT_EQ(mexhost::warnings(), std::vector<std::string>{kEndTimeWarning});

        // With amplitude 1, phase 0.5 gives the weight (cos 0.5, sin 0.5), about (0.8776, 0.4794).
        t.set_phase(0.5);
        EXPECT_EQ(t.weight(), std::complex<double>(std::cos(0.5), std::sin(0.5)));
        Probe u(1e-3, 2e-3);
        u.set_amplitude(2);
        u.set_phase(0.5);
        EXPECT_EQ(u.weight(), std::complex<double>(2 * std::cos(0.5), 2 * std::sin(0.5)));

        // The retired weight setter stores, warns and leaves amplitude and phase.
        mexhost::clear_transcript();
        double re = 3.0;
        // A null imaginary pointer stores the weight as 3 + 0i.
        u.set_complex_weight(&re, nullptr);
        EXPECT_EQ(u.weight(), std::complex<double>(3, 0));
        EXPECT_EQ(u.get_amplitude(), 2.0);
        EXPECT_EQ(u.get_phase(), 0.5);
        EXPECT_EQ(mexhost::warnings(),
                  std::vector<std::string>{
                      "QUARN no longer uses the complex_weight property. Please use phase and amplitude instead."});
        // Setting the amplitude rebuilds the weight from the kept amplitude and phase (1 and 0.5)
        // and discards the 3 + 0i stored above.
        u.set_amplitude(1.0);
        EXPECT_EQ(u.weight(), std::complex<double>(std::cos(0.5), std::sin(0.5)));

        // The amplitude-and-phase constructor.
        Probe v(1e-3, 2e-3, 1.5, -0.25);
        EXPECT_EQ(v.weight(), std::complex<double>(1.5 * std::cos(-0.25), 1.5 * std::sin(-0.25)));
        // With three arguments the third is the time delay, not an amplitude.
        Probe d(1e-3, 2e-3, 4e-6);
        EXPECT_EQ(d.get_time_delay(), 4e-6);
    });
}

TEST(Transducer, OneOutputKindIsWiredAtATime) {
    Probe t(1e-3, 1e-3);
    double re[1], im[1], tr[1];
    t.set_transient_pressure_pointer(tr);
    // Wiring the CW pointers clears the transient pointer wired just before, and the reverse holds
    // at the next call.
    t.set_complex_pressure_pointers(re, im);
    EXPECT_EQ(t.transient(), nullptr);
    EXPECT_EQ(t.cw_real(), re);
    EXPECT_EQ(t.cw_imag(), im);
    t.set_transient_pressure_pointer(tr);
    EXPECT_EQ(t.transient(), tr);
    EXPECT_EQ(t.cw_real(), nullptr);
    EXPECT_EQ(t.cw_imag(), nullptr);
}

TEST(Transducer, RotationAndTranslation) {
    struct Case {
        double a, b, g;
        CartesianCoordinate center, world, local;
    };
    const double h = 1.570796326794895;
    // The first case is a pure translation: (4, 6, 8) - (1, 2, 3) = (3, 4, 5).
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3}, {4, 6, 8}, {3, 4, 5}},
        {h, 0, 0, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},   // element +z along world +x
        {0, h, 0, {0, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // element +z along world -y
        {0, 0, h, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Probe t(1e-3, 1e-3);
        t.set_center(c.center);
        t.set_euler(c.a, c.b, c.g);
        // rotateTranslate uses the stored matrix, so this call must follow set_center and
        // set_euler.
        t.InitializeRotationMatrix();
        const CartesianCoordinate p = t.rotateTranslate(c.world);
        // The pi/2 literal is 1.6e-15 short of the double nearest pi/2.
        EXPECT_NEAR(p.x, c.local.x, 4e-15);
        EXPECT_NEAR(p.y, c.local.y, 4e-15);
        EXPECT_NEAR(p.z, c.local.z, 4e-15);
    }
    // A general rotation is orthonormal, transposes Ry(a) Rx(b) Rz(g), and
    // changing euler does not rebuild it.
    Probe t(1e-3, 1e-3);
    double e[3] = {0.3, -0.7, 1.1};
    t.set_euler(e);
    t.InitializeRotationMatrix();
    const auto& m = t.matrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double d = 0;
            // The dot product of rows i and j, which must be 1 on the diagonal and 0 elsewhere.
            for (int k = 0; k < 3; ++k) d += m[i][k] * m[j][k];
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15);
        }
    // The library's sine and cosine are within 1 ulp (the C library's stated
    // accuracy; which last bit depends on the code path the processor selects)
    // and the reference's may be folded correctly rounded by the compiler: a
    // sine differs by at most 1 ulp, a product of two (each side rounding the
    // product once more) by at most 4 ulp relative.
    const double ulp = std::ldexp(1.0, -52);  // relative
    // Reference entries of the transposed product: m21 = -sin(b) comes from one library call, so
    // it gets 1 ulp, while each of the other two is a product of two calls and gets 4 ulp.
    const double m20 = std::sin(0.3) * std::cos(-0.7), m21 = -std::sin(-0.7), m01 = std::cos(-0.7) * std::sin(1.1);
    EXPECT_NEAR(m[2][0], m20, 4 * ulp * std::fabs(m20));
    EXPECT_NEAR(m[2][1], m21, ulp * std::fabs(m21));
    EXPECT_NEAR(m[0][1], m01, 4 * ulp * std::fabs(m01));
    t.set_euler(0, 0, 0);
    // The stale entry stays at cos(-0.7) sin(1.1), about 0.68; only InitializeRotationMatrix would
    // bring it to 0.
    EXPECT_NE(t.matrix()[0][1], 0.0);
}

// A point put on the face plane of a tilted element, its world coordinates
// rounded, maps to local z = 0 exactly; a point a picometre off the face keeps
// its z, and an untilted element's z is p.z - center.z to the last bit.
TEST(Transducer, FacePointsOfATiltedElementLieOnTheFace) {
    struct Placement {
        double euler[3];
        CartesianCoordinate center;
    };
    // Unlike the literal in RotationAndTranslation, this is the double nearest pi/2, so a rotation
    // by h is not exactly a right angle.
    const double h = 1.5707963267948966;  // the double nearest pi/2, as a caller writes it
    const Placement tilted[] = {{{0.3, 0, 0}, {0, 0, 0}},          {{h, 0, 0}, {0, 0, 0}},
                                {{0, h, 0}, {1e-3, -2e-3, 5e-3}},  {{0.3, -0.7, 1.1}, {0.2, 0.1, -0.3}},
                                {{1, 2, 3}, {-4e-3, 7e-3, 1e-3}}};
    // The caller's world point of local point (x, y, z): the inverse rotation
    // as three plane rotations, then the translation.
    auto world = [](const Placement& pl, double x, double y, double z) {
        const double ca = std::cos(pl.euler[0]), sa = std::sin(pl.euler[0]);
        const double cb = std::cos(pl.euler[1]), sb = std::sin(pl.euler[1]);
        const double cg = std::cos(pl.euler[2]), sg = std::sin(pl.euler[2]);
        const double ux = cg * x - sg * y, uy = sg * x + cg * y, uz = z;
        const double vy = cb * uy - sb * uz, vz = sb * uy + cb * uz;
        // The same plane rotations as to_world in test_tilted_faces.cpp, so both tests build world
        // points the same way.
        return CartesianCoordinate(ca * ux + sa * vz + pl.center.x, vy + pl.center.y, -sa * ux + ca * vz + pl.center.z);
    };
    const double face[][2] = {{1e-3, 1.5e-3}, {-1e-3, 1.5e-3}, {1e-3, -1.5e-3}, {-1e-3, -1.5e-3},
                              {0.37e-3, -0.21e-3}, {0, 0}, {2e-2, -3e-2}};
    for (const Placement& pl : tilted) {
        Probe t(2e-3, 3e-3);
        t.set_center(pl.center);
        t.set_euler(pl.euler[0], pl.euler[1], pl.euler[2]);
        t.InitializeRotationMatrix();
        for (const auto& f : face) {
            const CartesianCoordinate p = t.rotateTranslate(world(pl, f[0], f[1], 0.0));
            // An exact comparison: a rounded face point must come back with z equal to 0.0, not
            // merely near it.
            EXPECT_EQ(p.z, 0.0) << pl.euler[0] << " " << pl.euler[1] << " " << pl.euler[2] << " point " << f[0];
            EXPECT_NEAR(p.x, f[0], 1e-15);
            EXPECT_NEAR(p.y, f[1], 1e-15);
            // A picometre off the face must keep its z to 1e-15, so whatever brings rounded face
            // points back to z = 0 may not take in such an offset.
            for (double off : {1e-12, -1e-12})
                EXPECT_NEAR(t.rotateTranslate(world(pl, f[0], f[1], off)).z, off, 1e-15) << "off the face by " << off;
        }
    }
    // Untilted, also turned about its own axis: nothing is rounded to the face.
    for (double g : {0.0, 0.8}) {
        Probe t(2e-3, 3e-3);
        const CartesianCoordinate center(1e-3, -2e-3, 5e-3);
        t.set_center(center);
        t.set_euler(0, 0, g);
        t.InitializeRotationMatrix();
        // These include offsets as small as 1e-300; an untilted element, even one turned about its
        // own axis, must give p.z - center.z bit for bit and round none of them to 0.
        for (double dz : {0.0, 1e-300, -2.7e-20, 1e-19, 8.7e-19, -8.7e-19}) {
            const CartesianCoordinate p(3e-4, 2e-4, center.z + dz);
            EXPECT_EQ(t.rotateTranslate(p).z, p.z - center.z) << dz;
        }
    }
}

TEST(Transducer, SuperpositionAddsAndTransientIndexIsSampleMajor) {
    mexhost::run_call([] {
        CoordinateGrid grid;
        const double pts[9] = {0, 1, 2, 0, 0, 0, 1, 1, 1};
        grid.CoordinateGridVector(pts, 3);
        TimeSamples ts;
        ts.generatetimevectorfromminmaxdeltat(1.0, 0.0, 3.0);  // 4 samples
        // Three points by four samples, sample-major: index = sample * 3 + point, so point 1 at
        // sample 2 is out[7].
        std::vector<double> out(12, 0.0);
        Probe t(1e-3, 1e-3);
        t.set_global_coordinate_grid(&grid);
        t.set_time_vector(&ts);
        t.set_transient_pressure_pointer(out.data());
        const double s[4] = {10, 20, 30, 40};
        t.superpose_transient_pressure(1, s);
        // Superposition adds to what is there: out[7] = 30 + 30 = 60 and out[10] = 40 + 40 = 80,
        // while point 0 is left at 0.
        t.superpose_transient_pressure(1, s);
        EXPECT_EQ(out[7], 60.0) << "point 1, sample 2";
        EXPECT_EQ(out[10], 80.0);
        EXPECT_EQ(out[0], 0.0);
        const float f[4] = {0.5f, 0.25f, 0.125f, 2.0f};
        // The float overload adds into the same layout: point 2 at sample 3 is out[11] = 9 + 2,
        // which receives 2.0.
        t.superpose_transient_pressure(2, f);
        EXPECT_EQ(out[11], 2.0);
        ts.nt = 0;
        t.superpose_transient_pressure(0, s);
        EXPECT_EQ(out[0], 0.0) << "no samples, nothing added";
        ts.nt = 4;
        ts.nt_local = 2;
        // With nt_local 2 only samples 0 and 1 of point 0 are added (out[0] = 10, out[3] = 20),
        // even though nt is 4.
        t.call_superpose_transient_pressure(0, s);
        EXPECT_EQ(out[0], 10.0);
        EXPECT_EQ(out[3], 20.0);
        EXPECT_EQ(out[6], 0.0) << "only nt_local samples";
        t.zerofill_transient_pressure();
        for (double v : out) EXPECT_EQ(v, 0.0);

        double re[3] = {1, 1, 1}, im[3] = {0, 0, 0};
        t.set_complex_pressure_pointers(re, im);
        // Point 2's (1, 0) plus 0.5 - 2i gives (1.5, -2).
        t.superpose_complex_pressure(2, {0.5, -2});
        EXPECT_EQ(re[2], 1.5);
        EXPECT_EQ(im[2], -2.0);
        t.zerofill_complex_pressure();
        EXPECT_EQ(re[2], 0.0);
        EXPECT_EQ(im[2], 0.0);
    });
}

TEST(Transducer, TwoElementsAddAndEulerTakesEffectAtTheNextOperation) {
    mexhost::run_call([] {
        CoordinateGrid grid;
        const double pts[3] = {0.5e-3, -0.2e-3, 4e-3};
        grid.CoordinateGridVector(pts, 1);
        Medium m;
        m._soundspeed = 1500;
        m._rho_density = 1000;
        m._f0 = 1e6;
        NumericalIntegration q;
        q.allocate_memory(8);
        q.gauss_quadrature();
        double re = 0, im = 0;
        auto wire = [&](Transducer& t) {
            t.set_complex_pressure_pointers(&re, &im);
            t.set_global_coordinate_grid(&grid);
            t.set_integral_pointer(&q);
            t.set_medium(&m);
        };
        // b has a different size, amplitude, phase and center from a, so its field cannot equal
        // a's by accident.
        RectangularTransducer a(2e-3, 3e-3, 1.0, 0.0), b(1e-3, 1e-3, 0.5, 1.0);
        b.set_center(0.2e-3, 0.1e-3, 0.0);
        wire(a);
        wire(b);
        a.fnm_cw();
        const std::complex<double> pa(re, im);
        re = im = 0;
        b.fnm_cw();
        const std::complex<double> pb(re, im);
        re = im = 0;
        // Each fnm_cw adds into the shared re and im; starting from 0, a's part is exact, so the
        // running sum equals pa + pb bit for bit.
        a.fnm_cw();
        b.fnm_cw();
        EXPECT_EQ(std::complex<double>(re, im), pa + pb);

        re = im = 0;
        // InitializeRotationMatrix is not called here; the change of more than 0.1% shows that
        // fnm_cw itself applies the new Euler angles.
        a.set_euler(0.3, 0, 0);
        a.fnm_cw();
        EXPECT_GT(std::abs(std::complex<double>(re, im) - pa), 1e-3 * std::abs(pa));
    });
}

TEST(Transducer, MexDumpOfARectangle) {
    mexhost::clear_transcript();
    mexhost::run_call([] {
        RectangularTransducer t(1e-3, 2e-3, 2.0, 0.0);
        t.set_center(1, 2, 3);
        // Level 1 prints the vector fields and weights with %e and the width and height with %f;
        // the weight line shows amplitude 2 at phase 0 as 2 + 0i.
        t.mex_debug(1);
    });
    EXPECT_EQ(mexhost::printed(),
              "Element center: (1.000000e+00, 2.000000e+00, 3.000000e+00)\n"
              "Element Euler angles: (0.000000e+00, 0.000000e+00, 0.000000e+00)\n"
              "Amplitude: 2.000000e+00\n"
              "Phase: 0.000000e+00\n"
              "Time Delay: 0.000000e+00\n"
              "Complex Weight: 2.000000e+00 + 0.000000e+00 i\n"
              "width: 0.001000\n"
              "height: 0.002000\n\n");
}

TEST(Transducer, StandardOutputDumpOfARectangle) {
    std::ostringstream captured;
    // Redirects std::cout into a string buffer; the old buffer goes back before any EXPECT so that
    // failure messages print normally.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    RectangularTransducer t(1e-3, 2e-3, 2.0, 0.5);
    t.set_center(1, 2, 3);
    t.debug(1);
    std::cout.rdbuf(old);
    const std::string text = captured.str();
    EXPECT_NE(text.find("center.x:1\ncenter.y:2\ncenter.z:3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Amplitude: 2\nPhase: 0.5\n"), std::string::npos) << text;
    // The 25 characters are "Width:0.001\n" (12) and "Height:0.002\n" (13): the level-1 dump must
    // end with the geometry.
    EXPECT_EQ(text.substr(text.size() - 25), "Width:0.001\nHeight:0.002\n") << text;
    EXPECT_EQ(text.find("Parameters Used:"), std::string::npos) << "level 1 has no medium part";
}

TEST(Transducer, SharedRulesOfTheFieldOperations) {
    mexhost::clear_transcript();
    mexhost::run_call([] {
        // The silence threshold is |amplitude| <= 1e-10, both signs, so 1.1e-10 already counts as
        // sound.
        EXPECT_TRUE(Probe::silent_amplitude(1e-10));
        EXPECT_TRUE(Probe::silent_amplitude(-1e-10));
        EXPECT_FALSE(Probe::silent_amplitude(1.1e-10));
        EXPECT_EQ(Probe::frequency_for_wavenumber(2e6), 2e6);
        EXPECT_EQ(Probe::sound_speed_for_wavenumber(1540), 1540.0);
        EXPECT_TRUE(mexhost::warnings().empty());
        EXPECT_EQ(Probe::frequency_for_wavenumber(1e-10), 1e6);
        EXPECT_EQ(Probe::frequency_for_wavenumber(std::nan("")), 1e6);
        EXPECT_EQ(Probe::sound_speed_for_wavenumber(0.0), 1500.0);
    });
    const std::string f = "f0 not set; using default of 1 MHz to calculate wavelength.";
    EXPECT_EQ(mexhost::warnings(),
              (std::vector<std::string>{f, f, "Sound speed not set; using default of 1500 m/s to calculate wavenumber."}));
    std::string error;
    try {
        // shape_not_supported raises through the host as a CallError whose message keeps its
        // trailing newline.
        mexhost::run_call([] { Probe::shape_not_supported(); });
    } catch (const mexhost::CallError& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "Transducer shape not supported for this function\n");
}

TEST(Transducer, RectanglePlaceholdersReportNotImplemented) {
    RectangularTransducer t(1e-3, 1e-3);
    // These return status_not_implemented from a bare element, with no grid, medium or output
    // wired.
    EXPECT_EQ(t.fnm_cw_apodized(), status_not_implemented);
    EXPECT_EQ(t.taperwave(), status_not_implemented);
    EXPECT_EQ(t.fnm_transient_behind_source(), status_not_implemented);
    EXPECT_EQ(t.fnm_tsd_behind_source(), status_not_implemented);
    EXPECT_EQ(t.fnm_tsd_sse(), status_not_implemented);
    EXPECT_EQ(t.rayleigh_transient(), status_not_implemented);
    EXPECT_EQ(t.kzk_transient(), status_not_implemented);
    EXPECT_EQ(t.kzk_cw(), status_not_implemented);
}

}  // namespace

namespace {

// A large negative delay legitimately gives a negative end time: that is not "never computed".
TEST(Transducer, NegativeComputedEndTimeDrawsNoWarning) {
    mexhost::clear_transcript();
    mexhost::run_call([] {
        CoordinateGrid grid;
        grid.SinglePoint(0.0, 0.0, 1e-3);
        Medium medium;
        medium._soundspeed = 1500;
        CircularTransducer t(1e-3);
        t.set_global_coordinate_grid(&grid);
        t.set_medium(&medium);
        t.set_time_delay(-1e-3);
        // Status 0 is success. On axis the travel time is about 1 mm / 1500 m/s = 0.67 us, far
        // shorter than the 1 ms advance, so the end time comes out negative.
        ASSERT_EQ(t.impulse_begin_and_end_times(), 0);
        EXPECT_LT(t.get_impulse_end_time(), 0.0);
        // The end time was computed, so even a negative value must not draw kEndTimeWarning, which
        // belongs to the unset -1 case.
        EXPECT_TRUE(mexhost::warnings().empty());
    });
}

}  // namespace
