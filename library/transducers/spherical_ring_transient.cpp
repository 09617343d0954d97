// Spherical ring: impulse window, spatial impulse response and transient
// nearfield pressure as the outer cap minus the inner cap.  Each operation runs
// the spherical cap's point loop once per cap (outer pass, then the inner pass
// with the opposite sign), so the ring adds exactly what a cap of the outer
// radius and, negated, a cap of the inner radius would add.
#include "transducers/spherical_ring_transducer.h"

#include "transducers/spherical_cap.h"

using spherical_cap::CapPass;
using spherical_cap::TransientKind;

std::size_t SphericalRingTransducer::cap_passes(CapPass* passes) const {
    passes[0] = CapPass{spherical_cap::make_cap(outer_radius, geometric_focus), 1.0};
    if (!(inner_radius > 0.0)) return 1;
    passes[1] = CapPass{spherical_cap::make_cap(inner_radius, geometric_focus), -1.0};
    return 2;
}

spherical_cap::ElementInputs SphericalRingTransducer::element_inputs() const {
    return {global_coordinate_grid, medium, integral, time_vector, excitation, amplitude, time_delay};
}

// The window of the full outer cap: the ring is part of it, so every arrival
// from the ring lies inside.
int SphericalRingTransducer::impulse_begin_and_end_times() {
    check_geometry();
    spherical_cap::impulse_window(*this, element_inputs(), spherical_cap::make_cap(outer_radius, geometric_focus),
                                  &impulse_begin_time, &impulse_end_time);
    return status_ok;
}

int SphericalRingTransducer::impulse_response() {
    check_geometry();
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    CapPass passes[2];
    const std::size_t count = cap_passes(passes);
    spherical_cap::add_impulse_responses(*this, element_inputs(), passes, count);
    return status_ok;
}

int SphericalRingTransducer::fnm_transient() { return transient_operation(TransientKind::direct); }
int SphericalRingTransducer::fnm_fdtsd() { return transient_operation(TransientKind::fdtsd); }
int SphericalRingTransducer::fnm_tsd() { return transient_operation(TransientKind::tsd); }
int SphericalRingTransducer::fnm_tsd_low_precision() { return transient_operation(TransientKind::low_precision); }

// Every transient operation of the ring applies each cap's region rule: a point
// behind the outer shell but in front of the inner rim plane receives the
// subtracted inner cap only, as in the CW operations.
int SphericalRingTransducer::transient_operation(TransientKind kind) {
    spherical_cap::require_excitation(excitation, "SphericalRingTransducer");
    check_geometry();
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    CapPass passes[2];
    const std::size_t count = cap_passes(passes);
    spherical_cap::add_transient(*this, element_inputs(), kind, true, passes, count);
    return status_ok;
}
