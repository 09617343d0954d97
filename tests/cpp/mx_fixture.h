// Helpers for building MATLAB values and calling plug-ins in C++ tests.
#ifndef QUARN_TESTS_MX_FIXTURE_H
#define QUARN_TESTS_MX_FIXTURE_H

#include "mexhost.h"

#include <complex>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

// A 1 x n char array holding every character of s, NUL characters included
// (mxCreateString stops at the first NUL).
inline mxArray* create_chars(const std::string& s) {
    const mwSize dims[2] = {1, static_cast<mwSize>(s.size())};
    mxArray* a = mxCreateCharArray(2, dims);
    mxChar* c = mxGetChars(a);
    for (std::size_t i = 0; i < s.size(); ++i) c[i] = static_cast<mxChar>(static_cast<unsigned char>(s[i]));
    return a;
}

// Owns the arrays a test builds outside any call and destroys them at the end.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() {
        for (mxArray* a : owned_) mxDestroyArray(a);
    }
    mxArray* own(mxArray* a) {
        owned_.push_back(a);
        return a;
    }
    mxArray* scalar(double v) { return own(mxCreateDoubleScalar(v)); }
    mxArray* real(std::vector<mwSize> dims, const std::vector<double>& v = {}) {
        mxArray* a = own(mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxREAL));
        double* p = mxGetPr(a);
        for (std::size_t i = 0; i < v.size() && i < mxGetNumberOfElements(a); ++i) p[i] = v[i];
        return a;
    }
    mxArray* column(const std::vector<double>& v) { return real({v.size(), 1}, v); }
    mxArray* complex(std::vector<mwSize> dims, const std::vector<std::complex<double>>& v = {}) {
        mxArray* a = own(mxCreateNumericArray(dims.size(), dims.data(), mxDOUBLE_CLASS, mxCOMPLEX));
        mxComplexDouble* p = mxGetComplexDoubles(a);
        for (std::size_t i = 0; i < v.size() && i < mxGetNumberOfElements(a); ++i) p[i] = {v[i].real(), v[i].imag()};
        return a;
    }
    mxArray* numeric(std::vector<mwSize> dims, mxClassID cls) {
        return own(mxCreateNumericArray(dims.size(), dims.data(), cls, mxREAL));
    }
    mxArray* text(const char* s) { return own(mxCreateString(s)); }
    mxArray* chars(const std::string& s) { return own(create_chars(s)); }
    // A 1x1 structure; the field values become the structure's (not owned twice).
    mxArray* structure(std::vector<std::pair<std::string, mxArray*>> fields) {
        mxArray* s = own(mxCreateStructMatrix(1, 1, 0, nullptr));
        for (auto& f : fields) {
            forget(f.second);
            mxSetField(s, 0, f.first.c_str(), f.second);
        }
        return s;
    }
    // Stops owning a that was handed to a structure.
    void forget(mxArray* a) {
        for (auto it = owned_.begin(); it != owned_.end(); ++it)
            if (*it == a) {
                owned_.erase(it);
                return;
            }
    }

private:
    std::vector<mxArray*> owned_;
};

// Runs one plug-in call and returns the error text ("" when the call succeeded);
// outputs of a successful call are handed to the arena.
inline std::string call_error(const mexhost::Plugin& plugin, Arena& arena, int nlhs,
                              const std::vector<const mxArray*>& args, std::vector<mxArray*>* out = nullptr) {
    try {
        std::vector<mxArray*> r = plugin.call(nlhs, args);
        for (mxArray* a : r) arena.own(a);
        if (out != nullptr) *out = r;
        return "";
    } catch (const mexhost::CallError& e) {
        return e.message();
    }
}

// Runs body as one call and returns the message that ended it ("" when none).
inline std::string call_error(const std::function<void()>& body) {
    try {
        mexhost::run_call(body);
        return "";
    } catch (const mexhost::CallError& e) {
        return e.message();
    }
}

}  // namespace testutil

#endif
