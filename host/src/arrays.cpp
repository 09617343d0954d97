// Memory registry and the matrix interface of the project's own MEX host.
#include "state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace mexhost {
namespace detail {

// A function-local static builds the registry on first use, whatever order other statics start in;
// every function below reaches blocks, arrays and call_depth through it.
State& state() {
    static State s;
    return s;
}

namespace {

// MATLAB's mxMalloc and the grown part of mxRealloc are uninitialised: bytes [from, to)
// are filled with 0xFF (NaN as double or single) so that code relying on zeroed memory
// fails here rather than only in MATLAB.  Of a large block only the first and last
// 64 KiB are filled, so that pages a plug-in never writes stay untouched.
void poison(void* p, std::size_t from, std::size_t to) {
    const std::size_t edge = 64 * 1024;
    char* c = static_cast<char*>(p);
    // Up to 256 KiB the whole range is filled; a 1 MiB range gets only its first 64 KiB and its
    // last 64 KiB.
    if (to - from <= 4 * edge) {
        std::memset(c + from, 0xFF, to - from);
        return;
    }
    std::memset(c + from, 0xFF, edge);
    std::memset(c + to - edge, 0xFF, edge);
}

}  // namespace

// zero selects calloc over a poisoned malloc; owned marks data of an array. A block counts as
// tracked only when it is unowned and made inside a call.
void* allocate(std::size_t bytes, bool zero, bool owned) {
    State& s = state();
    // Never hand out a null pointer for a zero-byte request: callers free it.
    std::size_t n = bytes == 0 ? 1 : bytes;
    void* p = zero ? std::calloc(n, 1) : std::malloc(n);
    if (p == nullptr) fail("Out of memory: could not allocate " + std::to_string(bytes) + " bytes.");
    // n, not bytes, is poisoned, so the single byte of a zero-byte request is filled as well.
    if (!zero) poison(p, 0, n);
    // The recorded size is the requested one, 0 for an empty request, and mxSetDimensions checks
    // against it.
    s.blocks[p] = Block{bytes, !owned && s.call_depth > 0, owned};
    return p;
}

// A null pointer is ignored; the registry entry goes before free, so the registry never holds a
// freed address.
void release(void* p) {
    if (p == nullptr) return;
    State& s = state();
    auto it = s.blocks.find(p);
    if (it == s.blocks.end()) fail("mxFree: pointer was not allocated by mxMalloc, mxCalloc or mxRealloc.");
    s.blocks.erase(it);
    std::free(p);
}

// Hands a registered block to an array: the block must come from the mx allocators and belong to
// no array, and once owned it is untracked and no longer counted by live_blocks.
void adopt_block(void* p) {
    auto it = state().blocks.find(p);
    if (it == state().blocks.end()) fail("Array data must be allocated by mxMalloc, mxCalloc or mxRealloc.");
    if (it->second.owned) fail("Array data already belongs to another array.");
    it->second.owned = true;
    it->second.tracked = false;
}

// Returns an array's former data to plain call memory, tracked when inside a call and freed only
// by mxFree or the registry; unknown pointers are ignored.
void disown_block(void* p) {
    if (p == nullptr) return;
    auto it = state().blocks.find(p);
    if (it == state().blocks.end()) return;
    it->second.owned = false;
    it->second.tracked = state().call_depth > 0;
}

// Gives bytes per element, doubled for an interleaved complex pair; char is 2 because mxChar is
// char16_t, and classes without data (struct, cell, void and the like) give 0, so new_array
// allocates nothing for them.
std::size_t element_size(mxClassID cls, bool complex) {
    std::size_t k = 0;
    switch (cls) {
        case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: k = 8; break;
        case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: k = 4; break;
        case mxINT16_CLASS: case mxUINT16_CLASS: case mxCHAR_CLASS: k = 2; break;
        case mxINT8_CLASS: case mxUINT8_CLASS: case mxLOGICAL_CLASS: k = 1; break;
        default: k = 0; break;
    }
    return complex ? 2 * k : k;
}

// Multiplies the dimensions and fails before the product would overflow; no dimensions gives 1,
// and any zero dimension gives 0, e.g. {0, huge} yields 0 without a check.
std::size_t count_elements(const std::vector<mwSize>& dims) {
    std::size_t n = 1;
    for (mwSize d : dims) {
        if (d != 0 && n > std::numeric_limits<std::size_t>::max() / d) fail("Requested array size is too large.");
        n *= d;
    }
    return n;
}

// Dimensions are normalised first: {} becomes {0,0}, {5} becomes {5,1}, {3,4,1,1} becomes {3,4},
// while {3,1,2} stays as it is. Data is zeroed and owned, and the array is tracked when made
// inside a call.
mxArray* new_array(mxClassID cls, bool complex, std::vector<mwSize> dims) {
    while (dims.size() < 2) dims.push_back(dims.empty() ? 0 : 1);
    // Trailing singleton dimensions beyond the second are dropped, as MATLAB does.
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    std::size_t n = count_elements(dims);
    std::size_t k = element_size(cls, complex);
    if (k != 0 && n > std::numeric_limits<std::size_t>::max() / k) fail("Requested array size is too large.");
    mxArray* a = new mxArray_tag;
    a->cls = cls;
    a->complex = complex;
    a->dims = std::move(dims);
    if (k != 0) a->data = allocate(n * k, true, true);
    a->tracked = state().call_depth > 0;
    state().arrays.insert(a);
    return a;
}

// An array stored in a structure is untracked, so it lives as long as its parent rather than
// ending with the call.
void untrack(mxArray* a) { a->tracked = false; }

// Erasing from the live set first makes a second destroy of the same array fail; field values go
// first, then the data, then the object.
void destroy(mxArray* a) {
    State& s = state();
    if (s.arrays.erase(a) == 0) fail("mxDestroyArray: not a live array.");
    for (mxArray* v : a->values)
        if (v != nullptr) destroy(v);
    if (a->data != nullptr) release(a->data);
    delete a;
}

}  // namespace detail

