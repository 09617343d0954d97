// Concave spherical cap element: construction, the operations it offers and
// the dispatch of the impulse-response and transient operations to the cap
// formulas (transducers/spherical_cap_*.cpp).  The CW loop is in
// spherical_cap_cw.cpp, the KZK marches in spherical_kzk.cpp.
#include "transducers/spherical_transducer.h"

#include "core/medium.h"

#include <cmath>
#include <iostream>

using spherical_cap::Cap;

// A default element has radius and ROC 0. The impulse and transient operations pass them through
// check_cap before making a cap.
SphericalTransducer::SphericalTransducer() : Transducer(), radius(0.0), ROC(0.0) {}

SphericalTransducer::SphericalTransducer(double radius_, double roc) : Transducer(), radius(radius_), ROC(roc) {}

SphericalTransducer::SphericalTransducer(double radius_, double roc, double time_delay_)
    : Transducer(), radius(radius_), ROC(roc) {
    time_delay = time_delay_;
}

// complex_weight is amplitude·e^{i·phase} from the arguments, as in the ring's matching
// constructor.
SphericalTransducer::SphericalTransducer(double radius_, double roc, double amplitude_, double phase_)
    : Transducer(), radius(radius_), ROC(roc) {
    amplitude = amplitude_;
    phase = phase_;
    complex_weight = std::complex<double>(amplitude_ * std::cos(phase_), amplitude_ * std::sin(phase_));
}

SphericalTransducer::~SphericalTransducer() {}

void SphericalTransducer::debug(int level) {
    Transducer::debug(level);
    std::cout << "radius: " << radius << std::endl;
    std::cout << "ROC:" << ROC << std::endl;
}

void SphericalTransducer::mex_debug(int level) {
    Transducer::mex_debug(level);
    mexPrintf("radius: %f\n", radius);
}

// These operations give the spherical element no result and report status_not_implemented.
int SphericalTransducer::farfield_cw() { return status_not_implemented; }
int SphericalTransducer::fnm_cw_apodized() { return status_not_implemented; }
int SphericalTransducer::floatwave() { return status_not_implemented; }
int SphericalTransducer::lanewave() { return status_not_implemented; }
int SphericalTransducer::radiator_cw() { return status_not_implemented; }
int SphericalTransducer::taperwave() { return status_not_implemented; }
int SphericalTransducer::fnm_tsd_sse() { return status_not_implemented; }
int SphericalTransducer::rayleigh_transient() { return status_not_implemented; }
int SphericalTransducer::farfield_cw_lossless() { return status_not_implemented; }

// The TSD setup, call and teardown report shape_not_supported.
int SphericalTransducer::init_fnm_tsd() { return shape_not_supported(); }
int SphericalTransducer::call_fnm_tsd() { return shape_not_supported(); }
int SphericalTransducer::free_fnm_tsd() { return shape_not_supported(); }

// Bundles the grid, medium, integration settings, time vector, excitation, amplitude and delay
// that the spherical_cap routines read.
spherical_cap::ElementInputs SphericalTransducer::element_inputs() const {
    return {global_coordinate_grid, medium, integral, time_vector, excitation, amplitude, time_delay};
}

// The window is computed without the silent-amplitude or zero-area test, so begin and end times
// are set even for an element that adds nothing.
int SphericalTransducer::impulse_begin_and_end_times() {
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    spherical_cap::impulse_window(*this, element_inputs(), spherical_cap::make_cap(radius, ROC), &impulse_begin_time,
                                  &impulse_end_time);
    return status_ok;
}

int SphericalTransducer::impulse_response() {
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    // A single pass with weight +1; the ring uses the same routine with a second, negated pass.
    const spherical_cap::CapPass pass{spherical_cap::make_cap(radius, ROC), 1.0};
    spherical_cap::add_impulse_responses(*this, element_inputs(), &pass, 1);
    return status_ok;
}

using spherical_cap::TransientKind;

// Each operation enables the region rule except the two behind_source forms, which pass false.
int SphericalTransducer::fnm_transient() { return transient_operation(TransientKind::direct, true); }
int SphericalTransducer::fnm_transient_behind_source() { return transient_operation(TransientKind::direct, false); }
int SphericalTransducer::fnm_tsd() { return transient_operation(TransientKind::tsd, true); }
int SphericalTransducer::fnm_tsd_behind_source() { return transient_operation(TransientKind::tsd, false); }
int SphericalTransducer::fnm_fdtsd() { return transient_operation(TransientKind::fdtsd, true); }
int SphericalTransducer::fnm_tsd_low_precision() { return transient_operation(TransientKind::low_precision, true); }

int SphericalTransducer::transient_operation(TransientKind kind, bool region_rule) {
    // The order matters: a missing excitation is refused first, then a bad cap, and only after
    // that is a silent or zero-area element skipped.
    spherical_cap::require_excitation(excitation, "SphericalTransducer");
    spherical_cap::check_cap(radius, ROC, "SphericalTransducer");
    if (silent_amplitude(amplitude) || without_area()) return status_ok;
    const spherical_cap::CapPass pass{spherical_cap::make_cap(radius, ROC), 1.0};
    spherical_cap::add_transient(*this, element_inputs(), kind, region_rule, &pass, 1);
    return status_ok;
}
