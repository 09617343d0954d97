// Interrupts of the project's own host: a flag that request_interrupt() sets
// (from any thread, or from a signal handler) and that the plug-ins poll during
// long calls, as Octave's pending-signal state and MATLAB's interrupt query are
// polled in those hosts.  A poll that finds it set ends the running call with
// Interrupted, which run_call lets pass after reclaiming the call's memory.
#include "state.h"

#include <atomic>

extern "C" {

QUARN_HOST_API std::atomic<int> quarn_host_interrupt_pending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from signal handlers");

[[noreturn]] QUARN_HOST_API void quarn_host_end_interrupted_call(void) {
    quarn_host_interrupt_pending.store(0, std::memory_order_relaxed);
    mexhost::detail::state().transcript.push_back({mexhost::MessageKind::error, "Interrupted."});
    throw mexhost::Interrupted();
}

}  // extern "C"

namespace mexhost {

void request_interrupt() { quarn_host_interrupt_pending.store(1, std::memory_order_relaxed); }

void clear_interrupt() { quarn_host_interrupt_pending.store(0, std::memory_order_relaxed); }

bool interrupt_pending() { return quarn_host_interrupt_pending.load(std::memory_order_relaxed) != 0; }

}  // namespace mexhost
