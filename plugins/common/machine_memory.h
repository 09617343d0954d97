// How much memory the runs of a plug-in can have: the machine's physical memory
// plus swap, or less where the process's control group (a container, a batch
// job's allocation) sets a smaller limit, since the system ends a process that
// outgrows its group as it would one that outgrows the machine.
#ifndef QUARN_COMMON_MACHINE_MEMORY_H
#define QUARN_COMMON_MACHINE_MEMORY_H

#include <string>

// The memory of the machine in bytes: physical memory plus swap, or the limit
// of the process's control group where that is smaller.  The project's own host
// can stand in another figure (for its tests); 0 when unknown.
double machine_memory_bytes();

// The memory limit in bytes that the control groups of a process set, read from
// the text of its /proc/self/cgroup and from the control-group files below
// mount_root (normally /sys/fs/cgroup); system_swap is the machine's swap in
// bytes.  A unified (v2) group counts memory.max plus memory.swap.max (the
// machine's swap where that is unlimited or absent); a v1 memory group counts
// memory.memsw.limit_in_bytes, or memory.limit_in_bytes plus the machine's swap.
// The smallest limit along the path from the process's group up to the mount's
// root counts; values of 2^62 bytes or more stand for "no limit".  0 when no
// group sets a limit or none can be read.
double cgroup_memory_limit(const std::string& proc_self_cgroup, const std::string& mount_root, double system_swap);

#endif
