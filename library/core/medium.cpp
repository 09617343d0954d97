/*
 * Builds a Medium from the caller's medium structure. The default constructor zeroes every member.
 * The structure constructor first checks that all nine named fields exist and that the argument
 * has exactly one element. It then reads each field as one real number through read_field, which
 * ends the call with a message naming the field on any fault. _f0, _fs and _powerlawcoeff are not
 * read from the structure, so they keep the zero the default constructor gives them.
 */
#include "core/medium.h"

#include "core/mex_values.h"

#include <string>

namespace {

const char* const kFields[] = {"soundspeed",          "density",           "attenuationdBcmMHz",
                               "bloodperfusion",      "specificheat",      "specificheatofblood",
                               "thermalconductivity", "nonlinearityparameter", "powerlawexponent"};

const char kMalformed[] =
    "Medium object is not structured correctly. Please see the documentation for the correct structure.";

// One real number (a complex value or several values name the field too).
double read_field(const mxArray* s, const char* name) {
    const mxArray* v = mxGetField(s, 0, name);
    const std::string field = std::string("Medium field \"") + name + "\" ";
    // Text, cell, missing and empty fields get this message of their own before read_number runs.
    // Sparse, complex or multi-element numeric fields pass this test and are refused by
    // read_number with its fault text.
    if (v == nullptr || !(mxIsNumeric(v) || mxIsLogical(v)) || mxIsEmpty(v))
        mexErrMsgTxt((field + "must hold a numeric value.").c_str());
    double value = 0.0;
    const NumberFault fault = read_number(v, &value);
    // A 1 x 2 density, for example, ends the call with: Medium field "density" must be one number,
    // not a 1 x 2 array.
    if (fault != NumberFault::none) mexErrMsgTxt((field + number_fault_text(fault, v)).c_str());
    return value;
}

}  // namespace

// The structure constructor delegates here, so the members it does not read start at zero.
Medium::Medium()
    : _f0(0.0), _fs(0.0), _soundspeed(0.0), _dBcmMHz(0.0), _powerlawcoeff(0.0), _rho_density(0.0),
      _ct(0.0), _cb(0.0), _wb(0.0), _b(0.0), _kappa(0.0), _beta(0.0) {}

Medium::Medium(mxArray const** s) : Medium() {
    // Every field's presence is checked before any value is read, so a missing field ends the call
    // with kMalformed rather than a field message. Extra fields are ignored.
    for (const char* name : kFields)
        if (mxGetFieldNumber(*s, name) == -1) mexErrMsgTxt(kMalformed);
    // Element 0 is read; an empty structure array has none, and one of several
    // elements would be read as its first alone.
    if (mxGetNumberOfElements(*s) == 0) mexErrMsgTxt(kMalformed);
    // The text is empty for at most one element; the zero-element case was refused just above.
    const std::string several = several_structures_text("Medium", *s);
    if (!several.empty()) mexErrMsgTxt(several.c_str());
    // The fields are read in this order, so when several are bad, the first one in this sequence
    // is the one reported.
    _soundspeed = read_field(*s, "soundspeed");
    _rho_density = read_field(*s, "density");
    _dBcmMHz = read_field(*s, "attenuationdBcmMHz");
    _wb = read_field(*s, "bloodperfusion");
    _ct = read_field(*s, "specificheat");
    _cb = read_field(*s, "specificheatofblood");
    _kappa = read_field(*s, "thermalconductivity");
    _beta = read_field(*s, "nonlinearityparameter");
    _b = read_field(*s, "powerlawexponent");
}

void Medium::mexDebug() const {
    mexPrintf("f0 (_f0): %f\n", _f0);
    mexPrintf("fs (_fs): %f\n", _fs);
    mexPrintf("soundspeed (_soundspeed): %f\n", _soundspeed);
    mexPrintf("attenuation (_dBcmMHz): %f\n", _dBcmMHz);
    mexPrintf("power law coefficient (_powerlawcoeff): %f\n", _powerlawcoeff);
    mexPrintf("density (_rho_density): %f\n", _rho_density);
    mexPrintf("specific heat(_ct): %f\n", _ct);
    mexPrintf("blood perfusion (_wb): %f\n", _wb);
    mexPrintf("power law exponent (_b): %f\n", _b);
    mexPrintf("thermal conductivity (_kappa): %f\n", _kappa);
    mexPrintf("nonlinearity param (_beta): %f\n", _beta);
}
