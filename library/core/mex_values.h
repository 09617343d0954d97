// Reading numbers from the caller's arrays: one reader for every value the
// plug-ins take as one real number, whatever its numeric class.
//
// A value reads as one real number when it is a full (not sparse) numeric or
// logical array of exactly one element that is not complex, or complex with a
// zero imaginary part; its value is the double value of that element
// (double, single, the integer classes and logical alike).  A complex value
// with a non-zero imaginary part would otherwise be read as its real part, and
// a vector as its first element, answering another question than the caller's.
// Arrays follow the same rule: complex ones whose imaginary parts are all zero
// are read as their real parts (MATLAB keeps complex(x, 0) complex).
#ifndef QUARN_CORE_MEX_VALUES_H
#define QUARN_CORE_MEX_VALUES_H

#include "mex.h"

#include <string>
#include <vector>

// Why a value is not one real number.
enum class NumberFault {
    none,
    missing,      // no array (an absent or unset structure field)
    not_numeric,  // a structure, cell, text, function handle or sparse array
    complex,      // a non-zero imaginary part
    not_one,      // more or fewer than one element
};

// Reads a as one real number into *value (left unchanged on a fault).
NumberFault read_number(const mxArray* a, double* value);

// The text that follows a value's name in its refusal: "is missing.",
// "must be a number.", "must be a real number, not a complex one.",
// "must be one number, not a 1 x 2 array." (the array's size filled in).
std::string number_fault_text(NumberFault fault, const mxArray* a);

// Reads the values of a (a full numeric or logical array, real or complex with
// every imaginary part zero) as doubles into *values, in the array's order.
// NumberFault::not_one is never returned: any count is read.
NumberFault read_numbers(const mxArray* a, std::vector<double>* values);

// Why a value is not three numbers (a position, Euler angles, lattice steps).
enum class TripleFault {
    none,
    missing,     // no array
    not_real,    // not real numbers (another class, a non-zero imaginary part, sparse) or fewer than three
    not_three,   // more than three values, or three that are not a row or a column
    not_finite,  // a value that is not a finite number
};

// Reads a as three finite numbers of any class read_numbers reads, given as a
// row or a column, into out (left unchanged on a fault).  A fourth value would
// be ignored, and a matrix or an array of more dimensions read in storage
// order as another triple than any of its rows.
TripleFault read_triple_value(const mxArray* a, double out[3]);

// The text that follows a value's name in the refusal of fault: "is missing.",
// "must hold three real values.", "must hold three values, a row or a column,
// not a 1 x 4 array." (a's size filled in) or "must hold three finite numbers.".
std::string triple_fault_text(TripleFault fault, const mxArray* a);

// The text that follows an array's name when read_numbers refuses it with
// fault: "must be a full array, not a sparse one.", "must hold real numbers,
// not a cell array." (a's class filled in) or "must hold real numbers, not
// complex ones."; "is missing." for no array.
std::string numbers_fault_text(NumberFault fault, const mxArray* a);

// The relative precision of a's numeric class: the machine epsilon of double
// (also for a missing array) or single; 0 for the integer classes and logical,
// which hold their values exactly.
double class_precision(const mxArray* a);

// The size of a as "M x N" (or "M x N x P ..."), for messages.
std::string array_size_text(const mxArray* a);

// For an argument that is one structure (a medium, a coordinate grid): "" when
// a has at most one element, otherwise "<name> must be one structure, not a
// 1 x 2 structure array.".  Reading only its first element would answer for
// another structure than the caller gave.
std::string several_structures_text(const char* name, const mxArray* a);

#endif
