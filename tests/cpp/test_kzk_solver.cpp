// The KZK machinery on its own: the two tridiagonal solvers against a dense
// solve, the harmonic coupling against its complex formula, and both marches
// against closed forms of the paraxial piston (diffraction, absorption,
// second-harmonic growth) and against each other.
#include "transducers/kzk_solver.h"

#include "core/time_samples.h"
#include "mx_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace {

using cd = std::complex<double>;

void in_call(const std::function<void()>& body) { mexhost::run_call(body); }

// Dense Gaussian elimination with partial pivoting.
std::vector<double> dense_solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k) s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return x;
}

TEST(KzkSolver, BlockTridiagonalMatchesDenseSolve) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int M : {0, 1, 2, 7}) {
        const int n = M + 1;
        std::vector<double> rows(12 * n, 0.0), b(2 * n), x(2 * n), w1(12 * n), w2(12 * n);
        std::vector<std::vector<double>> dense(2 * n, std::vector<double>(2 * n, 0.0));
        for (int r = 0; r < n; ++r) {
            double* row = &rows[12 * r];
            for (int i = 0; i < 12; ++i) row[i] = u(gen);
            row[4] += 4.0;  // diagonal blocks dominant
            row[7] += 4.0;
            // Only the off-diagonal entries of the outer blocks count; the
            // diagonal entries hold garbage that must not be read.
            if (r > 0) {
                dense[2 * r + 1][2 * r - 2] = row[1];
                dense[2 * r][2 * r - 1] = row[2];
            }
            dense[2 * r][2 * r] = row[4];
            dense[2 * r + 1][2 * r] = row[5];
            dense[2 * r][2 * r + 1] = row[6];
            dense[2 * r + 1][2 * r + 1] = row[7];
            if (r < M) {
                dense[2 * r + 1][2 * r + 2] = row[9];
                dense[2 * r][2 * r + 3] = row[10];
            }
        }
        for (auto& v : b) v = u(gen);
        const std::vector<double> expect = dense_solve(dense, b);
        kzk::block_tridiagonal_solve(rows.data(), M, x.data(), b.data(), w1.data(), w2.data());
        for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(x[i], expect[i], 1e-12) << "M " << M << " i " << i;
    }
}

TEST(KzkSolver, ThomasMatchesDenseSolveOnTheGivenRows) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int lo = 2, hi = 9, size = 12;
    std::vector<float> a(size), b(size), c(size), d(size), x(size, -7.0f), w(size), g(size);
    for (int i = 0; i < size; ++i) {
        a[i] = u(gen);
        b[i] = 3.0f + u(gen);
        c[i] = u(gen);
        d[i] = u(gen);
    }
    const int n = hi - lo + 1;
    std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
    std::vector<double> rhs(n);
    for (int i = 0; i < n; ++i) {
        dense[i][i] = b[lo + i];
        if (i > 0) dense[i][i - 1] = a[lo + i];
        if (i + 1 < n) dense[i][i + 1] = c[lo + i];
        rhs[i] = d[lo + i];
    }
    const std::vector<double> expect = dense_solve(dense, rhs);
    kzk::tridiagonal_solve(static_cast<float>(lo), static_cast<float>(hi), a.data(), b.data(), c.data(), d.data(),
                           x.data(), w.data(), g.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[lo + i], expect[i], 1e-5) << i;
    EXPECT_EQ(x[lo - 1], -7.0f);  // rows outside lo .. hi untouched
    EXPECT_EQ(x[hi + 1], -7.0f);
}

