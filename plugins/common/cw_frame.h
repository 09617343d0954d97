// The frame shared by the CW field plug-ins (floatwave, lanewave, taperwave):
// argument checks, reading the transducer array into elements, the output and
// the running of one field operation per element.
#ifndef QUARN_PLUGINS_CW_FRAME_H
#define QUARN_PLUGINS_CW_FRAME_H

#include "mex.h"

#include <vector>

class Transducer;
class CoordinateGrid;

// Owning list of the call's elements; deletes them when cleared or destroyed.
class ElementList {
public:
    ElementList() = default;
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;
    ~ElementList() { clear(); }
    void reserve(std::size_t n) { items_.reserve(n); }
    void push_back(Transducer* t) { items_.push_back(t); }
    void clear();
    std::size_t size() const { return items_.size(); }
    Transducer* operator[](std::size_t i) const { return items_[i]; }

private:
    std::vector<Transducer*> items_;
};

// Reads structure element i of the CW transducer array, creates its element,
// appends it to the list and places it; refuses the call on a bad element (a
// shape text that differs from every code in some character, a NUL included;
// geometry, "amplitude", "phase", "center" or "euler" values that are not
// finite; a "center" or "euler" that is not three values, a row or a column)
// after deleting the elements made so far.
void read_transducer_array(const mxArray* array, int i, ElementList& elements);

// Creates the complex output in *out (nx x ny x nz for a lattice, npoints x 1 for a
// point list) and two zero-filled real sums of its shape in sums; returns their data.
void create_cw_output(const CoordinateGrid& grid, mxArray** out, mxArray* sums[2], double** real_sum,
                      double** imag_sum);

// The refusal of a field that holds a value that is not a finite number.
extern const char* const kNotFiniteField;

// Ends the call with kNotFiniteField when a sum holds a value that is not a
// finite number.  Otherwise interleaves the two sums into the complex output
// *out and releases them; where
// the host would narrow that output to a real array (all imaginary parts zero,
// in Octave) the real sum replaces it instead, as the same real array without
// the host's complex copy.
void hand_back_cw_output(mxArray* sums[2], mxArray** out);

// Returns for status 0; ends the call with the status's message otherwise.
void report_field_status(int status);

// The differences between the three CW plug-ins.
struct CwPlugin {
    int (Transducer::*operation)();
    int min_args;                    // the display flag may follow
    const char* count_message;
    const char* frequency_message;
    bool apodization_selector;       // argument 6 selects the radial weighting (taperwave)
    bool progress_lines;             // the display flag also prints progress (taperwave)
};

// One call of a CW plug-in.  Beyond the fixed argument checks it refuses a
// medium that check_attenuating_medium refuses and a frequency that is not finite.
void run_cw_plugin(const CwPlugin& plugin, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#endif
