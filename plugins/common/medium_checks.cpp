/*
 * Checks that medium values are finite and in range, each failure ending the call with a message
 * built from the field name and its rule. The wider checks call the narrower ones first, so
 * acoustic, then attenuation, then bioheat fields are tested in that order, and only the first
 * failing field is named.
 */
#include "medium_checks.h"

#include "core/medium.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void refuse_medium_value(const char* name, const char* rule) {
    const std::string text = std::string("Medium field \"") + name + "\" must be a finite number " + rule + ".";
    mexErrMsgTxt(text.c_str());
    std::abort();  // not reached: the host ends the call
}

}  // namespace

void require_positive_medium_value(double v, const char* name) {
    // The negated test also refuses NaN, since every comparison with NaN is false; an infinity
    // passes the comparison but fails isfinite.
    if (!(v > 0.0 && std::isfinite(v))) refuse_medium_value(name, "greater than 0");
}

void require_non_negative_medium_value(double v, const char* name) {
    if (!(v >= 0.0 && std::isfinite(v))) refuse_medium_value(name, "not less than 0");
}

void check_acoustic_medium(const Medium& m) {
    require_positive_medium_value(m._rho_density, "density");
    require_positive_medium_value(m._soundspeed, "soundspeed");
}

void check_attenuating_medium(const Medium& m) {
    check_acoustic_medium(m);
    require_non_negative_medium_value(m._dBcmMHz, "attenuationdBcmMHz");
}

void check_bioheat_medium(const Medium& m) {
    check_attenuating_medium(m);
    require_non_negative_medium_value(m._wb, "bloodperfusion");
    require_non_negative_medium_value(m._cb, "specificheatofblood");
    require_positive_medium_value(m._kappa, "thermalconductivity");
}