// Only blocks no array owns are counted; array data shows up through live_arrays instead.
std::size_t live_blocks() {
    std::size_t n = 0;
    for (auto& b : detail::state().blocks)
        if (!b.second.owned) ++n;
    return n;
}

std::size_t live_arrays() { return detail::state().arrays.size(); }

}  // namespace mexhost

using namespace mexhost::detail;

namespace {

const mxArray* check(const mxArray* a, const char* who) {
    if (a == nullptr) fail(std::string(who) + ": null array.");
    return a;
}

// Relies on the enum listing double through uint64 contiguously, which leaves logical and char
// out.
bool is_numeric_class(mxClassID c) { return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS; }

mxArray* new_struct(std::vector<mwSize> dims, int nfields, const char** names) {
    mxArray* a = new_array(mxSTRUCT_CLASS, false, std::move(dims));
    for (int i = 0; i < nfields; ++i) a->fields.emplace_back(names[i]);
    // Values are stored element-major: field f of element e sits at e * nf + f, so with 3 fields,
    // element 1's field 2 is slot 5. Every slot starts null.
    a->values.assign(count_elements(a->dims) * a->fields.size(), nullptr);
    return a;
}

void set_value(mxArray* a, mwIndex index, int number, mxArray* value) {
    check(a, "mxSetField");
    if (a->cls != mxSTRUCT_CLASS) fail("mxSetField: not a structure.");
    std::size_t nf = a->fields.size();
    if (number < 0 || static_cast<std::size_t>(number) >= nf || index >= count_elements(a->dims))
        fail("mxSetField: index out of range.");
    // The previous value is not destroyed: MATLAB leaves that to the caller.
    if (value != nullptr) untrack(value);
    a->values[index * nf + number] = value;
}

template <typename T>
double scalar_of(const void* p) { return static_cast<double>(*static_cast<const T*>(p)); }

}  // namespace

