// Spherical ring (shape "sph ring"): the part of a spherical cap of radius of
// curvature `geometric_focus` between the rim circles of radius `inner_radius`
// and `outer_radius`.  Every field operation takes the cap of the outer radius
// minus the cap of the inner radius (the latter only when inner_radius > 0),
// with the cap formulas of the spherical shell and the same element frame.
#ifndef QUARN_TRANSDUCERS_SPHERICAL_RING_TRANSDUCER_H
#define QUARN_TRANSDUCERS_SPHERICAL_RING_TRANSDUCER_H

#include "core/transducer.h"

#include <cstddef>

namespace spherical_cap {
enum class TransientKind;
struct CapPass;
struct ElementInputs;
}  // namespace spherical_cap

class SphericalRingTransducer : public Transducer {
public:
    SphericalRingTransducer();
    SphericalRingTransducer(double inner_radius, double outer_radius, double geometric_focus);
    SphericalRingTransducer(double inner_radius, double outer_radius, double geometric_focus, double time_delay);
    SphericalRingTransducer(double inner_radius, double outer_radius, double geometric_focus, double amplitude,
                            double phase);
    ~SphericalRingTransducer() override;

    void debug(int level) override;
    void mex_debug(int level) override;

    int farfield_cw() override;
    int fnm_cw() override;
    int fnm_cw_apodized() override;
    int floatwave() override;
    int fnm_cw_sse() override;
    int lanewave() override;
    int radiator_cw() override;
    int rayleigh_cw() override;
    int taperwave() override;
    int rayleigh_cw_sse() override;
    int impulse_begin_and_end_times() override;
    int impulse_response() override;
    int fnm_transient() override;
    int fnm_transient_behind_source() override;
    int fnm_fdtsd() override;
    int fnm_tsd() override;
    int init_fnm_tsd() override;
    int call_fnm_tsd() override;
    int free_fnm_tsd() override;
    int fnm_tsd_behind_source() override;
    int fnm_tsd_low_precision() override;
    int fnm_tsd_sse() override;
    int rayleigh_transient() override;
    int kzk_transient() override;
    int kzk_cw() override;

    double inner_radius;     // a_i, metres (0 for a full cap)
    double outer_radius;     // a_o, metres
    double geometric_focus;  // radius of curvature R, metres

private:
    // Refuses radii out of order and a radius of curvature beyond the cap
    // formulas' range.
    void check_geometry() const;
    // A ring whose radii are equal has no area: its operations add nothing.
    bool without_area() const { return inner_radius == outer_radius; }
    // fnm_cw (nearfield) and rayleigh_cw.
    int cw_operation(bool nearfield);
    // The outer cap (+1) and, when inner_radius > 0, the inner cap (-1); returns
    // how many passes it wrote (passes holds two).
    std::size_t cap_passes(spherical_cap::CapPass* passes) const;
    spherical_cap::ElementInputs element_inputs() const;
    int transient_operation(spherical_cap::TransientKind kind);
};

#endif
