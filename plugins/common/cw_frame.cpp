#include "cw_frame.h"

#include "arguments.h"
#include "core/coordinate_grid.h"
#include "core/interrupt.h"
#include "core/matlab_calls.h"
#include "core/mex_values.h"
#include "core/medium.h"
#include "core/mex_arrays.h"
#include "core/numerical_integration.h"
#include "core/numeric_helpers.h"
#include "core/transducer.h"
#include "medium_checks.h"
#include "run_memory.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

void ElementList::clear() {
    for (Transducer* t : items_) delete t;
    items_.clear();
}

namespace {

// Ends the call after releasing the elements made so far.
[[noreturn]] void refuse(ElementList& elements, const std::string& message) {
    elements.clear();
    mexErrMsgTxt(message.c_str());
    std::abort();  // not reached: the host ends the call
}

std::string element_field_message(int i, const char* field, const char* what) {
    return field_message("Transducer element", i, field, what);
}

// A scalar geometry, amplitude or phase value of element i: one real number.
double read_scalar(const mxArray* array, int i, const char* field, ElementList& elements) {
    double value = 0.0;
    const std::string problem = field_number(array, i, field, "Transducer element", &value);
    if (!problem.empty()) refuse(elements, problem);
    return value;
}

// read_scalar that must also be a finite number.
double read_finite_scalar(const mxArray* array, int i, const char* field, ElementList& elements) {
    const double v = read_scalar(array, i, field, elements);
    if (!std::isfinite(v)) refuse(elements, element_field_message(i, field, kNotFiniteNumber));
    return v;
}

// The three values of element i's "center" or "euler" (read_triple).
void read_element_triple(const mxArray* array, int i, const char* field, double out[3], ElementList& elements) {
    const TripleFault fault = read_triple(array, i, field, out);
    if (fault != TripleFault::none)
        refuse(elements, element_field_message(i, field, triple_problem(fault, array, i, field).c_str()));
}

}  // namespace

void read_transducer_array(const mxArray* array, int i, ElementList& elements) {
    // Both form the element's weight amplitude * e^(i phase), which scales every value.
    const double amplitude =
        mxGetFieldNumber(array, "amplitude") >= 0 ? read_finite_scalar(array, i, "amplitude", elements) : 1.0;
    const double phase =
        mxGetFieldNumber(array, "phase") >= 0 ? read_finite_scalar(array, i, "phase", elements) : 0.0;

    const mxArray* shape_value = mxGetField(array, static_cast<mwIndex>(i), "shape");
    if (shape_value == nullptr) refuse(elements, element_field_message(i, "shape", "is missing."));
    std::string text;
    if (!read_shape_text(shape_value, &text)) refuse(elements, "Unable to read transducer shape, abort.\n");

    const ShapeCode* code = find_shape_code(text);
    if (code == nullptr) {
        elements.clear();
        mexPrintf("*** %s is not a valid transducer shape (element %i) ***\n", printable_text(text).c_str(), i + 1);
        mexErrMsgTxt("Invalid transducer shape identifier.\n");
        std::abort();  // not reached: the host ends the call
    }
    // The geometry fields of the shape, in order; each must be a finite number.
    double g[3] = {0.0, 0.0, 0.0};
    for (int f = 0; f < code->field_count; ++f) {
        g[f] = read_finite_scalar(array, i, code->fields[f], elements);
        if (const char* problem = geometry_problem(*code, f, g[f]))
            refuse(elements, element_field_message(i, code->fields[f], problem));
    }
    Transducer* t = new_shape_element(*code, g);
    elements.push_back(t);
    // The weight amplitude * e^(i phase), as the weighted constructors form it.
    t->set_amplitude(amplitude);
    t->set_phase(phase);

    double triple[3] = {0.0, 0.0, 0.0};
    read_element_triple(array, i, "center", triple, elements);
    t->set_center(triple);
    read_element_triple(array, i, "euler", triple, elements);
    t->set_euler(triple);
    if (mxGetField(array, static_cast<mwIndex>(i), "complex_weight") != nullptr)
        refuse(elements,
               "QUARN no longer uses the complex_weight property. Please use phase and amplitude instead.");
}

