#include "transducers/kzk_solver.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "core/transducer.h"
#include "core/work_array.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kzk {

namespace {

// Solves the 2x2 system W y = s (W column by column), pivoting on W(0,0).
inline void solve2(double const* W, double s1, double s2, double& y1, double& y2) {
    const double r = W[1] / W[0];
    const double p = W[3] - W[2] * r;
    y2 = (s2 - r * s1) / p;
    y1 = (s1 - W[2] * y2) / W[0];
}

}  // namespace

void init_source(int X, double* A, int M, int NH, bool phased, double gain) {
    if (M < 0 || A == nullptr) return;
    const int n = M + 1;
    const int half = NH * n;
    for (int i = 0; i < 2 * half; ++i) A[i] = 0.0;
    for (int r = 0; r <= M; ++r) {
        const double x = static_cast<double>(r) * X / n;
        const double s = std::fabs(x) <= 1.0 ? 1.0 : 0.0;
        if (phased) {
            const double ph = gain * x * x;
            A[r] = s * std::sin(ph);
            A[half + r] = s * std::cos(ph);
        } else {
            A[r] = s;
        }
    }
}

void coefficients(double* absorb, double* diffr, int NH, double alpha, double scale) {
    for (int n = 1; n <= NH; ++n) {
        absorb[n - 1] = static_cast<double>(n) * alpha * n;
        diffr[n - 1] = -1.0 / (4.0 * n * scale);
    }
}

void nonlinear_terms(double const* A, int M, int NH, double* out, double coeff) {
    if (M < 0) return;
    const int n = M + 1;
    const int half = NH * n;
    double const* re = A;
    double const* im = A + half;
    for (int h = 1; h <= NH; ++h) {
        for (int r = 0; r <= M; ++r) {
            double fr = 0.0, fi = 0.0;
            // Sum frequencies: half of the symmetric cross terms.
            for (int m = 1; m <= h - 1; ++m) {
                const int a = (m - 1) * n + r, b = (h - m - 1) * n + r;
                fr += im[a] * re[b];
                fi += im[a] * im[b] - re[a] * re[b];
            }
            fi *= 0.5;
            // Difference frequencies.
            for (int k = 1; k <= NH - h; ++k) {
                const int a = (k - 1) * n + r, b = (h + k - 1) * n + r;
                fr += re[a] * im[b] - im[a] * re[b];
                fi -= re[a] * re[b] + im[a] * im[b];
            }
            const double f = h * coeff * 0.5;
            out[(h - 1) * n + r] = fr * f;
            out[half + (h - 1) * n + r] = fi * f;
        }
    }
}

void block_tridiagonal_solve(double const* rows, int M, double* x, double* b, double* w1, double* w2) {
    if (M < 0) return;
    // w1 row r: the lower block (0..3) and the reduced diagonal block (4..7);
    // w2 row r: the elimination block Q_r = W_r^-1 U_r (0..3).
    for (int r = 0; r <= M; ++r) {
        double const* row = rows + 12 * r;
        double* W = w1 + 12 * r + 4;
        double* Lc = w1 + 12 * r;
        for (int i = 0; i < 4; ++i) Lc[i] = row[i];
        if (r == 0) {
            for (int i = 0; i < 4; ++i) W[i] = row[4 + i];
        } else {
            double const* Qp = w2 + 12 * (r - 1);
            const double L21 = row[1], L12 = row[2];
            W[0] = row[4] - L12 * Qp[1];
            W[2] = row[6] - L12 * Qp[3];
            W[1] = row[5] - L21 * Qp[0];
            W[3] = row[7] - L21 * Qp[2];
        }
        if (r < M) {
            const double S21 = row[9], S12 = row[10];
            double* Q = w2 + 12 * r;
            // Columns of W^-1 U with U = [[0, S12], [S21, 0]].
            solve2(W, 0.0, S21, Q[0], Q[1]);
            solve2(W, S12, 0.0, Q[2], Q[3]);
        }
    }
    // Forward substitution.
    for (int r = 0; r <= M; ++r) {
        double const* W = w1 + 12 * r + 4;
        double s1 = b[2 * r], s2 = b[2 * r + 1];
        if (r > 0) {
            const double L21 = rows[12 * r + 1], L12 = rows[12 * r + 2];
            s1 -= L12 * b[2 * r - 1];
            s2 -= L21 * b[2 * r - 2];
        }
        solve2(W, s1, s2, b[2 * r], b[2 * r + 1]);
    }
    // Back substitution.
    x[2 * M] = b[2 * M];
    x[2 * M + 1] = b[2 * M + 1];
    for (int r = M - 1; r >= 0; --r) {
        double const* Q = w2 + 12 * r;
        const double n1 = x[2 * r + 2], n2 = x[2 * r + 3];
        x[2 * r] = b[2 * r] - (Q[0] * n1 + Q[2] * n2);
        x[2 * r + 1] = b[2 * r + 1] - (Q[1] * n1 + Q[3] * n2);
    }
}

