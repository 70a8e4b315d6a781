// Paths shown in a text of fixed width: kept whole when they fit, else cut
// in the middle with their beginning and end in sight.
#include "explore/files/ShortenedText.h"

#include <cstring>

#include "support/ToolkitScreen.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/widgets/Texte.h"

namespace {

class ShortenedTextTest : public ToolkitScreenTest
{
};

TEST_F(ShortenedTextTest, LongPathsKeepTheirStartAndEndWithinTheWidth)
{
    static const struct {
        int width;
        const char* text;
        const char* shown;
    } cases[] = {
        { 20, "/very/long/path/to/some/file.txt", "/very/lon...file.txt" },
        { 21, "/very/long/path/to/some/file.txt", "/very/lon.../file.txt" },
        { 20, "/short/file.txt", "/short/file.txt" },
        { 20, "/exactly/twenty/cols", "/exactly/twenty/cols" },
        { 7, "abcdefghij", "ab...ij" },
        { 3, "abcdefghij", "..." },
        { 2, "abcdefghij", "abcdefghij" },     // too narrow to cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.text);
        Texte target(nullptr, zoneOf(1, 1, c.width, 1), nullptr);
        setShortenedText(c.text, &target);
        EXPECT_STREQ(c.shown, target.getText());
        if (c.width > 2) {
            EXPECT_LE(stringDisplayWidth(target.getText()), c.width);
        }
    }
}

TEST_F(ShortenedTextTest, NullTextLeavesTheTextAlone)
{
    Texte target("before", zoneOf(1, 1, 10, 1), nullptr);
    setShortenedText(nullptr, &target);
    EXPECT_STREQ("before", target.getText());
}

}  // namespace
