// The KZK solvers of the circular piston: the paraxial piston field,
// absorption, second-harmonic growth, the time-domain fundamental against the
// harmonic solver, and the message of a waveform folded over.
#include "transducers/circular_transducer.h"
#include "kzk_fixture.h"

#include <string>

namespace {

using namespace kzktest;

const double kA = 5e-3;                                  // disc radius
const double kZr = kTwoPi * kF0 / kC * kA * kA / 2.0;    // Rayleigh distance, about 52 mm

// The paraxial field of the uniform unit disc at sigma = z / zR and xi = r / a
// (Fresnel integral by Simpson's rule):
//   p = (2 / (i sigma)) exp(i xi^2 / sigma) int_0^1 exp(i s^2 / sigma) J0(2 xi s / sigma) s ds.
double paraxial_disc(double sigma, double xi) {
    const int n = 4000;
    cd sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double s = static_cast<double>(i) / n;
        const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * std::exp(cd(0.0, s * s / sigma)) * std::cyl_bessel_j(0.0, 2.0 * xi * s / sigma) * s;
    }
    return std::abs(sum / (3.0 * n) * 2.0 / sigma);
}

TEST(KzkDisc, HarmonicFieldFollowsTheParaxialPiston) {
    // |p| = 2 rho c u |sin(k a^2 / (4 z))| on the axis, the Fresnel integral off
    // the axis; the first row is the source.
    const Lattice L{0.0, 6e-3, 1e-3, 0.0, 0.1, 0.005};
    for (int focal : {0, 1}) {
        CircularTransducer disc(kA, 0.2, 0.0);
        const CwField f = run_cw(disc, water(), L, 6, 40, 0.005f, 1, focal);
        const double p0 = kRho * kC * 0.2;
        ASSERT_EQ(f.nx, 7);
        ASSERT_EQ(f.nz, 21);
        for (int ix = 0; ix < 7; ++ix)
            EXPECT_NEAR(std::abs(f.at(0, 0, ix)), ix <= 5 ? p0 : 0.0, 1e-6 * p0) << ix;
        for (int iz = 3; iz < f.nz; ++iz) {
            const double z = iz * 0.005;
            // In plain coordinates the grid edge reflects the spreading beam.
            if (focal == 0 && z > kZr) continue;
            const double expect = 2.0 * p0 * std::fabs(std::sin(kTwoPi * kF0 / kC * kA * kA / (4.0 * z)));
            EXPECT_NEAR(std::abs(f.at(0, iz, 0)), expect, 0.03 * p0) << "focal " << focal << " z " << z;
            // Off the axis a column reads the nearest node (in stretched
            // coordinates the node at xi / (1 + sigma), 1 + sigma times coarser).
            for (int ix = 1; ix <= 3; ++ix)
                EXPECT_NEAR(std::abs(f.at(0, iz, ix)), p0 * paraxial_disc(z / kZr, ix * 1e-3 / kA), 0.05 * p0)
                    << "focal " << focal << " z " << z << " x " << ix * 1e-3;
        }
    }
}

TEST(KzkDisc, AbsorptionDecaysTheFundamentalExponentially) {
    const Lattice L{0.0, 4e-3, 2e-3, 0.02, 0.08, 0.03};
    CircularTransducer a(kA, 1.0, 0.0), b(kA, 1.0, 0.0);
    const CwField lossless = run_cw(a, water(), L, 6, 40, 0.005f, 1, 1);
    const CwField lossy = run_cw(b, water(0.5), L, 6, 40, 0.005f, 1, 1);
    const double alpha = 0.5 * 100.0 * kF0 / 1e6 / 8.686;  // nepers per metre
    for (int iz = 0; iz < lossy.nz; ++iz)
        for (int ix = 0; ix < lossy.nx; ++ix) {
            const cd ratio = lossy.at(0, iz, ix) / lossless.at(0, iz, ix);
            const double z = 0.02 + 0.03 * iz;
            EXPECT_NEAR(ratio.real(), std::exp(-alpha * z), 1e-3) << z;
            EXPECT_NEAR(ratio.imag(), 0.0, 1e-3);
        }
}