void tridiagonal_solve(float lo, float hi, float const* a, float const* b, float const* c, float const* d,
                       float* x, float* w, float* g) {
    const int l = static_cast<int>(lo), h = static_cast<int>(hi);
    if (h < l) return;
    w[l] = b[l];
    g[l] = d[l] / w[l];
    for (int i = l + 1; i <= h; ++i) {
        w[i] = b[i] - a[i] * c[i - 1] / w[i - 1];
        g[i] = (d[i] - a[i] * g[i - 1]) / w[i];
    }
    x[h] = g[h];
    for (int i = h - 1; i >= l; --i) x[i] = g[i] - c[i] * x[i + 1] / w[i];
}

namespace {

// Fills the block rows of one harmonic: left-hand operator d + i (e/2) Lap'
// with Lap' the radial stencil (on the axis 4 (A_1 - A_0)).
void build_rows(double* rows, int M, double d, double e) {
    // A complex coefficient cr + i ci is the block [[cr, -ci], [ci, cr]].
    for (int r = 0; r <= M; ++r) {
        double* row = rows + 12 * r;
        if (r == 0) {
            row[4] = d;
            row[5] = -2.0 * e;
            row[6] = 2.0 * e;
            row[7] = d;
            row[9] = 2.0 * e;
            row[10] = -2.0 * e;
        } else {
            const double cl = (1.0 - 1.0 / (2.0 * r)) * e * 0.5;
            const double cu = (1.0 + 1.0 / (2.0 * r)) * e * 0.5;
            row[1] = cl;
            row[2] = -cl;
            row[4] = d;
            row[5] = -e;
            row[6] = e;
            row[7] = d;
            row[9] = cu;
            row[10] = -cu;
        }
        if (r == M) {
            row[9] = 0.0;
            row[10] = 0.0;
        }
    }
}

// Radial stencil of the axisymmetric Laplacian applied to y at node r
// (y beyond node M is 0).
inline double stencil(double const* y, int r, int M) {
    if (r == 0) return M >= 1 ? 4.0 * (y[1] - y[0]) : -4.0 * y[0];
    const double up = r < M ? (1.0 + 1.0 / (2.0 * r)) * y[r + 1] : 0.0;
    return (1.0 - 1.0 / (2.0 * r)) * y[r - 1] - 2.0 * y[r] + up;
}

}  // namespace

