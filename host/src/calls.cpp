// Calls, messages and the plug-in loader of the project's own MEX host.
#include "state.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <map>
#include <new>

#ifndef QUARN_PLUGIN_DIR
// Default directory for plugin_path when the build defines none: the current working directory.
#define QUARN_PLUGIN_DIR "."
#endif

namespace mexhost {
namespace detail {

// Records the message as an error in the transcript before throwing, so the transcript keeps it
// even if a caller catches the CallError.
void fail(const std::string& message) {
    state().transcript.push_back({MessageKind::error, message});
    throw CallError(message);
}

// The table gets the built-in functions on first use. Setting ready before installing them
// matters: install_builtin_functions calls functions() again, and that inner call must return the
// table instead of installing again.
std::map<std::string, Function>& functions() {
    static std::map<std::string, Function> table;
    static bool ready = false;
    if (!ready) {
        ready = true;
        install_builtin_functions();
    }
    return table;
}

namespace {

// Every message goes to the transcript. With echo on it is also written to standard output:
// warnings get a prefix and a newline, and prints are written as they are.
void record(MessageKind kind, const std::string& text) {
    State& s = state();
    s.transcript.push_back({kind, text});
    if (s.echo) {
        if (kind == MessageKind::warning) std::cout << "Warning: " << text << '\n';
        else std::cout << text;
        std::cout.flush();
    }
}

// Formats in two passes. The first pass runs on a copy, since a va_list can be consumed only once,
// and measures the length. The second writes into a buffer one byte longer for the terminator,
// which resize then drops. For example, "%d" with 42 gives n=2, a 3-byte buffer, and then "42". A
// formatting error yields an empty string.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Ends a call: everything tracked and not kept is reclaimed.
void end_call(const std::vector<mxArray*>* keep) {
    // Kept arrays are untracked first so the sweep below spares them; null entries in keep are
    // skipped because unassigned output slots stay null.
    State& s = state();
    if (keep != nullptr)
        for (mxArray* a : *keep)
            if (a != nullptr) untrack(a);
    // Doomed arrays are collected before any is destroyed, since destroy changes s.arrays and the
    // loop would otherwise iterate a set being modified.
    std::vector<mxArray*> doomed;
    for (mxArray* a : s.arrays)
        if (a->tracked) doomed.push_back(a);
    // Destroying a structure destroys its fields; fields are never tracked.
    for (mxArray* a : doomed) destroy(a);
    // Block addresses are collected first for the same reason: release removes entries from
    // s.blocks.
    std::vector<void*> blocks;
    for (auto& b : s.blocks)
        if (b.second.tracked) blocks.push_back(b.first);
    for (void* p : blocks) release(p);
}

}  // namespace
}  // namespace detail

using namespace detail;

const std::vector<Message>& transcript() { return state().transcript; }
// Also empties the list of statements passed to mexEvalString.
void clear_transcript() {
    state().transcript.clear();
    state().evaluated.clear();
}
// Concatenates the text of every print message in transcript order.
std::string printed() {
    std::string out;
    for (const Message& m : state().transcript)
        if (m.kind == MessageKind::print) out += m.text;
    return out;
}
std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const Message& m : state().transcript)
        if (m.kind == MessageKind::warning) out.push_back(m.text);
    return out;
}
void set_echo(bool on) { state().echo = on; }
const std::vector<std::string>& evaluated() { return state().evaluated; }

// A non-empty Function replaces any function of that name; an empty one removes the registration.
void register_function(const std::string& name, Function f) {
    if (f) {
        functions()[name] = std::move(f);
        return;
    }
    // Removing a name puts back the host's own function of that name, if it has one.
    functions().erase(name);
    install_builtin_function(name);
}

// Only the outermost call reclaims memory. If the body throws, everything tracked is reclaimed
// with nothing kept, and the exception is rethrown. call_depth is reset before end_call runs.
void run_call(const std::function<void()>& body, const std::vector<mxArray*>* keep) {
    State& s = state();
    if (s.call_depth > 0) {  // a call inside a call shares the outer call's scope
        body();
        return;
    }
    s.call_depth = 1;
    try {
        body();
    } catch (...) {
        s.call_depth = 0;
        end_call(nullptr);
        throw;
    }
    s.call_depth = 0;
    end_call(keep);
}

