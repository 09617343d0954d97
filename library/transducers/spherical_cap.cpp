// The spherical cap's geometry and the checks of its inputs.
#include "transducers/spherical_cap.h"

#include "core/numerical_integration.h"
#include "transducers/spherical_cap_internal.h"

#include <cmath>
#include <cstdio>

namespace spherical_cap {

// h is formed as sqrt((R - a)(R + a)) and sag as a^2 / (R + h), which equals R - h without
// subtracting two lengths of order R; a = 3 and R = 5 give h = sqrt(2 * 8) = 4 and sag = 9 / 9 =
// 1.
Cap make_cap(double a, double R) {
    Cap cap;
    cap.a = a;
    cap.R = R;
    cap.h = std::sqrt((R - a) * (R + a));
    cap.sag = a * a / (R + cap.h);
    return cap;
}

void check_cap(double a, double R, char const* what) {
    // NaN or infinite inputs fail isfinite and reach the message; a = R is accepted and gives h =
    // 0, and a = 0 gives sag = 0.
    if (std::isfinite(a) && std::isfinite(R) && R > 0.0 && a >= 0.0 && a <= R) {
        check_curvature(R, what, "rad_curvature");
        return;
    }
    char text[256];
    // snprintf cuts the message to the 256-byte buffer.
    std::snprintf(text, sizeof text,
                  "%s: the aperture radius must lie between 0 and the radius of curvature, and the radius of "
                  "curvature must be positive (aperture radius %g, radius of curvature %g).",
                  what, a, R);
    mexErrMsgTxt(text);
}

bool curvature_in_range(double R) { return R <= kLargestRadiusOfCurvature; }

char const* curvature_problem() {
    return "must be at most 1e100 (metres); a flatter spherical element is beyond the range of its formulas.";
}

void check_curvature(double R, char const* what, char const* field) {
    if (curvature_in_range(R)) return;
    char text[256];
    std::snprintf(text, sizeof text, "%s: field \"%s\" %s", what, field, curvature_problem());
    mexErrMsgTxt(text);
}

CapPoint cap_point(Cap const& cap, double r, double z) {
    CapPoint p;
    p.r = r;
    p.z = z;
    p.zc = z - cap.R;
    p.dc = std::sqrt(p.zc * p.zc + r * r);
    p.hz = z - cap.sag;
    // dc^2 - R^2 = r^2 + zc^2 - R^2 = r^2 + z (z - 2R).
    p.dR = (r * r + z * (z - 2.0 * cap.R)) / (p.dc + cap.R);
    return p;
}

// Behind the rim plane (z < R - h) and outside the sphere (dc > R).
bool behind_shell(Cap const& cap, CapPoint const& p) {
    // The second test is the numerator of dR, so it has the sign of dc - R.
    return p.hz < 0.0 && p.r * p.r + p.z * (p.z - 2.0 * cap.R) > 0.0;
}

bool at_centre(double r, double zc) {
    return std::fabs(r) < kTolerance && std::fabs(zc) < kTolerance;
}

void fill_rim_nodes(NumericalIntegration const* q, int n, double scale, double* cospsi, double* weight) {
    for (int j = 0; j < n; ++j) {
        // Maps an abscissa x in [-1, 1] to psi = (pi/2)(x + 1) in [0, pi]; x = -1 gives cos 1 and
        // x = 1 gives cos -1, and pi/2 is the Jacobian in the weight.
        cospsi[j] = std::cos(kHalfPi * q->get_abscissa(j) + kHalfPi);
        weight[j] = kHalfPi * q->get_weight(j) * scale;
    }
}

void require_excitation(ExcitationFunction const* excitation, char const* who) {
    if (excitation != nullptr) return;
    char text[160];
    std::snprintf(text, sizeof text, "%s: a transient operation needs an excitation.", who);
    mexErrMsgTxt(text);
}

}  // namespace spherical_cap
