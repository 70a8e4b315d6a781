// The report body written into a buffer, as the console-control report
// uses it: the extra address first, the oldest entry dropped when the
// snapshot is full, four entries a line, each entry and the whole within
// their limits.
#include "foundation/CrashHandlers.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "host/CrashReportHost.h"
#include "support/CallTreeText.h"

namespace {

std::string entry(uintptr_t value)
{
    return " " + treeAddress(value);
}

// Puts count entries 0x1000, 0x2000, ... in the snapshot, newest first, and
// gives the previous one back at the end.
class SnapshotHolder
{
public:
    explicit SnapshotHolder(size_t count)
    {
        for (size_t i = 0; i < kCallTreeSlots; ++i)
            saved_[i] = callTreeSnapshot[i];
        savedCount_ = callTreeSnapshotCount;
        for (size_t i = 0; i < count; ++i)
            callTreeSnapshot[i] = 0x1000 * (i + 1);
        callTreeSnapshotCount = count;
    }
    ~SnapshotHolder()
    {
        for (size_t i = 0; i < kCallTreeSlots; ++i)
            callTreeSnapshot[i] = saved_[i];
        callTreeSnapshotCount = savedCount_;
    }

private:
    uintptr_t saved_[kCallTreeSlots];
    size_t savedCount_;
};

// The expected text of entries given newest first, lines of four.
std::string lines(const uintptr_t* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += entry(values[i]);
        if (i % 4 == 3)
            text += "\r\n";
    }
    return text;
}

TEST(CallTreeReport, ExtraAddressComesFirstAndTheOldestEntryMakesRoom)
{
    static const struct { const char* name; size_t snapshot; uintptr_t extra; size_t shown; } cases[] = {
        { "three and an extra", 3, 0xABC0, 4 },
        { "three, no extra", 3, kNoThreadPosition, 3 },
        { "sixty-four and an extra", 64, 0xABC0, 64 },
        { "sixty-three and an extra", 63, 0xABC0, 64 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotHolder holder(c.snapshot);
        uintptr_t expected[kCallTreeSlots + 1];
        size_t count = 0;
        if (c.extra != kNoThreadPosition)
            expected[count++] = c.extra;
        for (size_t i = 0; count < c.shown; ++i)
            expected[count++] = callTreeSnapshot[i];
        char buffer[2048];
        size_t written = formatCallTree(c.extra, buffer, sizeof(buffer));
        std::string want = lines(expected, count);
        EXPECT_EQ(std::string(buffer), want);
        EXPECT_EQ(written, want.size());
        EXPECT_EQ(callTreeSnapshotCount, c.snapshot);   // the snapshot stays as taken
    }
}

TEST(CallTreeReport, NoSnapshotWritesNothing)
{
    SnapshotHolder holder(0);
    char buffer[64] = "x";
    EXPECT_EQ(formatCallTree(0xABC0, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(CallTreeReport, TextStopsAtTheBufferEnd)
{
    SnapshotHolder holder(8);
    std::string whole = lines(callTreeSnapshot, 8);
    for (size_t size : { (size_t)1, (size_t)5, entry(0).size() + 1, whole.size(), whole.size() + 1 }) {
        SCOPED_TRACE(size);
        char buffer[512];
        memset(buffer, '#', sizeof(buffer));
        size_t written = formatCallTree(kNoThreadPosition, buffer, size);
        std::string want = whole.substr(0, size - 1);
        EXPECT_EQ(std::string(buffer), want);
        EXPECT_EQ(written, want.size());
        EXPECT_EQ(buffer[size], '#');   // nothing past the end
    }
}

}  // namespace
