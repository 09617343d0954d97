/*
 * Times the scatterer loop of an imaging plug-in and prints a first estimate, remaining times and
 * a total, each line flushed to the command window. A settings table gives each plug-in its three
 * formats, its loop order and K, the scatterer index for the first estimate. ProgressReport takes
 * the entry time when constructed; start measures the set-up time and starts the loop clock;
 * before_scatterer makes the estimate at scatterer K; after_unit may print the remaining time;
 * finish prints the total. last_line_ is shared by these hooks: -1 means no estimate yet, which
 * keeps after_unit silent.
 */
#include "progress.h"

#include "core/format_duration.h"
#include "core/matlab_calls.h"
#include "mex.h"

#include <chrono>
#include <string>

void flush_command_window() { matlab_flush_command_window(); }

namespace {

class SteadyClock : public ProgressClock {
public:
    std::int64_t now_ns() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// Puts the formatted duration into the format's single %s and flushes, so the line shows while the
// loop still runs.
void print_line(const char* format, double seconds) {
    std::string text = formatDuration(seconds);
    mexPrintf(format, text.c_str());
    flush_command_window();
}

}  // namespace

const ProgressClock& monotonic_clock() {
    // A function-local static, so one clock serves every report of the process.
    static const SteadyClock clock;
    return clock;
}

// The impulse-response and FNM plug-ins loop over A-lines outside and estimate at scatterer 1000;
// the DTshift plug-ins loop over scatterers outside and estimate at 100.
const ProgressSettings echoduet_progress = {
    "Estimated simulation time for Impulse Response Pairwise RF data c: %s\n",
    "Estimated time remaining for Impulse Response Pairwise RF data c: %s\n",
    "Total simulation time for Impulse Response Pairwise RF data c: %s\n", LoopOrder::alines_outer, 1000};
const ProgressSettings echochannels_progress = {
    "Estimated simulation time Impulse Response Pre-Beamform RF data c: %s\n",
    "Estimated time remaining Impulse Response Pre-Beamform RF data c: %s\n",
    "Total simulation time for Impulse Response Pre-Beamform RF data c: %s\n", LoopOrder::alines_outer, 1000};
const ProgressSettings echosum_progress = {
    "Estimated simulation time for Impulse Response Beamform data c: %s\n",
    "Estimated time remaining for Impulse Response Beamform data c: %s\n",
    "Total simulation time for Impulse Response Beamform data c: %s\n", LoopOrder::alines_outer, 1000};
const ProgressSettings glideduet_progress = {
    "Estimated simulation time for DTshift FNM Pairwise RF data c: %s\n",
    "Estimated time remaining for DTshift FNM Pairwise RF data c: %s\n",
    "Total simulation time for DTshift FNM Pairwise RF data c: %s\n", LoopOrder::scatterers_outer, 100};
const ProgressSettings glidechannels_progress = {
    "Estimated simulation time for DTshift FNM Pre-Beamform RF data c: %s\n",
    "Estimated time remaining for DTshift FNM Pre-Beamform RF data c: %s\n",
    "Total simulation time for DTshift FNM Pre-Beamform RF data c: %s\n", LoopOrder::scatterers_outer, 100};
const ProgressSettings glidesum_progress = {
    "Estimated simulation time for DTshift FNM Beamform data c: %s\n",
    "Estimated time remaining for DTshift FNM Beamform data c: %s\n",
    "Total simulation time for DTshift FNM Beamform data c: %s\n", LoopOrder::scatterers_outer, 100};
const ProgressSettings fluxchannels_progress = {
    "Estimated simulation time for FNM Pre-Beamform RF data c: %s\n",
    "Estimated time remaining for FNM Pre-Beamform RF data c: %s\n",
    "Total simulation time for FNM Pre-Beamform RF data c: %s\n", LoopOrder::alines_outer, 1000};

ProgressReport::ProgressReport(const ProgressSettings& settings, const ProgressClock& clock)
    : settings_(settings), clock_(clock), entry_ns_(clock.now_ns()) {}

// Converts the nanosecond difference to seconds.
double ProgressReport::seconds_since(std::int64_t t0) const {
    return static_cast<double>(clock_.now_ns() - t0) / 1e9;
}

void ProgressReport::start(int scatterers, int alines) {
    setup_ = seconds_since(entry_ns_);
    loop_start_ns_ = clock_.now_ns();
    estimate_ = -1.0;
    last_line_ = -1.0;
    scatterers_ = scatterers;
    alines_ = alines;
}

void ProgressReport::before_scatterer(int s) {
    const int k = settings_.first_estimate_count;
    // The estimate is made once, at scatterer K and only while last_line_ is still -1.
    if (!(last_line_ < 0.0) || s != k) return;
    const double elapsed = seconds_since(loop_start_ns_);
    last_line_ = elapsed;
    // Work done so far scaled to the whole run: K scatterers of one A-line, or K
    // scatterers with all their A-lines.
    const double whole = settings_.order == LoopOrder::alines_outer
                             ? static_cast<double>(scatterers_) * static_cast<double>(alines_)
                             : static_cast<double>(scatterers_);
    // Example: K = 1000, 2 s elapsed, A-lines outer with 5000 scatterers and 10 A-lines gives
    // whole = 50000 and 2/1000*50000 = 100 s, plus set-up.
    estimate_ = elapsed / k * whole + setup_;
    // A short estimate is not printed, but last_line_ becomes 0, so after_unit may still report if
    // the run later looks longer than 60 s.
    if (estimate_ > 60.0) print_line(settings_.first_estimate, estimate_);
    else last_line_ = 0.0;
}

void ProgressReport::after_unit(int s, int a) {
    const double elapsed = seconds_since(loop_start_ns_);
    // Unit counts in 64 bits: the product of the loop counts may exceed 32 bits.
    const std::int64_t total = scatterers_ * alines_;
    // Units finished, this one included: A-lines outer with a = 2, s = 4 and 100 scatterers gives
    // 2*100 + 4 + 1 = 205.
    const std::int64_t done = settings_.order == LoopOrder::alines_outer
                                  ? static_cast<std::int64_t>(a) * scatterers_ + s + 1
                                  : static_cast<std::int64_t>(s) * alines_ + a + 1;
    // Extrapolates the average time per unit so far to all units.
    const double expected = elapsed / static_cast<double>(done) * static_cast<double>(total);
    // Needs an estimate taken, 30 s since the last line, and at least one unit still to go.
    if (expected > 60.0 && last_line_ >= 0.0 && elapsed - last_line_ >= 30.0 && done < total) {
        print_line(settings_.remaining, expected - elapsed);
        last_line_ = elapsed;
    }
}

void ProgressReport::finish() {
    // The total is printed only when the first estimate was printed.
    if (estimate_ > 60.0 && scatterers_ >= settings_.first_estimate_count)
        print_line(settings_.total, setup_ + seconds_since(loop_start_ns_));
}