TEST(KzkSolver, NonlinearTermsFollowTheComplexFormula) {
    const int M = 2, NH = 4, n = M + 1;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> A(2 * NH * n), out(2 * NH * n, 99.0);
    for (auto& v : A) v = u(gen);
    const double coeff = 0.7;
    kzk::nonlinear_terms(A.data(), M, NH, out.data(), coeff);
    auto at = [&](int h, int r) { return cd(A[(h - 1) * n + r], A[NH * n + (h - 1) * n + r]); };
    for (int h = 1; h <= NH; ++h) {
        for (int r = 0; r < n; ++r) {
            cd s = 0.0;
            for (int m = 1; m < h; ++m) s += 0.5 * at(m, r) * at(h - m, r);
            for (int k = 1; k <= NH - h; ++k) s += std::conj(at(k, r)) * at(h + k, r);
            const cd expect = cd(0.0, -1.0) * (h * coeff / 2.0) * s;
            EXPECT_NEAR(out[(h - 1) * n + r], expect.real(), 1e-14);
            EXPECT_NEAR(out[NH * n + (h - 1) * n + r], expect.imag(), 1e-14);
        }
    }
}

// The piston of unit radius in the Rayleigh-distance normalization: plain or in
// coordinates stretched by 1 + sigma.
class PistonOps : public kzk::HarmonicOps {
public:
    int X = 0, M = 0, NH = 1;
    double alpha = 0.0, N = 0.0;
    bool stretched = false;
    void init(double* A) override { kzk::init_source(X, A, M, NH, stretched, 1.0); }
    double coeff(double, double g, double* absorb, double* diffr) override {
        const double G = stretched ? 1.0 + g : 1.0;
        kzk::coefficients(absorb, diffr, NH, alpha, G * G);
        return G;
    }
    void nonlin(double g, double* A, double* out) override {
        const double G = stretched ? 1.0 + g : 1.0;
        kzk::nonlinear_terms(A, M, NH, out, N / G);
    }
    void tridia(double* rows, int m, double* x, double* b, double* w1, double* w2) override {
        kzk::block_tridiagonal_solve(rows, m, x, b, w1, w2);
    }
};

struct HarmonicRun {
    std::vector<double> re, im;
    cd at(int h, int iz, int ix, int nx, int nz) const {
        const int q = h * nx * nz + iz * nx + ix;
        return cd(re[q], im[q]);
    }
};

HarmonicRun run_piston(PistonOps& ops, int X, float p1, double growth, std::vector<double> sigma,
                       std::vector<float> xi) {
    ops.X = X;
    ops.M = static_cast<int>(X * p1);
    kzk::HarmonicMarch m;
    m.M = ops.M;
    m.NH = ops.NH;
    m.dx = static_cast<double>(X) / (ops.M + 1);
    m.extent = X;
    m.growth = growth;
    m.nx = static_cast<int>(xi.size());
    m.nz = static_cast<int>(sigma.size());
    m.xi = xi.data();
    m.sigma = sigma.data();
    m.nodes_per_radius = p1;
    m.stretched = ops.stretched;
    m.scale = 1.0;
    HarmonicRun run;
    run.re.assign(ops.NH * m.nx * m.nz, -1.0);
    run.im.assign(ops.NH * m.nx * m.nz, -1.0);
    m.out_re = run.re.data();
    m.out_im = run.im.data();
    in_call([&] { EXPECT_EQ(kzk::march_harmonic(m, ops), 0); });
    return run;
}

TEST(KzkSolver, HarmonicPistonFollowsTheParaxialOnAxisField) {
    // |p| = 2 |sin(k a^2 / (4 z))| = 2 |sin(1 / (2 sigma))| on the axis.  In plain
    // coordinates the grid edge at 6 radii reflects the spreading beam beyond
    // sigma = 1; stretched coordinates follow the beam.
    std::vector<double> sigma = {0.0, 0.3, 0.4, 0.6, 0.8, 1.0, 1.5, 2.0};
    const int nz = static_cast<int>(sigma.size());
    for (bool stretched : {false, true}) {
        PistonOps ops;
        ops.stretched = stretched;
        const HarmonicRun run = run_piston(ops, 6, 40.0f, 0.005, sigma, {0.0f, 0.5f, 2.0f});
        // The source row: unit disc (phase factor i in stretched coordinates).
        EXPECT_NEAR(std::abs(run.at(0, 0, 0, 3, nz)), 1.0, 1e-12);
        EXPECT_NEAR(std::abs(run.at(0, 0, 1, 3, nz)), 1.0, 1e-12);
        EXPECT_EQ(std::abs(run.at(0, 0, 2, 3, nz)), 0.0);
        for (int iz = 1; iz < nz; ++iz) {
            if (!stretched && sigma[iz] > 1.0) continue;
            const double expect = 2.0 * std::fabs(std::sin(1.0 / (2.0 * sigma[iz])));
            EXPECT_NEAR(std::abs(run.at(0, iz, 0, 3, nz)), expect, 0.03)
                << "stretched " << stretched << " sigma " << sigma[iz];
        }
    }
}

