// Running a transient operation of one flat piston element on a list of points
// and a time vector, inside one host call, for the disc and ring transient tests.
#ifndef QUARN_TESTS_CIRC_TRANSIENT_FIXTURE_H
#define QUARN_TESTS_CIRC_TRANSIENT_FIXTURE_H

#include "circ_fixture.h"

#include "core/excitation_function.h"
#include "core/excitation_pulses.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace circtest {

// Makes the excitation of a run inside the call (a sampled signal's arrays
// belong to the call that made them).
using MakeExcitation = std::function<ExcitationFunction*()>;

inline MakeExcitation hanning(double A0 = 1.0, double f0 = 1e6, double pw = 3e-6) {
    return [=] { return new HanningPulse(A0, f0, pw, 0.0, 2); };
}
inline MakeExcitation tone_burst(double A0 = 1.0, double f0 = 1e6, double pw = 3e-6) {
    return [=] { return new ToneBurst(A0, f0, pw, 0.0, 1); };
}
inline MakeExcitation t_cubed(double A0, double f0, double pw, double B) {
    return [=] { return new TCubedPulse(A0, f0, pw, B, 3); };
}
// The samples of `pulse` at 0, ts, ... (n of them) as a sampled signal of
// duration (n - 1) ts, every bin kept.
inline MakeExcitation sampled_from(const MakeExcitation& pulse, double ts, int n) {
    return [=] {
        ExcitationFunction* p = pulse();
        mxArray* row = mxCreateDoubleMatrix(1, static_cast<mwSize>(n), mxREAL);
        for (int j = 0; j < n; ++j) mxGetPr(row)[j] = p->at(j * ts);
        delete p;
        ExcitationFunction* e = new ExcitationFunction(row, ts, (n - 1) * ts, 0.0, 0);
        mxDestroyArray(row);
        return e;
    };
}

struct Trace {
    std::vector<double> t;  // sample times
    std::vector<double> p;  // entry k*npoints + i
    std::size_t npoints = 0;
    int status = -1;
    double begin = 0, end = 0;  // window of impulse_begin_and_end_times
    double at(std::size_t k, std::size_t i) const { return p[k * npoints + i]; }
    double peak() const {
        double m = 0;
        for (double v : p) m = std::fmax(m, std::fabs(v));
        return m;
    }
};

// Wires element e to the points, the medium, an N-point rule, the excitation
// and the sample times tmin, tmin + dt, ... tmax, and runs `op` once in a call
// of the host; returns what it added to a zeroed buffer.
inline Trace run_transient(Transducer& e, const std::function<int(Transducer&)>& op, const std::vector<Point>& pts,
                           Medium m, int N, const MakeExcitation& make, double dt, double tmin, double tmax) {
    Trace r;
    const int n = static_cast<int>(pts.size());
    r.npoints = static_cast<std::size_t>(n);
    mexhost::run_call([&] {
        CoordinateGrid grid;
        testutil::fill_point_list(grid, pts);
        NumericalIntegration rule;
        rule.allocate_memory(N);
        rule.gauss_quadrature();
        TimeSamples times;
        times.generatetimevectorfromminmaxdeltat(dt, tmin, tmax);
        for (int k = 0; k < times.nt; ++k) r.t.push_back(times.time_index_value(k));
        r.p.assign(static_cast<std::size_t>(times.nt) * n, 0.0);
        ExcitationFunction* ex = make ? make() : nullptr;
        e.excitation = ex;
        e.set_global_coordinate_grid(&grid);
        e.set_integral_pointer(&rule);
        e.set_medium(&m);
        e.set_time_vector(&times);
        e.set_transient_pressure_pointer(r.p.data());
        struct Unwire {
            Transducer& e;
            ExcitationFunction* ex;
            ~Unwire() {
                e.excitation = nullptr;
                e.set_global_coordinate_grid(nullptr);
                e.set_integral_pointer(nullptr);
                e.set_medium(nullptr);
                e.set_time_vector(nullptr);
                e.set_transient_pressure_pointer(nullptr);
                delete ex;
            }
        } unwire{e, ex};
        e.impulse_begin_and_end_times();
        r.begin = e.get_impulse_begin_time();
        r.end = e.get_impulse_end_time();
        r.status = op(e);
    });
    return r;
}

// The message that ends a run, or "" when it completes.
inline std::string transient_error(Transducer& e, const std::function<int(Transducer&)>& op,
                                   const std::vector<Point>& pts, Medium m, int N, const MakeExcitation& make,
                                   double dt, double tmin, double tmax) {
    try {
        run_transient(e, op, pts, m, N, make, dt, tmin, tmax);
        return "";
    } catch (const mexhost::CallError& err) {
        return err.message();
    }
}

inline double max_abs_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::fmax(d, std::fabs(a[i] - b[i]));
    return a.size() == b.size() ? d : INFINITY;
}

inline int op_tsd(Transducer& t) { return t.fnm_tsd(); }
inline int op_fdtsd(Transducer& t) { return t.fnm_fdtsd(); }
inline int op_transient(Transducer& t) { return t.fnm_transient(); }
inline int op_low_precision(Transducer& t) { return t.fnm_tsd_low_precision(); }
inline int op_sse(Transducer& t) { return t.fnm_tsd_sse(); }
inline int op_rayleigh(Transducer& t) { return t.rayleigh_transient(); }
inline int op_impulse(Transducer& t) { return t.impulse_response(); }

}  // namespace circtest

#endif