extern "C" {

void* mxMalloc(size_t n) { return allocate(n, false, false); }
void* mxCalloc(size_t n, size_t size) {
    // The product is checked before it is multiplied, so n * size cannot wrap to a small block.
    if (size != 0 && n > std::numeric_limits<std::size_t>::max() / size) fail("mxCalloc: requested size is too large.");
    return allocate(n * size, true, false);
}
// A null pointer behaves as mxMalloc. The Block copy keeps the owned and tracked flags, and the
// entry is moved to the new key because realloc may move the block. If realloc fails, the old
// block stays registered. Growing 16 bytes to 40 poisons bytes 16 to 39; shrinking poisons
// nothing.
void* mxRealloc(void* ptr, size_t n) {
    if (ptr == nullptr) return mxMalloc(n);
    State& s = state();
    auto it = s.blocks.find(ptr);
    if (it == s.blocks.end()) fail("mxRealloc: pointer was not allocated by mxMalloc, mxCalloc or mxRealloc.");
    Block b = it->second;
    void* q = std::realloc(ptr, n == 0 ? 1 : n);
    if (q == nullptr) fail("Out of memory: could not reallocate " + std::to_string(n) + " bytes.");
    if (n > b.size) poison(q, b.size, n);  // the grown part is uninitialised
    s.blocks.erase(it);
    b.size = n;
    s.blocks[q] = b;
    return q;
}
void mxFree(void* ptr) { release(ptr); }

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
    return new_array(mxDOUBLE_CLASS, flag == mxCOMPLEX, {m, n});
}
mxArray* mxCreateDoubleScalar(double value) {
    mxArray* a = new_array(mxDOUBLE_CLASS, false, {1, 1});
    *static_cast<double*>(a->data) = value;
    return a;
}
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag) {
    mwSize dims[2] = {m, n};
    return mxCreateNumericArray(2, dims, cls, flag);
}
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity flag) {
    if (!is_numeric_class(cls) && cls != mxLOGICAL_CLASS) fail("mxCreateNumericArray: not a numeric class.");
    // A logical array is never complex, even when mxCOMPLEX is asked for.
    return new_array(cls, flag == mxCOMPLEX && cls != mxLOGICAL_CLASS, std::vector<mwSize>(dims, dims + ndim));
}
mxArray* mxCreateLogicalScalar(mxLogical value) {
    mxArray* a = new_array(mxLOGICAL_CLASS, false, {1, 1});
    *static_cast<unsigned char*>(a->data) = value ? 1 : 0;
    return a;
}
// Each byte is widened to one char16_t without decoding; "abc" gives a 1 x 3 array and "" gives a
// 0 x 0 one.
mxArray* mxCreateString(const char* text) {
    std::size_t n = std::strlen(text);
    mxArray* a = new_array(mxCHAR_CLASS, false, {n == 0 ? 0u : 1u, n});
    char16_t* c = static_cast<char16_t*>(a->data);
    for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<unsigned char>(text[i]);
    return a;
}
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
    return new_array(mxCHAR_CLASS, false, std::vector<mwSize>(dims, dims + ndim));
}
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names) {
    return new_struct({m, n}, nfields, names);
}
mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields, const char** names) {
    return new_struct(std::vector<mwSize>(dims, dims + ndim), nfields, names);
}
// The array is built empty, its placeholder block is released, and the dimensions are set to m x n
// over room for nzmax values only, e.g. 1000 x 1000 with nzmax 5 holds 5 doubles, 80 bytes real or
// 160 complex.
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag) {
    // MATLAB keeps room for at least one value.
    const std::size_t room = nzmax == 0 ? 1 : nzmax;
    const std::size_t k = element_size(mxDOUBLE_CLASS, flag == mxCOMPLEX);
    if (room > std::numeric_limits<std::size_t>::max() / k) fail("mxCreateSparse: requested size is too large.");
    mxArray* a = new_array(mxDOUBLE_CLASS, flag == mxCOMPLEX, {0, 0});
    release(a->data);
    a->dims = {m, n};
    a->data = allocate(room * k, true, true);
    a->sparse = true;
    a->nzmax = room;
    return a;
}
// A sparse array copies its nzmax values. Otherwise data, field names and field values are copied
// deeply, and the value copies are untracked because the duplicate owns them.
mxArray* mxDuplicateArray(const mxArray* a) {
    check(a, "mxDuplicateArray");
    if (a->sparse) {
        mxArray* d = mxCreateSparse(a->dims[0], a->dims[1], a->nzmax, a->complex ? mxCOMPLEX : mxREAL);
        std::memcpy(d->data, a->data, a->nzmax * element_size(a->cls, a->complex));
        return d;
    }
    mxArray* d = new_array(a->cls, a->complex, a->dims);
    if (a->data != nullptr)
        std::memcpy(d->data, a->data, count_elements(a->dims) * element_size(a->cls, a->complex));
    d->fields = a->fields;
    d->values.reserve(a->values.size());
    for (mxArray* v : a->values) {
        mxArray* c = v == nullptr ? nullptr : mxDuplicateArray(v);
        if (c != nullptr) untrack(c);
        d->values.push_back(c);
    }
    return d;
}
void mxDestroyArray(mxArray* a) {
    if (a != nullptr) destroy(a);
}