TEST(KzkSolver, HarmonicAbsorptionDecaysTheFundamentalExponentially) {
    std::vector<double> sigma = {0.5, 1.0, 2.0};
    PistonOps lossless, lossy;
    lossless.stretched = lossy.stretched = true;
    lossy.alpha = 0.3;
    const HarmonicRun a = run_piston(lossless, 6, 40.0f, 0.005, sigma, {0.0f, 0.3f});
    const HarmonicRun b = run_piston(lossy, 6, 40.0f, 0.005, sigma, {0.0f, 0.3f});
    for (int iz = 0; iz < 3; ++iz)
        for (int ix = 0; ix < 2; ++ix) {
            const cd ratio = b.at(0, iz, ix, 2, 3) / a.at(0, iz, ix, 2, 3);
            EXPECT_NEAR(ratio.real(), std::exp(-0.3 * sigma[iz]), 1e-3) << iz << " " << ix;
            EXPECT_NEAR(ratio.imag(), 0.0, 1e-3);
        }
}

TEST(KzkSolver, HarmonicNonlinearityFeedsTheSecondHarmonic) {
    // Near the source the disc radiates a plane wave: the second harmonic grows
    // as N sigma / 2 (Fubini), and the harmonics stay zero without nonlinearity.
    std::vector<double> sigma = {0.01, 0.02, 0.04};
    PistonOps ops;
    ops.NH = 3;
    ops.N = 2.0;
    const HarmonicRun run = run_piston(ops, 3, 100.0f, 0.001, sigma, {0.0f, 0.2f, 0.4f});
    for (int iz = 0; iz < 3; ++iz) {
        const double p2 = std::abs(run.at(1, iz, 2, 3, 3));
        EXPECT_NEAR(p2, ops.N * sigma[iz] / 2.0, 0.08 * ops.N * sigma[iz] / 2.0) << sigma[iz];
    }
    PistonOps linear;
    linear.NH = 3;
    const HarmonicRun lin = run_piston(linear, 3, 20.0f, 0.01, sigma, {0.0f, 0.4f});
    for (int h = 1; h < 3; ++h)
        for (int iz = 0; iz < 3; ++iz) EXPECT_EQ(std::abs(lin.at(h, iz, 1, 2, 3)), 0.0);
}


// A tone burst of the given cycles (sin, unit amplitude) at unit frequency in
// retarded time: omega = 2 pi, spc samples per cycle, two cycles of lead.
struct BurstRun {
    int cycles = 10;
    int spc = 20;
    int ntau = 0;
    float dtau = 0.0f;
    std::vector<double> tau, store, sigma;
    std::vector<float> xi;
    kzk::TransientMarch m;
};

void setup_burst(BurstRun& b, int M, float p1, float step, std::vector<double> const& sigma,
                 std::vector<float> const& xi) {
    const double two_pi = 6.28318530717958;
    b.m.omega = static_cast<float>(two_pi);
    b.m.tau_min = static_cast<float>(-2.0 * two_pi);
    b.ntau = (b.cycles + 8) * b.spc;
    b.dtau = static_cast<float>(two_pi / b.spc);
    b.tau.resize(b.ntau + 1);
    for (int k = 0; k <= b.ntau; ++k) b.tau[k] = b.m.tau_min + k * static_cast<double>(b.dtau);
    b.m.M = M;
    b.m.nodes_per_radius = p1;
    b.m.step = step;
    b.m.dtau = b.dtau;
    b.m.ntau = b.ntau;
    b.m.tau = b.tau.data();
    b.m.source_first = static_cast<int>(-b.m.tau_min / b.dtau);
    b.m.source_count = b.cycles * b.spc + 1;
    const double width = b.cycles;
    b.m.source = [width, two_pi](double t) { return (t < 0.0 || t > width) ? 0.0 : std::sin(two_pi * t); };
    b.m.nx = static_cast<int>(xi.size());
    b.m.nz = static_cast<int>(sigma.size());
    b.xi = xi;
    b.sigma = sigma;
    b.m.xi = b.xi.data();
    b.m.sigma = b.sigma.data();
    b.store.assign(static_cast<std::size_t>(b.m.nx) * b.m.nz * (b.ntau + 1), -5.0);
    b.m.store = b.store.data();
}

