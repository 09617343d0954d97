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

// The project's own host defines these to stand in a machine size and the
// memory available on it for its tests (0: none); MATLAB and Octave do not, and
// the references are then null.
extern "C" double quarn_host_machine_memory(void) __attribute__((weak));
extern "C" double quarn_host_available_memory(void) __attribute__((weak));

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

// The figure after key in text whose lines read "key value..." (memory.stat:
// "inactive_file 364544"; /proc/meminfo: "SwapFree:  0 kB"), or -1.
double keyed_value(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        double value = 0.0;
        if (words >> word && word == key && words >> value && value >= 0.0) return value;
    }
    return -1.0;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The memory in use by a group, less its file cache, which the kernel reclaims
// before it ends a process of the group, active or not, as its MemAvailable
// counts the machine's: the active and inactive file pages of memory.stat
// (stat_prefix "" for a unified group, "total_" for a v1 group and its
// children); 0 when usage_file cannot be read.
double group_usage(const std::string& folder, const char* usage_file, const std::string& stat_prefix) {
    double usage = 0.0;
    if (!read_limit(folder + "/" + usage_file, &usage)) return 0.0;
    const std::string stat = file_text(folder + "/memory.stat");
    double cache = 0.0;
    for (const char* key : {"active_file", "inactive_file"}) cache += std::max(0.0, keyed_value(stat, stat_prefix + key));
    return std::max(0.0, usage - cache);
}

// What the limits of one unified group folder leave, or kNoLimit: memory.max
// plus memory.swap.max (the machine's swap where unlimited or absent, and no
// more than it), less what the group uses when less_usage is set.
double unified_room(const std::string& folder, double system_swap, bool less_usage) {
    double memory = 0.0, swap = 0.0;
    if (!read_limit(folder + "/memory.max", &memory)) return kNoLimit;
    if (less_usage) memory -= group_usage(folder, "memory.current", "");
    if (read_limit(folder + "/memory.swap.max", &swap)) {
        double used = 0.0;
        if (less_usage && read_limit(folder + "/memory.swap.current", &used)) swap -= used;
    } else {
        swap = system_swap;
    }
    return std::max(0.0, memory + std::max(0.0, std::min(swap, system_swap)));
}

// The same for a version 1 memory group: memory and swap together where the
// kernel accounts them, else memory plus the machine's swap.
double v1_room(const std::string& folder, double system_swap, bool less_usage) {
    double both = 0.0, memory = 0.0;
    if (read_limit(folder + "/memory.memsw.limit_in_bytes", &both)) {
        if (less_usage) both -= group_usage(folder, "memory.memsw.usage_in_bytes", "total_");
        return std::max(0.0, both);
    }
    if (!read_limit(folder + "/memory.limit_in_bytes", &memory)) return kNoLimit;
    if (less_usage) memory -= group_usage(folder, "memory.usage_in_bytes", "total_");
    return std::max(0.0, memory) + system_swap;
}

// The smallest room over the groups of the process (see cgroup_memory_limit).
double smallest_group_room(const std::string& proc_self_cgroup, const std::string& mount_root, double system_swap,
                           bool less_usage) {
    double room = kNoLimit;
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
                room = std::min(room, unified_room(f, system_swap, less_usage));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            for (const std::string& f : group_folders(mount_root + "/memory", path))
                room = std::min(room, v1_room(f, system_swap, less_usage));
        }
    }
    return room;
}

// Kilobytes of a /proc/meminfo line, as bytes; -1 when absent.
double meminfo_bytes(const std::string& text, const char* key) {
    const double kb = keyed_value(text, key);
    return kb < 0.0 ? -1.0 : kb * 1024.0;
}

double host_stand_in(double (*figure)(void)) {
    if (figure == nullptr) return 0.0;
    const double v = figure();
    return v > 0.0 ? v : 0.0;
}

// Physical memory plus swap, or the control groups' limit where smaller.
double system_machine_memory() {
    const SystemMemory system = system_memory();
    double machine = system.ram + system.swap;
#if defined(__linux__)
    const double group = cgroup_memory_limit(file_text("/proc/self/cgroup"), "/sys/fs/cgroup", system.swap);
    if (group > 0.0 && (machine <= 0.0 || group < machine)) machine = group;
#endif
    return machine;
}

}  // namespace

double cgroup_memory_limit(const std::string& proc_self_cgroup, const std::string& mount_root, double system_swap) {
    const double limit = smallest_group_room(proc_self_cgroup, mount_root, system_swap, false);
    return limit < kNoLimit ? limit : 0.0;
}

double cgroup_memory_room(const std::string& proc_self_cgroup, const std::string& mount_root, double swap_free) {
    const double room = smallest_group_room(proc_self_cgroup, mount_root, swap_free, true);
    return room < kNoLimit ? room : -1.0;
}

double meminfo_available(const std::string& proc_meminfo) {
    const double available = meminfo_bytes(proc_meminfo, "MemAvailable:");
    if (available < 0.0) return -1.0;
    return available + std::max(0.0, meminfo_bytes(proc_meminfo, "SwapFree:"));
}

double machine_memory_bytes() {
    const double stand_in = host_stand_in(quarn_host_machine_memory);
    if (stand_in > 0.0) return stand_in;
    // The machine and the limits of the process's groups stay as they are while
    // a session runs: they are read at the first call of the process, so that a
    // loop of small calls does not read the files again at every call.
    static const double machine = system_machine_memory();
    return machine;
}

double available_memory_bytes() {
    const double stand_in = host_stand_in(quarn_host_available_memory);
    if (stand_in > 0.0) return stand_in;
    // A machine size stood in without an available figure is an idle machine.
    const double machine = host_stand_in(quarn_host_machine_memory);
    if (machine > 0.0) return machine;
#if defined(__linux__)
    const std::string meminfo = file_text("/proc/meminfo");
    double available = meminfo_available(meminfo);
    const double room =
        cgroup_memory_room(file_text("/proc/self/cgroup"), "/sys/fs/cgroup", std::max(0.0, meminfo_bytes(meminfo, "SwapFree:")));
    if (room >= 0.0 && (available < 0.0 || room < available)) available = room;
    return available;
#else
    return -1.0;
#endif
}
