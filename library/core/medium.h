// Acoustic and thermal properties of the propagation medium of one call.
#ifndef QUARN_CORE_MEDIUM_H
#define QUARN_CORE_MEDIUM_H

#include "mex.h"

class Medium {
public:
    Medium();
    // Reads the medium structure *s (one element); ends the call when a required
    // field is missing or holds no numeric value, or when *s is a structure
    // array of several elements.
    explicit Medium(mxArray const** s);

    void mexDebug() const;

    double _f0;             // drive frequency, Hz (set by the CW plug-ins)
    double _fs;             // sampling frequency shown by the diagnostic dumps
    double _soundspeed;     // m/s
    double _dBcmMHz;        // attenuation, dB/(cm MHz)
    double _powerlawcoeff;  // power law coefficient
    double _rho_density;    // kg/m^3
    double _ct;             // specific heat of the tissue
    double _cb;             // specific heat of blood
    double _wb;             // blood perfusion
    double _b;              // power law exponent
    double _kappa;          // thermal conductivity
    double _beta;           // nonlinearity parameter
};

#endif
