// Runs larger than the machine or than what it has available: the byte counts
// of the refusal message, the refusal itself at a machine size and an available
// figure the host stands in, the figures of /proc/meminfo and of control
// groups, and the plug-ins refusing before they take their output (a small run
// at a tiny machine size, runs of hundreds of GB at fs = 1e14 on a 24 GB
// machine, runs that fit the machine but not what is available).
#include "echo_fixture.h"

#include "machine_memory.h"
#include "resident_size.h"
#include "run_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace echotest;

namespace {

using Args = std::vector<const mxArray*>;

// Restores the system's machine size when a test ends.
struct MachineMemory {
    explicit MachineMemory(double bytes) { mexhost::set_machine_memory(bytes); }
    ~MachineMemory() { mexhost::set_machine_memory(0.0); }
};

// A machine of the given size with the given bytes available, until the test ends.
struct LoadedMachine {
    MachineMemory machine;
    LoadedMachine(double size, double available) : machine(size) { mexhost::set_available_memory(available); }
    ~LoadedMachine() { mexhost::set_available_memory(0.0); }
};

TEST(RunMemory, FormatBytes) {
    struct Case {
        double bytes;
        bool up;
        const char* text;
    };
    const Case cases[] = {
        {0.0, true, "0 B"},
        {999.0, true, "999 B"},
        {999.5, true, "1.0 kB"},
        {1000.0, false, "1.0 kB"},
        {2.25e12, true, "2.3 TB"},
        {2.25e12, false, "2.2 TB"},
        {2.2e9, true, "2.2 GB"},  // an exact decimal does not round past itself
        {2.2e9, false, "2.2 GB"},
        {24e9, false, "24 GB"},
        {25274527744.0, false, "25 GB"},
        {25274527744.0, true, "26 GB"},
        {9.94e9, false, "9.9 GB"},
        {9.96e9, true, "10 GB"},
        {999.6e6, true, "1.0 GB"},
        {999.6e6, false, "999 MB"},
        {512e6, false, "512 MB"},
        {3.2e15, true, "3200 TB"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_bytes(c.bytes, c.up), c.text) << c.bytes << (c.up ? " up" : " down");
}

TEST(RunMemory, RefusesOnlyWhatExceedsTheMachine) {
    MachineMemory machine(24e9);
    EXPECT_EQ(testutil::call_error([] { check_run_memory(2.25e12); }),
              "This run needs about 2.3 TB of memory; the machine has 24 GB.\n");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(24.1e9); }),
              "This run needs about 25 GB of memory; the machine has 24 GB.\n");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(24e9); }), "");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(1e6); }), "");
    EXPECT_EQ(machine_memory_bytes(), 24e9);
}

// A machine of 25 GB with other programs holding most of it: a run that fits
// the machine but not what is available is refused with both figures, the need
// rounded up and what is available rounded down; one larger than the machine
// still names the machine.
TEST(RunMemory, RefusesWhatExceedsTheAvailableMemory) {
    LoadedMachine machine(25e9, 3.18e9);
    EXPECT_EQ(testutil::call_error([] { check_run_memory(22.4e9); }),
              "This run needs about 23 GB of memory; 3.1 GB is available.\n");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(3.181e9); }),
              "This run needs about 3.2 GB of memory; 3.1 GB is available.\n");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(3.18e9); }), "");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(30e9); }),
              "This run needs about 30 GB of memory; the machine has 25 GB.\n");
    EXPECT_EQ(available_memory_bytes(), 3.18e9);
}

// A run of at most a hundredth of the machine is not held to what is available,
// whose reading costs more than a one-point call: on a 24 GB machine with 1 MB
// available, 240 MB go through and 241 MB are refused.
TEST(RunMemory, SmallRunsNotHeldToTheAvailableMemory) {
    LoadedMachine machine(24e9, 1e6);
    EXPECT_EQ(testutil::call_error([] { check_run_memory(240e6); }), "");
    EXPECT_EQ(testutil::call_error([] { check_run_memory(241e6); }),
              "This run needs about 241 MB of memory; 1.0 MB is available.\n");
}

