// Work memory of the field operations, taken from MATLAB's allocator and
// released on every way out of the operation that took it (an error that ends
// the call leaves it to the host, which reclaims the call's memory).
#ifndef QUARN_CORE_WORK_ARRAY_H
#define QUARN_CORE_WORK_ARRAY_H

#include "mex.h"

#include "core/interrupt.h"

#include <cstddef>

// A table of n values of type T.  At least one entry is requested, so that an
// empty table is still a block; a negative count counts as empty.
template <typename T>
class WorkArray {
public:
    WorkArray() = default;
    explicit WorkArray(int n) { take(n); }
    explicit WorkArray(std::size_t n) { take(n); }
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;
    ~WorkArray() {
        if (p_ != nullptr) mxFree(p_);
    }
    void take(int n) { take(n > 0 ? static_cast<std::size_t>(n) : std::size_t{0}); }
    void take(std::size_t n) { p_ = static_cast<T*>(mxMalloc((n > 0 ? n : 1) * sizeof(T))); }
    bool ok() const { return p_ != nullptr; }
    T& operator[](std::size_t i) { return p_[i]; }
    T const& operator[](std::size_t i) const { return p_[i]; }
    T* data() { return p_; }
    T const* data() const { return p_; }

private:
    T* p_ = nullptr;
};

// Sets v[0] to v[n - 1] to zero, in chunks that poll for an interrupt: a trace
// of the caller's number of samples can take as long to clear, its pages
// touched for the first time, as a pass of real work.
template <typename T>
void clear_polled(T* v, long long n) {
    for_each_chunk(n, [&](long long begin, long long end) {
        for (long long k = begin; k < end; ++k) v[k] = T(0);
    });
}

// Several blocks of one operation, released together, the last taken first.
// A request beyond the holder's capacity, or one the allocator answers with no
// block, gives nullptr and marks the holder failed.
class WorkBlocks {
public:
    WorkBlocks() = default;
    WorkBlocks(const WorkBlocks&) = delete;
    WorkBlocks& operator=(const WorkBlocks&) = delete;
    ~WorkBlocks() {
        for (int i = count_ - 1; i >= 0; --i) mxFree(blocks_[i]);
    }
    // n values of type T, uninitialized (at least one is requested).
    template <typename T>
    T* take(std::size_t n) {
        return static_cast<T*>(keep(room() ? mxMalloc((n > 0 ? n : 1) * sizeof(T)) : nullptr));
    }
    // n values of type T, all bits zero (at least one is requested).
    template <typename T>
    T* take_zeroed(std::size_t n) {
        return static_cast<T*>(keep(room() ? mxCalloc(n > 0 ? n : 1, sizeof(T)) : nullptr));
    }
    bool failed() const { return failed_; }

private:
    static constexpr int kMax = 24;
    bool room() const { return !failed_ && count_ < kMax; }
    void* keep(void* p) {
        if (p == nullptr) {
            failed_ = true;
            return nullptr;
        }
        blocks_[count_++] = p;
        return p;
    }

    void* blocks_[kMax] = {};
    int count_ = 0;
    bool failed_ = false;
};

#endif