TEST(KzkDisc, NonlinearityFeedsASecondHarmonicGrowingWithRange) {
    // Near the source the disc radiates a plane wave whose second harmonic grows
    // as p0 N sigma / 2, N = beta a^2 omega^2 u / (2 c^3).
    const Lattice L{0.0, 2e-3, 1e-3, 0.5e-3, 2e-3, 0.5e-3};
    const double u = 1.0, beta = 3.5;
    CircularTransducer disc(kA, u, 0.0);
    const CwField f = run_cw(disc, water(0.0, beta), L, 3, 100, 0.001f, 3, 0);
    const double w = kTwoPi * kF0;
    const double N = beta * kA * kA * w * w * u / (2.0 * kC * kC * kC);
    const double p0 = kRho * kC * u;
    for (int iz = 0; iz < f.nz; ++iz) {
        const double sigma = (0.5e-3 + 0.5e-3 * iz) / kZr;
        EXPECT_NEAR(std::abs(f.at(1, iz, 2)), p0 * N * sigma / 2.0, 0.08 * p0 * N * sigma / 2.0) << iz;
    }
    CircularTransducer linear(kA, u, 0.0);
    const CwField g = run_cw(linear, water(), L, 3, 40, 0.005f, 3, 0);
    for (int h = 1; h < 3; ++h)
        for (int iz = 0; iz < g.nz; ++iz)
            for (int ix = 0; ix < g.nx; ++ix) EXPECT_EQ(std::abs(g.at(h, iz, ix)), 0.0);
}

TEST(KzkDisc, TimeDomainFundamentalAgreesWithTheHarmonicSolver) {
    const Lattice L{0.0, 6e-3, 3e-3, 0.015, 0.04, 0.0125};
    CircularTransducer cw(kA, 0.2, 0.0);
    const CwField h = run_cw(cw, water(), L, 6, 40, 0.005f, 1, 0);
    CircularTransducer td(kA, 0.2, 0.0);
    const float params[5] = {6, 40, 0.004f, 0, 1};
    mexhost::clear_transcript();
    const TransientField f = run_transient(td, water(), L, params, 10, -2e-6, 25e-9);
    EXPECT_EQ(mexhost::printed(), "    - Knonlinearity: 0.000000e+00\n");
    const double p0 = kRho * kC * 0.2;
    for (int iz = 0; iz < h.nz; ++iz)
        for (int ix = 0; ix < h.nx; ++ix) {
            const int q = iz * h.nx + ix;
            EXPECT_NEAR(f.harmonic(q, 1, 4e-6, 8e-6), std::abs(h.at(0, iz, ix)), 0.03 * p0) << iz << " " << ix;
            // Nothing arrives before z / c (after the lead of the time window).
            for (int k = 0; k < f.nt && f.tmin + k * f.dt < f.z[q] / kC - 1e-7; ++k)
                ASSERT_EQ(f.sample(k, q), 0.0) << k;
        }
}

TEST(KzkDisc, TimeDomainPlaneWavesSteepenAsFubiniPredictsAndDecayWithAbsorption) {
    // Without diffraction the axis carries a plane wave: p_n = p0 2 J_n(n s) / (n s)
    // with s = N sigma (N = beta a^2 omega^2 u / (2 c^3) = 1 here), sampled
    // finely so that the re-sampling of each step hardly smooths the waveform.
    const double beta = 3.5, w = kTwoPi * kF0;
    const double u = 2.0 * kC * kC * kC / (beta * kA * kA * w * w);
    const Lattice L{0.0, 0.0, 1e-3, 0.25 * kZr, 0.45 * kZr, 0.199 * kZr};
    const float params[5] = {2, 4, 0.1f, 0, 0};
    CircularTransducer disc(kA, u, 0.0);
    const TransientField f = run_transient(disc, water(0.0, beta), L, params, 10, -1e-6, 5e-9);
    const double p0 = kRho * kC * static_cast<float>(u);
    const double stored[2] = {0.3, 0.5};  // each row is stored after the step that passes it
    for (int iz = 0; iz < 2; ++iz)
        for (int h = 1; h <= 3; ++h) {
            const double s = stored[iz];
            const double expect = p0 * 2.0 * std::cyl_bessel_j(static_cast<double>(h), h * s) / (h * s);
            EXPECT_NEAR(f.harmonic(iz, h, 3e-6, 7e-6), expect, 0.01 * expect + 2e-3 * p0) << iz << " " << h;
        }
    // Absorption alone: the fundamental decays as exp(-alpha z).
    CircularTransducer lossy(kA, u, 0.0);
    const TransientField g = run_transient(lossy, water(0.5), L, params, 10, -1e-6, 5e-9);
    const double alpha = 0.5 * 100.0 * kF0 / 1e6 / 8.686;
    for (int iz = 0; iz < 2; ++iz)
        EXPECT_NEAR(g.harmonic(iz, 1, 3e-6, 7e-6), p0 * std::exp(-alpha * stored[iz] * kZr), 2e-3 * p0) << iz;
}

