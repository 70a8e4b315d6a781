// FAT 8.3 short names: characters, reserved device names, validity and the
// making of unique aliases in a directory.
#include "imaging/io/ShortName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "imaging/io/IO_Dir.h"
#include "imaging/io/IoCodes.h"
#include "support/MemoryDriver.h"

// The second argument of isShortNameChar admits lowercase letters. Bytes from 0x80 up pass every
// set. Space, '.', '+', ',', ';', '=', '[' and ']' are allowed only in long names, while control
// bytes and the path and wildcard characters are allowed in neither.
TEST(ShortNameChars, ShortAndLongNameCharacterSets)
{
    static const struct { unsigned char c; bool shortUpper; bool shortLower; bool longName; } cases[] = {
        { 'A', true, true, true },
        { 'Z', true, true, true },
        { '0', true, true, true },
        { 'a', false, true, true },
        { 'z', false, true, true },
        { 0xE9, true, true, true },
        { 0x80, true, true, true },
        { 0xFF, true, true, true },
        { '$', true, true, true },
        { '%', true, true, true },
        { '\'', true, true, true },
        { '-', true, true, true },
        { '_', true, true, true },
        { '~', true, true, true },
        { '!', true, true, true },
        { '(', true, true, true },
        { ')', true, true, true },
        { '{', true, true, true },
        { '}', true, true, true },
        { '^', true, true, true },
        { '#', true, true, true },
        { '&', true, true, true },
        { '@', true, true, true },
        { '`', true, true, true },
        { ' ', false, false, true },
        { '.', false, false, true },
        { '+', false, false, true },
        { ',', false, false, true },
        { ';', false, false, true },
        { '=', false, false, true },
        { '[', false, false, true },
        { ']', false, false, true },
        { '/', false, false, false },
        { '\\', false, false, false },
        { ':', false, false, false },
        { '*', false, false, false },
        { '?', false, false, false },
        { '"', false, false, false },
        { '<', false, false, false },
        { '>', false, false, false },
        { '|', false, false, false },
        { 0x00, false, false, false },
        { 0x1F, false, false, false },
        { 0x7F, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.c);
        EXPECT_EQ(isShortNameChar(c.c, false), c.shortUpper);
        EXPECT_EQ(isShortNameChar(c.c, true), c.shortLower);
        EXPECT_EQ(isLongNameChar(c.c), c.longName);
    }
}

