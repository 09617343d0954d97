#include "arguments.h"

#include "core/mex_values.h"
#include "core/numeric_helpers.h"

#include "transducers/circular_transducer.h"
#include "transducers/rectangular_transducer.h"
#include "transducers/ring_transducer.h"
#include "transducers/spherical_ring_transducer.h"
#include "transducers/spherical_cap.h"
#include "transducers/spherical_transducer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

const char* const kNotFiniteNumber = "must be a finite number.";
const char* const kNotFiniteNumbers = "must hold finite numbers.";
const char* const kFiniteOrNaNNumbers = "must hold finite numbers or NaN.";

std::string field_number(const mxArray* s, int item, const char* field, const std::string& what, double* value) {
    const mxArray* v = mxGetField(s, static_cast<mwIndex>(item), field);
    NumberFault fault = read_number(v, value);
    if (fault == NumberFault::none) return "";
    if (fault == NumberFault::not_one && mxIsEmpty(v)) fault = NumberFault::not_numeric;
    return field_message(what, item, field, number_fault_text(fault, v).c_str());
}

TripleFault read_triple(const mxArray* s, int item, const char* field, double out[3]) {
    return read_triple_value(mxGetField(s, static_cast<mwIndex>(item), field), out);
}

std::string triple_problem(TripleFault fault, const mxArray* s, int item, const char* field) {
    return triple_fault_text(fault, mxGetField(s, static_cast<mwIndex>(item), field));
}

double read_argument(const mxArray* a, const char* name, const char* generic) {
    double value = 0.0;
    const NumberFault fault = read_number(a, &value);
    if (fault == NumberFault::none) return value;
    if (generic != nullptr && (fault != NumberFault::not_one || mxIsEmpty(a))) mexErrMsgTxt(generic);
    mexErrMsgTxt((std::string(name) + " " + number_fault_text(fault, a)).c_str());
    std::abort();  // not reached: the host ends the call
}

namespace {

std::string number_text(double v, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

}  // namespace

void distinct_number_texts(double a, double b, std::string* a_text, std::string* b_text) {
    int digits = 6;
    // 17 significant digits tell any two different doubles apart.
    while (digits < 17 && a != b && number_text(a, digits) == number_text(b, digits)) ++digits;
    *a_text = number_text(a, digits);
    *b_text = number_text(b, digits);
}

std::string relative_difference_text(double a, double b) {
    if (a == b || number_text(a, 6) != number_text(b, 6)) return "";
    return "; relative difference " + number_text((a - b) / std::fabs(b), 2);
}

const char* geometry_problem(const ShapeCode& code, int f, double v) {
    const bool flat = code.shape == ElementShape::circ || code.shape == ElementShape::ring ||
                      code.shape == ElementShape::rect;
    if (flat) return v < 0.0 ? "must not be negative." : nullptr;
    const int curvature = code.shape == ElementShape::shel ? 1 : 2;
    return f == curvature && !spherical_cap::curvature_in_range(v) ? spherical_cap::curvature_problem() : nullptr;
}

namespace {

// v truncated toward zero to 32 bits; NaN and values whose truncation does not
// fit read as the most negative integer, as the processor's own conversion
// gives them, so that a range check after it refuses them (the conversion is
// never undefined).
int truncate_to_int32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return -2147483647 - 1;
    return static_cast<int>(v);
}

// v with the fewest significant digits that read back as v, so that a value
// refused for its fraction shows that fraction (1000000000.5, not 1e+09).
std::string exact_number_text(double v) {
    int digits = 1;
    while (digits < 17 && std::strtod(number_text(v, digits).c_str(), nullptr) != v) ++digits;
    return number_text(v, digits);
}

}  // namespace

int read_count(double v, const char* name, int least, int most) {
    if (most == std::numeric_limits<int>::max() && v >= 2147483648.0) {
        const std::string text = std::string(name) + " is too large: it must be less than 2147483648.";
        mexErrMsgTxt(text.c_str());
    }
    const int count = truncate_to_int32(v);
    // A fraction would be dropped without a word: 4.5 would answer as 4.
    if (count >= least && count <= most && v != static_cast<double>(count)) {
        const std::string text = std::string(name) + " must be a whole number, not " + exact_number_text(v) + ".";
        mexErrMsgTxt(text.c_str());
    }
    return count;
}

bool has_scalar(const mxArray* a) {
    return a != nullptr && (mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a)) && !mxIsEmpty(a);
}

bool display_flag_set(const mxArray* a) { return has_scalar(a) && mxGetScalar(a) != 0.0; }

std::string field_message(const std::string& what, int item, const char* field, const char* problem) {
    return what + " " + std::to_string(static_cast<long long>(item) + 1) + ": field \"" + field + "\" " + problem;
}

namespace {

const ShapeCode kShapeCodes[] = {
    {"circ", ElementShape::circ, 1, {"radius", nullptr, nullptr}},
    {"ring", ElementShape::ring, 2, {"inner_radius", "outer_radius", nullptr}},
    {"rect", ElementShape::rect, 2, {"width", "height", nullptr}},
    {"shel", ElementShape::shel, 2, {"radius", "rad_curvature", nullptr}},
    {"sph ring", ElementShape::sph_ring, 3, {"inner_radius", "outer_radius", "geometric_focus"}},
};

// The longest shape text that is read (a buffer of 10 with its terminator).
const std::size_t kLongestShape = 9;

}  // namespace

bool read_shape_text(const mxArray* v, std::string* text) {
    if (v == nullptr || !mxIsChar(v)) return false;
    const std::size_t n = mxGetNumberOfElements(v);
    if (n > kLongestShape) return false;
    const mxChar* c = mxGetChars(v);
    text->clear();
    // Stored column by column, the characters of ['rc'; 'et'] or of a column
    // 'rect' would spell a code.  Such an array names no shape: it reads as its
    // size, "2x2 char array", which no code equals.
    const mwSize* dims = mxGetDimensions(v);
    const mwSize nd = mxGetNumberOfDimensions(v);
    bool single_row = dims[0] == 1;
    for (mwSize d = 2; d < nd; ++d) single_row = single_row && dims[d] == 1;
    if (n > 0 && !single_row) {
        for (mwSize d = 0; d < nd; ++d)
            *text += (d == 0 ? "" : "x") + std::to_string(static_cast<long long>(dims[d]));
        *text += " char array";
        return true;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // A character beyond one byte cannot be part of a code; it is kept as
        // '?' so that it neither matches nor aliases a code's letter.
        const unsigned long u = static_cast<std::make_unsigned_t<mxChar>>(c[i]);
        text->push_back(u > 0xFF ? '?' : static_cast<char>(u));
    }
    return true;
}

const ShapeCode* find_shape_code(const std::string& text) {
    for (const ShapeCode& s : kShapeCodes)
        if (text == s.code) return &s;
    return nullptr;
}

Transducer* new_shape_element(const ShapeCode& code, const double* g) {
    switch (code.shape) {
        case ElementShape::circ: return new CircularTransducer(g[0]);
        case ElementShape::ring: return new RingTransducer(g[0], g[1]);
        case ElementShape::rect: return new RectangularTransducer(g[0], g[1]);
        case ElementShape::shel: return new SphericalTransducer(g[0], g[1]);
        case ElementShape::sph_ring: return new SphericalRingTransducer(g[0], g[1], g[2]);
    }
    return nullptr;  // not reached: every shape is listed
}

std::string printable_text(const std::string& text) {
    std::string shown;
    for (char ch : text) {
        if (ch == '\0') shown += "\\0";
        else shown += ch;
    }
    return shown;
}
