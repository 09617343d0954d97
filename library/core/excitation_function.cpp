#include "core/excitation_function.h"
#include "core/mex_values.h"
#include "core/mex_arrays.h"

#include "core/excitation_pulses.h"
#include "core/interrupt.h"
#include "core/matlab_calls.h"
#include "core/numeric_helpers.h"
#include "core/pulse_window.h"
#include "core/time_samples.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979;

const char kInvalidType[] =
    "Invalid excitation function type. Please see the documentation for driveset for a list of valid types.\n";
const char kRowCount[] = "Excitation function must have either exactly one row or one row per element.";
const char kNotStructure[] =
    "Excitation function must be a structure. Please see the documentation for driveset for the correct structure.";
const char kBadSignal[] = "Excitation function field \"signal\" must be a non-empty real numeric array.";
const char kBadTs[] = "Excitation function field \"ts\" must be a finite positive number.";
const char kNotFiniteValues[] = "Excitation function gives values that are not finite numbers.";

const char* const kSampledFields[] = {"signal", "ts", "w", "clip_threshold"};
const char* const kAnalyticFields[] = {"type", "A0", "f0", "pulse_width", "B"};

[[noreturn]] void refuse_field(const char* name, const char* what) {
    std::string text = std::string("Excitation function field \"") + name + "\" " + what;
    mexErrMsgTxt(text.c_str());
    std::abort();  // not reached: mexErrMsgTxt ends the call
}

// True when at most one dimension of a is above 1: a row, a column, or a vector
// along a higher dimension, whose values in storage order are its samples.
bool is_vector(const mxArray* a) {
    const mwSize* dims = mxGetDimensions(a);
    int longer = 0;
    for (mwSize d = 0; d < mxGetNumberOfDimensions(a); ++d)
        if (dims[d] > 1) ++longer;
    return longer <= 1;
}

// The largest sum of sample magnitudes accepted: every bin of the signal's
// transform is bounded by that sum, and the margin of 2 covers the rounding of
// the transform's partial sums, so that the spectrum of an accepted signal is
// finite.
const double kLargestMagnitudeSum = std::numeric_limits<double>::max() / 2;

// Checks the "signal" value a: a non-empty real vector of any numeric class (a
// row or a column: the same samples whichever way it stands) of finite samples
// whose spectrum is finite.  Returns its samples as doubles.
std::vector<double> check_signal(const mxArray* a) {
    std::vector<double> samples;
    if (read_numbers(a, &samples) != NumberFault::none || samples.empty()) mexErrMsgTxt(kBadSignal);
    if (!is_vector(a)) {
        // A matrix would be read column by column, mixing its rows.
        refuse_field("signal", ("must be a row or a column of samples, not a " + array_size_text(a) + " array.").c_str());
    }
    const double* v = samples.data();
    const std::size_t n = samples.size();
    if (!all_finite(v, n)) refuse_field("signal", "must hold finite numbers.");
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += std::fabs(v[i]);
    // Finite samples whose spectrum would leave the range of doubles.
    if (!(sum <= kLargestMagnitudeSum)) mexErrMsgTxt(kNotFiniteValues);
    return samples;
}

// Checks the "clip_threshold" value c.  A bin is kept when its magnitude over the
// strongest bin's exceeds c (a value of 0 or more) or 10^(c/10) (a negative
// value, in decibels).  NaN compares false with every ratio, and a threshold of 1
// or more is above every ratio: either would keep no bin and make the signal
// zero everywhere.
void check_clip_threshold(double c) {
    if (std::isnan(c)) refuse_field("clip_threshold", "must be a number, not NaN.");
    if (c >= 1.0) refuse_field("clip_threshold", "must be less than 1: a threshold of 1 or more keeps no spectral bin.");
}

// A field holding one real number (numeric or logical).
double read_scalar(const mxArray* s, mwIndex i, const char* name) {
    double value = 0.0;
    if (read_number(mxGetField(s, i, name), &value) != NumberFault::none)
        refuse_field(name, "must be a real numeric scalar.");
    return value;
}

// Refuses a value of field name that is NaN or infinite: every sample of the
// pulse would be NaN, or its sample count meaningless.
void check_finite_field(double v, const char* name) {
    if (!std::isfinite(v)) refuse_field(name, "must be a finite number.");
}

// read_scalar of a field that must hold a finite number.
double read_finite(const mxArray* s, mwIndex i, const char* name) {
    const double v = read_scalar(s, i, name);
    check_finite_field(v, name);
    return v;
}