int march_harmonic(HarmonicMarch const& m, HarmonicOps& ops) {
    const int M = m.M, NH = m.NH;
    if (M < 0 || NH < 1 || m.nx < 1 || m.nz < 1) return 0;
    const int n = M + 1;
    const int half = NH * n;
    WorkBlocks work;
    double* A = work.take_zeroed<double>(2 * static_cast<std::size_t>(half));
    double* NL = work.take_zeroed<double>(2 * static_cast<std::size_t>(half));
    double* absorb_prev = work.take_zeroed<double>(NH);
    double* absorb = work.take_zeroed<double>(NH);
    double* diffr = work.take_zeroed<double>(NH);
    double* rows = work.take_zeroed<double>(12 * static_cast<std::size_t>(n));
    double* rhs = work.take_zeroed<double>(2 * static_cast<std::size_t>(n));
    double* sol = work.take_zeroed<double>(2 * static_cast<std::size_t>(n));
    double* w1 = work.take_zeroed<double>(12 * static_cast<std::size_t>(n));
    double* w2 = work.take_zeroed<double>(12 * static_cast<std::size_t>(n));
    if (work.failed()) return 2;

    ops.init(A);
    ops.coeff(0.0, 0.0, absorb_prev, diffr);
    // The zero diagonals of the off-diagonal blocks stay zero (calloc).

    const int npts = m.nx * m.nz;
    const double sigma_max = m.sigma[m.nz - 1];
    if (!std::isfinite(sigma_max) || !std::isfinite(m.sigma[0]) || !(m.dx > 0.0) || !std::isfinite(m.dx)) {
        // No usable range or radius scale (a zero frequency, radius or sound
        // speed): there is no field to march.
        for (int q = 0; q < NH * npts; ++q) m.out_re[q] = m.out_im[q] = 0.0;
        return 0;
    }
    const double dx2 = m.dx * m.dx;
    int iz = 0;

    auto output_row = [&](int row) {
        const double sr = m.sigma[row];
        const double gout = m.stretched ? sr + 1.0 : 1.0;
        for (int h = 0; h < NH; ++h) {
            for (int ix = 0; ix < m.nx; ++ix) {
                int node = 0;
                if (ix > 0) {
                    const double pos = static_cast<float>(m.xi[ix] * m.nodes_per_radius) / gout + 0.5;
                    node = pos < static_cast<double>(n) ? static_cast<int>(pos) : -1;
                }
                const int q = h * npts + row * m.nx + ix;
                if (node < 0) {
                    // Beyond the computational radius the field is zero.
                    m.out_re[q] = 0.0;
                    m.out_im[q] = 0.0;
                } else {
                    m.out_re[q] = A[h * n + node] * m.scale / gout;
                    m.out_im[q] = A[half + h * n + node] * m.scale / gout;
                }
            }
        }
    };

    // One step from sigma to s1: implicit (backward Euler) when crank is false,
    // Crank-Nicolson otherwise.
    auto step = [&](double sigma, double s1, bool crank) {
        const double ds = s1 - sigma;
        ops.coeff(s1, crank ? sigma + ds * 0.5 : s1, absorb, diffr);
        ops.nonlin(s1, A, NL);
        for (int h = 0; h < NH; ++h) {
            double* re = A + h * n;
            double* im = A + half + h * n;
            double const* nre = NL + h * n;
            double const* nim = NL + half + h * n;
            double d, e;
            if (!crank) {
                d = 1.0 + absorb[h] * ds;
                e = diffr[h] * 2.0 * ds / dx2;
                for (int r = 0; r < n; ++r) {
                    rhs[2 * r] = re[r] + ds * nre[r];
                    rhs[2 * r + 1] = im[r] + ds * nim[r];
                }
            } else {
                d = 1.0 + absorb[h] * ds * 0.5;
                e = diffr[h] * ds / dx2;
                const double q = 1.0 - absorb_prev[h] * ds * 0.5;
                for (int r = 0; r < n; ++r) {
                    rhs[2 * r] = q * re[r] + e * 0.5 * stencil(im, r, M) + ds * nre[r];
                    rhs[2 * r + 1] = q * im[r] - e * 0.5 * stencil(re, r, M) + ds * nim[r];
                }
            }
            build_rows(rows, M, d, e);
            ops.tridia(rows, M, sol, rhs, w1, w2);
            for (int r = 0; r < n; ++r) {
                re[r] = sol[2 * r];
                im[r] = sol[2 * r + 1];
            }
            absorb_prev[h] = absorb[h];
        }
    };

    double sigma = 0.0;
    // Start-up: 20 short implicit steps damp the discontinuity at the rim.
    for (int s = 0; s < 20; ++s) {
        double s1;
        if (iz < m.nz) {
            const double first = (2.0 * m.extent) * (2.0 * m.extent) * 0.01 /
                                 (std::fabs(diffr[0]) * four_hundred_pi_squared);
            s1 = std::min(std::min(sigma + first, m.sigma[iz]), sigma_max);
        } else {
            s1 = sigma_max;
        }
        if (!(s1 >= sigma)) s1 = sigma;  // rows before the source get the source field
        step(sigma, s1, false);
        if (iz < m.nz && s1 >= m.sigma[iz]) output_row(iz++);
        sigma = s1;
    }
    // Main phase: Crank-Nicolson with a step growing as (1 + sigma)^2.
    while (sigma < sigma_max || iz < m.nz) {
        double s1 = sigma + m.growth * (1.0 + sigma) * (1.0 + sigma);
        if (!(s1 > sigma)) s1 = std::numeric_limits<double>::infinity();  // no usable growth: go to the target
        if (iz < m.nz) s1 = std::min(s1, m.sigma[iz]);
        s1 = std::min(s1, sigma_max);
        if (!(s1 >= sigma)) s1 = sigma;
        step(sigma, s1, true);
        if (iz < m.nz && s1 >= m.sigma[iz]) output_row(iz++);
        else if (!(s1 > sigma)) break;  // no progress and nothing to write (a range that is not a number)
        sigma = s1;
    }
    return 0;
}

