// The time-domain KZK march, the output of its stored waveforms and its driver
// on an element's lattice.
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

int march_transient(TransientMarch const& m) {
    const int M = m.M;
    const int ntau = m.ntau;
    if (M < 0 || ntau < 1 || m.nx < 1 || m.nz < 1) return 0;
    const int NT = ntau + 1;
    const int nodes = M + 1;
    // The field is indexed with int: a field beyond that range (far more memory
    // than a call can take) is refused as out of memory.
    if (static_cast<long long>(NT) * nodes > std::numeric_limits<int>::max()) return 2;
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
    auto solve = [&m](float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w, float* g) {
        if (m.tridiag) m.tridiag(lo, hi, a, b, c, d, x, w, g);
        else tridiagonal_solve(lo, hi, a, b, c, d, x, w, g);
    };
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
                const float shift = x * x * m.focus_gain / m.dtau;
                // Rows outside 0 .. ntau are not written.
                if (!(shift > static_cast<float>(k - ntau) - 1.0f && shift < static_cast<float>(k) + 1.0f)) continue;
                row = k - static_cast<int>(shift);
            }
            if (row >= 0 && row <= ntau) P[row * nodes + j] = value;
        }
    }
    node_of_column[0] = 0;
    for (int ix = 1; ix < m.nx; ++ix) {
        const float pos = m.xi[ix] * p1 + 0.5f;
        node_of_column[ix] = pos > -1.0f && pos < static_cast<float>(nodes) ? static_cast<int>(pos) : -1;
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
                solve(0.0f, static_cast<float>(top), la, lb, lc, rhs, sol, tw, tg);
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
                solve(1.0f, static_cast<float>(ntau - 1), la, lb, lc, rhs, sol, tw, tg);
                for (int k = 1; k <= ntau - 1; ++k) P[k * nodes + r] = sol[k];
            }
        }

        const float before = sigma;
        sigma += ds;
        // A step below the resolution of the range no longer moves the march:
        // this step is the last one (the rows beyond are never reached).
        if (!(sigma > before)) last = true;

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

int run_element_transient(TransientMarch march, CoordinateGrid const& grid, TimeSamples const& tv,
                          NumericalIntegration const& integral, ExcitationFunction const* drive, float f0,
                          double radius, double range_scale, double c, double scale, double* out) {
    const int nx = grid.nx, nz = grid.nz;
    const int ntau = march.ntau;
    const float tau_min = march.tau_min;
    const float dtau = march.dtau;
    if (!(ntau >= 1) || nx < 1 || nz < 1) return status_ok;
    const int NT = ntau + 1;
    // (tmax - tmin) omega / dtau output samples, but never more than the time
    // vector holds: the transient output has nt samples per point, and a
    // retarded-time step rounded below omega dt would otherwise ask for more.
    const int nt_out =
        std::min(clamped_count((tv.tmax() - tv.tmin()) * march.omega / dtau, 0, 1 << 30), std::max(tv.nt, 0));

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