// The pulse type of element i, 1 to 3 (the value truncated toward zero), or 0
// for any other value.
int read_type(const mxArray* s, mwIndex i) {
    double v = read_scalar(s, i, "type");
    if (!(v >= 1.0 && v < 4.0)) return 0;
    return static_cast<int>(v);
}

// Checks every field that creating an object from element i will read.
void check_element(const mxArray* s, mwIndex i, bool sampled) {
    if (sampled) {
        check_signal(mxGetField(s, i, "signal"));
        double ts = read_scalar(s, i, "ts");
        if (!(std::isfinite(ts) && ts > 0.0)) mexErrMsgTxt(kBadTs);
        read_finite(s, i, "w");
        check_clip_threshold(read_scalar(s, i, "clip_threshold"));
    } else {
        if (read_type(s, i) == 0) mexErrMsgTxt(kInvalidType);
        for (const char* name : {"A0", "f0", "pulse_width", "B"}) read_finite(s, i, name);
    }
}

ExcitationFunction* create_object(const mxArray* s, mwIndex i, bool sampled) {
    if (sampled) {
        return new ExcitationFunction(mxGetField(s, i, "signal"), read_scalar(s, i, "ts"), read_scalar(s, i, "w"),
                                      read_scalar(s, i, "clip_threshold"), 0);
    }
    int type = read_type(s, i);
    double A0 = read_scalar(s, i, "A0");
    double f0 = read_scalar(s, i, "f0");
    double pulse_width = read_scalar(s, i, "pulse_width");
    double B = read_scalar(s, i, "B");
    switch (type) {
        case 1: return new ToneBurst(A0, f0, pulse_width, B, type);
        case 2: return new HanningPulse(A0, f0, pulse_width, B, type);
        default: return new TCubedPulse(A0, f0, pulse_width, B, type);
    }
}

// The object of element i, with the precisions of the classes its "ts" and its
// duration were given in.
ExcitationFunction* create_from_element(const mxArray* s, mwIndex i, bool sampled) {
    ExcitationFunction* x = create_object(s, i, sampled);
    if (sampled) x->ts_precision = class_precision(mxGetField(s, i, "ts"));
    x->pulse_width_precision = class_precision(mxGetField(s, i, sampled ? "w" : "pulse_width"));
    return x;
}

// The phase of x, with the truncated pi.
double phase(std::complex<double> x) {
    double re = x.real(), im = x.imag();
    if (re > 0.0) return std::atan(im / re);
    if (re < 0.0) return im >= 0.0 ? std::atan(im / re) + kPi : std::atan(im / re) - kPi;
    if (im > 0.0) return kPi / 2;
    if (im < 0.0) return -kPi / 2;
    return 0.0;
}

}  // namespace

void check_excitation_samples(const double* v, std::size_t n) {
    if (!all_finite(v, n)) mexErrMsgTxt(kNotFiniteValues);
}

ExcitationFunction::ExcitationFunction()
    : type(0), A0(0.0), f0(0.0), B(0.0), pulse_width(0.0), w0(0.0), ww(0.0), nxtimesamples(0), n_tsd_terms(0),
      nyquist_index(-1), dc_index(-1), frequency_domain_input_signal(nullptr), input_signal(nullptr),
      omega_array(nullptr), ts(0.0), ts_precision(DBL_EPSILON), pulse_width_precision(DBL_EPSILON) {}

