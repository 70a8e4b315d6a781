// The four texts of a listing row: names split at the right '.', sizes and
// dates that sort as numbers, type tags in both languages.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "explore/script/DirListing.h"
#include "foundation/Clock.h"
#include "foundation/Language.h"
#include "imaging/io/IO_DirEntry.h"

namespace {

// The four texts formatDirEntry fills in for one entry, copied into strings so the row can be
// freed before the checks run.
struct Row
{
    std::string name, extension, size, date;
};

// Builds an entry with zeroed rights and the given type, size and time, then formats it under the
// sort key. width is in and out: callers pass the same variable across calls so a test can watch
// the running column width grow.
Row formatted(const char* name, int type, uint64_t size, uint64_t time, uint32_t key,
              size_t* width)
{
    IO_FileRights rights;
    memset(&rights, 0, sizeof(rights));
    IO_DirEntry entry(1, size, time, (IO_DirEntry::T_FileType)type, rights, name, 1);
    char* row[kRowColumns];
    char sizeText[kSizeTextBytes];
    formatDirEntry(entry, key, row, sizeText, width);
    // The texts are copied here because freeDirEntryRow releases the pointers that row holds.
    Row result{row[kRowName], row[kRowExtension], row[kRowSize], row[kRowDate]};
    freeDirEntryRow(row);
    return result;
}

class DirListingRows : public ::testing::Test
{
protected:
    // Dates are checked at offset 0, so they come out in UTC. TearDown restores the saved offset
    // and English, because some tests switch to French or move the offset.
    void SetUp() override
    {
        savedOffset = getLocalTimeOffset();
        setLocalTimeOffset(0);
    }
    void TearDown() override
    {
        setLocalTimeOffset(savedOffset);
        setLanguage(kLanguageEnglish);
    }
    int32_t savedOffset = 0;
};

// 1 February 1970, 13:05 UTC.
const uint64_t kFebruaryFirst = 31 * 86400 + 13 * 3600 + 5 * 60;

TEST_F(DirListingRows, SplitsTheExtensionAfterTheLastDot)
{
    static const struct { const char* name; const char* base; const char* extension; } cases[] = {
        { "file.txt", "file", "txt" },
        { "a.b.c", "a.b", "c" },
        { ".profile", ".profile", "" },   // a leading '.' starts no extension
        { "name.", "name.", "" },         // an empty one keeps its '.'
        { "README", "README", "" },
        { "..", "..", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t width = 0;
        // Only the name split is checked, so the type, size, time and sort key are fixed values.
        Row row = formatted(c.name, 0, 1, 0, kSortName, &width);
        EXPECT_EQ(row.name, c.base);
        EXPECT_EQ(row.extension, c.extension);
    }
}

TEST_F(DirListingRows, SizesFollowTheRunningWidthOrSortAsNumbers)
{
    size_t width = 0;
    // width starts at 0, so "1234" sets it to 4. The 7 is then padded to four places, and 1234567
    // widens the column to 7.
    EXPECT_EQ(formatted("a", 0, 1234, 0, kSortName, &width).size, "1234");
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(formatted("b", 0, 7, 0, kSortName, &width).size, "   7");
    EXPECT_EQ(formatted("c", 0, 1234567, 0, kSortName, &width).size, "1234567");
    EXPECT_EQ(width, 7u);
    // Past 4 GiB, where long has 32 bits.
    EXPECT_EQ(formatted("f", 0, 5000000000ull, 0, kSortName, &width).size, "5000000000");
    EXPECT_EQ(width, 10u);

    // Sorting by size: one width for all, the digits still raise the width.
    width = 0;
    // Under kSortSize every size takes 23 characters, padded on the left, so comparing the strings
    // orders them as numbers. 99 gives 21 blanks and "99". The reverse flag does not change the
    // text, and width still follows the widest digits: 100000 sets it to 6.
    Row small = formatted("d", 0, 99, 0, kSortSize, &width);
    Row large = formatted("e", 0, 100000, 0, kSortSize | kSortReverse, &width);
    EXPECT_EQ(small.size, std::string(21, ' ') + "99");
    EXPECT_EQ(large.size.size(), 23u);
    EXPECT_LT(small.size, large.size);
    EXPECT_EQ(width, 6u);

    // Sizes past 4 GiB whole, in every build.
    width = 0;
    // The same value gives 10 characters under a name sort and 13 blanks plus 10 digits, 23 in
    // all, under a size sort.
    EXPECT_EQ(formatted("f", 0, 5368709121ull, 0, kSortName, &width).size, "5368709121");
    EXPECT_EQ(formatted("g", 0, 5368709121ull, 0, kSortSize, &width).size,
              std::string(13, ' ') + "5368709121");
}

TEST_F(DirListingRows, TagsStandForTypesAndWidenTheColumn)
{
    static const struct { int type; const char* english; const char* french; } cases[] = {
        { 1, "<DIR>", "<REP>" },       { 2, "<LINK>", "<LIEN>" },
        { 3, "<BLOCK>", "<BLOC>" },    { 4, "<CHAR>", "<CAR>" },
        { 5, "<PIPE>", "<PIPE>" },     { 6, "<SOCK>", "<SOCK>" },
        { 7, "<UNKNOWN>", "<INCONNU>" }, { 42, "<UNKNOWN>", "<INCONNU>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The tag stands in the size column and sets width to its own length, for example 5 for
        // "<DIR>". Tags are not padded to the width: the French "<CAR>" stays five characters
        // after "<CHAR>" has raised width to 6. Types 7 and 42 both fall back to the unknown tag.
        size_t width = 2;
        EXPECT_EQ(formatted("x", c.type, 5, 0, kSortSize, &width).size, c.english);
        EXPECT_EQ(width, strlen(c.english));
        setLanguage(kLanguageFrench);
        EXPECT_EQ(formatted("x", c.type, 5, 0, kSortName, &width).size, c.french);
        setLanguage(kLanguageEnglish);
    }
}

TEST_F(DirListingRows, DatesAreLocalOrSortableDigits)
{
    size_t width = 0;
    // At offset 0 the time reads 13:05; one hour of offset gives 14:05. English puts the month
    // first and French the day first.
    EXPECT_EQ(formatted("a", 0, 1, kFebruaryFirst, kSortName, &width).date, "02/01/70 13:05");
    setLocalTimeOffset(3600);
    EXPECT_EQ(formatted("a", 0, 1, kFebruaryFirst, kSortName, &width).date, "02/01/70 14:05");
    setLanguage(kLanguageFrench);
    EXPECT_EQ(formatted("a", 0, 1, kFebruaryFirst, kSortName, &width).date, "01/02/70 14:05");
    setLanguage(kLanguageEnglish);
    setLocalTimeOffset(0);

    // A date sort gives the seconds as 23 zero-padded digits: 31*86400 + 13*3600 + 5*60 = 2725500,
    // and (1<<32)+5 = 4294967301. sortableDateToDisplay turns the digits back into the display
    // form and returns memory that is released with free.
    Row sortable = formatted("a", 0, 1, kFebruaryFirst, kSortDate, &width);
    EXPECT_EQ(sortable.date, "00000000000000002725500");
    EXPECT_EQ(formatted("a", 0, 1, (1ull << 32) + 5, kSortDate, &width).date, "00000000000004294967301");
    char* shown = sortableDateToDisplay(sortable.date.c_str());
    EXPECT_STREQ(shown, "02/01/70 13:05");
    free(shown);
    // A time beyond 32 bits is shown as the epoch.
    shown = sortableDateToDisplay("00000000000004294967296");
    EXPECT_STREQ(shown, "01/01/70 00:00");
    free(shown);
}

TEST(EscapedBlanks, WritesBlanksAndTabsAsEscapes)
{
    const char* name = "a b\tc";
    // Each blank or tab becomes a four-character escape, so the five characters of the name take 3
    // + 4 + 4 = 11. Appending at position 1 after "x" leaves position at 12.
    EXPECT_EQ(escapedBlanksLength(name), 11u);
    char buffer[32] = "x";
    size_t position = 1;
    appendEscapedBlanks(buffer, name, sizeof(buffer), &position);
    EXPECT_STREQ(buffer, "xa<20>b<09>c");
    EXPECT_EQ(position, 12u);
    // Never past the buffer: what does not fit is left out.
    char small[6];
    position = 0;
    // Six bytes hold "a<20>" and its terminator, so the rest of the name is dropped.
    appendEscapedBlanks(small, name, sizeof(small), &position);
    EXPECT_STREQ(small, "a<20>");
}

}  // namespace
