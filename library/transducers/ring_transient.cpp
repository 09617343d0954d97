// Transient field of the flat ring: that of the disc of the outer radius b minus
// that of the disc of the inner radius a (left out when a is not above 0), by
// the disc's own per-disc pieces (circular_transient.cpp and the impulse
// response in circular_impulse.cpp).
#include "transducers/ring_transducer.h"

#include "core/coordinate_grid.h"
#include "core/excitation_function.h"
#include "core/interrupt.h"
#include "core/medium.h"
#include "core/numerical_integration.h"
#include "core/time_samples.h"
#include "transducers/circular_transducer.h"

#include <cmath>
#include <complex>
#include <cstddef>

using disc_field::FloatDiscView;
using disc_field::TransientCall;
using disc_field::add_low_precision_disc;
using disc_field::angle_nodes;
using disc_field::read_transient_call;
using disc_field::table_size;

namespace {

const char kNoExcitation[] = "A transient field operation needs the element's excitation.";

}  // namespace

// The union of both discs' windows over all points; for a <= b it is the outer
// disc's window.
int RingTransducer::impulse_begin_and_end_times() {
    const double radii[2] = {outer_radius, inner_radius};
    disc_field::impulse_window(*this, *global_coordinate_grid, medium->_soundspeed, time_delay, radii, 2,
                               &impulse_begin_time, &impulse_end_time);
    return status_ok;
}

// Each point receives the outer disc's response times the amplitude and, when
// a > 0, the inner disc's times minus the amplitude.
int RingTransducer::impulse_response() {
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    disc_field::superpose_disc_impulse_responses(*this, *global_coordinate_grid, *time_vector, medium->_soundspeed,
                                                 time_delay, outer_radius, inner_radius, amplitude);
    return status_ok;
}

int RingTransducer::fnm_tsd() {
    if (excitation == nullptr) mexErrMsgTxt(kNoExcitation);
    const int terms = excitation->number_of_tsd_terms();
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const int M = terms > 0 ? terms : 0;
    disc_field::superpose_decomposed_discs<double>(*this, *global_coordinate_grid, *integral, s, M, outer_radius,
                                                   inner_radius, amplitude);
    return status_ok;
}

// As the disc's: an analytic pulse has no complex decomposition, and its exact
// real one serves instead.
int RingTransducer::fnm_fdtsd() {
    if (excitation == nullptr) mexErrMsgTxt(kNoExcitation);
    if (excitation->number_of_tsd_terms() != excitation->n_tsd_terms) return fnm_tsd();
    const int terms = excitation->n_tsd_terms;
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const int M = terms > 0 ? terms : 0;
    disc_field::superpose_decomposed_discs<std::complex<double>>(*this, *global_coordinate_grid, *integral, s, M,
                                                                 outer_radius, inner_radius, amplitude);
    return status_ok;
}

// One pass per disc, each over its own window, so each point receives two
// additions.
int RingTransducer::fnm_transient() {
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    disc_field::superpose_direct_discs(*this, *global_coordinate_grid, *integral, s, outer_radius, inner_radius,
                                       amplitude);
    return status_ok;
}

// fnm_tsd with single-precision node geometry; the decomposition and the trace
// stay in double.
int RingTransducer::fnm_tsd_low_precision() {
    if (excitation == nullptr) mexErrMsgTxt(kNoExcitation);
    const int terms = excitation->number_of_tsd_terms();
    const TransientCall s = read_transient_call(excitation, time_vector, integral, medium, time_delay);
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const int M = terms > 0 ? terms : 0;
    const std::size_t nt = s.nt;
    const int npoints = global_coordinate_grid->npoints;

    WorkArray<double> cos_psi(s.N), w(s.N), p(nt), S(M), T(table_size(nt, M));
    WorkArray<float> C(s.N), Cb(s.N), Ca(s.N), Wb(s.N), Wa(s.N);
    excitation->temporal_tsd(T.data(), time_vector, time_vector->nt, time_delay);
    angle_nodes(*integral, cos_psi.data(), w.data());
    disc_field::float_disc_nodes(outer_radius, s.rho0, s.c, s.N, cos_psi.data(), w.data(), C.data(), Cb.data(),
                                 Wb.data());
    disc_field::float_disc_nodes(inner_radius, s.rho0, s.c, s.N, cos_psi.data(), w.data(), C.data(), Ca.data(),
                                 Wa.data());
    const float a = static_cast<float>(inner_radius);
    const FloatDiscView outer{static_cast<float>(outer_radius), C.data(), Cb.data(), Wb.data(), 1.0f};
    const FloatDiscView inner{a, C.data(), Ca.data(), Wa.data(), -1.0f};

    InitializeRotationMatrix();
    for (int i = 0; i < npoints; ++i) {
        poll_interrupt();
        const CartesianCoordinate pt = rotateTranslate(global_coordinate_grid->spatial_index_value(i));
        const float x = static_cast<float>(pt.x), y = static_cast<float>(pt.y), z = static_cast<float>(pt.z);
        if (z < 0) continue;
        clear_polled(p.data(), static_cast<long long>(nt));
        add_low_precision_disc<double>(s, outer, x, y, z, time_delay, false, M, S.data(), T.data(), p.data());
        if (a > 0)
            add_low_precision_disc<double>(s, inner, x, y, z, time_delay, false, M, S.data(), T.data(), p.data());
        for (std::size_t k = 0; k < nt; ++k) p[k] *= amplitude;
        superpose_transient_pressure(i, p.data());
    }
    return status_ok;
}
