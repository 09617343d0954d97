// Progress lines of the imaging plug-ins, driven by a clock the test moves.
#include "mx_fixture.h"

#include "progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TestClock : public ProgressClock {
public:
    std::int64_t now_ns() const override { return ns; }
    void advance(double seconds) { ns += static_cast<std::int64_t>(seconds * 1e9 + 0.5); }
    std::int64_t ns = 1000;
};

// The printed lines since the last clear, and a check that each was flushed at once.
std::vector<std::string> lines_flushed() {
    std::vector<std::string> lines;
    for (const mexhost::Message& m : mexhost::transcript())
        if (m.kind == mexhost::MessageKind::print) lines.push_back(m.text);
    EXPECT_EQ(mexhost::evaluated().size(), lines.size());
    for (const std::string& s : mexhost::evaluated()) EXPECT_EQ(s, "pause(.0001);");
    return lines;
}

std::string line(const char* format, const char* duration) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, duration);
    return buffer;
}

// Runs a scatterer loop in the settings' order; unit_seconds(s, a) is the time of one unit.
template <typename F>
std::vector<std::string> run_loop(const ProgressSettings& settings, int nscat, int nal, double setup,
                                  F unit_seconds) {
    mexhost::clear_transcript();
    mexhost::run_call([&] {
        TestClock clock;
        ProgressReport report(settings, clock);
        clock.advance(setup);
        report.start(nscat, nal);
        if (settings.order == LoopOrder::alines_outer) {
            for (int a = 0; a < nal; ++a)
                for (int s = 0; s < nscat; ++s) {
                    report.before_scatterer(s);
                    clock.advance(unit_seconds(s, a));
                    report.after_unit(s, a);
                }
        } else {
            for (int s = 0; s < nscat; ++s) {
                report.before_scatterer(s);
                for (int a = 0; a < nal; ++a) {
                    clock.advance(unit_seconds(s, a));
                    report.after_unit(s, a);
                }
            }
        }
        clock.advance(7.0);  // the final derivative
        report.finish();
    });
    return lines_flushed();
}

TEST(Progress, TextsOrderAndFirstEstimateCountOfEveryPlugin) {
    struct Case {
        const ProgressSettings* s;
        const char* label;
        bool with_for;
        LoopOrder order;
        int k;
    };
    const Case cases[] = {
        {&echoduet_progress, "Impulse Response Pairwise RF data c", true, LoopOrder::alines_outer, 1000},
        {&echochannels_progress, "Impulse Response Pre-Beamform RF data c", false, LoopOrder::alines_outer, 1000},
        {&echosum_progress, "Impulse Response Beamform data c", true, LoopOrder::alines_outer, 1000},
        {&glideduet_progress, "DTshift FNM Pairwise RF data c", true, LoopOrder::scatterers_outer, 100},
        {&glidechannels_progress, "DTshift FNM Pre-Beamform RF data c", true, LoopOrder::scatterers_outer, 100},
        {&glidesum_progress, "DTshift FNM Beamform data c", true, LoopOrder::scatterers_outer, 100},
        {&fluxchannels_progress, "FNM Pre-Beamform RF data c", true, LoopOrder::alines_outer, 1000},
    };
    for (const Case& c : cases) {
        const std::string label = c.label, f = c.with_for ? "for " : "";
        EXPECT_EQ(std::string(c.s->first_estimate), "Estimated simulation time " + f + label + ": %s\n");
        EXPECT_EQ(std::string(c.s->remaining), "Estimated time remaining " + f + label + ": %s\n");
        EXPECT_EQ(std::string(c.s->total), "Total simulation time for " + label + ": %s\n");
        EXPECT_EQ(c.s->order, c.order) << label;
        EXPECT_EQ(c.s->first_estimate_count, c.k) << label;
    }
}

