// Acting on an interrupt inside a long call.  The host runs a plug-in on its
// own thread and acts on Ctrl-C only between statements, so a plug-in that
// computes for minutes would ignore it (and a request to end the session) until
// it returns.  poll_interrupt() returns at once when nothing is pending and
// otherwise ends the call the way the host's own functions end on Ctrl-C: the
// call unwinds (destructors run, the host reclaims the call's memory and
// arrays) and the session goes on as before the call; a pending request to end
// the session (SIGTERM in Octave) ends it as the host does.
//
// A poll reads one flag, so loops whose length the caller sets (points,
// samples, scatterers, A-lines, quadrature nodes) poll once per step whose work
// is bounded, or once per chunk of steps (for_each_chunk), so that a call acts
// on an interrupt within a small fraction of a second at any point.
//
// The flag is the host's own: Octave's pending-signal state, MATLAB's interrupt
// query, or the project's own host's flag, which its tests set.
#ifndef QUARN_CORE_INTERRUPT_H
#define QUARN_CORE_INTERRUPT_H

#include <csignal>

#if defined(QUARN_HOST_OCTAVE)

#include <octave/quit.h>

// Octave handles its pending signals here: SIGINT ends the call with Octave's
// interrupt, SIGTERM and the like end the session.
inline void poll_interrupt() { octave_quit(); }

#elif defined(MATLAB_MEX_FILE)

extern "C" bool utIsInterruptPending(void);

// Ends the call with an error while MATLAB's interrupt stays pending, so that
// MATLAB goes on to act on it as it does after its own functions.
[[noreturn]] void end_interrupted_call();

inline void poll_interrupt() {
    if (utIsInterruptPending()) end_interrupted_call();
}

#else

// The project's own host (host/src/interrupt.cpp): the flag its
// mexhost::request_interrupt() sets, and the end of an interrupted call.  The
// flag is a volatile sig_atomic_t, as Octave's own pending-signal flag is, so
// that a poll costs here what it costs there: a plain load, after which the
// compiler keeps a loop's sums in registers (an atomic load would make it
// write them back at every poll).
extern "C" volatile std::sig_atomic_t quarn_host_interrupt_pending;
extern "C" [[noreturn]] void quarn_host_end_interrupted_call(void);

inline void poll_interrupt() {
    if (quarn_host_interrupt_pending != 0) quarn_host_end_interrupted_call();
}

#endif

// Steps of a loop between two polls of for_each_chunk: some milliseconds of
// the costliest loop bodies (a complex exponential and a square root per step).
constexpr long long kPollStride = 1 << 16;

// Calls body(begin, end) for consecutive ranges that cover [0, n), each at most
// stride steps long, polling before every range but the first: a loop over a
// count the caller sets polls while it is long, and costs nothing more while it
// is short.  stride must be a multiple of the loop's own step (2 for a loop
// that takes pairs).
template <class Body>
inline void for_each_chunk(long long n, Body body, long long stride = kPollStride) {
    for (long long begin = 0; begin < n; begin += stride) {
        if (begin > 0) poll_interrupt();
        body(begin, n - begin < stride ? n : begin + stride);
    }
}

// Calls step(k) for k = first, first + 1, ..., last - 1 (none when last is not
// above first), polling every stride steps as for_each_chunk does: a window of
// samples or rows.
template <class Step>
inline void for_each_polled_in(long long first, long long last, Step step, long long stride = kPollStride) {
    for_each_chunk(
        last - first,
        [&](long long begin, long long end) {
            for (long long k = first + begin; k < first + end; ++k) step(k);
        },
        stride);
}

// Calls step(j) for j = 0, 1, ..., n - 1, polling every stride steps as
// for_each_chunk does.
template <class Step>
inline void for_each_polled(long long n, Step step, long long stride = kPollStride) {
    for_each_polled_in(0, n, step, stride);
}

#endif