// Complex amplitude of harmonic h of a stored waveform, over whole cycles of the
// steady middle of the burst.
double harmonic_amplitude(BurstRun const& b, int point, int h) {
    double const* w = b.store.data() + static_cast<std::size_t>(point) * (b.ntau + 1);
    const int first = b.m.source_first + 4 * b.spc, count = 4 * b.spc;
    cd sum = 0.0;
    for (int k = first; k < first + count; ++k) sum += w[k] * std::exp(cd(0.0, h * b.tau[k]));
    return 2.0 * std::abs(sum) / count;
}

TEST(KzkSolver, ImplicitTransientFundamentalAgreesWithTheHarmonicMarch) {
    // Linear and lossless: the fundamental of the steady middle of a long burst
    // is the harmonic field.  (The disc's tests cover the averaged form.)  The
    // implicit form is first order in the step and lags near the source.
    std::vector<double> sigma = {0.5, 0.8};
    std::vector<float> xi = {0.0f, 0.5f, 1.2f};
    PistonOps ops;
    const HarmonicRun h = run_piston(ops, 6, 40.0f, 0.005, sigma, xi);
    BurstRun b;
    setup_burst(b, 240, 40.0f, 0.004f, sigma, xi);
    b.m.implicit = true;
    in_call([&] { EXPECT_EQ(kzk::march_transient(b.m), 0); });
    for (int iz = 0; iz < 2; ++iz)
        for (int ix = 0; ix < 3; ++ix) {
            const double expect = std::abs(h.at(0, iz, ix, 3, 2));
            EXPECT_NEAR(harmonic_amplitude(b, iz * 3 + ix, 1), expect, 0.03) << "sigma " << sigma[iz] << " xi " << xi[ix];
        }
}

TEST(KzkSolver, TransientPlaneWaveFollowsFubini) {
    // Without diffraction every node inside the aperture carries a plane wave:
    // p_n = 2 J_n(n s) / (n s) with s = N sigma before the shock (s < 1).
    // Each step re-samples the waveform by linear interpolation, which smooths
    // it by about (step shift) (sample spacing) / 2: fine sampling keeps that small.
    std::vector<double> sigma = {0.12, 0.27, 0.52};
    BurstRun b;
    b.spc = 200;
    setup_burst(b, 40, 20.0f, 0.1f, sigma, {0.0f, 0.5f});
    b.m.diffraction = false;
    b.m.nonlinearity = 1.0f;
    mexhost::clear_transcript();
    in_call([&] { EXPECT_EQ(kzk::march_transient(b.m), 0); });
    for (int iz = 0; iz < 3; ++iz) {
        // Stored after the step that passes the row.
        const double s = (std::floor(sigma[iz] / 0.1) + 1) * 0.1;
        for (int h = 1; h <= 3; ++h) {
            const double expect = 2.0 * std::cyl_bessel_j(static_cast<double>(h), h * s) / (h * s);
            EXPECT_NEAR(harmonic_amplitude(b, iz * 2 + 1, h), expect, 0.01 * expect + 2e-3)
                << "sigma " << s << " harmonic " << h;
        }
    }
    EXPECT_TRUE(mexhost::transcript().empty());  // never folded over
}

