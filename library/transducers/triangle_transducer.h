// The triangular piston: an abstract element that declares the interface of a
// triangular face but implements none of its field calculations.  The reusable
// transient work buffers and the KZK solvers are left to a derived shape.
#ifndef QUARN_TRANSDUCERS_TRIANGLE_TRANSDUCER_H
#define QUARN_TRANSDUCERS_TRIANGLE_TRANSDUCER_H

#include "core/transducer.h"

class TriangleTransducer : public Transducer {
public:
    TriangleTransducer();
    ~TriangleTransducer() override;

    int farfield_cw() override;
    // Skeleton: checks the frequency, dumps the element and maps every point
    // into the element frame; adds nothing.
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
    int init_fnm_tsd() override = 0;
    int call_fnm_tsd() override = 0;
    int free_fnm_tsd() override = 0;
    int fnm_tsd_behind_source() override;
    int fnm_tsd_low_precision() override;
    int fnm_tsd_sse() override;
    int rayleigh_transient() override;
    int kzk_transient() override = 0;
    int kzk_cw() override = 0;

    // Accelerator entry points of the shape: fnm_cw_cuda answers 0, the other
    // two status_not_implemented.
    virtual int fnm_cw_cuda(int device);
    virtual int fnm_transient_cuda(int device);
    virtual int kzk_nonlinear();
};

#endif
