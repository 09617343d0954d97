// The KZK solvers of the spherical cap: O'Neil's focused piston on the axis, the
// time-domain fundamental against the harmonic solver, and the warning for a
// waveform folded over.
#include "transducers/spherical_transducer.h"
#include "kzk_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace kzktest;

const double kCapA = 7e-3, kRoc = 50e-3;
const double kGain = kTwoPi * kF0 / kC * kCapA * kCapA / (2.0 * kRoc);  // k a^2 / (2 R), about 2.05
const double kPeak = 3.5;  // largest on-axis pressure over rho c u

TEST(KzkCap, HarmonicFieldFollowsTheFocusedPistonOnAxisAndInTheFocalPlane) {
    // O'Neil's focused piston in the paraxial limit, sigma = z / R, on the axis
    //   |p| = 2 rho c u |sin(G (1 - sigma) / (2 sigma))| / |1 - sigma|,
    // and in the focal plane |p| = rho c u G |2 J1(v) / v| with v = 2 G x / a.
    // The start-up steps smooth away the rim's edge wave, so the comparison
    // starts a little away from the source.
    const Lattice L{0.0, 12e-3, 1.5e-3, 0.0, 0.07, 0.005};
    const float p1 = 40.0f;
    SphericalTransducer cap(kCapA, kRoc, 0.2, 0.0);
    const CwField f = run_cw(cap, water(), L, 4, p1, 0.005f, 1, 0);
    const double p0 = kRho * kC * 0.2;
    ASSERT_EQ(f.nx, 9);
    ASSERT_EQ(f.nz, 15);
    // The source: p0 i exp(-i G s^2) inside the aperture, at the radius s of
    // the node that a column reads (nodes at j X / (N + 1), N = X p1).
    for (int ix = 0; ix < f.nx; ++ix) {
        const int node = ix == 0 ? 0 : static_cast<int>(static_cast<float>(ix * 1.5e-3 / kCapA) * p1 + 0.5f);
        const double s = node * 4.0 / (4.0 * p1 + 1.0);
        const cd expect = s <= 1.0 ? p0 * cd(std::sin(kGain * s * s), std::cos(kGain * s * s)) : cd(0.0);
        EXPECT_NEAR(f.at(0, 0, ix).real(), expect.real(), 1e-6 * p0) << ix;
        EXPECT_NEAR(f.at(0, 0, ix).imag(), expect.imag(), 1e-6 * p0) << ix;
    }
    for (int iz = 6; iz < f.nz; ++iz) {
        const double sigma = iz * 0.005 / kRoc;
        const double expect = std::fabs(sigma - 1.0) < 1e-9
                                  ? kGain * p0
                                  : 2.0 * p0 * std::fabs(std::sin(kGain * (1.0 - sigma) / (2.0 * sigma))) /
                                        std::fabs(1.0 - sigma);
        EXPECT_NEAR(std::abs(f.at(0, iz, 0)), expect, 0.03 * kPeak * p0) << "sigma " << sigma;
    }
    for (int ix = 1; ix <= 4; ++ix) {
        const double v = 2.0 * kGain * ix * 1.5e-3 / kCapA;
        const double expect = p0 * kGain * std::fabs(2.0 * std::cyl_bessel_j(1.0, v) / v);
        EXPECT_NEAR(std::abs(f.at(0, 10, ix)), expect, 0.03 * kPeak * p0) << "x " << ix * 1.5e-3;
    }
}

TEST(KzkCap, TimeDomainFundamentalAgreesWithTheHarmonicSolver) {
    const Lattice L{0.0, 3e-3, 1.5e-3, 0.025, 0.05, 0.025};
    SphericalTransducer cw(kCapA, kRoc, 0.2, 0.0);
    const CwField h = run_cw(cw, water(), L, 4, 40, 0.005f, 1, 0);
    const double p0 = kRho * kC * 0.2;
    {
        SphericalTransducer td(kCapA, kRoc, 0.2, 0.0);
        const float params[5] = {4, 40, 0.004f, 0, 1};
        mexhost::clear_transcript();
        const TransientField f = run_transient(td, water(), L, params, 10, -2e-6, 25e-9);
        EXPECT_TRUE(mexhost::transcript().empty());
        for (int iz = 0; iz < h.nz; ++iz)
            for (int ix = 0; ix < h.nx; ++ix) {
                const int q = iz * h.nx + ix;
                EXPECT_NEAR(f.harmonic(q, 1, 4e-6, 8e-6), std::abs(h.at(0, iz, ix)), 0.03 * kPeak * p0)
                    << "z " << f.z[q] << " column " << ix;
            }
    }
}