int march_transient(TransientMarch const& m) {
    const int M = m.M;
    const int ntau = m.ntau;
    if (M < 0 || ntau < 1 || m.nx < 1 || m.nz < 1) return 0;
    const int NT = ntau + 1;
    const int nodes = M + 1;
    const std::size_t len = static_cast<std::size_t>(std::max(NT, nodes));
    WorkBlocks work;
    float* P = work.take_zeroed<float>(static_cast<std::size_t>(NT) * nodes);
    float* la = work.take_zeroed<float>(len);
    float* lb = work.take_zeroed<float>(len);
    float* lc = work.take_zeroed<float>(len);
    float* rhs = work.take_zeroed<float>(len);
    float* sol = work.take_zeroed<float>(len);
    float* tw = work.take_zeroed<float>(len);
    float* tg = work.take_zeroed<float>(len);
    float* S = work.take_zeroed<float>(nodes);
    float* W = work.take_zeroed<float>(NT);
    float* T = work.take_zeroed<float>(NT);
    float* tau = work.take_zeroed<float>(NT);
    int* node_of_column = work.take_zeroed<int>(m.nx);
    if (work.failed()) return 2;

    const float p1 = m.nodes_per_radius;
    for (int k = 0; k < NT; ++k) tau[k] = static_cast<float>(m.tau[k]);

    // Source: the drive waveform on every node inside the aperture, advanced by
    // the focusing delay of its radius.
    for (int k = m.source_first; k <= m.source_first + m.source_count; ++k) {
        if (k < 0 || k > ntau) continue;
        const float value = static_cast<float>(m.source(tau[k] / m.omega));
        for (int j = 0; j <= M && static_cast<float>(j) <= p1; ++j) {
            int row = k;
            if (m.focus_gain != 0.0f) {
                const float x = j * (1.0f / p1);
                row = k - static_cast<int>(x * x * m.focus_gain / m.dtau);
            }
            if (row >= 0 && row <= ntau) P[row * nodes + j] = value;
        }
    }
    node_of_column[0] = 0;
    for (int ix = 1; ix < m.nx; ++ix) {
        const float pos = m.xi[ix] * p1 + 0.5f;
        node_of_column[ix] = pos < static_cast<float>(nodes) ? static_cast<int>(pos) : -1;
    }

    // Rows at no finite range (a zero radius or frequency) are never reached.
    if (!std::isfinite(m.sigma[0]) || !std::isfinite(m.sigma[m.nz - 1])) return 0;

    float limit = 11.0f * m.step;
    float sigma = 0.0f;
    int iz = 0;
    bool multivalued = false;
    while (iz < m.nz) {
        float ds = m.step;
        if (limit * 0.5f < m.step) ds = limit * 0.5f;
        if (!(ds > 0.0f) || !std::isfinite(ds)) break;
        bool last = false;
        if (multivalued) {
            if (m.warn_when_multivalued) mexWarnMsgTxt("dSigma is too small.");
            else mexPrintf("too small dSigma");
            last = true;
        }

        // Diffraction: for every retarded time a tridiagonal system across the
        // nodes 0 .. M-1, with the running integral over earlier times.
        if (m.diffraction && M >= 1) {
            const float e = m.dtau * ds * p1 * p1 / m.diffraction_scale;
            const float f = m.implicit ? e / 8.0f : e / 16.0f;
            const int top = M - 1;
            for (int r = 0; r <= top; ++r) {
                if (r == 0) {
                    lb[0] = 1.0f + 4.0f * f;
                    lc[0] = -4.0f * f;
                } else {
                    const float inv = 1.0f / (2.0f * r);
                    la[r] = (inv - 1.0f) * f;
                    lb[r] = 1.0f + 2.0f * f;
                    lc[r] = -(1.0f + inv) * f;
                }
            }
            lc[top] = 0.0f;
            for (int r = 0; r <= top; ++r) S[r] = 0.0f;
            for (int j = 1; j <= ntau - 1; ++j) {
                float* Pj = P + j * nodes;
                if (m.implicit) {
                    float const* Pp = P + (j - 1) * nodes;
                    for (int r = 0; r <= top; ++r) S[r] += Pp[r];
                } else if (j > 1) {
                    for (int r = 0; r <= top; ++r) S[r] += sol[r];
                }
                for (int r = 0; r <= top; ++r) {
                    float lap;
                    if (r == 0) {
                        lap = top >= 1 ? 4.0f * (S[1] - S[0]) : -4.0f * S[0];
                    } else {
                        const float inv = 1.0f / (2.0f * r);
                        lap = (1.0f - inv) * S[r - 1] - 2.0f * S[r] + (r < top ? (1.0f + inv) * S[r + 1] : 0.0f);
                    }
                    rhs[r] = (m.implicit ? Pj[r] : 2.0f * Pj[r]) + 2.0f * f * lap;
                }
                tridiagonal_solve(0.0f, static_cast<float>(top), la, lb, lc, rhs, sol, tw, tg);
                for (int r = 0; r <= top; ++r) Pj[r] = m.implicit ? sol[r] : sol[r] - Pj[r];
            }
        }

        // Absorption: for every node a tridiagonal system along the retarded time.
        if (m.alpha != 0.0f && ntau >= 2) {
            const float kap = ds * m.alpha / (m.dtau * m.dtau);
            for (int k = 1; k <= ntau - 1; ++k) {
                if (m.implicit) {
                    la[k] = -kap;
                    lb[k] = 1.0f + 2.0f * kap;
                    lc[k] = -kap;
                } else {
                    la[k] = -kap * 0.5f;
                    lb[k] = 1.0f + kap;
                    lc[k] = -kap * 0.5f;
                }
            }
            for (int r = 0; r <= M - 1; ++r) {
                for (int k = 1; k <= ntau - 1; ++k) {
                    const float pk = P[k * nodes + r];
                    rhs[k] = m.implicit ? pk
                                        : kap * 0.5f * P[(k + 1) * nodes + r] + (1.0f - kap) * pk +
                                              kap * 0.5f * P[(k - 1) * nodes + r];
                }
                tridiagonal_solve(1.0f, static_cast<float>(ntau - 1), la, lb, lc, rhs, sol, tw, tg);
                for (int k = 1; k <= ntau - 1; ++k) P[k * nodes + r] = sol[k];
            }
        }

        sigma += ds;

        // Nonlinear distortion: each sample moves in retarded time by its own
        // pressure; the waveform is re-sampled on the regular axis.
        if (m.nonlinearity != 0.0f) {
            const float hshift = ds * m.nonlinearity;
            float steepest = 0.0f;  // largest slope times the nonlinear coefficient
            for (int r = 0; r <= M; ++r) {
                for (int k = 0; k <= ntau; ++k) {
                    W[k] = P[k * nodes + r];
                    T[k] = tau[k] - hshift * W[k];
                }
                for (int k = 2; k <= ntau; ++k)
                    if (T[k] <= T[k - 1]) multivalued = true;
                int k = 1;
                for (int j = 1; j <= ntau - 1; ++j) {
                    while (k <= ntau && tau[j] > T[k]) ++k;
                    if (k > ntau) {
                        for (int i = j; i <= ntau - 1; ++i) P[i * nodes + r] = W[ntau];
                        break;
                    }
                    const float den = T[k] - T[k - 1];
                    const float q = den != 0.0f ? (W[k] - W[k - 1]) / den : 0.0f;
                    steepest = std::max(steepest, q * m.nonlinearity);
                    P[j * nodes + r] = W[k - 1] + (tau[j] - T[k - 1]) * q;
                }
            }
            limit = 1.0f / steepest;
        }

        // Store the rows the march has passed.
        while (iz < m.nz && m.sigma[iz] < sigma) {
            for (int ix = 0; ix < m.nx; ++ix) {
                double* dst = m.store + (static_cast<std::size_t>(iz) * m.nx + ix) * NT;
                const int node = node_of_column[ix];
                for (int k = 0; k < NT; ++k) dst[k] = node >= 0 ? P[k * nodes + node] : 0.0;
            }
            ++iz;
        }
        if (last) break;
    }
    return 0;
}