// A reserved name matches without case, alone or before the first dot. "COM0", "COM10", a trailing
// space, an empty string and null do not match.
TEST(ReservedDeviceNames, NameAloneOrBeforeADot)
{
    static const struct { const char* name; bool reserved; } cases[] = {
        { "con", true },
        { "CON", true },
        { "CON.TXT", true },
        { "Lpt1.x.y", true },
        { "clock$", true },
        { "NUL.", true },
        { "COM9", true },
        { "LPT9", true },
        { "aux.c", true },
        { "prn", true },
        { "CONFIG.SYS", false },
        { "COM10", false },
        { "COM0", false },
        { "LPT", false },
        { "CO", false },
        { "xCON", false },
        { "CON ", false },
        { "", false },
        { nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(isReservedDeviceName(c.name), c.reserved);
    }
}

// At most 8 characters before a single dot and 3 after it are allowed, so "ABCDEFGH.TXTX" fails on
// its extension. A trailing dot, "." and ".." are valid, a leading dot or a second dot is not, and
// lowercase passes only when the second argument is true.
TEST(ValidShortName, EightDotThree)
{
    static const struct { const char* name; bool upperOnly; bool withLower; } cases[] = {
        { "ABCDEFGH.TXT", true, true },
        { "ABCDEFGHI", false, false },
        { "ABC.TEXT", false, false },
        { ".ABC", false, false },
        { "A.B.C", false, false },
        { "", false, false },
        { nullptr, false, false },
        { "...", false, false },
        { ".", true, true },
        { "..", true, true },
        { "abc", false, true },
        { "ABC.", true, true },
        { "A", true, true },
        { "ABCDEFGH", true, true },
        { "ABCDEFGH.", true, true },
        { "ABCDEFGHI.T", false, false },
        { "AB CD", false, false },
        { "A+B", false, false },
        { "\xe9T\xe9.\xe9", true, true },
        { "ABCDEFGH.TXTX", false, false },   // 13 characters
        { "A.TX~", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(isValidShortName(c.name, false), c.upperOnly);
        EXPECT_EQ(isValidShortName(c.name, true), c.withLower);
    }
}

namespace {

// A FAT-like directory in memory: names compare without case.
class ShortNameTest : public ::testing::Test
{
protected:
    // Each setup builds a fresh FAT32 memory driver holding an empty "/d".
    void SetUp() override
    {
        driver = new MemoryDriver(kDriverFat32);
        driver->addDirectory("/d");
    }
    void TearDown() override { driver->release(); }

    // The alias made for longName in /d after the names taken are added.
    std::string make(const char* longName, const std::vector<std::string>& taken, bool* made)
    {
        // The taken names are created as empty files before the directory is opened, so
        // makeShortName sees them when it checks for collisions.
        for (const std::string& name : taken)
            driver->addFile("/d/" + name, "");
        IO_Dir* directory = driver->openDirectory("/d");
        EXPECT_NE(directory, nullptr);
        char buffer[kShortNameSize];
        // Filling the buffer with 'Z' lets the memchr check below prove that makeShortName wrote a
        // terminator inside kShortNameSize bytes.
        memset(buffer, 'Z', sizeof(buffer));
        // Preset to EIO, so a 0 afterwards shows makeShortName cleared the error on success, and
        // EEXIST shows it set that error on failure.
        driver->errorCode = EIO;
        *made = makeShortName(longName, buffer, directory);
        error = driver->errorCode;  // closing clears it
        driver->closeDirectory(&directory);
        EXPECT_EQ(memchr(buffer, 0, sizeof(buffer)) != nullptr, true);
        // The result is copied up to the terminator checked above.
        return buffer;
    }

    MemoryDriver* driver;
    int error = 0;  // the driver's error right after makeShortName
};

// Builds base+i+extension for i from first to last inclusive. For example, numbered("AB~", 1, 9,
// ".C") gives "AB~1.C" through "AB~9.C".
std::vector<std::string> numbered(const char* base, int first, int last,
                                  const char* extension = "")
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back(base + std::to_string(i) + extension);
    return names;
}

}  // namespace

TEST_F(ShortNameTest, MakesTheFirstFreeAlias)
{
    static const struct { const char* longName; std::vector<std::string> taken; const char* expected; } cases[] = {
        { "Program Files", {}, "PROGRA~1" },
        { "Program Files", { "PROGRA~1" }, "PROGRA~2" },
        { "Program Files", numbered("PROGRA~", 1, 9), "PROGR~10" },
        { "Program Files", { "progra~1" }, "PROGRA~2" },  // without case
        { "readme.txt", {}, "README.TXT" },
        { "README.TXT", {}, "README.TXT" },
        { "readme.txt", { "README.TXT" }, "README~1.TXT" },
        { "my.long.file.name", {}, "MY~1.NAM" },
        { "a+b.c", {}, "A_B~1.C" },
        { ".profile", {}, "PROFIL~1" },
        { "verylongname.txt", {}, "VERYLO~1.TXT" },
        { "x<2f>y", {}, "X_Y~1" },              // a decoded '/' is no name char
        { "<e9>t<e9>.doc", {}, "\xe9T\xe9.DOC" },
        { "ab<20ac>.t", {}, "AB_~1.T" },        // a lossy name is never exact
        { "<20ac>", {}, "_~1" },
        { "abc.   ", {}, "ABC~1" },             // only spaces after the dot
        { "abc.", {}, "ABC" },                  // valid as written
        { "a b.t x t", {}, "AB~1.TXT" },
        { "  . x", {}, "X~1" },
        { ".", {}, "~1" },                      // nothing to keep: numbered
        { "a b.c", numbered("AB~", 1, 9, ".C"), "AB~10.C" },
        { "abcdefg+.hij", numbered("ABCDEF~", 1, 9, ".HIJ"), "ABCDE~10.HIJ" },
        { "ab.c", { "AB.C" }, "AB~1.C" },       // the exact name is taken
    };
    // Taken names pile up in the driver, so each case tears down and rebuilds it to start from an
    // empty "/d".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longName);
        TearDown();
        SetUp();
        bool made = false;
        // When "PROGRA~1" to "PROGRA~9" are taken, "~10" needs three characters, so the base
        // shrinks by one to give "PROGR~10" and stay within eight.
        EXPECT_EQ(make(c.longName, c.taken, &made), c.expected);
        EXPECT_TRUE(made);
        EXPECT_EQ(error, 0);
    }
}

TEST_F(ShortNameTest, FailsWithFileExistsOnceEveryNumberIsTaken)
{
    // Every name exists: a directory of a million aliases, in effect.
    driver->setPhantomNames([](const char*) { return true; });
    bool made = true;
    // The buffer keeps the last alias tried: the base is cut to one character so "~999999" still
    // fits in eight. The call returns false with EEXIST.
    EXPECT_EQ(make("Program Files", {}, &made), "P~999999");
    EXPECT_FALSE(made);
    EXPECT_EQ(error, EEXIST);
}

TEST_F(ShortNameTest, AliasStaysWithinEightDotThree)
{
    // An alias is reported taken only if it has a '~' followed by a number below 123456. The first
    // free alias is therefore number 123456.
    driver->setPhantomNames([](const char* name) {
        // Taken up to ~123456, free from there.
        const char* tilde = strchr(name, '~');
        return tilde != nullptr && atoi(tilde + 1) < 123456;
    });
    bool made = false;
    std::string alias = make("a very long name.extension", {}, &made);
    EXPECT_TRUE(made);
    // The six-digit number plus '~' leaves room for only one base character, giving "A~123456",
    // and the extension is cut to three letters.
    EXPECT_EQ(alias, "A~123456.EXT");
    EXPECT_TRUE(isValidShortName(alias.c_str(), false));
}