TEST(KzkCap, HarmonicAbsorptionAndNonlinearityScaleWithTheRadiusOfCurvature) {
    // Absorption: the fundamental decays as exp(-alpha z).  Nonlinearity: near
    // the source the second harmonic grows as p0 b sigma / 2 with
    // b = R beta omega u / c^2 and sigma = z / R.
    const Lattice L{0.0, 3e-3, 1.5e-3, 0.02, 0.06, 0.02};
    SphericalTransducer a(kCapA, kRoc, 1.0, 0.0), b(kCapA, kRoc, 1.0, 0.0);
    const CwField lossless = run_cw(a, water(), L, 4, 40, 0.005f, 1, 0);
    const CwField lossy = run_cw(b, water(0.5), L, 4, 40, 0.005f, 1, 0);
    const double alpha = 0.5 * 100.0 * kF0 / 1e6 / 8.686;
    for (int iz = 0; iz < lossy.nz; ++iz)
        for (int ix = 0; ix < lossy.nx; ++ix) {
            const cd ratio = lossy.at(0, iz, ix) / lossless.at(0, iz, ix);
            EXPECT_NEAR(ratio.real(), std::exp(-alpha * (0.02 + 0.02 * iz)), 1e-3) << iz << " " << ix;
            EXPECT_NEAR(ratio.imag(), 0.0, 1e-3);
        }

    const double beta = 3.5, u = 0.5;
    const Lattice near{0.0, 3e-3, 1.5e-3, 0.5e-3, 1.5e-3, 0.5e-3};
    SphericalTransducer c(kCapA, kRoc, u, 0.0);
    const CwField f = run_cw(c, water(0.0, beta), near, 3, 100, 0.001f, 2, 0);
    const double bn = kRoc * beta * kTwoPi * kF0 * u / (kC * kC);
    const double p0 = kRho * kC * u;
    for (int iz = 0; iz < f.nz; ++iz) {
        const double sigma = (0.5e-3 + 0.5e-3 * iz) / kRoc;
        EXPECT_NEAR(std::abs(f.at(1, iz, 2)), p0 * bn * sigma / 2.0, 0.08 * p0 * bn * sigma / 2.0) << iz;
    }
}

TEST(KzkCap, TimeDomainPlaneWavesSteepenAsFubiniPredictsAndDecayWithAbsorption) {
    // Without diffraction the axis carries a plane wave: p_n = p0 2 J_n(n s) / (n s)
    // with s = b sigma (b = R beta omega u / c^2 = 1 here).
    const double beta = 3.5;
    const double u = kC * kC / (kRoc * beta * kTwoPi * kF0);
    const Lattice L{0.0, 0.0, 1e-3, 0.25 * kRoc, 0.45 * kRoc, 0.199 * kRoc};
    const float params[5] = {2, 4, 0.1f, 0, 0};
    SphericalTransducer cap(kCapA, kRoc, u, 0.0);
    const TransientField f = run_transient(cap, water(0.0, beta), L, params, 10, -1e-6, 5e-9);
    const double p0 = kRho * kC * static_cast<float>(u);
    const double stored[2] = {0.3, 0.5};  // each row is stored after the step that passes it
    for (int iz = 0; iz < 2; ++iz)
        for (int h = 1; h <= 3; ++h) {
            const double s = stored[iz];
            const double expect = p0 * 2.0 * std::cyl_bessel_j(static_cast<double>(h), h * s) / (h * s);
            EXPECT_NEAR(f.harmonic(iz, h, 3e-6, 7e-6), expect, 0.01 * expect + 2e-3 * p0) << iz << " " << h;
        }
    // Absorption alone: the fundamental decays as exp(-alpha z).
    SphericalTransducer lossy(kCapA, kRoc, u, 0.0);
    const TransientField g = run_transient(lossy, water(0.5), L, params, 10, -1e-6, 5e-9);
    const double alpha = 0.5 * 100.0 * kF0 / 1e6 / 8.686;
    for (int iz = 0; iz < 2; ++iz)
        EXPECT_NEAR(g.harmonic(iz, 1, 3e-6, 7e-6), p0 * std::exp(-alpha * stored[iz] * kRoc), 2e-3 * p0) << iz;
}

TEST(KzkCap, TooSteepAWaveformEndsTheMarchWithAWarning) {
    // A step far beyond the shock distance folds the waveform over: the next
    // step warns and is the last one.
    const Lattice L{0.0, 1e-3, 1e-3, 0.01, 0.04, 0.01};
    const float params[5] = {2, 4, 0.5f, 0, 0};
    SphericalTransducer cap(kCapA, kRoc, 2.0, 0.0);
    mexhost::clear_transcript();
    run_transient(cap, water(0.0, 10.0), L, params, 4, -2e-6, 50e-9);
    EXPECT_EQ(mexhost::warnings(), std::vector<std::string>{"dSigma is too small."});
    EXPECT_TRUE(mexhost::printed().empty());
}