void write_transient_output(TransientMarch const& m, double const* z, double c, TimeSamples const& tv,
                            int nt_out, double scale, double* out) {
    const int NT = m.ntau + 1;
    const int npts = m.nx * m.nz;
    const double half_step = m.dtau / (2.0 * m.omega);
    for (int iz = 0; iz < m.nz; ++iz) {
        const float tret = static_cast<float>(static_cast<float>(z[iz]) / c + tv.tmin());
        int first = 0;
        if (tv.time_index_value(0) < tret) {
            while (first < nt_out) {
                const double t = tv.time_index_value(first);
                if (tret - t <= half_step || t >= tret) break;
                ++first;
            }
        }
        for (int ix = 0; ix < m.nx; ++ix) {
            const int q = ix + iz * m.nx;
            double const* src = m.store + static_cast<std::size_t>(q) * NT;
            for (int k = 0; k < nt_out; ++k) {
                const int j = k - first;
                out[static_cast<std::size_t>(k) * npts + q] = (j >= 0 && j < NT) ? scale * src[j] : 0.0;
            }
        }
    }
}

GridTables::~GridTables() {
    if (xi != nullptr) mxFree(xi);
    if (sigma != nullptr) mxFree(sigma);
    if (z != nullptr) mxFree(z);
}

bool GridTables::take(int nx, int nz) {
    xi = static_cast<float*>(mxCalloc(static_cast<std::size_t>(nx > 0 ? nx : 1), sizeof(float)));
    sigma = static_cast<double*>(mxCalloc(static_cast<std::size_t>(nz > 0 ? nz : 1), sizeof(double)));
    z = static_cast<double*>(mxCalloc(static_cast<std::size_t>(nz > 0 ? nz : 1), sizeof(double)));
    return xi != nullptr && sigma != nullptr && z != nullptr;
}

