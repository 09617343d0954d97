// The spherical cap's geometry and the checks of its inputs.
#include "transducers/spherical_cap.h"

#include "core/numerical_integration.h"
#include "transducers/spherical_cap_internal.h"

#include <cmath>
#include <cstdio>

namespace spherical_cap {

Cap make_cap(double a, double R) {
    Cap cap;
    cap.a = a;
    cap.R = R;
    cap.h = std::sqrt(R * R - a * a);
    return cap;
}

void check_cap(double a, double R, char const* what) {
    if (std::isfinite(a) && std::isfinite(R) && R > 0.0 && a >= 0.0 && a <= R) return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s: the aperture radius must lie between 0 and the radius of curvature, and the radius of "
                  "curvature must be positive (aperture radius %g, radius of curvature %g).",
                  what, a, R);
    mexErrMsgTxt(text);
}

bool behind_shell(Cap const& cap, double r, double zc) {
    return zc < -cap.h && r * r + zc * zc > cap.R * cap.R;
}

bool at_centre(double r, double zc) {
    return std::fabs(r) < kTolerance && std::fabs(zc) < kTolerance;
}

void fill_rim_nodes(NumericalIntegration const* q, int n, double scale, double* cospsi, double* weight) {
    for (int j = 0; j < n; ++j) {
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
