// The hexadecimal dump of the print commands: address digits from the
// file's size, bytes per line from the screen's width, screen-sized chunks.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExploreTestSetup.h"
#include "explore/script/FileCommands.h"
#include "foundation/Screen.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string bytesFrom0(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += (char)(i & 0xFF);
    return bytes;
}

// The full-screen interface titles each output; the line mode does not.
class FileDump : public ExploreScript
{
protected:
    void SetUp() override
    {
        ExploreScript::SetUp();
        currentUserInterface = &screen;
        reader = withFaults(explored);
    }
    std::vector<std::string> shown() const { return screen.textsOf("showText"); }
    std::vector<std::string> errors() const { return screen.textsOf("openErrorMessage"); }

    // Dumps the file as the print commands do; the result and the texts
    // shown, by title.
    // The file is read through a wrapper that plans faults.
    bool dump(const std::string& content, const unsigned char* loaded = nullptr)
    {
        explored->addFile("/bin", content);
        IO_File* file = reader->openFile("/bin", kOpenRead, nullptr, nullptr);
        EXPECT_NE(file, nullptr);
        bool stopped = false;
        bool ok = context->dumpFile("/bin", file, content.size(), loaded, false, &stopped);
        reader->closeFile(&file);
        EXPECT_FALSE(stopped);
        return ok;
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const auto& call : screen.calls())
            if (call.operation == "showText")
                result.push_back(call.title);
        return result;
    }

    ScriptedUserInterface screen{1};
    FaultInjectingDriver* reader = nullptr;   // over explored
};

TEST(FileDumpGeometry, AddressesAndLineWidths)
{
    static const struct { uint64_t size; int digits; } sizes[] = {
        { 0, 3 }, { 300, 3 }, { 0xFFF, 3 }, { 0x1000, 4 }, { 0x123456789ULL, 9 },
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(dumpAddressDigits(c.size), c.digits);
    }
    static const struct { int digits; int width; size_t bytes; } widths[] = {
        { 3, 80, 16 }, { 3, 71, 16 }, { 3, 70, 8 }, { 3, 64, 8 }, { 3, 39, 8 },
        { 3, 38, 4 }, { 3, 23, 4 }, { 3, 22, 2 }, { 8, 76, 16 }, { 8, 75, 8 },
    };
    for (const auto& c : widths) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(dumpBytesPerLine(c.digits, c.width), c.bytes);
    }
}

// The character column of count bytes from first: codes 1-6 and 14-126
// show as themselves where they take one screen cell (on the console, not
// on a terminal), every other one as '.'.
std::string shownAs(int first, int count)
{
    std::string text;
    for (int c = first; c < first + count; ++c) {
        bool itself = ((c >= 1 && c <= 6) || (c >= 14 && c <= 126)) && charDisplayWidth((unsigned char)c) == 1;
        text += itself ? (char)c : '.';
    }
    return text;
}

TEST_F(FileDump, SixteenBytesOnEightyColumnsAndEightOnSixtyFour)
{
    ASSERT_TRUE(dump(bytesFrom0(300)));
    ASSERT_EQ(shown().size(), 1u);
    std::vector<std::string> lines = linesOf(shown()[0]);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  " + shownAs(0, 16));
    EXPECT_EQ(lines[18].substr(0, 5), "120  ");
    EXPECT_EQ(lines[18].size(), 70u);
    EXPECT_EQ(titles()[0], "/bin [0 - 299]");

    screen.clearCalls();
    screen.setScreenArea(ZoneEcran{1, 1, 64, 24});
    ASSERT_TRUE(dump(bytesFrom0(300)));
    lines = linesOf(shown()[0]);
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[1], "008  08 09 0A 0B 0C 0D 0E 0F  " + shownAs(8, 8));
}

TEST_F(FileDump, ChunksFollowTheScreenHeight)
{
    // Two lines of screen: 1024 lines of 16 bytes a chunk.
    screen.setScreenArea(ZoneEcran{1, 1, 80, 3});
    ASSERT_TRUE(dump(bytesFrom0(40000)));
    EXPECT_EQ(titles(), (std::vector<std::string>{ "/bin [0 - 16383]", "/bin [16384 - 32767]",
                                                   "/bin [32768 - 39999]" }));
    std::vector<std::string> last = linesOf(shown()[2]);
    EXPECT_EQ(last[0].substr(0, 6), "8000  ");
    EXPECT_EQ(linesOf(shown()[0]).size(), 1024u);
}

TEST_F(FileDump, LoadedContentIsTitledByThePathAlone)
{
    std::string content = "ab\x07" "cd";
    ASSERT_TRUE(dump(content, (const unsigned char*)content.data()));
    EXPECT_EQ(titles(), (std::vector<std::string>{ "/bin" }));
    EXPECT_EQ(shown()[0].substr(0, 19), "000  61 62 07 63 64");
}

TEST_F(FileDump, ShortReadIsReported)
{
    reader->faults.failOnce(DriverOp::Read, EIO);
    EXPECT_FALSE(dump(bytesFrom0(100)));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind("Error on reading file /bin:", 0), 0u) << errors()[0];
    EXPECT_TRUE(shown().empty());
}

}  // namespace
