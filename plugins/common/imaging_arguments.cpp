#include "imaging_arguments.h"

#include "arguments.h"

#include "core/excitation_function.h"
#include "core/scatterer.h"
#include "core/transducer.h"
#include "transducers/circular_transducer.h"
#include "transducers/rectangular_transducer.h"
#include "transducers/ring_transducer.h"
#include "transducers/spherical_ring_transducer.h"
#include "transducers/spherical_transducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A numeric, non-complex array with at least one value.
bool is_real_number(const mxArray* a) {
    return a != nullptr && mxIsNumeric(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) >= 1;
}

// Element i's field name as a real scalar; a missing or unusable value ends the
// call with a message naming the field.
double field_scalar(const mxArray* s, mwIndex i, const char* name, const char* what) {
    const mxArray* v = mxGetField(s, i, name);
    if (!is_real_number(v)) {
        std::string text = std::string(what) + " field \"" + name + "\" is missing or not a real number.\n";
        mexErrMsgTxt(text.c_str());
    }
    return mxGetScalar(v);
}

// Element i's field name as three real doubles (a position or Euler angles).
double* field_triple(const mxArray* s, mwIndex i, const char* name) {
    const mxArray* v = mxGetField(s, i, name);
    // A sparse array stores only its nonzero values: its data cannot be read as
    // three consecutive doubles.
    if (v == nullptr || !mxIsDouble(v) || mxIsComplex(v) || mxIsSparse(v) || mxGetNumberOfElements(v) < 3) {
        std::string text = std::string("Transducer field \"") + name + "\" must hold three real numbers.\n";
        mexErrMsgTxt(text.c_str());
    }
    return mxGetPr(v);
}

int element_count(const mxArray* a) {
    const std::size_t n = mxGetNumberOfElements(a);
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(n);
}

// The per-A-line vector of element e (amplitudes or time delays): refuses a count
// other than nal and values that are not real doubles.
const double* per_aline_values(const mxArray* a, mwIndex e, const char* name, int nal, const char* count_message,
                               bool print_counts, const char* class_message) {
    const mxArray* v = mxGetField(a, e, name);
    const std::size_t count = v == nullptr ? 0 : mxGetNumberOfElements(v);
    if (count != static_cast<std::size_t>(nal)) {
        if (print_counts) mexPrintf("%d amplitudes and %d A-lines\n", static_cast<int>(count), nal);
        mexErrMsgTxt(count_message);
    }
    // Read as nal consecutive doubles, which a sparse array does not hold.
    if (!mxIsDouble(v) || mxIsComplex(v) || mxIsSparse(v)) mexErrMsgTxt(class_message);
    return mxGetPr(v);
}

Transducer* create_element(const mxArray* a, mwIndex e, const char* shape) {
    const char* what = "Transducer";
    if (std::strcmp(shape, "circ") == 0) {
        double radius = field_scalar(a, e, "radius", what);
        return new CircularTransducer(radius);
    }
    if (std::strcmp(shape, "ring") == 0) {
        double inner = field_scalar(a, e, "inner_radius", what);
        double outer = field_scalar(a, e, "outer_radius", what);
        return new RingTransducer(inner, outer);
    }
    if (std::strcmp(shape, "rect") == 0) {
        double width = field_scalar(a, e, "width", what);
        double height = field_scalar(a, e, "height", what);
        return new RectangularTransducer(width, height);
    }
    if (std::strcmp(shape, "shel") == 0) {
        double radius = field_scalar(a, e, "radius", what);
        double roc = field_scalar(a, e, "rad_curvature", what);
        return new SphericalTransducer(radius, roc);
    }
    if (std::strcmp(shape, "sph ring") == 0) {
        double inner = field_scalar(a, e, "inner_radius", what);
        double outer = field_scalar(a, e, "outer_radius", what);
        double focus = field_scalar(a, e, "geometric_focus", what);
        return new SphericalRingTransducer(inner, outer, focus);
    }
    mexErrMsgTxt("Invalid transducer shape identifier.\n");
    return nullptr;  // not reached: the call has ended
}

std::size_t table_entries(const ImagingSide& side, int nal) {
    const std::int64_t entries = static_cast<std::int64_t>(nal) * side.count;
    return entries > 0 ? static_cast<std::size_t>(entries) : 1;
}