void create_cw_output(const CoordinateGrid& grid, mxArray** out, mxArray* sums[2], double** real_sum,
                      double** imag_sum) {
    mxArray*& re = sums[0];
    mxArray*& im = sums[1];
    if (grid.regular) {
        mwSize sizes[3] = {static_cast<mwSize>(grid.nx), static_cast<mwSize>(grid.ny), static_cast<mwSize>(grid.nz)};
        *out = create_complex_array(3, sizes);
        re = create_real_array(3, sizes);
        im = create_real_array(3, sizes);
    } else {
        mwSize n = static_cast<mwSize>(grid.npoints);
        *out = create_complex_matrix(n, 1);
        re = create_real_matrix(n, 1);
        im = create_real_matrix(n, 1);
    }
    *real_sum = mxGetPr(re);
    *imag_sum = mxGetPr(im);
}

const char* const kNotFiniteField =
    "The pressure is not a finite number at every point: the element sizes or positions, the grid, the frequency "
    "or the medium values are too large or too small.";

namespace {

// True where the host narrows a complex output whose imaginary parts are all
// zero (-0 included) to a real array as the plug-in hands it back, and the n
// imaginary parts imag are such: Octave does, MATLAB and the project's own host
// keep the complex array.
bool host_narrows(const double* imag, std::size_t n) {
#if defined(QUARN_HOST_NARROWS_OUTPUTS)
    for (std::size_t k = 0; k < n; ++k)
        if (!(imag[k] == 0.0)) return false;
    return true;
#else
    (void)imag;
    (void)n;
    return false;
#endif
}

}  // namespace

void hand_back_cw_output(mxArray* sums[2], mxArray** out) {
    const double* real_sum = mxGetPr(sums[0]);
    const double* imag_sum = mxGetPr(sums[1]);
    const std::size_t n = mxGetNumberOfElements(*out);
    // Values that overflow on the way (a distance or a frequency near the end of
    // the double range, a sound speed whose rho c overflows) make no field.
    if (!all_finite(real_sum, n) || !all_finite(imag_sum, n)) mexErrMsgTxt(kNotFiniteField);
    if (host_narrows(imag_sum, n)) {
        // Narrowing, the host would hold the complex output, its own complex copy
        // and the real array at once (40 bytes per point, a field that is zero
        // behind every element's face for instance): the real sum is that real
        // array, handed back in its place.
        mxDestroyArray(*out);
        mxDestroyArray(sums[1]);
        *out = sums[0];
        return;
    }
    mxComplexDouble* p = mxGetComplexDoubles(*out);
    for_each_polled(static_cast<long long>(n), [&](std::size_t k) { p[k] = {real_sum[k], imag_sum[k]}; });
    // The sums go before the output is handed back, which a host may copy.
    mxDestroyArray(sums[0]);
    mxDestroyArray(sums[1]);
}

void report_field_status(int status) {
    if (status == 0) return;
    if (status == 1) mexErrMsgTxt("This function is not implemented for this transducer shape.");
    if (status == 2) refuse_out_of_memory();
    mexErrMsgTxt("An unspecified error occurred. See this function's documentation for details.");
}