mxClassID mxGetClassID(const mxArray* a) { return check(a, "mxGetClassID")->cls; }
const char* mxGetClassName(const mxArray* a) {
    static const char* const names[] = {"unknown", "cell", "struct", "logical", "char", "void",
                                        "double", "single", "int8", "uint8", "int16", "uint16",
                                        "int32", "uint32", "int64", "uint64", "function_handle"};
    // The table is indexed by the enum value, so its order must follow mxClassID.
    return names[check(a, "mxGetClassName")->cls];
}
bool mxIsStruct(const mxArray* a) { return check(a, "mxIsStruct")->cls == mxSTRUCT_CLASS; }
bool mxIsNumeric(const mxArray* a) { return is_numeric_class(check(a, "mxIsNumeric")->cls); }
bool mxIsComplex(const mxArray* a) { return check(a, "mxIsComplex")->complex; }
bool mxIsDouble(const mxArray* a) { return check(a, "mxIsDouble")->cls == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray* a) { return check(a, "mxIsSingle")->cls == mxSINGLE_CLASS; }
bool mxIsChar(const mxArray* a) { return check(a, "mxIsChar")->cls == mxCHAR_CLASS; }
bool mxIsLogical(const mxArray* a) { return check(a, "mxIsLogical")->cls == mxLOGICAL_CLASS; }
bool mxIsCell(const mxArray* a) { return check(a, "mxIsCell")->cls == mxCELL_CLASS; }
bool mxIsEmpty(const mxArray* a) { return count_elements(check(a, "mxIsEmpty")->dims) == 0; }
bool mxIsSparse(const mxArray* a) { return check(a, "mxIsSparse")->sparse; }
size_t mxGetM(const mxArray* a) { return check(a, "mxGetM")->dims[0]; }
// Multiplies every dimension after the first, e.g. 2 x 3 x 4 gives 12, so M * N is the element
// count.
size_t mxGetN(const mxArray* a) {
    check(a, "mxGetN");
    std::size_t n = 1;
    for (std::size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
    return n;
}
size_t mxGetNumberOfElements(const mxArray* a) { return count_elements(check(a, "mxGetNumberOfElements")->dims); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return check(a, "mxGetNumberOfDimensions")->dims.size(); }
// Uses the same normalisation as new_array. A 2 x 3 double (48 bytes) may become 3 x 2, 6 x 1 or 1
// x 1, but not 4 x 2 (64 bytes). An empty shape skips the size check, and data that is not
// registered fails any other shape.
int mxSetDimensions(mxArray* a, const mwSize* dims, mwSize ndim) {
    check(a, "mxSetDimensions");
    if (a->cls == mxSTRUCT_CLASS || a->cls == mxCELL_CLASS || a->sparse)
        fail("mxSetDimensions: this host sets the dimensions of full numeric, char and logical arrays only.");
    std::vector<mwSize> d(dims, dims + ndim);
    while (d.size() < 2) d.push_back(d.empty() ? 0 : 1);
    while (d.size() > 2 && d.back() == 1) d.pop_back();
    // As in MATLAB the data stays as it is; a block too small for the new
    // dimensions would be read past its end, so it is refused here.
    const std::size_t bytes = count_elements(d) * element_size(a->cls, a->complex);
    const auto block = state().blocks.find(a->data);
    if (bytes > 0 && (block == state().blocks.end() || block->second.size < bytes))
        fail("mxSetDimensions: the array's data is smaller than the new dimensions need.");
    a->dims = std::move(d);
    return 0;
}
// The pointer goes into the dims vector, which mxSetDimensions replaces.
const mwSize* mxGetDimensions(const mxArray* a) { return check(a, "mxGetDimensions")->dims.data(); }

// Converts the first element by class: char gives its code unit, logical gives 0 or 1, and complex
// data gives the real part because it comes first in each pair.
double mxGetScalar(const mxArray* a) {
    check(a, "mxGetScalar");
    if (a->data == nullptr || count_elements(a->dims) == 0)
        fail("mxGetScalar: argument must be a non-empty numeric, logical or char array.");
    switch (a->cls) {
        case mxDOUBLE_CLASS: return scalar_of<double>(a->data);
        case mxSINGLE_CLASS: return scalar_of<float>(a->data);
        case mxINT8_CLASS: return scalar_of<int8_t>(a->data);
        case mxUINT8_CLASS: return scalar_of<uint8_t>(a->data);
        case mxINT16_CLASS: return scalar_of<int16_t>(a->data);
        case mxUINT16_CLASS: return scalar_of<uint16_t>(a->data);
        case mxINT32_CLASS: return scalar_of<int32_t>(a->data);
        case mxUINT32_CLASS: return scalar_of<uint32_t>(a->data);
        case mxINT64_CLASS: return scalar_of<int64_t>(a->data);
        case mxUINT64_CLASS: return scalar_of<uint64_t>(a->data);
        case mxCHAR_CLASS: return scalar_of<char16_t>(a->data);
        case mxLOGICAL_CLASS: return scalar_of<unsigned char>(a->data);
        default: fail("mxGetScalar: argument must be a non-empty numeric, logical or char array.");
    }
}
double* mxGetPr(const mxArray* a) {
    if (check(a, "mxGetPr")->cls != mxDOUBLE_CLASS) fail("mxGetPr: array is not of class double.");
    // The interleaved-complex API refuses complex arrays here (mxGetComplexDoubles reads them).
    if (a->complex) fail("mxGetPr: array is complex; use mxGetComplexDoubles.");
    return static_cast<double*>(a->data);
}
void* mxGetData(const mxArray* a) { return check(a, "mxGetData")->data; }
// Returns null for the wrong class rather than failing, as mxGetSingles does too, unlike
// mxGetComplexDoubles.
mxDouble* mxGetDoubles(const mxArray* a) {
    check(a, "mxGetDoubles");
    if (a->cls != mxDOUBLE_CLASS || a->complex) return nullptr;
    return static_cast<double*>(a->data);
}
mxSingle* mxGetSingles(const mxArray* a) {
    check(a, "mxGetSingles");
    if (a->cls != mxSINGLE_CLASS || a->complex) return nullptr;
    return static_cast<float*>(a->data);
}
mxComplexDouble* mxGetComplexDoubles(const mxArray* a) {
    check(a, "mxGetComplexDoubles");
    if (a->cls != mxDOUBLE_CLASS || !a->complex) fail("mxGetComplexDoubles: array is not complex double.");
    return static_cast<mxComplexDouble*>(a->data);
}
// The new block is adopted first, so a block that is unregistered or already owned fails before
// anything changes. The old data is disowned rather than freed, and null data leaves the array
// without any. Every path that does not fail returns 1.
static int replace_data(mxArray* a, void* data, bool complex, const char* who) {
    check(a, who);
    if (a->cls != mxDOUBLE_CLASS || a->complex != complex) fail(std::string(who) + ": wrong array class.");
    if (data != nullptr) adopt_block(data);
    disown_block(a->data);
    a->data = data;
    return 1;
}
int mxSetDoubles(mxArray* a, mxDouble* data) { return replace_data(a, data, false, "mxSetDoubles"); }
int mxSetComplexDoubles(mxArray* a, mxComplexDouble* data) {
    return replace_data(a, data, true, "mxSetComplexDoubles");
}
// Returns 1 for a non-char array or a short buffer. "abc" needs length 4 for its terminating NUL,
// and each code unit is narrowed to char.
int mxGetString(const mxArray* a, char* buffer, mwSize length) {
    check(a, "mxGetString");
    if (a->cls != mxCHAR_CLASS) return 1;
    std::size_t n = count_elements(a->dims);
    // A buffer too short leaves it untouched, as the hosts we mirror do.
    if (length == 0 || n + 1 > length) return 1;
    const char16_t* c = static_cast<const char16_t*>(a->data);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(c[i]);
    buffer[n] = '\0';
    return 0;
}

mxChar* mxGetChars(const mxArray* a) {
    if (check(a, "mxGetChars")->cls != mxCHAR_CLASS) return nullptr;
    return static_cast<mxChar*>(a->data);
}

int mxGetNumberOfFields(const mxArray* a) { return static_cast<int>(check(a, "mxGetNumberOfFields")->fields.size()); }
// Linear search returning the first match, or -1 when the name is absent.
int mxGetFieldNumber(const mxArray* a, const char* name) {
    check(a, "mxGetFieldNumber");
    for (std::size_t i = 0; i < a->fields.size(); ++i)
        if (a->fields[i] == name) return static_cast<int>(i);
    return -1;
}
const char* mxGetFieldNameByNumber(const mxArray* a, int number) {
    check(a, "mxGetFieldNameByNumber");
    if (number < 0 || static_cast<std::size_t>(number) >= a->fields.size()) return nullptr;
    return a->fields[number].c_str();
}
// Returns null for a non-structure or an out-of-range index rather than failing.
mxArray* mxGetFieldByNumber(const mxArray* a, mwIndex index, int number) {
    check(a, "mxGetFieldByNumber");
    std::size_t nf = a->fields.size();
    if (a->cls != mxSTRUCT_CLASS || number < 0 || static_cast<std::size_t>(number) >= nf ||
        index >= count_elements(a->dims))
        return nullptr;
    return a->values[index * nf + number];
}
// An unknown name gives -1, which comes back as null.
mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name) {
    return mxGetFieldByNumber(a, index, mxGetFieldNumber(a, name));
}
void mxSetField(mxArray* a, mwIndex index, const char* name, mxArray* value) {
    int k = mxGetFieldNumber(a, name);
    if (k < 0) {
        // Adding a field, as MATLAB's mxAddField would, keeps tests short.
        std::size_t n = count_elements(a->dims), nf = a->fields.size();
        std::vector<mxArray*> values;
        for (std::size_t e = 0; e < n; ++e) {
            for (std::size_t f = 0; f < nf; ++f) values.push_back(a->values[e * nf + f]);
            values.push_back(nullptr);
        }
        a->fields.emplace_back(name);
        a->values.swap(values);
        k = static_cast<int>(nf);
    }
    set_value(a, index, k, value);
}
void mxSetFieldByNumber(mxArray* a, mwIndex index, int number, mxArray* value) {
    set_value(a, index, number, value);
}

double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
// The gap between 1 and the next double, 2^-52, about 2.22e-16.
double mxGetEps(void) { return std::numeric_limits<double>::epsilon(); }

}  // extern "C"
