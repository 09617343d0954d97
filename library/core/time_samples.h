// Sample times t[i] = tmin + i*deltat of the transient field operations, and an
// optional vector of delays tau.
#ifndef QUARN_CORE_TIME_SAMPLES_H
#define QUARN_CORE_TIME_SAMPLES_H

#include "mex.h"

class TimeSamples {
public:
    TimeSamples();
    TimeSamples(double deltat, double tmin, double tmax);
    ~TimeSamples();
    TimeSamples(const TimeSamples&) = delete;
    TimeSamples& operator=(const TimeSamples&) = delete;

    // Replaces the time vector by tmin, tmin + deltat, ... up to tmax (the 1e-10
    // count rule); sets nt and nt_local.  Bad input ends the call.
    bool generatetimevectorfromminmaxdeltat(double deltat, double tmin, double tmax);
    // Refills the first nt_local entries of the existing vector; ends the call
    // when the vector is too short.
    bool updatetimevectorfromminmaxdeltat(double deltat, double tmin, double tmax);
    // Replaces the tau vector by taumin, taumin + deltatau, ... up to taumax.
    bool generatetauvectorfromminmaxdeltatau(double deltatau, double taumin, double taumax);
    // Takes n explicit sample times (n >= 1).
    bool vectoroftimevalues(double* t, int n);
    // Reads the time samples structure *s (element 0): "time_samples", or
    // "tmin", "tmax" and "deltat".  A malformed structure ends the call.
    bool allocate_memory_and_set_values(mxArray const** s);

    double tmin() const;
    double tmax() const;
    double deltat() const;
    double taumin() const;
    double taumax() const;
    double deltatau() const;
    // Entry i; 0.0 for an index outside the vector.
    double time_index_value(int i) const;
    double tau_index_value(int i) const;

    int nt;        // entries of time_values
    int nt_local;  // entries refreshed by the last generation or update (at most nt)
    int ntau;      // entries of tau_values
    double* time_values;
    double* tau_values;
    double _tmin, _tmax, _deltat;
    double _taumin, _taumax, _deltatau;
};

#endif
