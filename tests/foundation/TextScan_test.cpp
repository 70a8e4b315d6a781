// Scanning of words and key prefixes, in place.
#include "foundation/TextScan.h"

#include <gtest/gtest.h>
#include <string>

TEST(TextScan, SkipsAndTrimsBlanksAndTabs)
{
    // skipBlanks returns a pointer into the same buffer, while trimTrailingBlanks cuts the buffer
    // itself, so the leading blanks survive the trim and only the tail " \t " goes.
    char text[] = " \t a b \t ";
    EXPECT_STREQ(skipBlanks(text), "a b \t ");
    trimTrailingBlanks(text);
    EXPECT_STREQ(text, " \t a b");
    char blanks[] = " \t";
    // A text made only of blanks and tabs is trimmed down to the empty string.
    trimTrailingBlanks(blanks);
    EXPECT_STREQ(blanks, "");
    EXPECT_EQ(skipBlanks((const char*)nullptr), nullptr);
}

TEST(TextScan, FindsTheFirstKeyPrefix)
{
    static const char* const keys[] = { "max_size=", "max=", "lang=", "l=" };
    // Mask matched to keys by index: with it, the "lang=" key is not recognised.
    static const bool enabled[] = { true, true, false, true };
    static const struct {
        const char* line;
        bool masked;
        int index;
    } cases[] = {
        { "max_size=5", false, 0 },
        { "max=5", false, 1 },
        { "lang=fr", false, 2 },
        { "lang=fr", true, -1 },       // disabled: unknown
        { "l=1", true, 3 },
        { "Max=5", false, -1 },        // bytes compare with case
        { "max", false, -1 },
        { "", false, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Without a mask every key counts, which is why "lang=fr" gives 2 unmasked and -1 masked;
        // comparison is by exact bytes, so "Max=5" matches no key.
        EXPECT_EQ(findKeyPrefix(keys, 4, c.line, c.masked ? enabled : nullptr), c.index);
    }
}