// Takes the side's two tables, not yet written: a mistyped number of A-lines
// is refused by the readers before the memory is touched.
void take_tables(ImagingSide& side, int nal) {
    const std::int64_t entries = static_cast<std::int64_t>(nal) * side.count;
    if (entries > std::numeric_limits<int>::max())
        mexErrMsgTxt("Number of A-lines times number of transducer elements exceeds 2147483647.\n");
    const std::size_t n = table_entries(side, nal);
    side.amplitudes = static_cast<double*>(mxMalloc(n * sizeof(double)));
    side.delays = static_cast<double*>(mxMalloc(n * sizeof(double)));
}

// An array without "amplitude" or "time_delay" leaves every element of the side
// at amplitude 1 and delay 0 in every A-line.
void fill_absent_tables(ImagingSide& side, int nal) {
    const std::size_t n = table_entries(side, nal);
    if (!side.amplitudes_given) std::fill(side.amplitudes, side.amplitudes + n, 1.0);
    if (!side.delays_given) std::fill(side.delays, side.delays + n, 0.0);
}

bool has_field(const mxArray* s, const char* name) { return mxIsStruct(s) && mxGetFieldNumber(s, name) >= 0; }

}  // namespace

ImagingSide::~ImagingSide() {
    for (Transducer* t : elements) delete t;
    if (amplitudes != nullptr) mxFree(amplitudes);
    if (delays != nullptr) mxFree(delays);
    for (ExcitationFunction* x : excitations) delete x;
}

ImagingCall::ImagingCall() = default;

ImagingCall::~ImagingCall() {
    for (Scatterer* s : scatterers) delete s;
}

void read_imaging_arguments(ImagingCall& call, int nlhs, int nrhs, const mxArray* prhs[],
                            const ImagingSignature& signature) {
    if (nlhs != 1 && nlhs != 2) mexErrMsgTxt("This function requires one or two output parameters.\n");
    if (nrhs < signature.min_arguments || nrhs > signature.max_arguments) mexErrMsgTxt(signature.count_message);

    if (!mxIsStruct(prhs[0])) mexErrMsgTxt("Transducer array must be a MATLAB structure.\n");
    call.transmit.count = element_count(prhs[0]);
    call.transmit.elements.reserve(static_cast<std::size_t>(call.transmit.count));
    call.transmit.excitations.reserve(static_cast<std::size_t>(call.transmit.count));

    if (!mxIsStruct(prhs[1])) mexErrMsgTxt("Transducer array must be a MATLAB structure.\n");
    call.receive.count = element_count(prhs[1]);
    call.receive.elements.reserve(static_cast<std::size_t>(call.receive.count));
    call.receive.excitations.reserve(static_cast<std::size_t>(call.receive.count));

    if (!mxIsStruct(prhs[2])) mexErrMsgTxt("Scatterer array must be a MATLAB structure.\n");
    read_scatterer_array(prhs[2], call.scatterers);

    if (!mxIsStruct(prhs[3])) mexErrMsgTxt("Medium must be a MATLAB structure.\n");
    call.medium = Medium(prhs + 3);
    call.density = mxGetScalar(mxGetField(prhs[3], 0, "density"));
    call.soundspeed = mxGetScalar(mxGetField(prhs[3], 0, "soundspeed"));

    if (!is_real_number(prhs[4])) mexErrMsgTxt("fs must be be a real number.\n");
    call.fs = mxGetScalar(prhs[4]);
    // Every sample index of the call is a time times fs.
    if (!(call.fs > 0.0) || !std::isfinite(call.fs)) mexErrMsgTxt("fs must be greater than 0.\n");
    call.dt = 1.0 / call.fs;

    if (!is_real_number(prhs[5])) mexErrMsgTxt("ndiv must be a real number.\n");
    call.ndiv = truncate_to_int32(mxGetScalar(prhs[5]));

    if (!is_real_number(prhs[6])) mexErrMsgTxt("Number of A-lines must be a real number.");
    call.nal = truncate_to_int32(mxGetScalar(prhs[6]));
    if (call.nal < 1) mexErrMsgTxt("Number of A-lines must be greater than zero.");

    if (!call.quadrature.allocate_memory(call.ndiv)) mexErrMsgTxt("Out of Memory");
    call.quadrature.gauss_quadrature();

    ExcitationFunction::excitation_vector(&call.transmit.excitations, prhs[7], call.transmit.count);
    ExcitationFunction::excitation_vector(&call.receive.excitations, prhs[8], call.receive.count);
}