TEST(KzkSolver, TransientAbsorptionDecaysTheFundamental) {
    std::vector<double> sigma = {0.2, 0.6};
    BurstRun lossless, lossy;
    setup_burst(lossless, 40, 20.0f, 0.005f, sigma, {0.0f, 0.5f});
    setup_burst(lossy, 40, 20.0f, 0.005f, sigma, {0.0f, 0.5f});
    lossless.m.diffraction = lossy.m.diffraction = false;
    lossy.m.alpha = 0.5f;
    in_call([&] {
        kzk::march_transient(lossless.m);
        kzk::march_transient(lossy.m);
    });
    for (int iz = 0; iz < 2; ++iz) {
        const double ratio = harmonic_amplitude(lossy, iz * 2 + 1, 1) / harmonic_amplitude(lossless, iz * 2 + 1, 1);
        // The row is stored after the step that passes it.
        const double travelled = (std::floor(sigma[iz] / 0.005 + 1e-6) + 1) * 0.005;
        EXPECT_NEAR(ratio, std::exp(-0.5 * travelled), 2e-3) << sigma[iz];
    }
}


TEST(KzkSolver, WithoutDiffractionAbsorptionOrNonlinearityTheSourceTravelsUnchanged) {
    std::vector<double> sigma = {0.0, 0.3};
    BurstRun b;
    b.cycles = 3;
    setup_burst(b, 60, 20.0f, 0.1f, sigma, {0.0f, 0.5f, 1.0f, 1.5f});
    b.m.diffraction = false;
    in_call([&] { EXPECT_EQ(kzk::march_transient(b.m), 0); });
    for (int iz = 0; iz < 2; ++iz)
        for (int ix = 0; ix < 4; ++ix) {
            double const* w = b.store.data() + static_cast<std::size_t>(iz * 4 + ix) * (b.ntau + 1);
            for (int k = 0; k <= b.ntau; ++k) {
                const bool inside = ix < 3 && k >= b.m.source_first && k <= b.m.source_first + b.m.source_count;
                const double expect = inside ? static_cast<float>(b.m.source(static_cast<float>(b.tau[k]) / b.m.omega)) : 0.0;
                ASSERT_EQ(w[k], expect) << iz << " " << ix << " " << k;
            }
        }
}

TEST(KzkSolver, TransientMarchEndsWhenTheStepNoLongerAdvancesTheRange) {
    // A nominal step below the single-precision resolution of the range stops
    // moving sigma after about 2^24 steps; the march must end there instead of
    // spinning.  Rows it never reached keep what the store held.
    std::vector<double> sigma = {1e-9, 0.5};
    BurstRun b;
    b.cycles = 1;
    b.spc = 4;
    setup_burst(b, 2, 1.0f, 1e-10f, sigma, {0.0f});
    b.m.diffraction = false;
    in_call([&] { EXPECT_EQ(kzk::march_transient(b.m), 0); });
    double const* first = b.store.data();
    double const* second = b.store.data() + (b.ntau + 1);
    EXPECT_EQ(first[b.m.source_first + 1], static_cast<float>(b.m.source(static_cast<float>(b.tau[b.m.source_first + 1]) / b.m.omega)));
    for (int k = 0; k <= b.ntau; ++k) ASSERT_EQ(second[k], -5.0) << k;
}

TEST(KzkSolver, ATransientFieldBeyondIntIndexingIsOutOfMemory) {
    // (2^15 + 1) retarded times on 2^16 + 1 nodes: more samples than int
    // indices reach.  The march reports out of memory and stores nothing.
    std::vector<double> tau((1 << 15) + 1, 0.0), store(2, -5.0), sigma = {0.1};
    std::vector<float> xi = {0.0f, 0.5f};
    kzk::TransientMarch m;
    m.M = 1 << 16;
    m.ntau = 1 << 15;
    m.dtau = 0.01f;
    m.omega = 1.0f;
    m.step = 0.01f;
    m.tau = tau.data();
    m.source = [](double) { return 1.0; };
    m.nx = 2;
    m.nz = 1;
    m.xi = xi.data();
    m.sigma = sigma.data();
    m.store = store.data();
    in_call([&] { EXPECT_EQ(kzk::march_transient(m), 2); });
    EXPECT_EQ(store, std::vector<double>(2, -5.0));
}

}  // namespace