void run_cw_plugin(const CwPlugin& plugin, int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    CoordinateGrid grid;
    Medium medium;
    NumericalIntegration integral;
    ElementList elements;

    if (nlhs != 1) mexErrMsgTxt("This function requires exactly one output parameter.\n");
    if (nrhs != plugin.min_args && nrhs != plugin.min_args + 1) mexErrMsgTxt(plugin.count_message);

    if (!mxIsStruct(prhs[0])) mexErrMsgTxt("Transducer array must be a MATLAB structure.\n");
    const int n = static_cast<int>(mxGetM(prhs[0]) * mxGetN(prhs[0]));
    elements.reserve(static_cast<std::size_t>(n));

    if (!mxIsStruct(prhs[1])) mexErrMsgTxt("Coordinate grid must be a MATLAB structure.\n");
    // A call larger than the machine, or than what it has available, is refused
    // before the grid, the output or the quadrature tables are taken.  ndiv is
    // checked after the grid; here a value that its check refuses counts as no
    // nodes.
    const mxArray* ndiv_arg = prhs[3];
    double ndiv_guess = 0.0;
    if (read_number(ndiv_arg, &ndiv_guess) != NumberFault::none) ndiv_guess = 0.0;
    const bool counted = ndiv_guess >= 1.0 && ndiv_guess < 2147483648.0 && ndiv_guess == std::trunc(ndiv_guess);
    const double nodes = counted ? ndiv_guess : 0.0;
    grid.before_taking = [nodes](int points, double values) {
        check_run_memory(cw_memory_bytes(static_cast<double>(points), values, nodes));
    };
    grid.allocate_memory_and_set_values(prhs + 1);

    if (!mxIsStruct(prhs[2])) mexErrMsgTxt("Medium must be a MATLAB structure.\n");
    medium = Medium(prhs + 2);
    check_attenuating_medium(medium);

    // Judged as a count when the quadrature is sized, after the arguments that follow.
    if (!mxIsNumeric(prhs[3]) || mxIsEmpty(prhs[3])) mexErrMsgTxt("ndiv must be an integer.\n");
    const double ndiv_value = read_argument(prhs[3], "ndiv");

    // Logical values are numbers to read_argument but not a frequency.
    if (!mxIsNumeric(prhs[4])) mexErrMsgTxt(plugin.frequency_message);
    medium._f0 = read_argument(prhs[4], "Frequency", plugin.frequency_message);
    // A frequency not above 1e-10 is "unset" to the field operations (the 1 MHz
    // default of floatwave and lanewave); one that is not finite has no meaning,
    // and a negative one would take the default wavenumber with a growing
    // attenuation (or the conjugate field).
    if (!std::isfinite(medium._f0)) mexErrMsgTxt("Frequency must be a finite number.");
    if (medium._f0 < 0.0) mexErrMsgTxt("Frequency must not be negative.");

    int selector = 0;
    if (plugin.apodization_selector) {
        const char* kSelector = "Apodization method must be an integer. See documentation for details.\n";
        if (!mxIsNumeric(prhs[5]) || mxIsEmpty(prhs[5])) mexErrMsgTxt(kSelector);
        // NaN and values beyond 32 bits read as the most negative integer: refused too.
        selector = read_count(read_argument(prhs[5], "Apodization method"), "Apodization method", 0, 4);
        if (selector < 0 || selector > 4)
            mexErrMsgTxt(
                "Apodization method selector must be 0, 1, 2, 3, or 4. Default is 0. See documentation for details.\n");
    }

    mxArray* sums[2] = {nullptr, nullptr};
    double* real_sum = nullptr;
    double* imag_sum = nullptr;
    create_cw_output(grid, &plhs[0], sums, &real_sum, &imag_sum);

    // Below 1 the quadrature refuses it with its own message.
    const int ndiv = read_count(ndiv_value, "ndiv", 1);
    if (!integral.allocate_memory(ndiv)) mexErrMsgTxt("Ran out of memory while allocating integral object.\n");
    integral.gauss_quadrature();

    const bool display = nrhs == plugin.min_args + 1 && display_flag_set(prhs[plugin.min_args]);
    if (display) mexWarnMsgTxt("The use of the display flag was deprecated.\n");

    for (int i = 0; i < n; ++i) {
        read_transducer_array(prhs[0], i, elements);
        Transducer* t = elements[elements.size() - 1];
        t->set_complex_pressure_pointers(real_sum, imag_sum);
        t->set_global_coordinate_grid(&grid);
        t->set_integral_pointer(&integral);
        t->set_medium(&medium);
        if (plugin.apodization_selector) t->set_piston_apodization_index(selector);
    }

    for (int j = 0; j < n; ++j) {
        Transducer* t = elements[static_cast<std::size_t>(j)];
        if (t == nullptr) refuse(elements, "A transducer was not allocated.\n");
        int status = (t->*plugin.operation)();
        if (status != 0) elements.clear();
        report_field_status(status);
        if (display && plugin.progress_lines) {
            mexPrintf("Transducer %i of %i done\n", j + 1, n);
            matlab_yieldtick();
        }
    }

    elements.clear();
    hand_back_cw_output(sums, &plhs[0]);
}