TEST(KzkCap, AFieldBeyondIntIndexingIsOutOfMemory) {
    // 2^20 harmonics on 4096 radial nodes: 2^33 field values, which int
    // indices cannot reach.  The solver reports out of memory and writes nothing.
    const int nh = 1 << 20;
    std::vector<double> re(nh, 7.0), im(nh, 7.0);
    SphericalTransducer cap(kCapA, kRoc, 1.0, 0.0);
    mexhost::run_call([&] {
        CoordinateGrid g;
        g.RegularCoordinateGrid(0, 0, 0, 0, 0.02, 0.02, 1e-3, 0, 1e-3);
        Medium m = water();
        NumericalIntegration q;
        q.cw_set_kzk_parameters(1, 4095, 0.01f, nh, 0);
        cap.set_global_coordinate_grid(&g);
        cap.set_medium(&m);
        cap.set_integral_pointer(&q);
        cap.set_complex_pressure_pointers(re.data(), im.data());
        EXPECT_EQ(cap.kzk_cw(), 2);
    });
    EXPECT_EQ(re, std::vector<double>(nh, 7.0));
    EXPECT_EQ(im, std::vector<double>(nh, 7.0));
}

TEST(KzkCap, TimeDomainSolvesGoThroughTheElementsTridiag) {
    // Tridiag is a virtual operation of the element: a subclass that overrides
    // it sees every tridiagonal solve of the march (diffraction and absorption).
    struct Counting : SphericalTransducer {
        using SphericalTransducer::SphericalTransducer;
        int calls = 0;
        void Tridiag(float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w,
                     float* g) override {
            ++calls;
            SphericalTransducer::Tridiag(lo, hi, a, b, c, d, x, w, g);
        }
    };
    const Lattice L{0.0, 1e-3, 1e-3, 0.01, 0.02, 0.01};
    const float params[5] = {2, 4, 0.05f, 0, 1};
    Counting counted(kCapA, kRoc, 0.2, 0.0);
    SphericalTransducer plain(kCapA, kRoc, 0.2, 0.0);
    const TransientField a = run_transient(counted, water(0.5), L, params, 2, -2e-6, 50e-9);
    const TransientField b = run_transient(plain, water(0.5), L, params, 2, -2e-6, 50e-9);
    EXPECT_GT(counted.calls, 0);
    EXPECT_EQ(a.p, b.p);
}

TEST(KzkCap, TimeDomainSolverWithoutAnExcitationEndsTheCall) {
    SphericalTransducer t(kCapA, kRoc, 0.2, 0.0);
    std::vector<double> p(16, 7.0);
    std::string error;
    try {
        mexhost::run_call([&] {
            CoordinateGrid g;
            g.RegularCoordinateGrid(0, 1e-3, 0, 0, 0.01, 0.02, 1e-3, 0, 0.01);
            Medium m = water();
            NumericalIntegration q;
            q.set_kzk_parameters(2, 4, 0.05f, 0, 1);
            TimeSamples tv(1e-7, 0, 1e-6);
            t.set_global_coordinate_grid(&g);
            t.set_medium(&m);
            t.set_integral_pointer(&q);
            t.set_time_vector(&tv);
            t.set_transient_pressure_pointer(p.data());
            t.kzk_transient();
        });
    } catch (const mexhost::CallError& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "SphericalTransducer: a transient operation needs an excitation.");
    EXPECT_EQ(p, std::vector<double>(16, 7.0));
}

TEST(KzkCap, TimeDomainOutputStaysWithinTheTimeVector) {
    // tmax - zmax / c = 10.6 sample intervals rounds to 11 retarded-time
    // intervals, so (tmax - tmin) omega / dtau is 103 samples while the time
    // vector (and the output of nt npoints values) holds 101: nothing may be
    // written beyond it.
    SphericalTransducer cap(kCapA, kRoc, 0.2, 0.0);
    const double dt = 1e-7, tmax = 1e-5, zmax = (tmax - 1.06e-6) * kC;
    std::vector<double> p;
    int nt = 0, npoints = 0;
    mexhost::run_call([&] {
        CoordinateGrid g;
        g.RegularCoordinateGrid(0, 1e-3, 0, 0, zmax, zmax, 1e-3, 0, 0);
        Medium m = water();
        NumericalIntegration q;
        q.set_kzk_parameters(2, 4, 0.05f, 0, 0);
        TimeSamples tv(dt, 0.0, tmax);
        ToneBurst drive(1.0, kF0, 1e-7, 0.0, 1);
        nt = tv.nt;
        npoints = g.npoints;
        p.assign(static_cast<std::size_t>(nt + 4) * npoints, 7.0);
        cap.set_global_coordinate_grid(&g);
        cap.set_medium(&m);
        cap.set_integral_pointer(&q);
        cap.set_time_vector(&tv);
        cap.set_transient_pressure_pointer(p.data());
        cap.excitation = &drive;
        EXPECT_EQ(cap.kzk_transient(), 0);
        cap.excitation = nullptr;
    });
    ASSERT_EQ(nt, 101);
    ASSERT_EQ(npoints, 2);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i < static_cast<std::size_t>(nt) * npoints) EXPECT_NE(p[i], 7.0) << i;
        else EXPECT_EQ(p[i], 7.0) << i;
    }
}

}  // namespace
