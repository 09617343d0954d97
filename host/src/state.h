// Internal state of the project's own MEX host, shared by its sources.
#ifndef QUARN_HOST_STATE_H
#define QUARN_HOST_STATE_H

#include "mexhost.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct mxArray_tag {
    mxClassID cls = mxDOUBLE_CLASS;
    bool complex = false;
    std::vector<mwSize> dims;             // always at least two entries
    void* data = nullptr;                 // numeric, char and logical data
    bool sparse = false;                  // data holds only nzmax values (mxCreateSparse)
    std::size_t nzmax = 0;
    std::vector<std::string> fields;      // structure field names
    std::vector<mxArray*> values;         // structure values, element-major
    bool tracked = false;                 // reclaimed when the current call ends
};

namespace mexhost {
namespace detail {

struct Block {
    std::size_t size;
    bool tracked;    // reclaimed when the current call ends
    bool owned;      // data of an array
};

struct State {
    std::unordered_map<void*, Block> blocks;
    std::unordered_set<mxArray*> arrays;
    int call_depth = 0;
    std::vector<Message> transcript;
    std::vector<std::string> evaluated;
    bool echo = false;
};

State& state();

// Ends the current call (or a host operation outside a call) with a message.
[[noreturn]] void fail(const std::string& message);

// Raw allocation through the registry; owned blocks belong to an array.
void* allocate(std::size_t bytes, bool zero, bool owned);
void release(void* p);
void adopt_block(void* p);      // a block becomes an array's data
void disown_block(void* p);     // an array's data becomes a free block of the call

std::size_t element_size(mxClassID cls, bool complex);
std::size_t count_elements(const std::vector<mwSize>& dims);
mxArray* new_array(mxClassID cls, bool complex, std::vector<mwSize> dims);
void untrack(mxArray* a);
void destroy(mxArray* a);

void install_builtin_functions();
void install_builtin_function(const std::string& name);

}  // namespace detail
}  // namespace mexhost

#endif
