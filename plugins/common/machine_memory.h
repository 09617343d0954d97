// How much memory the runs of a plug-in can have: the machine's physical memory
// plus swap, or less where the process's control group (a container, a batch
// job's allocation) sets a smaller limit, since the system ends a process that
// outgrows its group as it would one that outgrows the machine; and how much of
// it is available as a run starts, since Linux grants memory it does not have
// and ends the process (the whole MATLAB or Octave session) once the run
// touches more than the other programs leave.
#ifndef QUARN_COMMON_MACHINE_MEMORY_H
#define QUARN_COMMON_MACHINE_MEMORY_H

#include <string>

// The memory of the machine in bytes: physical memory plus swap, or the limit
// of the process's control group where that is smaller, read at the first call
// of the process.  The project's own host can stand in another figure (for its
// tests); 0 when unknown.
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

// The memory in bytes available to the process now: the kernel's estimate of
// what it can give without swapping (MemAvailable) plus free swap, or what the
// control groups leave where that is less (cgroup_memory_room).  The project's
// own host can stand in another figure (for its tests); where it stands in only
// a machine size, the machine counts as idle and all of it is available.  -1
// when unknown.
double available_memory_bytes();

// MemAvailable plus SwapFree in bytes, from the text of /proc/meminfo; -1 when
// it holds no MemAvailable line (kernels before 3.14).
double meminfo_available(const std::string& proc_meminfo);

// What the control groups of a process leave of their limits, in bytes, read as
// cgroup_memory_limit reads the limits, with swap_free the machine's free swap:
// a unified group's memory.max less memory.current, plus memory.swap.max less
// memory.swap.current (the free swap where unlimited or absent, and no more than
// it); a v1 group's memory.memsw.limit_in_bytes less memory.memsw.usage_in_bytes,
// or memory.limit_in_bytes less memory.usage_in_bytes plus the free swap.  The
// usage counts without the group's file cache (active_file and inactive_file,
// or v1's total_active_file and total_inactive_file, in memory.stat), which the
// kernel reclaims before it ends a process of the group, as MemAvailable counts
// the machine's.  The smallest along the path counts, never below 0; -1 when no
// group sets a limit or none can be read.
double cgroup_memory_room(const std::string& proc_self_cgroup, const std::string& mount_root, double swap_free);

#endif
