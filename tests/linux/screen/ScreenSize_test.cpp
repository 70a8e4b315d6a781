// Screen size limits: the full-screen minimum only without the no-minimum
// flag, and always the 10..223 bounds; the screen zone follows.
#include <gtest/gtest.h>

#include "foundation/Screen.h"
#include "tui/screen/ScreenBackEnd.h"

TEST(ScreenSize, ClampsToTheLimits)
{
    // Without the minimum the floor is 10 in each direction, and with it 80 x 24. The ceiling is
    // 223 either way, so 300 x 5 gives 223 x 24 or 223 x 10.
    static const struct { int columns; int lines; bool noMinimum; int wantColumns; int wantLines; } cases[] = {
        { 100, 40, true, 100, 40 },
        { 5, 3, true, 10, 10 },
        { 5, 3, false, 80, 24 },
        { 300, 2000, true, 223, 223 },
        { 300, 2000, false, 223, 223 },
        { 300, 5, false, 223, 24 },
        { 300, 5, true, 223, 10 },
        { -7, 0, true, 10, 10 },
        { 60, 20, false, 80, 24 },
        { 60, 20, true, 60, 20 },
    };
    int savedColumns = screenColumns;
    int savedLines = screenLines;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.lines << " noMinimum " << c.noMinimum);
        EXPECT_TRUE(setScreenSize(c.columns, c.lines, c.noMinimum));
        EXPECT_EQ(c.wantColumns, screenColumns);
        EXPECT_EQ(c.wantLines, screenLines);
        // The zone spans from 1,1 to the clamped size.
        ZoneEcran zone = getScreenZone();
        EXPECT_TRUE(zone == (ZoneEcran{ 1, 1, c.wantColumns, c.wantLines }));
    }
    // Restoring with the no-minimum flag keeps a saved size under 80 x 24 as it was.
    setScreenSize(savedColumns, savedLines, true);
}
