// Caps the address space of a test process just above what it uses, so that a
// large request of the system allocator fails there as it does in a process
// that has reached its limit (ulimit -v).  Only for children of death tests: the
// cap cannot be lifted again, and the sanitizer's shadow memory does not mix
// with it.
#ifndef QUARN_TESTS_ADDRESS_SPACE_H
#define QUARN_TESTS_ADDRESS_SPACE_H

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace testutil {

// Sets RLIMIT_AS to the present size of the process plus headroom bytes.  False
// when the present size cannot be read or the limit cannot be set.
inline bool cap_address_space(std::size_t headroom) {
    long pages = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return false;
    const bool read = std::fscanf(f, "%ld", &pages) == 1;
    std::fclose(f);
    if (!read) return false;
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    return setrlimit(RLIMIT_AS, &rl) == 0;
}

}  // namespace testutil

#endif
