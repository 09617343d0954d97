// The harmonic (continuous-wave) KZK march and its driver on an element's
// lattice.
#include "transducers/kzk_solver.h"

#include "core/coordinate_grid.h"
#include "core/transducer.h"
#include "core/work_array.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kzk {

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
    // The field of every harmonic is indexed with int: a field beyond that
    // range (far more memory than a call can take) is refused as out of memory.
    if (2 * static_cast<long long>(NH) * n > std::numeric_limits<int>::max()) return 2;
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
        const std::size_t total = static_cast<std::size_t>(NH) * npts;
        for (std::size_t q = 0; q < total; ++q) m.out_re[q] = m.out_im[q] = 0.0;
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
                    node = pos > -1.0 && pos < static_cast<double>(n) ? static_cast<int>(pos) : -1;
                }
                const std::size_t q = static_cast<std::size_t>(h) * npts + static_cast<std::size_t>(row) * m.nx + ix;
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

}  // namespace kzk
