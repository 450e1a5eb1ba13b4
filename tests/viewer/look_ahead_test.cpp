// How many pictures the viewer decodes ahead: enough for a part started at a step to be ready when
// the clicks reach it, within the least each pace needs, the most it may hold and its memory.
#include "viewer/look_ahead.h"

#include <gtest/gtest.h>

namespace {

using vistolo::picturesAhead;

struct Row {
    const char* name;
    double decodeMs;
    double intervalMs;
    bool fast;
    qint64 partBytes;
    int ahead;
};

// A window of 1920 x 1080 and one of 3840 x 2160.
constexpr qint64 FullHd = qint64(1920) * 1080 * 4;
constexpr qint64 Uhd = qint64(3840) * 2160 * 4;

class LookAhead : public ::testing::TestWithParam<Row> {};

TEST_P(LookAhead, TheDecodeTimeAgainstThePaceSetsHowManyPicturesAreDecodedAhead) {
    const Row& r = GetParam();
    EXPECT_EQ(picturesAhead(r.decodeMs, r.intervalMs, r.fast, r.partBytes), r.ahead);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LookAhead,
    ::testing::Values(
        // Nothing measured yet: the least of each pace.
        Row{"NothingDecodedCalm", 0, 0, false, FullHd, 3},
        Row{"NothingDecodedFast", 0, 100, true, FullHd, 4},
        Row{"NoIntervalFast", 400, 0, true, FullHd, 4},
        // Decodes shorter than 100 ms need no more than the least, whatever the pace.
        Row{"BaselineAtTenASecond", 30, 100, true, FullHd, 4},
        Row{"BaselineCalm", 30, 500, false, FullHd, 3},
        Row{"BaselineAtFullPace", 30, 8, true, FullHd, 4},
        Row{"JustShortAtFullPace", 99, 8, true, FullHd, 4},
        Row{"JustLongAtFullPace", 100, 8, true, FullHd, 8},
        // A progressive photo of 48 MP at ten a second: 350 / 100 + 1, rounded up.
        Row{"ProgressiveAtTenASecond", 350, 100, true, FullHd, 5},
        Row{"ProgressiveAtFullPace", 350, 60, true, FullHd, 7},
        // A calm pace is made ready for a burst at ten a second, whatever its own interval.
        Row{"ProgressiveCalm", 350, 500, false, FullHd, 5},
        Row{"ProgressiveCalmAfterALongPause", 350, 60000, false, FullHd, 5},
        // Exactly a whole number of intervals: one more.
        Row{"TwoIntervalsExactly", 200, 100, true, FullHd, 4},
        Row{"FiveIntervalsExactly", 500, 100, true, FullHd, 6},
        // Never more than eight, however long the decodes.
        Row{"VeryLongDecodes", 5000, 100, true, FullHd, 8},
        // A big window's parts leave no room beyond the least.
        Row{"BigWindowFast", 350, 100, true, Uhd, 4}, Row{"BigWindowCalm", 350, 500, false, Uhd, 3},
        // Parts of 12 MB: six fit in the memory of parts ahead.
        Row{"MiddleWindow", 5000, 100, true, qint64(12) << 20, 6}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
