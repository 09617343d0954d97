// Flat annular piston: the ring between `inner_radius` and `outer_radius` in the
// plane z = 0 of its own frame, centred on the origin and radiating towards +z.
// Its field is that of the outer disc minus that of the inner disc (left out
// when the inner radius is not above 0).
#ifndef QUARN_TRANSDUCERS_RING_TRANSDUCER_H
#define QUARN_TRANSDUCERS_RING_TRANSDUCER_H

#include "core/transducer.h"

class RingTransducer : public Transducer {
public:
    RingTransducer();
    RingTransducer(double inner_radius, double outer_radius);
    RingTransducer(double inner_radius, double outer_radius, double time_delay);
    RingTransducer(double inner_radius, double outer_radius, double amplitude, double phase);
    ~RingTransducer() override;

    void debug(int level) override;
    void mex_debug(int level) override;

    int farfield_cw() override;
    // CW pressure by the fast nearfield method and by the Rayleigh integral.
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

protected:
    // A ring whose radii are equal has no area: its operations add nothing.
    bool without_area() const { return inner_radius == outer_radius; }

    double inner_radius;
    double outer_radius;
};

#endif
