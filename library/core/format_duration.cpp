#include "core/format_duration.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

// Whole numbers of the text; values beyond the 64-bit range are clamped
// rather than converted with undefined behaviour.
long long whole(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<long long>::max();
    if (v <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

}  // namespace

std::string formatDuration(double s) {
    std::ostringstream text;
    if (!std::isfinite(s)) {
        // No estimate yet (a division by a zero elapsed time upstream).
        text << (std::isnan(s) ? "nan" : (s > 0 ? "inf" : "-inf")) << " seconds";
    } else if (s < 60) {
        // Halves round away from zero; adding the double just below 0.5 keeps
        // 0.49999999999999994 itself at 0.
        text << whole(std::trunc(s + std::copysign(0.49999999999999994, s))) << " seconds";
    } else if (s < 3600) {
        const double m = std::floor(s / 60);
        text << whole(m) << " minutes " << whole(std::floor(s - m * 60)) << " seconds";
    } else if (s < 86400) {
        const double h = std::floor(s / 3600);
        text << whole(h) << " hours " << whole(std::floor((s - h * 3600) / 60)) << " minutes";
    } else {
        const double d = std::floor(s / 86400);
        text << whole(d) << " days " << whole(std::floor((s - d * 86400) / 3600)) << " hours";
    }
    return text.str();
}
