#include "machine_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#if defined(__linux__)
#include <sys/sysinfo.h>
#else
#include <unistd.h>
#endif

// The project's own host defines this to stand in a machine size for its
// tests (0: none); MATLAB and Octave do not, and the reference is then null.
extern "C" double quarn_host_machine_memory(void) __attribute__((weak));

namespace {

// Limits at or above this many bytes are the kernel's way of writing "none".
const double kNoLimit = 4611686018427387904.0;  // 2^62

struct SystemMemory {
    double ram = 0.0;
    double swap = 0.0;
};

SystemMemory system_memory() {
    SystemMemory m;
#if defined(__linux__)
    struct sysinfo info;
    if (sysinfo(&info) != 0) return m;
    m.ram = static_cast<double>(info.totalram) * info.mem_unit;
    m.swap = static_cast<double>(info.totalswap) * info.mem_unit;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && size > 0) m.ram = static_cast<double>(pages) * static_cast<double>(size);
#endif
    return m;
}

// The number in the file at path: false when it cannot be read or holds no
// number ("max" included) or a number of kNoLimit or more.
bool read_limit(const std::string& path, double* value) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word)) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (errno != 0 || end == word.c_str() || *end != '\0' || !(v >= 0.0) || v >= kNoLimit) return false;
    *value = v;
    return true;
}

// The folders from root + path up to root: "/a/b" gives root/a/b, root/a, root.
std::vector<std::string> group_folders(const std::string& root, const std::string& path) {
    std::vector<std::string> folders;
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    for (;;) {
        folders.push_back(root + p);
        if (p.empty()) break;
        p.erase(p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/'));
    }
    return folders;
}

// The limit of one group folder, or kNoLimit.
double unified_limit(const std::string& folder, double system_swap) {
    double memory = 0.0, swap = 0.0;
    if (!read_limit(folder + "/memory.max", &memory)) return kNoLimit;
    if (!read_limit(folder + "/memory.swap.max", &swap)) swap = system_swap;
    return memory + std::min(swap, system_swap);
}

double v1_limit(const std::string& folder, double system_swap) {
    double both = 0.0, memory = 0.0;
    if (read_limit(folder + "/memory.memsw.limit_in_bytes", &both)) return both;
    if (read_limit(folder + "/memory.limit_in_bytes", &memory)) return memory + system_swap;
    return kNoLimit;
}

}  // namespace

double cgroup_memory_limit(const std::string& proc_self_cgroup, const std::string& mount_root, double system_swap) {
    double limit = kNoLimit;
    std::istringstream lines(proc_self_cgroup);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-ID:controller-list:path
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string id = line.substr(0, a), controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        if (!path.empty() && path[0] != '/') continue;
        if (id == "0" && controllers.empty()) {
            for (const std::string& f : group_folders(mount_root, path))
                limit = std::min(limit, unified_limit(f, system_swap));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            for (const std::string& f : group_folders(mount_root + "/memory", path))
                limit = std::min(limit, v1_limit(f, system_swap));
        }
    }
    return limit < kNoLimit ? limit : 0.0;
}

double machine_memory_bytes() {
    if (quarn_host_machine_memory != nullptr) {
        const double stand_in = quarn_host_machine_memory();
        if (stand_in > 0.0) return stand_in;
    }
    const SystemMemory system = system_memory();
    double machine = system.ram + system.swap;
#if defined(__linux__)
    std::ifstream in("/proc/self/cgroup");
    std::stringstream text;
    text << in.rdbuf();
    const double group = cgroup_memory_limit(text.str(), "/sys/fs/cgroup", system.swap);
    if (group > 0.0 && (machine <= 0.0 || group < machine)) machine = group;
#endif
    return machine;
}
