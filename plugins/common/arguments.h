// Small readers of gateway arguments shared by the plug-ins.
#ifndef QUARN_PLUGINS_ARGUMENTS_H
#define QUARN_PLUGINS_ARGUMENTS_H

#include "core/mex_values.h"
#include "mex.h"

#include <limits>
#include <string>

class Transducer;
struct ShapeCode;

// A count argument's value v (ndiv, the number of A-lines, dec_factor, a
// selector, an iteration count) as a 32-bit integer, for a count whose caller
// accepts least to most and refuses other values with messages of its own.
// Refused here, naming the count:
// - for a count without an upper bound of its own (most left at its default),
//   a value of 2^31 or more, infinity included: "<name> is too large: it must
//   be less than 2147483648.";
// - a value that is not a whole number but lies within the count's range once
//   truncated toward zero: "<name> must be a whole number, not 4.5." (the value
//   with the digits that tell it apart).
// Any other value is returned truncated toward zero, for the caller's range
// refusal: NaN and values beyond the 32-bit range as the most negative integer.
// Whole values return themselves, whatever the class they were given in.
int read_count(double v, const char* name, int least, int most = std::numeric_limits<int>::max());

// True for a non-empty numeric, logical or char array, whose first element
// mxGetScalar can read.
bool has_scalar(const mxArray* a);

// The deprecated display flag: set when it holds a value that is not 0 (NaN counts as set).
bool display_flag_set(const mxArray* a);

// The text of a structure element's field about one item, item counted from 0:
// "<what> <item + 1>: field "<field>" <problem>".
std::string field_message(const std::string& what, int item, const char* field, const char* problem);

// Reads field of structure element item (counted from 0) of s as one real
// number (read_number) into *value.  Returns "" when it is one, otherwise the
// refusal: field_message(what, item, field, problem) with the problem of
// number_fault_text (an empty array counting as "must be a number.").
std::string field_number(const mxArray* s, int item, const char* field, const std::string& what, double* value);

// Reads field of structure element item (counted from 0) of s as three finite
// numbers (read_triple_value: a row or a column) into out.
TripleFault read_triple(const mxArray* s, int item, const char* field, double out[3]);

// The text that follows the field's name in the refusal of fault
// (triple_fault_text of the field's value).
std::string triple_problem(TripleFault fault, const mxArray* s, int item, const char* field);

// Two numbers a refusal compares, as texts: each "%g" with the fewest
// significant digits, 6 to 17, at which the two texts differ (6 when the
// numbers are equal), so that two different numbers never read alike.
void distinct_number_texts(double a, double b, std::string* a_text, std::string* b_text);

// "; relative difference <(a - b) / |b|>" when a and b differ but read alike at
// 6 significant digits (the many digits of distinct_number_texts then show
// where, this how much), otherwise "".
std::string relative_difference_text(double a, double b);

// An argument read as one real number (read_number).  Any other value ends the
// call: with generic, when given, for the missing, non-numeric, empty and
// complex cases (an argument's own message of long standing), otherwise with
// "<name> " and the problem of number_fault_text.
double read_argument(const mxArray* a, const char* name, const char* generic = nullptr);

// The problem of geometry value v, field f of code's fields, or null: a flat
// element's (disc, ring, rectangle) sizes cannot be negative ("must not be
// negative."), and a spherical element's radius of curvature must lie within
// the range of its formulas.
const char* geometry_problem(const ShapeCode& code, int f, double v);

// The problem texts of field_message for values that are not finite.
extern const char* const kNotFiniteNumber;   // one scalar
extern const char* const kNotFiniteNumbers;  // a per-A-line vector
extern const char* const kFiniteOrNaNNumbers;  // a per-A-line amplitude vector (NaN: not taking part)


// The element geometries a transducer array names in its "shape" field.
enum class ElementShape { circ, ring, rect, shel, sph_ring };

// A shape code and the geometry fields its element reads, in order.
struct ShapeCode {
    const char* code;
    ElementShape shape;
    int field_count;
    const char* fields[3];
};

// The "shape" value v read whole: false when it is not a character array of
// at most 9 characters.  Every character counts, a NUL character included, so
// that only a text equal to a code in every character names it.  A non-empty
// array that is not a single row (more rows, or a third dimension) reads as
// its size, for example "4x1 char array", which names no code.
bool read_shape_text(const mxArray* v, std::string* text);

// The code equal to text, compared whole and case-sensitive; null for any
// other text.
const ShapeCode* find_shape_code(const std::string& text);

// A new element of code's shape with its geometry values g (code->field_count
// of them, in the order of code->fields); amplitude 1 and phase 0 until set.
Transducer* new_shape_element(const ShapeCode& code, const double* g);

// text for a printed line: each NUL character shown as \0.
std::string printable_text(const std::string& text);

#endif