TEST(KzkDisc, WithoutAFrequencyOrARadiusThereIsNoFieldToMarch) {
    // A zero frequency (harmonic) or a zero radius (time domain) puts every row
    // at no finite normalized range: the outputs are zero and the call returns.
    const Lattice L{0.0, 2e-3, 1e-3, 0.0, 0.02, 0.01};
    Medium still = water();
    still._f0 = 0.0;
    CircularTransducer disc(kA, 1.0, 0.0);
    const CwField f = run_cw(disc, still, L, 4, 10, 0.01f, 2, 0);
    for (double v : f.re) EXPECT_EQ(v, 0.0);
    for (double v : f.im) EXPECT_EQ(v, 0.0);
    CircularTransducer point(0.0, 1.0, 0.0);
    const float params[5] = {2, 4, 0.1f, 0, 1};
    const TransientField g = run_transient(point, water(), L, params, 2, -1e-6, 50e-9);
    // (The solver writes (tmax - tmin) omega / dtau samples, one or two fewer
    // than the time vector holds.)
    for (int k = 0; k + 2 < g.nt; ++k)
        for (int q = 0; q < g.npoints; ++q) ASSERT_EQ(g.sample(k, q), 0.0) << k;
}

TEST(KzkDisc, AListOfPointsHasNoPlaneToFill) {
    CircularTransducer disc(kA, 1.0, 0.0);
    std::vector<double> re(2, 7.0), im(2, 7.0), p(100, 7.0);
    mexhost::run_call([&] {
        CoordinateGrid g;
        const double pts[6] = {0, 1e-3, 0, 0, 0.01, 0.02};
        g.CoordinateGridVector(pts, 2);
        Medium m = water();
        NumericalIntegration q;
        q.cw_set_kzk_parameters(4, 10, 0.01f, 1, 0);
        TimeSamples tv(1e-7, 0, 1e-6);
        ToneBurst drive(1.0, kF0, 2e-6, 0.0, 1);
        disc.set_global_coordinate_grid(&g);
        disc.set_medium(&m);
        disc.set_integral_pointer(&q);
        disc.set_time_vector(&tv);
        disc.excitation = &drive;
        disc.set_complex_pressure_pointers(re.data(), im.data());
        EXPECT_EQ(disc.kzk_cw(), 0);
        disc.set_transient_pressure_pointer(p.data());
        EXPECT_EQ(disc.kzk_transient(), 0);
        disc.excitation = nullptr;
    });
    EXPECT_EQ(re, std::vector<double>(2, 7.0));
    EXPECT_EQ(im, std::vector<double>(2, 7.0));
    EXPECT_EQ(p, std::vector<double>(100, 7.0));
}

TEST(KzkDisc, TooSteepAWaveformEndsTheMarchWithAMessage) {
    // A step far beyond the shock distance folds the waveform over: the next
    // step reports it and is the last one.
    const Lattice L{0.0, 1e-3, 1e-3, 0.01, 0.04, 0.01};
    const float params[5] = {2, 4, 0.5f, 0, 0};
    CircularTransducer disc(kA, 2.0, 0.0);
    mexhost::clear_transcript();
    run_transient(disc, water(0.0, 10.0), L, params, 4, -1e-6, 50e-9);
    const std::string printed = mexhost::printed();
    EXPECT_EQ(printed.find("    - Knonlinearity: "), 0u);
    EXPECT_NE(printed.find("too small dSigma"), std::string::npos);
    EXPECT_EQ(printed.find("too small dSigma"), printed.rfind("too small dSigma"));
    EXPECT_TRUE(mexhost::warnings().empty());
}

TEST(KzkDisc, TimeDomainSolvesGoThroughTheElementsTridiag) {
    // Tridiag is a virtual operation of the element: a subclass that overrides
    // it sees every tridiagonal solve of the march (diffraction and absorption).
    struct Counting : CircularTransducer {
        using CircularTransducer::CircularTransducer;
        int calls = 0;
        void Tridiag(float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w,
                     float* g) override {
            ++calls;
            CircularTransducer::Tridiag(lo, hi, a, b, c, d, x, w, g);
        }
    };
    const Lattice L{0.0, 1e-3, 1e-3, 0.01, 0.02, 0.01};
    const float params[5] = {2, 4, 0.05f, 0, 1};
    Counting counted(kA, 0.2, 0.0);
    CircularTransducer plain(kA, 0.2, 0.0);
    const TransientField a = run_transient(counted, water(0.5), L, params, 2, -2e-6, 50e-9);
    const TransientField b = run_transient(plain, water(0.5), L, params, 2, -2e-6, 50e-9);
    EXPECT_GT(counted.calls, 0);
    EXPECT_EQ(a.p, b.p);
}

TEST(KzkDisc, TimeDomainSolverWithoutAnExcitationEndsTheCall) {
    CircularTransducer t(kA, 0.2, 0.0);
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
    EXPECT_EQ(error, "A transient field operation needs the element's excitation.");
    EXPECT_EQ(p, std::vector<double>(16, 7.0));
}

}  // namespace