int read_dec_factor(const mxArray* a) {
    const char* message = "dec_factor must be a real number greater than 1.\n";
    if (!is_real_number(a)) mexErrMsgTxt(message);
    const int dec = truncate_to_int32(mxGetScalar(a));
    if (dec < 1) mexErrMsgTxt(message);
    return dec;
}

void read_imaging_sides(ImagingCall& call, const mxArray* prhs[]) {
    call.transmit.sampled_excitation = has_field(prhs[7], "signal");
    call.receive.sampled_excitation = has_field(prhs[8], "signal");
    take_tables(call.transmit, call.nal);
    take_tables(call.receive, call.nal);
    call.transmit.largest_delay = read_imaging_transducer_array(call, prhs[0], call.transmit, true);
    call.receive.largest_delay = read_imaging_transducer_array(call, prhs[1], call.receive, false);
    // Defaults are written once both arrays have passed every check.
    fill_absent_tables(call.transmit, call.nal);
    fill_absent_tables(call.receive, call.nal);
}

double read_imaging_transducer_array(ImagingCall& call, const mxArray* a, ImagingSide& side, bool transmit) {
    const int n = side.count;
    const int nal = call.nal;
    if (side.amplitudes == nullptr || side.delays == nullptr) take_tables(side, nal);
    if (side.excitations.size() < static_cast<std::size_t>(n))
        mexErrMsgTxt("Excitation function must have either exactly one row or one row per element.");
    const bool amplitudes = has_field(a, "amplitude");
    const bool delays = has_field(a, "time_delay");
    side.amplitudes_given = amplitudes;
    side.delays_given = delays;
    double largest = 0.0;

    for (int e = 0; e < n; ++e) {
        const mwIndex ei = static_cast<mwIndex>(e);
        if (amplitudes) {
            const double* p = per_aline_values(
                a, ei, "amplitude", nal,
                transmit ? "Incorrect number of amplitude values.\n" : "Incorrect number of amplitude values.",
                transmit, "Transducer amplitudes must be real double values.\n");
            for (int k = 0; k < nal; ++k) side.amplitudes[side.index(k, e)] = p[k];
        }
        if (delays) {
            const double* d = per_aline_values(a, ei, "time_delay", nal, "Incorrect number of time delay values.",
                                               false, "Transducer time delays must be real double values.\n");
            for (int k = 0; k < nal; ++k) {
                side.delays[side.index(k, e)] = d[k];
                if (d[k] >= largest) largest = d[k];
            }
        }

        char shape[10];
        const mxArray* text = mxGetField(a, ei, "shape");
        if (text == nullptr || mxGetString(text, shape, sizeof shape) != 0)
            mexErrMsgTxt("Unable to read transducer shape, abort.\n");
        shape[sizeof shape - 1] = '\0';

        Transducer* element = create_element(a, ei, shape);
        side.elements.push_back(element);

        element->set_center(field_triple(a, ei, "center"));
        element->set_euler(field_triple(a, ei, "euler"));
        element->set_amplitude(1.0);
        element->set_time_delay(0.0);
        element->set_global_coordinate_grid(&call.grid);
        element->set_time_vector(&call.time_vector);
        element->set_medium(&call.medium);
        element->set_integral_pointer(&call.quadrature);
        element->excitation = side.excitations[static_cast<std::size_t>(e)];
    }
    return largest;
}

void read_scatterer_array(const mxArray* s, std::vector<Scatterer*>& out) {
    const std::size_t n = mxGetNumberOfElements(s);
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        const mwIndex si = static_cast<mwIndex>(i);
        const double x = field_scalar(s, si, "x", "Scatterer");
        const double y = field_scalar(s, si, "y", "Scatterer");
        const double z = field_scalar(s, si, "z", "Scatterer");
        const double amplitude = field_scalar(s, si, "amplitude", "Scatterer");
        out.push_back(new Scatterer(x, y, z, amplitude));
    }
}
