// Error texts of the interface and the messages built around them.
#include "imaging/io/ErrorMessage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "foundation/MessagePair.h"
#include "imaging/io/IoCodes.h"
#include "support/MemoryDriver.h"

namespace {

std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// A driver class with codes of its own, as the drivers over supports have:
// it answers its range and hands the rest to its base.
class RangeDriver : public MemoryDriver
{
public:
    const char* getErrorText() override
    {
        if (errorCode == 0x20001)
            return "own text";
        return MemoryDriver::getErrorText();
    }
};

}  // namespace

TEST(ErrorText, ChainEndsInTablesThenCLibraryThenUnknown)
{
    static const struct { int code; const char* text; } cases[] = {
        { -1, "unknown error code" },
        { 0, "no error" },
        // Codes the table leaves to the C library: its own texts.
        { EILSEQ, nullptr },
#ifdef ENOTBLK
        { ENOTBLK, nullptr },
        { ETXTBSY, nullptr },
#endif
        { ENOSPC, "no space left on drive" },
        { ENOTEMPTY, "directory not empty" },
        { 0x10000, "invalid opened file mode" },
        { 0x10007, "chosen stream does not exist" },
        { 0x1000C, "file is already opened" },
        { 0x1000D, "unknown error code" },
        { 0x20001, "own text" },  // answered by the derived class
        { 0x20002, "file read does not complete" },   // the generic driver's range
        { 0x2000A, "changes did not reach the medium" },
        { 0x2000B, "unknown error code" },
        { -7, "unknown error code" },
        { 100000, "unknown error code" },
    };
    RangeDriver* driver = new RangeDriver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        driver->errorCode = c.code;
        const char* expected = c.text != nullptr ? c.text : strerror(c.code);
        EXPECT_STREQ(driver->getErrorText(), expected);
    }
    // The C library's texts are its own, not ours.
    EXPECT_STRNE(ioErrorText(EILSEQ), "unknown error code");
#ifdef ENOTBLK
    EXPECT_STRNE(ioErrorText(ENOTBLK), "unknown error code");
    EXPECT_STRNE(ioErrorText(ETXTBSY), "unknown error code");
#endif
    driver->release();
}

TEST(ErrorText, FollowsTheLanguage)
{
    languageIndex = 1;
    std::string french = ioErrorText(0x1000C);
    languageIndex = 0;
    EXPECT_EQ(french, "le fichier est d\xe9j\xe0 ouvert");
    EXPECT_STREQ(ioErrorText(0x1000C), "file is already opened");
}

TEST(FormatWithErrorText, PutsTheTextOrUnknownInTheSlot)
{
    EXPECT_EQ(take(formatWithErrorText("Failed:\n%s.", "bad")), "Failed:\nbad.");
    EXPECT_EQ(take(formatWithErrorText("Failed: %s.", nullptr)), "Failed: unknown error code.");
    // Only "%s" and "%%" mean anything: a path already put in the format
    // may hold any other '%' sequence.
    EXPECT_EQ(take(formatWithErrorText("/mnt/%d%n %s 100%%", "x")), "/mnt/%d%n x 100%");
}

TEST(FormatError, UsesTheDriversTextOnlyWhenAnErrorIsSet)
{
    MemoryDriver* driver = new MemoryDriver;
    EXPECT_EQ(take(driver->formatError("E: %s")), "E: unknown error code");
    driver->errorCode = ENOSPC;
    EXPECT_EQ(take(driver->formatError("E: %s")), "E: no space left on drive");
    EXPECT_EQ(take(driver->formatErrorMessage("On%s:%s.", "f", false, 0)),
              "On f: no space left on drive.");
    driver->errorCode = 0;
    EXPECT_EQ(take(driver->formatErrorMessage("On%s:%s.", "f", true, 0)),
              "On\nf:\nunknown error code.");
    driver->release();
}

TEST(FormatErrorMessage, ShortensTheNameToTheWidthLeft)
{
    const char* name16 = "abcdefghijklmnop";
    static const struct {
        const char* format;
        const char* error;
        const char* name;
        bool newLine;
        unsigned width;
        const char* expected;
    } cases[] = {
        // Nothing follows the first "%s" before the second: W = 10, so
        // 3 characters, "...", the last 4.
        { "%s%s", "E", name16, false, 10, " abc...mnop E" },
        { "%s%s", "E", name16, true, 10, "\nabc...mnop\nE" },
        // W below 3 is raised to 3.
        { "%s%s", "E", name16, false, 2, " ... E" },
        { "%s%s", "E", name16, false, 0, " abcdefghijklmnop E" },
        // A name that fits stays whole, exactly at the width too.
        { "%s%s", "E", name16, false, 16, " abcdefghijklmnop E" },
        { "%s%s", "E", name16, false, 15, " abcdef...klmnop E" },
        // The fixed text between the slots (": x", 3 long) takes its share.
        { "On%s: x%s", "E", name16, false, 13, "On abc...mnop: x E" },
        // A new line nearer than the second slot ends the measure (1).
        { "On%s:\n%s", "E", name16, false, 11, "On abc...mnop:\n E" },
        // Fixed text not shorter than the width leaves W alone.
        { "%s0123456789AB%s", "E", name16, false, 10, " abc...mnop0123456789AB E" },
        // Neither a second slot nor a new line: W stays.
        { "Only %s here", nullptr, name16, false, 10, "Only  abc...mnop here" },
        // Absent or empty name and error give empty parts.
        { "[%s][%s]", nullptr, nullptr, false, 10, "[][]" },
        { "[%s][%s]", "", "", false, 10, "[][]" },
        // The mount table's message once its own path is in place.
        { "Drive to mount on /dev/x cannot be mounted:%s%s.", "E", "n", true, 0,
          "Drive to mount on /dev/x cannot be mounted:\nn\nE." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(take(formatErrorMessage(c.format, c.error, c.name, c.newLine, c.width)),
                  c.expected);
    }
}

TEST(FormatErrorMessage, CutNameTakesExactlyTheWidth)
{
    std::string name(40, 'x');
    name[0] = '<';
    name[39] = '>';
    for (unsigned width = 3; width < 40; ++width) {
        SCOPED_TRACE(width);
        std::string result = take(formatErrorMessage("%s%s", nullptr, name.c_str(), false, width));
        ASSERT_EQ(result.size(), 1 + width);
        EXPECT_EQ(result.find("..."), 1 + (width - 3) / 2);
        if (width > 4) {
            EXPECT_EQ(result.back(), '>');
        }
    }
}

TEST(ErrorText, EveryFrenchTextUsesOnlyConvertibleCharacters)
{
    static const unsigned char allowed[] = {
        0xE0, 0xE2, 0xE7, 0xE8, 0xE9, 0xEA, 0xEE, 0xF4, 0xF9, 0xFB, 0xB0 };
    static const int codes[] = { -1, 0, 1, 14, 16, 25, 27, 39, 0x10000, 0x10006, 0x1000C };
    for (int code : codes) {
        SCOPED_TRACE(code);
        languageIndex = 1;
        std::string french = ioErrorText(code);
        languageIndex = 0;
        EXPECT_FALSE(french.empty());
        EXPECT_NE(french, ioErrorText(code));
        for (unsigned char c : french) {
            if (c >= 0x80) {
                EXPECT_NE(memchr(allowed, c, sizeof(allowed)), nullptr) << french;
            }
        }
    }
}
