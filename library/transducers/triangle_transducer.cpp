/*
 * Implements the triangular piston element. Construction and destruction add nothing to the base
 * Transducer. fnm_cw warns when the frequency is unset, sets up the rotation, dumps the element at
 * debug level 2, then maps each grid point through rotateTranslate and discards the result,
 * returning status_ok. The accelerator entry fnm_cw_cuda also returns status_ok, while every other
 * operation defined here returns status_not_implemented.
 */
#include "transducers/triangle_transducer.h"

#include "core/coordinate_grid.h"
#include "core/medium.h"
#include "core/numerical_integration.h"

TriangleTransducer::TriangleTransducer() : Transducer() {}

TriangleTransducer::~TriangleTransducer() {}

int TriangleTransducer::fnm_cw() {
    // The frequency check warns only; no wavenumber is formed here.
    if (!(medium->_f0 > transducer_zero_tolerance))
        mexWarnMsgTxt("f0 not set; using default of 1 MHz to calculate wavelength.");
    // The order of the shared rule is read as a real shape would; the skeleton
    // integrates nothing with it.
    static_cast<void>(integral->get_npoints());
    // The rotation is set up before the loop below maps grid points into the element frame through
    // rotateTranslate.
    InitializeRotationMatrix();
    debug(2);
    // The point count is read once; with zero points the loop makes no calls and the method still
    // returns status_ok.
    const int npoints = global_coordinate_grid->npoints;
    for (int i = 0; i < npoints; ++i) {
        static_cast<void>(rotateTranslate(global_coordinate_grid->spatial_index_value(i)));
    }
    return status_ok;
}

// Returns status_ok without doing any work, unlike its two neighbours below.
int TriangleTransducer::fnm_cw_cuda(int) { return status_ok; }
int TriangleTransducer::fnm_transient_cuda(int) { return status_not_implemented; }
int TriangleTransducer::kzk_nonlinear() { return status_not_implemented; }

// Each operation from here on returns status_not_implemented at once, so none of them adds
// anything to the pressure sums.
int TriangleTransducer::farfield_cw() { return status_not_implemented; }
int TriangleTransducer::fnm_cw_apodized() { return status_not_implemented; }
int TriangleTransducer::floatwave() { return status_not_implemented; }
int TriangleTransducer::fnm_cw_sse() { return status_not_implemented; }
int TriangleTransducer::lanewave() { return status_not_implemented; }
int TriangleTransducer::radiator_cw() { return status_not_implemented; }
int TriangleTransducer::rayleigh_cw() { return status_not_implemented; }
int TriangleTransducer::taperwave() { return status_not_implemented; }
int TriangleTransducer::rayleigh_cw_sse() { return status_not_implemented; }
int TriangleTransducer::impulse_begin_and_end_times() { return status_not_implemented; }
int TriangleTransducer::impulse_response() { return status_not_implemented; }
int TriangleTransducer::fnm_transient() { return status_not_implemented; }
int TriangleTransducer::fnm_transient_behind_source() { return status_not_implemented; }
int TriangleTransducer::fnm_fdtsd() { return status_not_implemented; }
int TriangleTransducer::fnm_tsd() { return status_not_implemented; }
int TriangleTransducer::fnm_tsd_behind_source() { return status_not_implemented; }
int TriangleTransducer::fnm_tsd_low_precision() { return status_not_implemented; }
int TriangleTransducer::fnm_tsd_sse() { return status_not_implemented; }
int TriangleTransducer::rayleigh_transient() { return status_not_implemented; }
