// Run-time reports of the imaging plug-ins' scatterer loop: a first estimate of
// the whole run, the remaining time at most every 30 seconds, and the total time
// at the end, each line flushed to MATLAB's command window at once.
#ifndef QUARN_COMMON_PROGRESS_H
#define QUARN_COMMON_PROGRESS_H

#include <cstdint>

// Evaluates "pause(.0001);" so that MATLAB shows a progress line at once.
void flush_command_window();

// A monotonic clock in nanoseconds.  Tests give the report a clock they move
// themselves.
class ProgressClock {
public:
    virtual ~ProgressClock() = default;
    virtual std::int64_t now_ns() const = 0;
};

// The system's monotonic clock.
const ProgressClock& monotonic_clock();

enum class LoopOrder {
    alines_outer,      // A-lines outside, scatterers inside: a unit is a scatterer of an A-line
    scatterers_outer,  // scatterers outside, A-lines inside (the DTshift plug-ins)
};

// What one plug-in reports: its three printf formats (each with one %s for the
// duration), its loop order and the scatterer index K at which the first
// estimate is taken.
struct ProgressSettings {
    const char* first_estimate;
    const char* remaining;
    const char* total;
    LoopOrder order;
    int first_estimate_count;
};

extern const ProgressSettings echoduet_progress;
extern const ProgressSettings echochannels_progress;
extern const ProgressSettings echosum_progress;
extern const ProgressSettings glideduet_progress;
extern const ProgressSettings glidechannels_progress;
extern const ProgressSettings glidesum_progress;
extern const ProgressSettings fluxchannels_progress;

// The progress state of one plug-in call.  Construct it at the entry of
// mexFunction (the entry time is the start of the set-up time), then call the
// four hooks from the scatterer loop.
class ProgressReport {
public:
    explicit ProgressReport(const ProgressSettings& settings, const ProgressClock& clock = monotonic_clock());

    // Before the loop: takes the set-up time and starts the loop clock.
    void start(int scatterers, int alines);
    // At the top of scatterer s (from 0): the first estimate.
    void before_scatterer(int s);
    // After the unit of scatterer s in A-line a: the remaining time.
    void after_unit(int s, int a);
    // After the final derivative: the total time.
    void finish();

    double setup_seconds() const { return setup_; }
    double first_estimate() const { return estimate_; }

private:
    double seconds_since(std::int64_t t0) const;

    const ProgressSettings& settings_;
    const ProgressClock& clock_;
    std::int64_t entry_ns_;
    std::int64_t loop_start_ns_ = 0;
    double setup_ = 0.0;
    double estimate_ = -1.0;
    double last_line_ = -1.0;
    std::int64_t scatterers_ = 0;
    std::int64_t alines_ = 0;
};

#endif
