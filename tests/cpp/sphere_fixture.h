// Running the field operations of one spherical element (cap or ring) on a
// list of points given in the element frame, inside one host call.
#ifndef QUARN_TESTS_SPHERE_FIXTURE_H
#define QUARN_TESTS_SPHERE_FIXTURE_H

#include "grid_fixture.h"
#include "mexhost.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/circular_transducer.h"
#include "transducers/ring_transducer.h"
#include "transducers/spherical_ring_transducer.h"
#include "transducers/spherical_transducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace spheretest {

using C = std::complex<double>;
using Method = int (Transducer::*)();

// Shared with the helpers below; the propagation factor, wavenumber and rotation all derive from
// it.
constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x, y, z;
};

// Inputs of one call for one element.
struct Shell {
    // Copied into the Medium by make_medium; dB is the attenuation in dB per cm per MHz.
    double c = 1500.0, rho = 1000.0, dB = 0.0, f0 = 1e6;
    // Number of Gauss points handed to NumericalIntegration::allocate_memory for every call built
    // from this shell.
    int ndiv = 64;
    double a = 10e-3, R = 50e-3;  // shell: aperture radius and radius of curvature
    double ai = 0.0;              // ring: inner radius (outer radius a)
    bool ring = false;
    bool flat = false;            // the flat disc (ring) of the same radii instead
    Vec3 center{0, 0, 0};
    Vec3 euler{0, 0, 0};
    double amplitude = 1.0, phase = 0.0, delay = 0.0;

    // Distance from the centre of curvature to the aperture plane; it needs R >= a, e.g. a = 10
    // mm, R = 50 mm gives about 48.99 mm.
    double h() const { return std::sqrt(R * R - a * a); }
    double k() const { return 2 * kPi * f0 / c; }
    // dB/cm/MHz to nepers per metre: times 100 per metre, times f0 in MHz, over 8.6859 dB per
    // neper; dB = 0.5 at 1 MHz gives about 5.76 Np/m.
    double alpha() const { return dB * 100.0 * f0 / 1e6 / 8.685889638065037; }
    C weight() const { return std::polar(amplitude, phase); }
    // Attenuated propagation factor e^{-(alpha + ik) d} over a path of length d.
    C E(double d) const { return std::exp(-C(alpha(), k()) * d); }
    double lambda() const { return c / f0; }

    // World point of a point given in the element frame.
    Vec3 to_world(Vec3 p) const {
        // Rotates by the third angle about z, then the second about x, then the first about y, and
        // only then adds the centre.
        const double ca = std::cos(euler.x), sa = std::sin(euler.x);
        const double cb = std::cos(euler.y), sb = std::sin(euler.y);
        const double cg = std::cos(euler.z), sg = std::sin(euler.z);
        const Vec3 u{cg * p.x - sg * p.y, sg * p.x + cg * p.y, p.z};
        const Vec3 v{u.x, cb * u.y - sb * u.z, sb * u.y + cb * u.z};
        const Vec3 w{ca * v.x + sa * v.z, v.y, -sa * v.x + ca * v.z};
        return {w.x + center.x, w.y + center.y, w.z + center.z};
    }
};

// flat is tested before ring alone, so a flat shell ignores R; cw picks the amplitude-and-phase
// constructor, otherwise the delay-only one is used.
inline std::unique_ptr<Transducer> make_element(const Shell& s, bool cw) {
    if (s.flat && s.ring) {
        if (cw) return std::unique_ptr<Transducer>(new RingTransducer(s.ai, s.a, s.amplitude, s.phase));
        return std::unique_ptr<Transducer>(new RingTransducer(s.ai, s.a, s.delay));
    }
    if (s.flat) {
        if (cw) return std::unique_ptr<Transducer>(new CircularTransducer(s.a, s.amplitude, s.phase));
        return std::unique_ptr<Transducer>(new CircularTransducer(s.a, s.delay));
    }
    if (s.ring) {
        if (cw) return std::unique_ptr<Transducer>(new SphericalRingTransducer(s.ai, s.a, s.R, s.amplitude, s.phase));
        return std::unique_ptr<Transducer>(new SphericalRingTransducer(s.ai, s.a, s.R, s.delay));
    }
    if (cw) return std::unique_ptr<Transducer>(new SphericalTransducer(s.a, s.R, s.amplitude, s.phase));
    return std::unique_ptr<Transducer>(new SphericalTransducer(s.a, s.R, s.delay));
}

// Points are mapped to world coordinates in order, so output i still belongs to local[i].
inline void fill_grid(CoordinateGrid& grid, const Shell& s, const std::vector<Vec3>& local) {
    std::vector<Vec3> world;
    for (const Vec3& p : local) world.push_back(s.to_world(p));
    testutil::fill_point_list(grid, world);
}

inline Medium make_medium(const Shell& s) {
    Medium m;
    m._soundspeed = s.c;
    m._rho_density = s.rho;
    m._dBcmMHz = s.dB;
    m._f0 = s.f0;
    return m;
}

