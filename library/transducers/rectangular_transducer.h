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
    // Rayleigh integral as a sum of small far-field radiators sized by the
    // wavelength and the depth of each point.
    int radiator_cw() override;
    // Rayleigh integral by a two-dimensional Gauss rule: double precision, and
    // single precision with four nodes per vector step.
    int rayleigh_cw() override;
    int taperwave() override;
    int rayleigh_cw_sse() override;
    // Earliest and latest arrival over the grid, plus the element's delay.
    int impulse_begin_and_end_times() override;
    // Analytic spatial impulse response by corner superposition.
    int impulse_response() override;
    // Transient fast nearfield method, driven by the element's excitation: with
    // the excitation evaluated at every retarded time, through its real
    // time-space decomposition (double and single precision), and through the
    // complex decomposition of a sampled signal.
    int fnm_transient() override;
    int fnm_transient_behind_source() override;
    int fnm_fdtsd() override;
    int fnm_tsd() override;
    // fnm_tsd with its work buffers kept in the element: init_fnm_tsd sizes them
    // for the current quadrature order, excitation and time vector,
    // call_fnm_tsd computes over the time vector's nt_local samples (any number
    // of times), free_fnm_tsd returns them.  The destructor does not free them.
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
    // A rectangle of width or height 0 has no area: its operations add nothing.
    bool without_area() const { return width == 0.0 || height == 0.0; }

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
    // What the work buffers were sized for (0 while there are none).
    int tsd_buffer_order;
    int tsd_buffer_samples;
    int tsd_buffer_terms;

    void clear_tsd_buffers();
    int farfield(bool lossy);
    // fnm_tsd (Term double) and fnm_fdtsd (Term std::complex<double>).
    template <typename Term>
    int fnm_tsd_double_precision();
};

#endif