// RTLD_NOW resolves all symbols at load time, so a missing symbol fails here rather than mid-call.
// If the library has no mexFunction, the handle is closed before throwing.
Plugin::Plugin(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw CallError(std::string("cannot load plug-in: ") + dlerror());
    entry_ = reinterpret_cast<Entry>(dlsym(handle_, "mexFunction"));
    if (entry_ == nullptr) {
        dlclose(handle_);
        throw CallError("plug-in " + path + " exports no mexFunction");
    }
}

Plugin::~Plugin() {
    if (handle_ != nullptr) dlclose(handle_);
}

// There is always at least one slot, so a mexFunction called with nlhs 0 may still set plhs[0].
// Passing out as keep lets outputs outlive the call's reclamation.
void Plugin::call(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) const {
    int slots = nlhs > 0 ? nlhs : 1;
    std::vector<mxArray*> out(static_cast<std::size_t>(slots), nullptr);
    try {
        run_call(
            [&] {
                entry_(nlhs, out.data(), nrhs, prhs);
            },
            &out);
    } catch (const std::bad_alloc&) {
        // MATLAB and Octave turn an allocation failure escaping mexFunction into an
        // error of the call; the call's memory has been reclaimed by run_call.
        fail("Out of memory.");
    }
    for (int i = 0; i < nlhs; ++i) {
        if (out[static_cast<std::size_t>(i)] == nullptr) {
            // If any requested output is missing, every slot is destroyed before failing, so no
            // partial result escapes.
            for (mxArray* a : out) mxDestroyArray(a);
            fail("One or more output arguments not assigned during call.");
        }
    }
    for (int i = 0; i < nlhs; ++i) plhs[i] = out[static_cast<std::size_t>(i)];
    // With nlhs 0 the caller asked for nothing, so anything placed in slot 0 is discarded.
    if (nlhs == 0) mxDestroyArray(out[0]);
}

std::vector<mxArray*> Plugin::call(int nlhs, const std::vector<const mxArray*>& args) const {
    // Sized like the slots in the other overload, then trimmed to exactly nlhs results.
    std::vector<mxArray*> out(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    call(nlhs, out.data(), static_cast<int>(args.size()),
         const_cast<const mxArray**>(args.data()));
    out.resize(static_cast<std::size_t>(nlhs));
    return out;
}

// For example, name "conv" gives QUARN_PLUGIN_DIR + "/conv.so".
std::string plugin_path(const std::string& name) { return std::string(QUARN_PLUGIN_DIR) + "/" + name + ".so"; }

}  // namespace mexhost

using namespace mexhost;
using namespace mexhost::detail;

extern "C" {

void mexErrMsgTxt(const char* message) { fail(message); }

// The identifier is ignored; only the formatted text reaches the transcript and the CallError.
void mexErrMsgIdAndTxt(const char* /*id*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    fail(text);
}

void mexWarnMsgTxt(const char* message) { record(MessageKind::warning, message); }

// Returns the byte length of the formatted text.
int mexPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    record(MessageKind::print, text);
    return static_cast<int>(text.size());
}

// Failures throw through fail instead of returning nonzero, so a returning call always yields 0.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
    auto& table = functions();
    auto it = table.find(name);
    if (it == table.end()) fail(std::string("Undefined function '") + name + "' called by name.");
    Function f = it->second;  // a copy: the function may re-register names
    // Outputs start as null so an unassigned one can be detected after the call.
    for (int i = 0; i < nlhs; ++i) plhs[i] = nullptr;
    f(nlhs, plhs, nrhs, prhs);
    for (int i = 0; i < nlhs; ++i)
        if (plhs[i] == nullptr) fail(std::string("Function '") + name + "' did not assign all of its outputs.");
    return 0;
}

int mexEvalString(const char* statement) {
    // Every statement is recorded, whatever its return value.
    state().evaluated.emplace_back(statement);
    // The only statement the plug-ins evaluate flushes the command window.
    return std::string(statement) == "pause(.0001);" ? 0 : 1;
}

}  // extern "C"