// Copies into plain arrays because set_center and set_euler take three-value arrays.
inline void place(Transducer& t, const Shell& s) {
    double center[3] = {s.center.x, s.center.y, s.center.z};
    double euler[3] = {s.euler.x, s.euler.y, s.euler.z};
    t.set_center(center);
    t.set_euler(euler);
}

// The grid, medium and quadrature of one call (built inside it).
struct CallInputs {
    // The element keeps pointers to these members, so each caller declares its CallInputs before
    // the element; the element is then destroyed first.
    CoordinateGrid grid;
    Medium medium;
    NumericalIntegration q;

    CallInputs(const Shell& s, const std::vector<Vec3>& local) : medium(make_medium(s)) {
        fill_grid(grid, s, local);
        // Storage must be allocated before gauss_quadrature fills the nodes.
        q.allocate_memory(s.ndiv);
        q.gauss_quadrature();
    }
    void wire(Transducer& t) {
        t.set_global_coordinate_grid(&grid);
        t.set_integral_pointer(&q);
        t.set_medium(&medium);
    }
};

// One CW operation of the element of s at the given local points.
inline std::vector<C> cw_field(const Shell& s, const std::vector<Vec3>& local, Method method,
                               int* status = nullptr) {
    // Buffers live outside run_call so the values the element writes through its pointers outlive
    // the call.
    std::vector<double> re(local.size(), 0.0), im(local.size(), 0.0);
    // Clears the transcript so that warnings read afterwards come from this call alone.
    mexhost::clear_transcript();
    mexhost::run_call([&] {
        CallInputs in(s, local);
        std::unique_ptr<Transducer> t = make_element(s, true);
        place(*t, s);
        t->set_complex_pressure_pointers(re.data(), im.data());
        in.wire(*t);
        // With a status pointer the caller judges the return value; otherwise anything other than
        // 0 fails the test.
        const int st = ((*t).*method)();
        if (status != nullptr)
            *status = st;
        else
            EXPECT_EQ(st, 0);
    });
    std::vector<C> out;
    for (std::size_t i = 0; i < local.size(); ++i) out.emplace_back(re[i], im[i]);
    return out;
}

// The time axis of a transient call.
struct Clock {
    double dt, tmin, tmax;
    // The 1e-10 keeps the last sample when the ratio rounds just below an integer: dt = 1e-8, tmin
    // = 0, tmax = 1e-6 gives 100 + 1 = 101 samples.
    int count() const { return static_cast<int>(std::floor((tmax - tmin) / dt + 1e-10)) + 1; }
    double at(int n) const { return n * dt + tmin; }
};

// One transient operation; returns one trace per point (nt samples each).
// make_excitation (when given) builds the excitation inside the call.
inline std::vector<std::vector<double>> transient(
    const Shell& s, const std::vector<Vec3>& local, Method method, const Clock& clock, ExcitationFunction* ex,
    const std::function<ExcitationFunction*()>& make_excitation = nullptr) {
    const int np = static_cast<int>(local.size());
    const int nt = clock.count();
    // Time-major layout: sample n of point i sits at n * np + i; the loop at the end transposes it
    // into one trace per point.
    std::vector<double> buffer(static_cast<std::size_t>(nt) * np, 0.0);
    mexhost::clear_transcript();
    mexhost::run_call([&] {
        CallInputs in(s, local);
        TimeSamples tv;
        tv.generatetimevectorfromminmaxdeltat(clock.dt, clock.tmin, clock.tmax);
        // An ASSERT inside the lambda only leaves the lambda, so a mismatch leaves the buffer as
        // zeros.
        ASSERT_EQ(tv.nt, nt);
        std::unique_ptr<Transducer> t = make_element(s, false);
        place(*t, s);
        // The delay-only constructor is used, so the amplitude is set separately here.
        t->set_amplitude(s.amplitude);
        t->set_time_delay(s.delay);
        in.wire(*t);
        t->set_time_vector(&tv);
        t->set_transient_pressure_pointer(buffer.data());
        // An excitation from make_excitation is owned here for the call; otherwise the caller's ex
        // is used and stays the caller's.
        std::unique_ptr<ExcitationFunction> made(make_excitation ? make_excitation() : nullptr);
        t->excitation = made ? made.get() : ex;
        EXPECT_EQ(((*t).*method)(), 0);
    });
    std::vector<std::vector<double>> out(np, std::vector<double>(nt));
    for (int n = 0; n < nt; ++n)
        for (int i = 0; i < np; ++i) out[i][n] = buffer[static_cast<std::size_t>(n) * np + i];
    return out;
}

// The impulse window of the element at the points.
inline std::pair<double, double> window(const Shell& s, const std::vector<Vec3>& local) {
    // The transcript is not cleared here, unlike cw_field and transient.
    std::pair<double, double> w;
    mexhost::run_call([&] {
        CallInputs in(s, local);
        std::unique_ptr<Transducer> t = make_element(s, false);
        place(*t, s);
        t->set_time_delay(s.delay);
        in.wire(*t);
        EXPECT_EQ(t->impulse_begin_and_end_times(), 0);
        w = {t->get_impulse_begin_time(), t->get_impulse_end_time()};
    });
    return w;
}

// Starts at 0, so an empty vector gives 0.
inline double max_abs(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace spheretest

#endif
