// Throughput of the four-lane complex exponential complex_exp against the
// scalar double-precision e^a (cos b + i sin b) with std::exp, std::cos and
// std::sin, over the same arguments (attenuation and phase values of the size
// the field methods use).  Prints values per nanosecond and the ratio.
#include "core/sse_math.h"

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr std::size_t N = 4096;  // one block of values, stays in cache

using Clock = std::chrono::steady_clock;

// Keeps the compiler from merging or dropping the repeated passes.
inline void barrier() { asm volatile("" ::: "memory"); }

// Runs pass() repeatedly for about `seconds` and returns values per nanosecond.
template <class Pass>
double throughput(Pass pass, double seconds) {
    pass();  // warm-up
    std::size_t passes = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
        for (int k = 0; k < 64; ++k) {
            pass();
            barrier();
        }
        passes += 64;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return double(passes) * double(N) / (elapsed * 1e9);
}

}  // namespace

int main() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> ua(-5.0f, 0.0f), ub(-2000.0f, 2000.0f);
    alignas(16) static float a[N], b[N], out_re[N], out_im[N];
    static double ad[N], bd[N], outd_re[N], outd_im[N];
    for (std::size_t i = 0; i < N; ++i) {
        a[i] = ua(rng);
        b[i] = ub(rng);
        ad[i] = a[i];
        bd[i] = b[i];
    }

    const double lanes = throughput(
        [] {
            for (std::size_t i = 0; i < N; i += 4) {
                __m128 re, im;
                complex_exp(_mm_load_ps(a + i), _mm_load_ps(b + i), &re, &im);
                _mm_store_ps(out_re + i, re);
                _mm_store_ps(out_im + i, im);
            }
        },
        1.0);
    const double scalar = throughput(
        [] {
            for (std::size_t i = 0; i < N; ++i) {
                const double e = std::exp(ad[i]);
                outd_re[i] = e * std::cos(bd[i]);
                outd_im[i] = e * std::sin(bd[i]);
            }
        },
        1.0);

    double worst = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::complex<double> d(outd_re[i], outd_im[i]);
        worst = std::max(worst, std::abs(std::complex<double>(out_re[i], out_im[i]) - d) / std::abs(d));
    }

    std::printf("complex exponential e^a (cos b + i sin b), a in [-5, 0], b in [-2000, 2000], %zu values per pass\n",
                N);
    std::printf("  four-lane complex_exp (float)         : %8.3f values/ns\n", lanes);
    std::printf("  scalar std::exp/cos/sin (double)      : %8.3f values/ns\n", scalar);
    std::printf("  ratio four-lane / scalar              : %8.2f\n", lanes / scalar);
    std::printf("  largest relative difference           : %8.2e\n", worst);
    return 0;
}