ExcitationFunction::ExcitationFunction(mxArray const* signal, double ts_, double w, double clip_threshold,
                                       int type_)
    : ExcitationFunction() {
    const std::vector<double> values = check_signal(signal);
    if (!(std::isfinite(ts_) && ts_ > 0.0)) mexErrMsgTxt(kBadTs);
    check_finite_field(w, "w");
    check_clip_threshold(clip_threshold);
    // The samples of a row or a column alike.
    const std::size_t columns = mxGetNumberOfElements(signal);
    if (columns > static_cast<std::size_t>(INT_MAX)) refuse_field("signal", "holds too many samples.");

    ts = ts_;
    pulse_width = w;
    type = type_;
    const int n = static_cast<int>(columns);
    nxtimesamples = n;
    const int half = n % 2 == 0 ? n / 2 + 1 : n / 2;

    input_signal = static_cast<double*>(mxCalloc(columns, sizeof(double)));
    std::memcpy(input_signal, values.data(), columns * sizeof(double));

    mxArray* samples = create_real_column(input_signal, columns, columns);
    mxArray* spectrum = matlab_fft(samples);

    nyquist_index = n / 2;
    dc_index = -1;
    const double c = clip_threshold >= 0.0 ? clip_threshold : std::pow(10.0, clip_threshold / 10.0);

    // The passes over the bins, as many as the caller's signal has samples,
    // poll for an interrupt in chunks.
    const ResultValues bins(spectrum);
    std::vector<double> magnitude(static_cast<std::size_t>(half));
    double largest = 0.0;
    for_each_polled(half, [&](long long j) {
        magnitude[j] = std::abs(bins[static_cast<std::size_t>(j)]);
        if (magnitude[j] > largest) largest = magnitude[j];
    });
    // A bin is kept when its magnitude relative to the largest exceeds c; an
    // all-zero signal keeps none (0/0 compares false).
    int kept = 0;
    if (c == 0.0) {
        kept = half;
    } else {
        for_each_polled(half, [&](long long j) {
            if (magnitude[j] / largest > c) ++kept;
        });
    }

    frequency_domain_input_signal =
        static_cast<std::complex<double>*>(mxCalloc(static_cast<std::size_t>(kept), sizeof(std::complex<double>)));
    omega_array = static_cast<double*>(mxCalloc(static_cast<std::size_t>(kept), sizeof(double)));
    const double step = ((1.0 / n) + (1.0 / n)) * kPi / ts;
    int k = 0;
    for_each_chunk(half, [&](long long begin, long long end) {
        for (int j = static_cast<int>(begin); j < end && k < kept; ++j) {
            if (!(magnitude[j] / largest > c)) continue;
            frequency_domain_input_signal[k] = bins[static_cast<std::size_t>(j)];
            omega_array[k] = j * step;
            if (j == n / 2) nyquist_index = k;
            if (j == 0) dc_index = k;
            ++k;
        }
    });
    n_tsd_terms = kept;

    mxDestroyArray(samples);
    mxDestroyArray(spectrum);
}

ExcitationFunction::~ExcitationFunction() {
    if (omega_array != nullptr) mxFree(omega_array);
    if (input_signal != nullptr) mxFree(input_signal);
    if (frequency_domain_input_signal != nullptr) mxFree(frequency_domain_input_signal);
}

double ExcitationFunction::term_weight(int k) const { return (k == dc_index || k == nyquist_index) ? 1.0 : 2.0; }

namespace {

// Whether time t lies in the support [0, w] of a signal sampled at ts: a t past
// w by a part of a sample that counts as none (whole_ceil of (t - w) / ts is 0,
// rounding allowed for as for a count of samples taken from w) is the sample at
// w, as the transient operations' sample windows count it.  NaN lies outside.
bool in_sampled_support(double t, const ExcitationFunction& x) {
    if (!(t >= 0.0)) return false;
    return t <= x.pulse_width || whole_ceil((t - x.pulse_width) / x.ts, duration_rounding(&x)) <= 0.0;
}

}  // namespace

// The sampled signal's value and derivative sum a term per kept bin, as many as
// the caller's signal sets, and the transient operations take them at every
// sample of a window: each evaluation polls for an interrupt, and its terms in
// chunks.
double ExcitationFunction::at(double const& t) const {
    if (!in_sampled_support(t, *this) || n_tsd_terms < 1) return 0.0;
    poll_interrupt();
    double sum = 0.0;
    for_each_polled(n_tsd_terms, [&](long long j) {
        const int k = static_cast<int>(j);
        const std::complex<double> x = frequency_domain_input_signal[k];
        sum += term_weight(k) * std::abs(x) / nxtimesamples * std::cos(omega_array[k] * t + phase(x));
    });
    return sum;
}

double ExcitationFunction::derivative(double const& t) const {
    if (!in_sampled_support(t, *this) || n_tsd_terms < 1) return 0.0;
    poll_interrupt();
    double sum = 0.0;
    for_each_polled(n_tsd_terms, [&](long long j) {
        const int k = static_cast<int>(j);
        const std::complex<double> x = frequency_domain_input_signal[k];
        sum += term_weight(k) * omega_array[k] * std::abs(x) / nxtimesamples * std::sin(omega_array[k] * t + phase(x));
    });
    return -sum;
}

int ExcitationFunction::number_of_tsd_terms() const { return n_tsd_terms; }

// A term per kept bin of the caller's signal, a cosine and a sine each: polled
// in chunks.
void ExcitationFunction::spatial_tsd(std::complex<double>* out, double const& tau) const {
    for_each_polled(n_tsd_terms, [&](long long j) {
        const int k = static_cast<int>(j);
        const double c = term_weight(k);
        const double arg = -omega_array[k] * tau;
        out[k] = std::complex<double>(std::cos(arg) * c, std::sin(arg) * c);
    });
}