// /proc/meminfo: MemAvailable plus SwapFree, in kB of 1024 bytes.
TEST(RunMemory, MeminfoAvailable) {
    const std::string head = "MemTotal:       24682172 kB\nMemFree:        20000000 kB\n";
    EXPECT_EQ(meminfo_available(head + "MemAvailable:   22129480 kB\nSwapTotal:       8000000 kB\n"
                                       "SwapFree:        1000000 kB\n"),
              (22129480.0 + 1000000.0) * 1024.0);
    EXPECT_EQ(meminfo_available(head + "MemAvailable:   22129480 kB\n"), 22129480.0 * 1024.0);
    EXPECT_EQ(meminfo_available(head + "SwapFree:        1000000 kB\n"), -1.0);
    EXPECT_EQ(meminfo_available(""), -1.0);
}

// A control-group tree in a temporary folder: files written by path below it.
class GroupTree {
public:
    GroupTree() {
        char name[] = "/tmp/quarn-cgroup-XXXXXX";
        root_ = mkdtemp(name) != nullptr ? name : "";
    }
    ~GroupTree() {
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }
    const std::string& root() const { return root_; }
    void write(const std::string& path, const std::string& text) {
        const std::string full = root_ + "/" + path;
        std::system(("mkdir -p '" + full.substr(0, full.find_last_of('/')) + "'").c_str());
        std::ofstream(full) << text << "\n";
    }

private:
    std::string root_;
};

TEST(RunMemory, ControlGroupLimits) {
    GroupTree tree;
    ASSERT_FALSE(tree.root().empty());
    const double swap = 4e9;
    // Unified hierarchy: the job's group and its parent; the smaller counts,
    // memory plus the group's swap (the machine's swap where unlimited).
    tree.write("slurm/job7/memory.max", "30000000000");
    tree.write("slurm/job7/memory.swap.max", "0");
    tree.write("slurm/memory.max", "max");
    EXPECT_EQ(cgroup_memory_limit("0::/slurm/job7\n", tree.root(), swap), 30e9);
    tree.write("slurm/memory.max", "20000000000");
    EXPECT_EQ(cgroup_memory_limit("0::/slurm/job7\n", tree.root(), swap), 24e9);
    tree.write("box/memory.max", "8000000000");
    tree.write("box/memory.swap.max", "max");
    EXPECT_EQ(cgroup_memory_limit("0::/box\n", tree.root(), swap), 12e9);
    // No limit anywhere, or nothing to read.
    tree.write("free/memory.max", "max");
    EXPECT_EQ(cgroup_memory_limit("0::/free\n", tree.root(), swap), 0.0);
    EXPECT_EQ(cgroup_memory_limit("0::/missing\n", tree.root(), swap), 0.0);
    EXPECT_EQ(cgroup_memory_limit("", tree.root(), swap), 0.0);
    // Version 1: the memory controller's line; memory and swap together when the
    // kernel accounts them, else memory plus the machine's swap; 2^63 - 4096 is
    // the kernel's "no limit".
    tree.write("memory/docker/c1/memory.limit_in_bytes", "2000000000");
    EXPECT_EQ(cgroup_memory_limit("5:cpu:/\n4:memory:/docker/c1\n0::/\n", tree.root(), swap), 6e9);
    tree.write("memory/docker/c1/memory.memsw.limit_in_bytes", "3000000000");
    EXPECT_EQ(cgroup_memory_limit("4:memory,hugetlb:/docker/c1\n", tree.root(), swap), 3e9);
    tree.write("memory/open/memory.limit_in_bytes", "9223372036854771712");
    EXPECT_EQ(cgroup_memory_limit("4:memory:/open\n", tree.root(), swap), 0.0);
}

