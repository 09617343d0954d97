// The host side of the project's own MEX host: what a test or a benchmark uses
// to load plug-ins, run calls, watch messages and register functions that the
// plug-ins call by name.
#ifndef QUARN_HOST_MEXHOST_H
#define QUARN_HOST_MEXHOST_H

#include "mex.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mexhost {

// An error that ended a call (the text given to mexErrMsgTxt, or the host's own
// refusal).  It deliberately does not derive from std::exception, so that a
// plug-in's handler for standard exceptions cannot swallow the end of a call.
class CallError {
public:
    explicit CallError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    const char* what() const { return message_.c_str(); }

private:
    std::string message_;
};

enum class MessageKind { print, warning, error };

struct Message {
    MessageKind kind;
    std::string text;
    bool operator==(const Message& o) const { return kind == o.kind && text == o.text; }
};

// Every printed text, warning and ending error since the last clear, in order.
QUARN_HOST_API const std::vector<Message>& transcript();
QUARN_HOST_API void clear_transcript();
// All printed text since the last clear, concatenated.
QUARN_HOST_API std::string printed();
// The warnings since the last clear, in order.
QUARN_HOST_API std::vector<std::string> warnings();
// Echo printed text and warnings to standard output as well (off by default).
QUARN_HOST_API void set_echo(bool on);

// Statements given to mexEvalString since the last clear.
QUARN_HOST_API const std::vector<std::string>& evaluated();

// Blocks from mxMalloc/mxCalloc/mxRealloc and arrays that are alive now.
QUARN_HOST_API std::size_t live_blocks();
QUARN_HOST_API std::size_t live_arrays();

// A function that plug-ins reach through mexCallMATLAB.  It runs inside the
// calling plug-in's call: arrays it creates are reclaimed with the call unless
// stored in plhs.
using Function = std::function<void(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[])>;
// Adds or replaces a function; an empty function removes the name (a function
// of the host's own, such as "fft", comes back).
QUARN_HOST_API void register_function(const std::string& name, Function f);

// Runs body as one call: memory and arrays it creates and does not hand out
// are reclaimed when it ends, normally or by CallError (which is rethrown).
// keep lists arrays that survive the call (outputs).
QUARN_HOST_API void run_call(const std::function<void()>& body,
                             const std::vector<mxArray*>* keep = nullptr);

// The end of a call that a poll found interrupted (request_interrupt).  Like
// CallError it does not derive from std::exception.
class Interrupted {};

// Asks the running call, or the next one, to end at its next poll of the
// interrupt flag, as Ctrl-C does in Octave and MATLAB: the call ends with
// Interrupted and its memory and arrays are reclaimed.  Safe to call from
// another thread and from a signal handler.
QUARN_HOST_API void request_interrupt();
// Withdraws a request that no call has acted on.
QUARN_HOST_API void clear_interrupt();
QUARN_HOST_API bool interrupt_pending();

// The machine memory (physical plus swap, bytes) that the imaging plug-ins
// compare a run's estimate with, in place of the system's figure; 0 (or less)
// gives the system's figure back.  For tests of runs larger than the machine.
QUARN_HOST_API void set_machine_memory(double bytes);

// The memory available to a run (bytes) that the plug-ins compare its estimate
// with, in place of the system's figure; 0 (or less) gives back the system's
// figure, or the whole stood-in machine where set_machine_memory stands one in.
QUARN_HOST_API void set_available_memory(double bytes);

// A plug-in module opened with dlopen, called through its mexFunction.
class Plugin {
public:
    explicit Plugin(const std::string& path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // One call: plhs receives nlhs outputs owned by the caller afterwards.
    // Throws CallError when the call ends with an error.
    void call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) const;
    // Convenience form: returns the outputs (the caller destroys them).
    std::vector<mxArray*> call(int nlhs, const std::vector<const mxArray*>& args) const;

private:
    void* handle_ = nullptr;
    using Entry = void (*)(int, mxArray**, int, const mxArray**);
    Entry entry_ = nullptr;
};

// Path of a plug-in module of this build, by plug-in name.
QUARN_HOST_API std::string plugin_path(const std::string& name);

}  // namespace mexhost

#endif
