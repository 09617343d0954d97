// Concave spherical cap (shape "shel"): a cap of a sphere of radius ROC inside a
// rim circle of aperture radius `radius`, radiating from its concave side.
//
// Element frame: apex at the origin, axis +z, centre of curvature at (0, 0, R);
// the rim of radius a lies in the plane z = R - h with h = sqrt(R^2 - a^2).
// The cap formulas themselves are in transducers/spherical_cap.h.
#ifndef QUARN_TRANSDUCERS_SPHERICAL_TRANSDUCER_H
#define QUARN_TRANSDUCERS_SPHERICAL_TRANSDUCER_H

#include "core/transducer.h"
#include "transducers/spherical_cap.h"

class SphericalTransducer : public Transducer {
public:
    SphericalTransducer();
    SphericalTransducer(double radius, double roc);
    SphericalTransducer(double radius, double roc, double time_delay);
    SphericalTransducer(double radius, double roc, double amplitude, double phase);
    ~SphericalTransducer() override;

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

    virtual int farfield_cw_lossless();
    virtual void Tridiag(float, float, float*, float*, float*, float*, float*, float*, float*);
    virtual void TRIDIA(double*, int, double*, double*, double*, double*);
    virtual void COEFF(double, double, double*, double*, int, double, double);
    virtual void NONLIN(double, double*, int, int, double*, double);
    virtual void INIT(int, double*, int, int, double);

    double radius;  // aperture radius a, metres
    double ROC;     // radius of curvature R, metres

private:
    // A cap of aperture radius 0 has no area: its operations add nothing.
    bool without_area() const { return radius == 0.0; }
    int cw_operation(bool nearfield, bool four_lane);
    int transient_operation(spherical_cap::TransientKind kind, bool region_rule);
    spherical_cap::ElementInputs element_inputs() const;
};

#endif