// What the groups leave: the limits above less the usage, whose file cache
// (active and inactive) counts as free; the smallest room along the path counts,
// whichever folder sets the smallest limit.
TEST(RunMemory, ControlGroupRoom) {
    GroupTree tree;
    ASSERT_FALSE(tree.root().empty());
    const double swap_free = 1e9;
    tree.write("job/memory.max", "8000000000");
    tree.write("job/memory.current", "5000000000");
    tree.write("job/memory.stat", "anon 4000000000\nfile 1000000000\nactive_file 600000000\ninactive_file 400000000");
    tree.write("job/memory.swap.max", "0");
    EXPECT_EQ(cgroup_memory_room("0::/job\n", tree.root(), swap_free), 8e9 - 4e9);
    // Swap of its own, less what the group has swapped, no more than is free.
    tree.write("job/memory.swap.max", "3000000000");
    tree.write("job/memory.swap.current", "2500000000");
    EXPECT_EQ(cgroup_memory_room("0::/job\n", tree.root(), swap_free), 8e9 - 4e9 + 0.5e9);
    tree.write("job/memory.swap.max", "max");
    EXPECT_EQ(cgroup_memory_room("0::/job\n", tree.root(), swap_free), 8e9 - 4e9 + 1e9);
    // A parent with a larger limit but little left.
    tree.write("memory.max", "100000000000");
    tree.write("memory.current", "99000000000");
    EXPECT_EQ(cgroup_memory_room("0::/job\n", tree.root(), swap_free), 1e9 + 1e9);
    // A group over its limit leaves nothing; none with a limit gives -1.
    tree.write("full/memory.max", "1000000000");
    tree.write("full/memory.current", "1200000000");
    tree.write("full/memory.swap.max", "0");
    EXPECT_EQ(cgroup_memory_room("0::/full\n", tree.root(), swap_free), 0.0);
    EXPECT_EQ(cgroup_memory_room("0::/missing\n", tree.root() + "/none", swap_free), -1.0);
    // Version 1: memory and swap together, or memory plus the free swap; the
    // file cache of the group and its children (total_active_file and
    // total_inactive_file, not the group's own lines).
    tree.write("memory/c1/memory.limit_in_bytes", "6000000000");
    tree.write("memory/c1/memory.usage_in_bytes", "2000000000");
    tree.write("memory/c1/memory.stat", "cache 900000000\nactive_file 2\ninactive_file 1\n"
                                        "total_active_file 300000000\ntotal_inactive_file 500000000");
    EXPECT_EQ(cgroup_memory_room("4:memory:/c1\n", tree.root(), swap_free), 4.8e9 + 1e9);
    tree.write("memory/c1/memory.memsw.limit_in_bytes", "7000000000");
    tree.write("memory/c1/memory.memsw.usage_in_bytes", "2500000000");
    EXPECT_EQ(cgroup_memory_room("4:memory:/c1\n", tree.root(), swap_free), 5.3e9);
    // The limits themselves are what the groups allow with nothing in use.
    EXPECT_EQ(cgroup_memory_limit("4:memory:/c1\n", tree.root(), swap_free), 7e9);
}

// A container whose data files were read twice: a limit of 4096 MiB, 3994 MiB
// in use, of which 2867 MiB active and 102 MiB inactive file cache, no swap of
// its own.  The kernel reclaims that cache before an allocation of the group
// fails, so 3071 MiB are left (not the 204 MiB without the cache), room for a
// run of 1 GB; the same in a version 1 group.
TEST(RunMemory, ControlGroupFileCacheCountsAsAvailable) {
    GroupTree tree;
    ASSERT_FALSE(tree.root().empty());
    const double mib = 1048576.0;
    tree.write("box/memory.max", "4294967296");
    tree.write("box/memory.current", "4188012544");
    tree.write("box/memory.stat", "anon 1048576000\nfile 3114270720\nactive_anon 1048576000\n"
                                  "active_file 3006267392\ninactive_file 106954752\nshmem 0");
    tree.write("box/memory.swap.max", "0");
    EXPECT_EQ(cgroup_memory_room("0::/box\n", tree.root(), 0.0), 3071.0 * mib);
    tree.write("memory/box/memory.limit_in_bytes", "4294967296");
    tree.write("memory/box/memory.usage_in_bytes", "4188012544");
    tree.write("memory/box/memory.stat", "cache 3114270720\nrss 1048576000\nactive_file 1\ninactive_file 1\n"
                                         "total_cache 3114270720\ntotal_active_file 3006267392\n"
                                         "total_inactive_file 106954752");
    EXPECT_EQ(cgroup_memory_room("4:memory:/box\n", tree.root(), 0.0), 3071.0 * mib);
}

