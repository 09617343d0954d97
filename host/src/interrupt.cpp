// Interrupts of the project's own host: a flag that request_interrupt() sets
// (from any thread, or from a signal handler) and that the plug-ins poll during
// long calls, as Octave's pending-signal state and MATLAB's interrupt query are
// polled in those hosts.  A poll that finds it set ends the running call with
// Interrupted, which run_call lets pass after reclaiming the call's memory.
#include "state.h"

#include <csignal>

extern "C" {

// Set from the test's own thread or a signal handler and read by the plug-ins'
// polls, as Octave's octave_signal_caught is set by its signal handling and
// read by octave_quit(): a volatile sig_atomic_t, whose single stores and loads
// the processors the project runs on do not tear.
QUARN_HOST_API volatile std::sig_atomic_t quarn_host_interrupt_pending = 0;

[[noreturn]] QUARN_HOST_API void quarn_host_end_interrupted_call(void) {
    quarn_host_interrupt_pending = 0;
    mexhost::detail::state().transcript.push_back({mexhost::MessageKind::error, "Interrupted."});
    throw mexhost::Interrupted();
}

}  // extern "C"

namespace mexhost {

void request_interrupt() { quarn_host_interrupt_pending = 1; }

void clear_interrupt() { quarn_host_interrupt_pending = 0; }

bool interrupt_pending() { return quarn_host_interrupt_pending != 0; }

}  // namespace mexhost
