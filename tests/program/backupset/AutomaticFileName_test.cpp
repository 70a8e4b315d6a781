// Automatic names of the files of a backup set: the numbered extension,
// its limits, and the refusals that must leave a dialog suggestion.
#include "program/backupset/AutomaticFileName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/Allocation.h"
#include "support/ScriptedUserInterface.h"

namespace {

struct NameResult
{
    bool accepted;
    std::string name;
};

NameResult nameFor(const char* first, uint32_t number, bool showErrors = false)
{
    char* name = duplicateString(first);
    bool accepted = automaticFileName(number, showErrors, &name);
    NameResult result{accepted, name};
    free(name);
    return result;
}

}  // namespace

TEST(AutomaticFileName, NumbersTheExtension)
{
    static const struct { const char* first; uint32_t number; const char* expected; } cases[] = {
        { "save", 1, "save.001" },               // no extension counts as "0"
        { "save.", 2, "save.002" },              // an empty one too
        { "data.bin", 1, "data.b01" },
        { "data.bin", 99, "data.b99" },
        { "data.bin", 100, "data.100" },
        { "data.bin", 999, "data.999" },
        { "disk.pbf", 0, "disk.p00" },
        { "MARKER.FIL", 0, "MARKER.F00" },
        { "archive.tar.gzip", 5, "archive.tar.g05" },   // cut to three first
        { "x.000", 1, "x.001" },
        { "save.001", 2, "save.002" },           // the last name seeds the next
        { "data.b01", 2, "data.b02" },
        { "data.099", 100, "data.100" },
        { "dir.d/file", 3, "dir.d/file.003" },   // a dot before a '/' is no extension
        { "/a/b/c.x", 12, "/a/b/c.x12" },
        { "c.x", 7, "c.x07" },                   // a short extension is lengthened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " #" + std::to_string(c.number));
        NameResult result = nameFor(c.first, c.number);
        EXPECT_TRUE(result.accepted);
        EXPECT_EQ(result.name, c.expected);
    }
}

TEST(AutomaticFileName, RefusesAndLeavesAStarSuggestion)
{
    static const struct { const char* first; uint32_t number; const char* suggestion; } cases[] = {
        { "x.123", 1, "x.*" },        // the first name already carries a larger number
        { "x.123", 123, "x.*" },      // an equal one too
        { "x.a05", 5, "x.*" },
        { "x.000", 0, "x.*" },
        { "save.001", 0, "save.*" },  // a drive marker named save.001
        { "data.b99", 1000, "data.*" },
        { "save", 1000, "save.*" },
        { "x.100", 5, "x.*" },        // read as 100, as hasNumberedExtension reads it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " #" + std::to_string(c.number));
        NameResult result = nameFor(c.first, c.number);
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.name, c.suggestion);
    }
}

TEST(AutomaticFileName, ShowsTheReasonWhenAsked)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    EXPECT_FALSE(nameFor("x.123", 4, true).accepted);
    EXPECT_FALSE(nameFor("save", 1000, true).accepted);
    EXPECT_FALSE(nameFor("x.123", 4, false).accepted);
    currentUserInterface = nullptr;

    std::vector<std::string> errors = ui.textsOf("openErrorMessage");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Extension of file contains a number (123)\n"
                         "that is equal or greater than file number (4).");
    EXPECT_EQ(errors[1], "More than 1000 files cannot be used with automatic naming.");
}

TEST(AutomaticFileName, AThousandFilesAtMost)
{
    char* name = duplicateString("big.img");
    uint32_t number = 1;
    while (automaticFileName(number, false, &name))
        ++number;
    free(name);
    EXPECT_EQ(number, 1000u);
}

TEST(HasNumberedExtension, ReadsTheNumberOfThreeCharacters)
{
    static const struct { const char* name; bool any; bool nonZero; } cases[] = {
        { "x.123", true, true },
        { "x.000", true, false },
        { "x.b00", true, false },
        { "x.b07", true, true },
        { "x.100", true, true },     // all three digits: one hundred
        { "x.1a5", false, false },
        { "x.12", false, false },    // not three characters
        { "x.1234", false, false },
        { "x.pbf", false, false },
        { "x", false, false },
        { "a.123/x", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasNumberedExtension(c.name, false), c.any);
        EXPECT_EQ(hasNumberedExtension(c.name, true), c.nonZero);
    }
}

// A first name is refused when its own extension counts files, or when
// the names it gives the next files would: a batch save must not stop at
// its third file with data already written.
TEST(RefusesFirstAutomaticName, WhenALaterFileWouldBeRefused)
{
    static const struct { const char* name; bool refused; } cases[] = {
        { "save", false },      // save.001, save.002
        { "data.bin", false },
        { "x.000", false },
        { "x.b00", false },
        { "x.123", true },      // already numbered
        { "x.b07", true },
        { "disk.7z", true },    // disk.701 would read as file 701
        { "a.5", true },
        { "x.1a5", true },
        { "x.0ab", false },     // x.001, x.002
        { "dir.1/save", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusesFirstAutomaticName(c.name), c.refused);
        if (!c.refused) {
            // Every name the set can use comes out.
            char* name = strdup(c.name);
            uint32_t number = 1;
            while (number < 1000 && automaticFileName(number, false, &name))
                ++number;
            free(name);
            EXPECT_EQ(number, 1000u);
        }
    }
}