TEST(RunMemory, SystemFigureWithoutStandIn) {
    mexhost::set_machine_memory(0.0);
    mexhost::set_available_memory(0.0);
    // Physical memory of any machine that builds this project, of which some is
    // available to this test and no more than the machine's.
    const double machine = machine_memory_bytes();
    EXPECT_GT(machine, 1e8);
    EXPECT_GT(available_memory_bytes(), 1e6);
    EXPECT_LE(available_memory_bytes(), machine);
}


// Long traces and short segments: with dec_factor 1 the final derivative (the
// column, "gradient"'s six columns of R rows and the host's copies of the call's
// arrays) is the largest passing need; with dec_factor 3 the rows, already
// holding their derivative, are scaled in place and the estimate holds no such
// columns.
TEST(RunMemory, DecimatedRunsCountNoDerivativeColumns) {
    mexhost::run_call([] {
        ImagingCall call;
        EchoSpan span;
        span.transmit_window = span.receive_window = 10.0;
        RunShape shape;
        shape.columns = 2.0;
        shape.rows = 1000000;
        shape.trace_length = 10;
        shape.buffer_length = 10;
        const double held = 8.0 * 1e6 * 2.0 + 8.0 * 2.0 * 10.0 + 8.0 * 10.0 * 2.0;  // output, traces, buffer, times
        shape.convolution = glideduet_convolution(1);
        // The final derivative of one column: 56 bytes per row through this host.
        EXPECT_EQ(derivative_bytes(1e6), 56e6);
        EXPECT_EQ(run_memory_bytes(call, span, shape), std::max(held + 56e6, handed_back_bytes(16e6)));
        shape.convolution = glideduet_convolution(3, {-2, 3000000});
        const double decimated = run_memory_bytes(call, span, shape);
        EXPECT_GE(decimated, std::max(held, handed_back_bytes(16e6)));
        // What remains is one convolution of segments of 12 samples.
        EXPECT_LT(decimated, std::max(held + 1e5, handed_back_bytes(16e6)));
    });
}

// The refusal with its estimate in the unit's bytes, the figure that refuses it
// and what follows that figure (a trace sentence, or nothing).
const std::regex kRefusal(R"(This run needs about ([0-9.]+) (kB|MB|GB|TB) of memory; )"
                          R"((the machine has [0-9.]+ [kMGT]?B|[0-9.]+ [kMGT]?B is available)(.*)\.\n)");

double unit_bytes(const std::string& unit) {
    return unit == "kB" ? 1e3 : unit == "MB" ? 1e6 : unit == "GB" ? 1e9 : 1e12;
}

// The end of the echo of long_trace_run's scatterer with pulses of the given
// width and no delay: two-way travel to the element's far corner at 1540 m/s
// and two pulse widths.
double far_corner_echo(double width) {
    return 2.0 * std::sqrt(1.8151e-3 * 1.8151e-3 + 0.25e-3 * 0.25e-3 + 3.9979e-3 * 3.9979e-3) / 1540.0 + 2.0 * width;
}

class PluginRunMemory : public ::testing::TestWithParam<ImagingPlugin> {
public:
    Arena arena;

