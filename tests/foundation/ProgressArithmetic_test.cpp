// The overflow-free sums of every progress display: shares of a total,
// the remaining time and durations as text.
#include "foundation/ProgressArithmetic.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(ProgressArithmetic, SharesOfATotalStayExactAndWithinTheScale)
{
    static const struct {
        uint64_t done;
        uint64_t total;
        uint64_t scale;
        uint64_t share;
    } cases[] = {
        { 0, 0, 200, 0 },                      // nothing to measure yet
        { 5, 0, 200, 0 },
        { 0, 1000, 200, 0 },
        { 999, 1000, 200, 199 },               // rounded down: the last dot waits for the end
        { 1000, 1000, 200, 200 },
        { 1500, 1000, 200, 200 },              // a stream read past its size fills the line
        { 1ull << 62, 1ull << 63, 200, 100 },  // the plain product passes 64 bits
        { UINT64_MAX - 1, UINT64_MAX, 200, 199 },
        { 3, 4, 4 * 50, 150 },                 // the quarters of a bar of 50 cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total << " in " << c.scale);
        EXPECT_EQ(c.share, progressShare(c.done, c.total, c.scale));
    }
}

TEST(ProgressArithmetic, ProductsPastSixtyFourBitsDivideExactly)
{
    static const struct {
        uint64_t a;
        uint64_t b;
        uint64_t c;
        uint64_t result;
    } cases[] = {
        { 3, 200, 200, 3 },
        { 7, 3, 2, 10 },
        { 0, 5, 3, 0 },
        { 1ull << 40, 1ull << 40, 1ull << 30, 1ull << 50 },
        { UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX },
        { UINT64_MAX, 3, 4, 13835058055282163711ull },
        { 3ull << 40, 10800000, 1ull << 40, 32400000 },
        { UINT64_MAX, 2, 1, UINT64_MAX },        // the quotient does not fit
        { 5, 5, 0, UINT64_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b << " / " << c.c);
        EXPECT_EQ(c.result, multiplyThenDivide(c.a, c.b, c.c));
    }
}

TEST(ProgressArithmetic, RemainingTimeOfTerabytesAfterHoursIsSane)
{
    // 1 TB of 4 TB done in 3 hours: 9 hours to go. The plain 64-bit
    // product (3 TB x 10 800 000 ms) overflows.
    EXPECT_EQ(9u * 3600u, remainingSeconds(1ull << 40, 4ull << 40, 3ull * 3600 * 1000));
    EXPECT_EQ(30u, remainingSeconds(50, 200, 10000));
    EXPECT_EQ(0u, remainingSeconds(0, 200, 10000));
    EXPECT_EQ(0u, remainingSeconds(200, 200, 10000));
}

TEST(ProgressArithmetic, DurationsKeepEveryHourDigit)
{
    static const struct {
        uint64_t seconds;
        const char* text;
    } cases[] = {
        { 0, "00:00:00" },
        { 59, "00:00:59" },
        { 3661, "01:01:01" },
        { 99 * 3600 + 59 * 60 + 59, "99:59:59" },
        { 100 * 3600 + 1, "100:00:01" },
    };
    for (const auto& c : cases) {
        char text[32];
        formatDuration(c.seconds, text, sizeof(text));
        EXPECT_STREQ(c.text, text);
    }
}

}  // namespace
