// The quadrature table of a call: an npoints Gauss-Legendre rule (abscissas in
// descending order) on [-1, 1] or on a given interval, plus the parameter
// block of the KZK solvers.
#ifndef QUARN_CORE_NUMERICAL_INTEGRATION_H
#define QUARN_CORE_NUMERICAL_INTEGRATION_H

#include "mex.h"

class NumericalIntegration {
public:
    NumericalIntegration();
    ~NumericalIntegration();
    NumericalIntegration(const NumericalIntegration&) = delete;
    NumericalIntegration& operator=(const NumericalIntegration&) = delete;

    // Sizes the tables for n nodes (releasing earlier tables); n < 1 ends the call.
    bool allocate_memory(int n);
    // The n-point Gauss-Legendre rule on [-1, 1] into x and w (nothing for n < 1):
    // Newton's method from an asymptotic first guess with a fourth-order Taylor
    // correction, one correction per node.
    void grule(int n, double* x, double* w);
    // As grule, with a second Newton pass where the first one moved a node by
    // more than 1e-15 relative.
    void modifiedgrule(int n, double* x, double* w);
    // The rule on [-1, 1].
    bool gauss_quadrature();
    // The rule recomputed and mapped to [a, b].
    bool gauss_quadrature(double a, double b);
    // The rule mapped to [0, pi], with the cosines of its nodes in cos_abscissas.
    bool gauss_quadrature_cylindrical();
    // Midpoint rules on [-1, 1] and on [a, b].
    bool midpoint_rule();
    bool midpoint_rule(double a, double b);

    // Node and weight i; 0.0 for an index outside [0, npoints).
    double get_abscissa(int i) const;
    double get_weight(int i) const;
    int get_npoints() const;

    void set_kzk_parameters(float p0, float p1, float p2, float p3, float p4);
    void cw_set_kzk_parameters(float p0, float p1, float p2, int harmonics, int focal_flag);

    float kzk_parameters[5];
    int kzk_harmonics;
    int kzk_focal_flag;
    int npoints;
    double* abscissas;
    double* weights;
    double* cos_abscissas;

private:
    void rule(int n, double* x, double* w, bool second_pass);
    void release_tables();
};

#endif