    // One rectangle transmitting, receivers 1 x 0.5 mm rectangles (or 45 um wide
    // at a 50 um pitch, centred, for many), one scatterer 5 mm deep, one A-line,
    // a 5 MHz tone burst of 0.6 us on both sides.
    Args run(double fs, int receivers) {
        mxArray* tx = transducer_array(arena, {rect(0.0, {1.0}, {0.0})});
        std::vector<Element> r;
        for (int i = 0; i < receivers; ++i) {
            Element e = rect(receivers == 1 ? 0.0 : (i - (receivers - 1) / 2.0) * 50e-6, {1.0}, {0.0});
            if (receivers > 1) e.geometry["width"] = 45e-6;
            r.push_back(e);
        }
        Args a = imaging_arguments(arena, tx, transducer_array(arena, r), scatterers(arena, {{0.0, 0.0, 5e-3, 1.0}}),
                                   fs, 4, 1, pulse(arena, 5e6, 0.6e-6), pulse(arena, 5e6, 0.6e-6));
        if (GetParam().dec_factor) a.push_back(arena.scalar(1));
        return a;
    }

    // The long trace of one pair of 1 x 0.5 mm rectangles at the origin and a
    // scatterer at (1.3151, 0, 3.9979) mm, one A-line, the transmitter firing
    // after delay, tone bursts of the given width at 5 MHz on both sides.
    Args long_trace_run(double fs, double delay, double width) {
        Args a = imaging_arguments(arena, transducer_array(arena, {rect(0.0, {1.0}, {delay})}),
                                   transducer_array(arena, {rect(0.0, {1.0}, {0.0})}),
                                   scatterers(arena, {{1.3151e-3, 0.0, 3.9979e-3, 1.0}}), fs, 4, 1,
                                   pulse(arena, 5e6, width), pulse(arena, 5e6, width));
        if (GetParam().dec_factor) a.push_back(arena.scalar(1));
        return a;
    }

    std::string call(const Args& args, std::vector<mxArray*>* out = nullptr) {
        mexhost::Plugin plugin(mexhost::plugin_path(GetParam().name));
        return testutil::call_error(plugin, arena, 1, args, out);
    }

    // The estimate of a run as its refusals state it: at a machine size of 1 kB
    // the run is refused; at the size each refusal states (a lower bound from
    // the arguments, then the estimate after the pre-pass, rounded up in the
    // message) it is refused again until the stated size is the estimate, at
    // which the run is made (its outputs in *out).  0 when it is not.
    double stated_estimate(const Args& args, std::vector<mxArray*>* out) {
        double machine_size = 1000.0;
        for (int round = 0; round < 3; ++round) {
            std::string message;
            {
                MachineMemory machine(machine_size);
                message = call(args, out);
            }
            if (message.empty()) return machine_size;
            std::smatch m;
            EXPECT_TRUE(std::regex_match(message, m, kRefusal)) << message;
            if (m.empty()) return 0.0;
            const double need = std::stod(m[1].str()) * unit_bytes(m[2].str());
            EXPECT_GT(need, machine_size) << message;
            machine_size = need;
        }
        ADD_FAILURE() << "still refused at the size its refusal states";
        return 0.0;
    }
};

// The small run is refused below its estimate only (stated_estimate).  The
// estimate covers at least the output the run returns.
TEST_P(PluginRunMemory, SmallRunRefusedBelowItsEstimateOnly) {
    std::vector<mxArray*> out;
    const double estimate = stated_estimate(run(50e6, 1), &out);
    ASSERT_GT(estimate, 0.0);
    const double output = 8.0 * static_cast<double>(mxGetNumberOfElements(out[0]));
    EXPECT_GE(estimate, output);
    // The estimate holds the output, its derivative's columns, two traces and
    // a transform: more than the output, by a factor the run's shape bounds.
    EXPECT_LE(estimate, 1e9);
}

// The sentence of a refusal whose traces are too long: "at least" before the
// pre-pass, which knows the rows of one echo only; the rows and the echo's time.
const std::regex kTraceSentence(R"(\. Each of its traces has (at least )?([0-9]+) rows, up to (an|the latest) echo at )"
                                R"(t = ([-0-9.e+]+) seconds; check the time delays, the pulse widths and fs)");

