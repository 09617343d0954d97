// The imaging pre-passes and sizing rules on their own: the rows rule, the
// negative-start warning, the span of several scatterers and the side tables.
#include "echo_fixture.h"

#include "echo_span.h"
#include "imaging_arguments.h"

#include <gtest/gtest.h>

#include <functional>

using namespace echotest;

namespace {

TEST(EchoSpanRules, RowsAreTwiceTheRoundedUpDecimatedSpan) {
    mexhost::run_call([] {
        EXPECT_EQ(echo_rows(1000.0, 3), 668);
        EXPECT_EQ(echo_rows(1000.0000000000001, 3), 668);
        EXPECT_EQ(echo_rows(1000.0000000000001, 1), 2002);
        EXPECT_EQ(echo_rows(7.2, 1), 16);
        EXPECT_EQ(echo_rows(0.0, 2), 0);
    });
    EXPECT_THROW(mexhost::run_call([] { echo_rows(4e9, 1); }), mexhost::CallError);
}

TEST(EchoSpanRules, NegativeStartWarningText) {
    mexhost::clear_transcript();
    mexhost::run_call([] {
        warn_negative_start(-25, 1e-8);
        warn_negative_start(0, 1e-8);
        warn_negative_start(-3, 0.5);
    });
    const std::string head =
        "Due to negative time delays and the proximity of scatterers to the transducer face, image_data starts at t = ";
    EXPECT_EQ(mexhost::warnings(),
              (std::vector<std::string>{head + "-2.5e-07 seconds.", head + "-1.5 seconds."}));
}

// Runs the front end of a nine-argument call on args, then body.
void with_call(const std::vector<const mxArray*>& args, const std::function<void(ImagingCall&)>& body) {
    mexhost::run_call([&] {
        ImagingCall call;
        read_imaging_arguments(call, 1, static_cast<int>(args.size()), const_cast<const mxArray**>(args.data()),
                               {9, 9, "nine"});
        read_imaging_sides(call, const_cast<const mxArray**>(args.data()));
        body(call);
    });
}

TEST(EchoSpanRules, SpanEndsComeFromDifferentScatterers) {
    // The transmit element is far from the first scatterer, the receive element
    // from the second: the span end is the sum of the two largest ends.
    Arena arena;
    const double fs = 50e6, pw = 0.61e-6, c = kSoundSpeed, a = 0.5e-3, b = 0.25e-3;
    const std::vector<const mxArray*> args = imaging_arguments(
        arena, transducer_array(arena, {rect(-10e-3, {1, 1}, {0, 40e-9})}),
        transducer_array(arena, {rect(10e-3, {0, 2}, {0, -30e-9})}),
        scatterers(arena, {{10e-3, 0, 5e-3, 1}, {-10e-3, 0, 5e-3, 1}, {0, 0, 9e-3, 1}}), fs, 3, 2,
        pulse(arena, 5e6, pw), pulse(arena, 5e6, pw));
    mexhost::clear_transcript();
    with_call(args, [&](ImagingCall& call) {
        // Tables: entry k * N + e.
        EXPECT_EQ(call.transmit.amplitude(1, 0), 1.0);
        EXPECT_EQ(call.transmit.delay(1, 0), 40e-9);
        EXPECT_EQ(call.receive.amplitude(0, 0), 0.0);
        EXPECT_FALSE(call.receive.takes_part(0, 0));
        EXPECT_EQ(call.transmit.largest_delay, 40e-9);
        EXPECT_EQ(call.receive.largest_delay, 0.0);
        EXPECT_EQ(call.ndiv, 3);
        EXPECT_EQ(call.quadrature.npoints, 3);

        const EchoSpan span = measure_echo_span(call, call.fs);
        // Farthest corner of each rectangle from the scatterer 20 mm across.
        const double far = std::sqrt((20e-3 + a) * (20e-3 + a) + b * b + 5e-3 * 5e-3) / c;
        EXPECT_NEAR(span.transmit_end, far + 40e-9 + pw, 1e-18);
        EXPECT_NEAR(span.receive_end, far - 30e-9 + pw, 1e-18);
        EXPECT_NEAR(span.span_end, span.transmit_end + span.receive_end, 1e-18);
        EXPECT_EQ(span.span_begin, 0.0);
        EXPECT_TRUE(span.transmit_seen && span.receive_seen);
        EXPECT_TRUE(span.negative_delay);  // the receive delay of A-line 1

        // Nearest arrivals stay after t = 0: no start offset, no warning.
        const StartOffsets o = measure_start_offsets(call, 2);
        EXPECT_EQ(o.summed, 0);
        EXPECT_EQ(o.decimated, 0);
    });
    EXPECT_EQ(mexhost::warnings(), std::vector<std::string>{});
}

TEST(EchoSpanRules, StartOffsetsOverPairsAndDecimatedIndex) {
    // Transmit 10 samples early, receive 20 samples early, a scatterer on axis
    // 12.5 samples away one way: pair start floor(12.5 - 10) + floor(12.5 - 20)
    // = 2 - 8 = -6; with dec 4 the decimated index is -1.
    Arena arena;
    const double fs = 50e6, c = kSoundSpeed;
    const double z = 12.5 / fs * c;
    const std::vector<const mxArray*> args =
        imaging_arguments(arena, transducer_array(arena, {rect(0, {1}, {-10 / fs})}),
                          transducer_array(arena, {rect(0, {1}, {-20 / fs})}), scatterers(arena, {{0, 0, z, 1}}), fs,
                          3, 1, pulse(arena, 5e6, 0.61e-6), pulse(arena, 5e6, 0.61e-6));
    mexhost::clear_transcript();
    with_call(args, [&](ImagingCall& call) {
        const EchoSpan span = measure_echo_span(call, call.fs);
        EXPECT_TRUE(span.negative_delay);
        EXPECT_EQ(span.transmit_first, 0);  // floor(2.5), and 0
        EXPECT_EQ(span.receive_first, -8);
        const StartOffsets o = measure_start_offsets(call, 4);
        EXPECT_EQ(o.transmit, 0);
        EXPECT_EQ(o.receive, -8);
        EXPECT_EQ(o.summed, -6);
        EXPECT_EQ(o.decimated, -1);
    });
    EXPECT_EQ(mexhost::warnings().size(), 1u);
}

}  // namespace
