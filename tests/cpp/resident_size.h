// The resident size of a test process as /proc/self/status reports it, and the
// reset of its peak, so that a test can measure what one call holds at its peak.
#ifndef QUARN_TESTS_RESIDENT_SIZE_H
#define QUARN_TESTS_RESIDENT_SIZE_H

#include <fstream>
#include <sstream>
#include <string>

namespace testutil {

// The figure of a line of /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1
// when it cannot be read.
inline double resident_size(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream words(line.substr(key.size() + 1));
        double kb = 0.0;
        return words >> kb ? kb * 1024.0 : -1.0;
    }
    return -1.0;
}

// Sets the peak resident size (VmHWM) to the present one (Linux 4.0 on); false
// when the kernel does not take the request.
inline bool reset_peak_resident_size() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return static_cast<bool>(clear);
}

}  // namespace testutil

#endif
