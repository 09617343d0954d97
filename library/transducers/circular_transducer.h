// Flat circular piston: a disc of radius `radius` in the plane z = 0 of its own
// frame, centred on the origin and radiating towards +z.
#ifndef QUARN_TRANSDUCERS_CIRCULAR_TRANSDUCER_H
#define QUARN_TRANSDUCERS_CIRCULAR_TRANSDUCER_H

#include "core/transducer.h"

#include <cstddef>

class CircularTransducer : public Transducer {
public:
    CircularTransducer();
    explicit CircularTransducer(double radius);
    CircularTransducer(double radius, double time_delay);
    CircularTransducer(double radius, double amplitude, double phase);
    ~CircularTransducer() override;

    void debug(int level) override;
    void mex_debug(int level) override;

    int farfield_cw() override;
    // CW pressure by the fast nearfield method: double precision, four
    // single-precision lanes, and the radially weighted piston.
    int fnm_cw() override;
    int fnm_cw_apodized() override;
    int floatwave() override;
    int fnm_cw_sse() override;
    int lanewave() override;
    int radiator_cw() override;
    // CW pressure by the Rayleigh integral on a polar midpoint grid: uniform,
    // radially weighted (the apodized CW plug-in) and four single-precision lanes.
    int rayleigh_cw() override;
    int taperwave() override;
    int rayleigh_cw_sse() override;
    // Analytic spatial impulse response.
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
    // KZK parabolic-equation solvers (circular_kzk.cpp): time-domain and
    // harmonic fields on the x-z plane of the grid's lattice, assigned into the
    // outputs.
    int kzk_transient() override;
    int kzk_cw() override;

    // Pieces of the KZK solvers, called only by them.  Tridiag: Thomas algorithm
    // on rows lo .. hi.  TRIDIA: block tridiagonal solve with 2x2 blocks.
    // COEFF: absorption and diffraction coefficients of the harmonics (returns
    // the coordinate-stretch factor).  NONLIN: quadratic coupling between the
    // harmonics (returns the stretch factor).  INIT: source condition.
    virtual void Tridiag(float lo, float hi, float* a, float* b, float* c, float* d, float* x, float* w, float* g);
    virtual void TRIDIA(double* rows, int M, double* x, double* b, double* w1, double* w2);
    virtual double COEFF(double sigma, double g, double* absorb, double* diffr, int NH, double alpha, int F);
    virtual double NONLIN(double g, double* A, int M, int NH, double* out, double N, int F);
    virtual void INIT(int X, double* A, int M, int NH, int F);

protected:
    double radius;
};

// Pieces of the disc field shared with the ring.
namespace disc_field {

// A table of doubles from MATLAB's allocator, released on every way out of the
// method that took it.
class WorkArray {
public:
    WorkArray() = default;
    explicit WorkArray(int n) { take(n); }
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;
    ~WorkArray() {
        if (p_ != nullptr) mxFree(p_);
    }
    // At least one entry is requested so that an empty table is still a block.
    void take(int n) {
        std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 1;
        p_ = static_cast<double*>(mxMalloc(count * sizeof(double)));
    }
    bool ok() const { return p_ != nullptr; }
    double& operator[](int i) { return p_[i]; }
    double operator[](int i) const { return p_[i]; }
    double* data() { return p_; }

private:
    double* p_ = nullptr;
};

// The shared Gauss-Legendre rule on [-1, 1], mapped to [0, pi] into the caller's
// tables (the shared table itself is left as it is).
void map_rule_to_half_turn(NumericalIntegration const& rule, double* node, double* weight);

// Wavenumber 2 pi f / c, formed as 2 pi over the wavelength.
double wavenumber(double f, double c);

}  // namespace disc_field

#endif