void ExcitationFunction::temporal_tsd(std::complex<double>* out, TimeSamples const* t, int const& n,
                                      double const& t0) const {
    if (t == nullptr) return;
    const double scale = 1.0 / nxtimesamples;
    // A row of the caller's samples per kept bin of the caller's signal: every
    // row polls for an interrupt, and its samples in chunks.
    for (int k = 0; k < n_tsd_terms; ++k) {
        poll_interrupt();
        const double a = frequency_domain_input_signal[k].real(), b = frequency_domain_input_signal[k].imag();
        std::complex<double>* row = out + static_cast<std::ptrdiff_t>(k) * n;
        for_each_polled(n, [&](long long j) {
            const int i = static_cast<int>(j);
            const double arg = omega_array[k] * (t->time_index_value(i) - t0);
            const double cs = std::cos(arg), sn = std::sin(arg);
            row[i] = std::complex<double>((a * cs - b * sn) * scale, (b * cs + a * sn) * scale);
        });
    }
}

// A real decomposition of a sampled signal with one term per kept bin cannot sum
// to the delayed signal (each bin needs a cosine and a sine term), so it is not
// offered: the frequency-domain operations use the complex decomposition above.
void ExcitationFunction::spatial_tsd(double* /*out*/, double const& /*tau*/) const {
    if (n_tsd_terms > 0)
        mexErrMsgTxt("A sampled excitation has no real time-space decomposition; "
                     "use the frequency-domain operations (fnm_fdtsd).");
}

void ExcitationFunction::spatial_tsd(float* /*out*/, float const& /*tau*/) const {
    if (n_tsd_terms > 0)
        mexErrMsgTxt("A sampled excitation has no real time-space decomposition; "
                     "use the frequency-domain operations (fnm_fdtsd).");
}

void ExcitationFunction::temporal_tsd(double* /*out*/, TimeSamples const* /*t*/, int const& /*n*/,
                                      double const& /*t0*/) const {
    if (n_tsd_terms > 0)
        mexErrMsgTxt("A sampled excitation has no real time-space decomposition; "
                     "use the frequency-domain operations (fnm_fdtsd).");
}

void ExcitationFunction::temporal_tsd(float* /*out*/, TimeSamples const* /*t*/, int const& /*n*/,
                                      float const& /*t0*/) const {
    if (n_tsd_terms > 0)
        mexErrMsgTxt("A sampled excitation has no real time-space decomposition; "
                     "use the frequency-domain operations (fnm_fdtsd).");
}

double* ExcitationFunction::get_frequency_domain_input_signal_real() const {
    double* out = new double[static_cast<std::size_t>(n_tsd_terms > 0 ? n_tsd_terms : 0)];
    for (int k = 0; k < n_tsd_terms; ++k) out[k] = frequency_domain_input_signal[k].real();
    return out;
}

double* ExcitationFunction::get_frequency_domain_input_signal_imag() const {
    double* out = new double[static_cast<std::size_t>(n_tsd_terms > 0 ? n_tsd_terms : 0)];
    for (int k = 0; k < n_tsd_terms; ++k) out[k] = frequency_domain_input_signal[k].imag();
    return out;
}

void ExcitationFunction::excitation_vector(std::vector<ExcitationFunction*>* out, mxArray const* s, int n) {
    if (s == nullptr || !mxIsStruct(s)) mexErrMsgTxt(kNotStructure);
    const std::size_t elements = mxGetNumberOfElements(s);
    const int count = n > 0 ? n : 0;
    if (elements != 1 && elements != static_cast<std::size_t>(count)) mexErrMsgTxt(kRowCount);
    // The form is decided once for the whole structure.
    const bool sampled = mxGetFieldNumber(s, "signal") >= 0;
    const std::vector<const char*> fields = sampled ? std::vector<const char*>(std::begin(kSampledFields),
                                                                               std::end(kSampledFields))
                                                    : std::vector<const char*>(std::begin(kAnalyticFields),
                                                                               std::end(kAnalyticFields));
    for (const char* name : fields)
        if (mxGetFieldNumber(s, name) < 0) refuse_field(name, "is missing.");

    // Every element is checked before any object is made, so that a refusal
    // leaves no object behind.
    const bool shared = elements == 1;
    for (int i = 0; i < (shared ? 1 : count); ++i) check_element(s, static_cast<mwIndex>(i), sampled);
    out->reserve(out->size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out->push_back(create_from_element(s, shared ? 0 : static_cast<mwIndex>(i), sampled));
}