TEST(Progress, ALinesOuterEstimateRemainingAndTotal) {
    // 1001 scatterers, 2 A-lines, 0.1 s per unit, 5 s set-up: the first estimate at
    // scatterer 1000 of A-line 0 (el 100 s) is 100/1000 * 2002 + 5 = 205.2 s; the
    // running estimate is 200.2 s, so lines at el 130, 160 and 190 s; the total is
    // 5 + 200.2 + 7.
    std::vector<std::string> lines =
        run_loop(echosum_progress, 1001, 2, 5.0, [](int, int) { return 0.1; });
    const ProgressSettings& p = echosum_progress;
    const std::vector<std::string> want = {
        line(p.first_estimate, "3 minutes 25 seconds"), line(p.remaining, "1 minutes 10 seconds"),
        line(p.remaining, "40 seconds"), line(p.remaining, "10 seconds"), line(p.total, "3 minutes 32 seconds")};
    EXPECT_EQ(lines, want);
}

TEST(Progress, ScatterersOuterCountsWholeScatterers) {
    // 200 scatterers, 2 A-lines, 0.5 s per unit: the estimate at scatterer 100 (el
    // 100 s) is 100/100 * 200 = 200 s; done = s * 2 + a + 1, so the running
    // estimate stays 200 s: lines at el 130, 160, 190 s.
    std::vector<std::string> lines =
        run_loop(glideduet_progress, 200, 2, 0.0, [](int, int) { return 0.5; });
    const ProgressSettings& p = glideduet_progress;
    const std::vector<std::string> want = {
        line(p.first_estimate, "3 minutes 20 seconds"), line(p.remaining, "1 minutes 10 seconds"),
        line(p.remaining, "40 seconds"), line(p.remaining, "10 seconds"), line(p.total, "3 minutes 27 seconds")};
    EXPECT_EQ(lines, want);
}

TEST(Progress, KOrFewerScatterersPrintNothing) {
    EXPECT_TRUE(run_loop(echoduet_progress, 1000, 3, 100.0, [](int, int) { return 1.0; }).empty());
    EXPECT_TRUE(run_loop(glidesum_progress, 100, 3, 100.0, [](int, int) { return 1.0; }).empty());
}

TEST(Progress, NoRemainingLineAfterTheLastUnit) {
    // The last unit takes 40 s: el - tlast >= 30 and e > 60, but all units are done.
    std::vector<std::string> lines = run_loop(glidechannels_progress, 101, 1, 0.0,
                                              [](int s, int) { return s == 100 ? 40.0 : 1.0; });
    const ProgressSettings& p = glidechannels_progress;
    const std::vector<std::string> want = {line(p.first_estimate, "1 minutes 41 seconds"),
                                           line(p.total, "2 minutes 27 seconds")};
    EXPECT_EQ(lines, want);
}

TEST(Progress, ShortFirstEstimateStillAllowsRemainingLinesButNoTotal) {
    // First estimate 0.5/1000 * 100100 = 50.05 s: not printed, tlast = 0.  Later
    // A-lines slow down; once 30 s have passed and the running estimate exceeds
    // 60 s, remaining-time lines appear.  No total line.
    std::vector<std::string> lines =
        run_loop(fluxchannels_progress, 1001, 100, 0.0, [](int, int a) { return a == 0 ? 0.0005 : 0.002; });
    ASSERT_FALSE(lines.empty());
    const std::string prefix = "Estimated time remaining for FNM Pre-Beamform RF data c: ";
    for (const std::string& l : lines) EXPECT_EQ(l.compare(0, prefix.size(), prefix), 0) << l;
    // The first at el >= 30 s, then at least 30 s apart over a run of about 198 s.
    EXPECT_GE(lines.size(), 5u);
    EXPECT_LE(lines.size(), 6u);
}

TEST(Progress, FlushEvaluatesPause) {
    mexhost::clear_transcript();
    mexhost::run_call([] { flush_command_window(); });
    ASSERT_EQ(mexhost::evaluated().size(), 1u);
    EXPECT_EQ(mexhost::evaluated()[0], "pause(.0001);");
}

}  // namespace