// An fs typed 1e6 too high with 256 receivers: hundreds of GB, refused on a
// 24 GB machine before the output or the two-way pulse exists.  One trace of
// its length alone (1.9e9 rows, twice 9.74 us at 1e14) needs more than the
// machine, and the refusal says so: before the pre-pass where the receivers
// make many traces, after it where the summed plug-ins make one.
TEST_P(PluginRunMemory, RunOfHundredsOfGigabytesRefused) {
    MachineMemory machine(24e9);
    const std::string message = call(run(1e14, 256));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(message, m, kRefusal)) << message;
    EXPECT_EQ(m[3].str(), "the machine has 24 GB");
    EXPECT_GE(std::stod(m[1].str()) * unit_bytes(m[2].str()), 100e9) << message;
    std::smatch t;
    const std::string sentence = m[4].str();
    ASSERT_TRUE(std::regex_match(sentence, t, kTraceSentence)) << message;
    const bool summed = std::string(GetParam().name).find("sum") != std::string::npos;
    EXPECT_EQ(t[1].matched, !summed) << message;
    EXPECT_EQ(t[3].str(), summed ? "the latest" : "an") << message;
    // The echo of the outermost receiver ends at 9.74 us: 2 * ceil(9.74e-6 *
    // 1e14) rows, to the three digits of the time.
    EXPECT_EQ(t[4].str(), "9.74e-06") << message;
    EXPECT_NEAR(std::stod(t[2].str()), 2.0 * 9.74e-6 * 1e14, 0.005 * 2.0 * 9.74e-6 * 1e14) << message;
}

// Runs too large because of one trace's length, on an 8 GB machine: the
// transmitter's time delay given in us instead of s (5: the latest echo at 5 s,
// 5.0e8 rows at 50 MHz), a pulse width of 1 (2 s, 2.0e8 rows), and the long
// trace of a scatterer near a small element at fs = 3e12 (5.71 us, 3.4e7 rows,
// which needs some 2.2 GB) with 2 GB available.  The refusal gives the rows and
// the time of the latest echo beside the memory, the rows those of the echo's
// end: two-way travel to the element's far corner, two pulse widths and the
// delay.
TEST_P(PluginRunMemory, LongTraceRefusedWithItsRowsAndLatestEcho) {
    struct Case {
        double fs, delay, width, available;
        const char* figure;
        const char* time;
    };
    const Case cases[] = {
        {50e6, 5.0, 0.6e-6, 0.0, "the machine has 8.0 GB", "5"},
        {50e6, 0.0, 1.0, 0.0, "the machine has 8.0 GB", "2"},
        {3e12, 0.0, 3e-12, 2e9, "2.0 GB is available", "5.71e-06"},
    };
    for (const Case& c : cases) {
        LoadedMachine machine(8e9, c.available);
        const std::string message = call(long_trace_run(c.fs, c.delay, c.width));
        std::smatch m, t;
        ASSERT_TRUE(std::regex_match(message, m, kRefusal)) << message;
        EXPECT_EQ(m[3].str(), c.figure);
        const std::string sentence = m[4].str();
        ASSERT_TRUE(std::regex_match(sentence, t, kTraceSentence)) << message;
        EXPECT_FALSE(t[1].matched) << message;
        EXPECT_EQ(t[3].str(), "the latest") << message;
        EXPECT_EQ(t[4].str(), c.time) << message;
        const double rows = std::stod(t[2].str());
        EXPECT_NEAR(rows, 2.0 * (far_corner_echo(c.width) + c.delay) * c.fs, 4.0) << message;
        // One trace's output, the column handed to "gradient" and gradient's
        // own six columns, at the least.
        EXPECT_GE(std::stod(m[1].str()) * unit_bytes(m[2].str()), 8.0 * 8.0 * rows) << message;
    }
}

