// The flat rectangular piston: the face |x| <= width/2, |y| <= height/2 in the
// plane z = 0 of the element frame, radiating towards +z.
#ifndef QUARN_TRANSDUCERS_RECTANGULAR_TRANSDUCER_H
#define QUARN_TRANSDUCERS_RECTANGULAR_TRANSDUCER_H

#include "core/transducer.h"

class RectangularTransducer : public Transducer {
public:
    RectangularTransducer();
    RectangularTransducer(double width, double height);
    RectangularTransducer(double width, double height, double time_delay);
    RectangularTransducer(double width, double height, double amplitude, double phase);
    ~RectangularTransducer() override;

    void debug(int level) override;
    void mex_debug(int level) override;

    // Fraunhofer approximation with separable sinc directivity.
    int farfield_cw() override;
    // Fast nearfield method, continuous wave: double precision, single-precision
    // geometry, four abscissas per vector step, four corner terms per vector step.
    int fnm_cw() override;
    int fnm_cw_apodized() override;
    int floatwave() override;
    int fnm_cw_sse() override;
    int lanewave() override;
    int radiator_cw() override;
    int rayleigh_cw() override;
    int taperwave() override;
    int rayleigh_cw_sse() override;
    // Earliest and latest arrival over the grid, plus the element's delay.
    int impulse_begin_and_end_times() override;
    // Analytic spatial impulse response by corner superposition.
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

    // farfield_cw without the medium's attenuation.
    virtual int farfield_cw_lossless();

protected:
    double width;   // full extent along the local x axis, metres
    double height;  // full extent along the local y axis, metres

    // Work buffers of the transient nearfield methods with reusable buffers;
    // owned between init_fnm_tsd and free_fnm_tsd.
    double* tsd_split_abscissa_sq;
    double* tsd_x_abscissa;
    double* tsd_y_abscissa;
    double* tsd_x_weight;
    double* tsd_y_weight;
    double* tsd_split_weight;
    double* tsd_trace;
    double* tsd_spatial_terms1;
    double* tsd_spatial_terms2;
    double* tsd_spatial_terms3;
    double* tsd_spatial_terms4;
    double* tsd_temporal_terms;

private:
    void clear_tsd_buffers();
    int farfield(bool lossy);
};

#endif
