// The shared pieces of the KZK solvers: the source condition, the coefficients
// and nonlinear terms of the harmonic form, the tridiagonal solvers and the
// lattice tables.  The harmonic march is in kzk_harmonic.cpp, the time-domain
// march in kzk_transient.cpp.
#include "transducers/kzk_solver.h"

#include "core/coordinate_grid.h"

#include <cmath>

namespace kzk {

namespace {

// Solves the 2x2 system W y = s (W column by column), pivoting on W(0,0).
inline void solve2(double const* W, double s1, double s2, double& y1, double& y2) {
    // Eliminates with W(0,0) as pivot and no row swap, so W(0,0) and p = W(1,1) - W(0,1) W(1,0) /
    // W(0,0) must be nonzero; W[1] is W(1,0) and W[2] is W(0,1).
    const double r = W[1] / W[0];
    const double p = W[3] - W[2] * r;
    y2 = (s2 - r * s1) / p;
    y1 = (s1 - W[2] * y2) / W[0];
}

}  // namespace

// Only the first harmonic gets the source, and every other harmonic starts at zero. Node r sits at
// x = r X / (M + 1), and |x| <= 1 is inside: with X = 2 and M = 3, x is 0, 0.5, 1, 1.5, so nodes 0
// to 2 get 1 and node 3 gets 0.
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

// Harmonic n gets absorption n^2 alpha and diffraction -1/(4 n scale): with alpha = 0.1, harmonic
// 2 gets 0.4 and -1/(8 scale).
void coefficients(double* absorb, double* diffr, int NH, double alpha, double scale) {
    for (int n = 1; n <= NH; ++n) {
        absorb[n - 1] = static_cast<double>(n) * alpha * n;
        diffr[n - 1] = -1.0 / (4.0 * n * scale);
    }
}

// Harmonic h, node r is at (h - 1)(M + 1) + r, with the imaginary parts after the first NH (M + 1)
// values.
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
                // Harmonic k mixes with harmonic h + k, so h = NH gets only sum terms; with NH = 1
                // both loops are empty and the output is zero.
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

// Each 12-value row holds the lower, diagonal and upper 2x2 blocks column by column. Off-diagonal
// blocks are read only at entries 1, 2, 9 and 10, so their diagonals are taken as zero. b is
// overwritten with the forward results.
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
            // W_r = D_r - L_r Q_{r-1}; with L = [[0, L12], [L21, 0]], each row of Q_{r-1} lands in
            // the other row.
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
            // The previous forward result is already stored in b[2r-2] and b[2r-1].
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
        // x_r = y_r - Q_r x_{r+1}, starting from the last row where x equals y.
        x[2 * r] = b[2 * r] - (Q[0] * n1 + Q[2] * n2);
        x[2 * r + 1] = b[2 * r + 1] - (Q[1] * n1 + Q[3] * n2);
    }
}

void tridiagonal_solve(float lo, float hi, float const* a, float const* b, float const* c, float const* d,
                       float* x, float* w, float* g) {
    // Thomas algorithm on rows lo to hi, truncated to int: a[lo] and c[hi] are never read, hi < lo
    // leaves x untouched, and every reduced diagonal w[i] must be nonzero.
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

GridTables::~GridTables() {
    if (xi != nullptr) mxFree(xi);
    if (sigma != nullptr) mxFree(sigma);
    if (z != nullptr) mxFree(z);
}

bool GridTables::take(int nx, int nz) {
    // Each table gets at least one zeroed element even for an empty grid; after a false return,
    // the pointers that were allocated are still freed by the destructor.
    xi = static_cast<float*>(mxCalloc(static_cast<std::size_t>(nx > 0 ? nx : 1), sizeof(float)));
    sigma = static_cast<double*>(mxCalloc(static_cast<std::size_t>(nz > 0 ? nz : 1), sizeof(double)));
    z = static_cast<double*>(mxCalloc(static_cast<std::size_t>(nz > 0 ? nz : 1), sizeof(double)));
    return xi != nullptr && sigma != nullptr && z != nullptr;
}

int clamped_count(double v, int lo, int hi) {
    // Below lo or NaN gives lo, at or above hi gives hi, otherwise it truncates: 3.7 in [0, 10]
    // gives 3.
    if (!(v >= lo)) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

void normalize_grid(CoordinateGrid const& g, double radius, double range_scale, float* xi, double* sigma,
                    double* z) {
    const int nx = g.nx, nz = g.nz;
    // Depths are evenly spaced from zmin in float steps, and a single row sits at zmin. With zmin
    // 0, zmax 0.1, nz 3 and range_scale 0.2, z is 0, 0.05, 0.1 and sigma is 0, 0.25, 0.5.
    const float dz = nz > 1 ? static_cast<float>((g.zmax - g.zmin) / (nz - 1)) : 0.0f;
    for (int iz = 0; iz < nz; ++iz) {
        const float zz = static_cast<float>(iz * dz + g.zmin);
        z[iz] = zz;
        sigma[iz] = static_cast<float>(zz / static_cast<float>(range_scale));
    }
    const float dxg = nx > 1 ? static_cast<float>((g.xmax - g.xmin) / (nx - 1)) : 0.0f;
    // The first column is the axis, whatever xmin is; the others are distances in units of radius.
    if (nx > 0) xi[0] = 0.0f;
    for (int ix = 1; ix < nx; ++ix) {
        const float x = static_cast<float>(ix * dxg + g.xmin);
        xi[ix] = static_cast<float>(std::fabs(x / radius));
    }
}

}  // namespace kzk