// The peak of one long trace in the project's host, within its estimate: a
// scatterer near a small element at fs = 2e11 gives a trace of 2.3e6 rows whose
// final derivative takes most of the run's memory.  The peak resident size of
// this process is reset before the run (clear_refs); what it grows to over the
// resident size before is at most the estimate, and at least 0.7 of it, since
// an estimate far above what runs hold refuses runs that fit (of the nine
// columns per row the estimate counts, this host's "gradient" holds one less
// than Octave's, and the work traces it gives back before the final pass
// leave its peak).
TEST_P(PluginRunMemory, LongTracePeakWithinItsEstimate) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine and adds shadow memory to the peak";
#endif
    const Args args = long_trace_run(2e11, 0.0, 3e-12);
    std::vector<mxArray*> out;
    // A first run takes the host's one-off memory (FFTW's plans among it).
    ASSERT_GT(stated_estimate(args, &out), 0.0);
    out.clear();
    // Memory the first run gave back and the allocator kept would be counted
    // as resident before the run and reused by it: it goes back to the system.
    malloc_trim(0);
    ASSERT_TRUE(testutil::reset_peak_resident_size());
    const double before = testutil::resident_size("VmRSS");
    const double estimate = stated_estimate(args, &out);
    const double grown = testutil::resident_size("VmHWM") - before;
    ASSERT_GT(estimate, 0.0);
    EXPECT_NEAR(static_cast<double>(mxGetM(out[0])), 2.0 * 2e11 * far_corner_echo(3e-12), 4.0);
    std::printf("%s: %zu rows, peak grew by %.1f MB, estimate %.1f MB (%.3f)\n", GetParam().name, mxGetM(out[0]),
                grown / 1e6, estimate / 1e6, grown / estimate);
    EXPECT_LE(grown, estimate) << GetParam().name;
    EXPECT_GE(grown, 0.7 * estimate) << GetParam().name;
}

// 10000 A-lines of one pair with a first scatterer 150 mm deep: their output
// alone (about 1.6 GB) exceeds a 1 GB machine, which is known before the
// pre-pass; a second scatterer 100 km deep, which the pre-pass refuses as
// reaching past 32-bit sample numbers, shows that the pre-pass was not run.
TEST_P(PluginRunMemory, OutputLargerThanTheMachineRefusedBeforeThePrePass) {
    const std::vector<double> ones(10000, 1.0), zeros(10000, 0.0);
    mxArray* tx = transducer_array(arena, {rect(0.0, ones, zeros)});
    mxArray* rx = transducer_array(arena, {rect(0.0, ones, zeros)});
    Args args = imaging_arguments(arena, tx, rx, scatterers(arena, {{0.0, 0.0, 0.15, 1.0}, {0.0, 0.0, 1e5, 1.0}}),
                                  50e6, 4, 10000, pulse(arena, 5e6, 0.6e-6), pulse(arena, 5e6, 0.6e-6));
    if (GetParam().dec_factor) args.push_back(arena.scalar(1));
    // On a 1 GB machine, and on a 24 GB machine of which 1 GB is available.
    struct Case {
        double machine, available;
        const char* figure;
    };
    for (const Case& c : {Case{1e9, 0.0, "the machine has 1.0 GB"}, Case{24e9, 1e9, "1.0 GB is available"}}) {
        LoadedMachine machine(c.machine, c.available);
        const std::string message = call(args);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(message, m, kRefusal)) << message;
        EXPECT_EQ(m[3].str(), c.figure);
        EXPECT_EQ(m[4].str(), "") << message;  // many short traces: no trace sentence
        // Two samples per 1540 m/s two-way travel of 0.15 m at 50 MHz, eight bytes each.
        EXPECT_GE(std::stod(m[1].str()) * unit_bytes(m[2].str()), 8.0 * 2.0 * (0.3 / 1540.0 * 50e6) * 10000)
            << message;
    }
}

INSTANTIATE_TEST_SUITE_P(AllImagingPlugins, PluginRunMemory, ::testing::ValuesIn(kImagingPlugins),
                         [](const ::testing::TestParamInfo<ImagingPlugin>& info) { return std::string(info.param.name); });

