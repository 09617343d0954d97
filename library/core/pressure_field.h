// A buffer of complex pressure values, read by one or two indices.
#ifndef QUARN_CORE_PRESSURE_FIELD_H
#define QUARN_CORE_PRESSURE_FIELD_H

#include <complex>

class PressureField {
public:
    PressureField();
    ~PressureField();
    PressureField(const PressureField&) = delete;
    PressureField& operator=(const PressureField&) = delete;

    // Creates n zeroed values once; later calls change nothing.  False when
    // the allocation fails.
    bool preAllocate(int n);
    // Adds v to entry i; false (and no change) for an index out of range.
    bool setPoint(int i, std::complex<double> v);
    // Entry i, or 0 after a printed line for an index out of range.
    std::complex<double> readPoint(int i) const;
    // Entry row_length*i + j, or 0 after a printed line when out of range.
    std::complex<double> readPoint(int i, int j) const;
    // Row length of the two-index readPoint.
    void setRowLength(int n);

    bool allocated;
    std::complex<double>* values;
    int row_length;
    int npoints;
};

#endif