int clamped_count(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

void normalize_grid(CoordinateGrid const& g, double radius, double range_scale, float* xi, double* sigma,
                    double* z) {
    const int nx = g.nx, nz = g.nz;
    const float dz = nz > 1 ? static_cast<float>((g.zmax - g.zmin) / (nz - 1)) : 0.0f;
    for (int iz = 0; iz < nz; ++iz) {
        const float zz = static_cast<float>(iz * dz + g.zmin);
        z[iz] = zz;
        sigma[iz] = static_cast<float>(zz / static_cast<float>(range_scale));
    }
    const float dxg = nx > 1 ? static_cast<float>((g.xmax - g.xmin) / (nx - 1)) : 0.0f;
    if (nx > 0) xi[0] = 0.0f;
    for (int ix = 1; ix < nx; ++ix) {
        const float x = static_cast<float>(ix * dxg + g.xmin);
        xi[ix] = static_cast<float>(std::fabs(x / radius));
    }
}

int run_element_harmonic(HarmonicMarch march, HarmonicOps& ops, CoordinateGrid const& grid, double radius,
                         double range_scale, double* out_re, double* out_im) {
    GridTables tables;
    if (!tables.take(grid.nx, grid.nz)) return status_out_of_memory;
    normalize_grid(grid, radius, range_scale, tables.xi, tables.sigma, tables.z);
    march.nx = grid.nx;
    march.nz = grid.nz;
    march.xi = tables.xi;
    march.sigma = tables.sigma;
    march.out_re = out_re;
    march.out_im = out_im;
    return march_harmonic(march, ops);
}

int run_element_transient(TransientMarch march, CoordinateGrid const& grid, TimeSamples const& tv,
                          NumericalIntegration const& integral, ExcitationFunction const* drive, float f0,
                          double radius, double range_scale, double c, double scale, double* out) {
    const int nx = grid.nx, nz = grid.nz;
    const int ntau = march.ntau;
    const float tau_min = march.tau_min;
    const float dtau = march.dtau;
    if (!(ntau >= 1) || nx < 1 || nz < 1) return status_ok;
    const int NT = ntau + 1;
    const int nt_out = clamped_count((tv.tmax() - tv.tmin()) * march.omega / dtau, 0, 1 << 30);

    GridTables tables;
    if (!tables.take(nx, nz)) return status_out_of_memory;
    normalize_grid(grid, radius, range_scale, tables.xi, tables.sigma, tables.z);
    double* tau = static_cast<double*>(mxCalloc(static_cast<std::size_t>(NT), sizeof(double)));
    double* store = static_cast<double*>(mxCalloc(static_cast<std::size_t>(nx) * nz * NT, sizeof(double)));
    int status = status_out_of_memory;
    if (tau != nullptr && store != nullptr) {
        // The retarded times of the axis: the time vector's tau values when it
        // holds them, the axis itself otherwise.
        const bool prepared = tv.ntau >= NT;
        for (int k = 0; k < NT; ++k)
            tau[k] = prepared ? tv.tau_index_value(k) : tau_min + k * static_cast<double>(dtau);

        march.step = integral.kzk_parameters[2];
        march.implicit = integral.kzk_parameters[3] == 1.0f;
        march.diffraction = integral.kzk_parameters[4] == 1.0f;
        march.tau = tau;
        march.source_first = clamped_count(-tau_min / dtau, -(1 << 30), ntau + 1);
        march.source_count = clamped_count(transducer_two_pi * f0 * drive->pulse_width / dtau + 1, 0, NT);
        march.source = [drive](double t) { return drive->at(t); };
        march.nx = nx;
        march.nz = nz;
        march.xi = tables.xi;
        march.sigma = tables.sigma;
        march.store = store;
        status = march_transient(march);
        if (status == status_ok && nt_out > 0) write_transient_output(march, tables.z, c, tv, nt_out, scale, out);
    }
    if (store != nullptr) mxFree(store);
    if (tau != nullptr) mxFree(tau);
    return status;
}

}  // namespace kzk