// The CW plug-ins refuse a call larger than the machine before they take its
// output or quadrature tables: ndiv = 1e9 (72 bytes per node: the rule's three
// tables and an element's six) and a lattice of 2e9 points (an output of 16
// bytes, two sums of 8 and an axis value of 8 per point).
TEST(CwRunMemory, CallsLargerThanTheMachineRefused) {
    Arena arena;
    MachineMemory machine(24e9);
    mxArray* rect_element = arena.structure({{"shape", testutil::create_chars("rect")},
                                             {"width", arena.scalar(1e-3)},
                                             {"height", arena.scalar(2e-3)},
                                             {"center", row({0.0, 0.0, 0.0})},
                                             {"euler", row({0.0, 0.0, 0.0})}});
    mxArray* disc_element = arena.structure({{"shape", testutil::create_chars("circ")},
                                             {"radius", arena.scalar(1e-3)},
                                             {"center", row({0.0, 0.0, 0.0})},
                                             {"euler", row({0.0, 0.0, 0.0})}});
    auto lattice = [&](double xmax, double dx) {
        return arena.structure({{"xmin", arena.scalar(0.0)},
                                {"xmax", arena.scalar(xmax)},
                                {"ymin", arena.scalar(0.0)},
                                {"ymax", arena.scalar(0.0)},
                                {"zmin", arena.scalar(0.01)},
                                {"zmax", arena.scalar(0.01)},
                                {"delta", row({dx, 0.0, 0.0})}});
    };
    struct Case {
        const char* plugin;
        double xmax, dx, ndiv;
        const char* need;
    };
    const Case cases[] = {
        {"floatwave", 0.0, 0.0, 1e9, "73 GB"},       {"lanewave", 0.0, 0.0, 1e9, "73 GB"},
        {"taperwave", 0.0, 0.0, 1e9, "73 GB"},       {"floatwave", 2.0, 1e-9, 4, "81 GB"},
        {"taperwave", 2.0, 1e-9, 4, "81 GB"},
    };
    for (const Case& c : cases) {
        const bool taper = std::string(c.plugin) == "taperwave";
        Args args = {taper ? disc_element : rect_element, lattice(c.xmax, c.dx), medium(arena), arena.scalar(c.ndiv),
                     arena.scalar(1e6)};
        if (taper) args.push_back(arena.scalar(0));
        mexhost::Plugin plugin(mexhost::plugin_path(c.plugin));
        EXPECT_EQ(testutil::call_error(plugin, arena, 1, args),
                  std::string("This run needs about ") + c.need + " of memory; the machine has 24 GB.\n")
            << c.plugin << " ndiv " << c.ndiv << " dx " << c.dx;
    }

    // A lattice of 1000 x 70000 x 10 points (32 bytes per point and 81010 axis
    // values: 22.4 GB) fits a 25 GB machine but not the 3.1 GB that other
    // programs leave of it.
    LoadedMachine loaded(25e9, 3.1e9);
    mxArray* plane = arena.structure({{"xmin", arena.scalar(0.0)},
                                      {"xmax", arena.scalar(999e-6)},
                                      {"ymin", arena.scalar(0.0)},
                                      {"ymax", arena.scalar(69999e-6)},
                                      {"zmin", arena.scalar(0.01)},
                                      {"zmax", arena.scalar(0.01 + 9e-6)},
                                      {"delta", row({1e-6, 1e-6, 1e-6})}});
    for (const char* name : {"floatwave", "lanewave", "taperwave"}) {
        const bool taper = std::string(name) == "taperwave";
        Args args = {taper ? disc_element : rect_element, plane, medium(arena), arena.scalar(4), arena.scalar(1e6)};
        if (taper) args.push_back(arena.scalar(0));
        mexhost::Plugin plugin(mexhost::plugin_path(name));
        EXPECT_EQ(testutil::call_error(plugin, arena, 1, args),
                  "This run needs about 23 GB of memory; 3.1 GB is available.\n")
            << name;
    }
}

}  // namespace
