// Where a row goes among sorted rows: ignoring case first, exactly among
// rows equal ignoring case, column after column.
#include "tui/widgets/SortedRowPosition.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "support/ListItems.h"

namespace {

TEST(SortedRowPosition, NarrowsColumnByColumnThenExactly)
{
    StringArray names = itemsOf({ "alpha", "Beta", "beta", "delta" });
    StringArray sizes = itemsOf({ "9", "x", "x", "1" });
    const StringArray* columns[] = { &names, &sizes };
    const size_t both[] = { 0, 1 };
    const size_t second[] = { 1 };
    static const struct {
        const char* name;
        const char* size;
        size_t sortCount;
        const size_t* sortColumns;
        size_t expected;
    } cases[] = {
        { "beta", "X", 2, both, 2 },      // exact: after "Beta", before "beta"
        { "BETA", "x", 2, both, 1 },      // before both
        { "Beta", "x", 2, both, 1 },      // equal to a row: at it
        { "charlie", "0", 2, both, 3 },
        { "zeta", "0", 2, both, 4 },
        { "", "", 2, both, 0 },
        { "beta", "5", 1, second, 0 },
        { "beta", "X", 0, both, 4 },      // no sort column: the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "/" << c.size << " by " << c.sortCount);
        const char* row[] = { c.name, c.size };
        EXPECT_EQ(c.expected, findSortedRowPosition(row, columns, c.sortCount, c.sortColumns));
    }
    StringArray empty;
    const StringArray* none[] = { &empty, &empty };
    const char* row[] = { "a", "b" };
    EXPECT_EQ(0u, findSortedRowPosition(row, none, 2, both));
}

// Rows sharing a size and a name ignoring case, inserted in a scrambled
// order: the long runs of equal cells (a directory of empty files) must
// still leave every row after the ones that sort before it.
TEST(SortedRowPosition, LongRunsOfEqualCellsKeepTheRowsSorted)
{
    StringArray names;
    StringArray sizes;
    const StringArray* columns[] = { &names, &sizes };
    const size_t bySize[] = { 1, 0 };
    const size_t count = 3000;
    for (size_t i = 0; i < count; ++i) {
        size_t k = (i * 7919) % count;
        char name[16];
        snprintf(name, sizeof name, k % 3 == 0 ? "FILE%04zu" : "file%04zu", k / 2);
        const char* size = k % 10 == 0 ? "5" : "0";
        const char* row[] = { name, size };
        size_t position = findSortedRowPosition(row, columns, 2, bySize);
        ASSERT_LE(position, names.getSize());
        names.insert(name, position);
        sizes.insert(size, position);
    }
    ASSERT_EQ(count, names.getSize());
    for (size_t r = 0; r + 1 < count; ++r) {
        SCOPED_TRACE(testing::Message() << "rows " << r << " and " << r + 1 << ": " << names[r] << "/"
                                        << sizes[r] << ", " << names[r + 1] << "/" << sizes[r + 1]);
        int size = strcmp(sizes[r], sizes[r + 1]);
        ASSERT_LE(size, 0);
        if (size == 0) {
            int folded = strcasecmp(names[r], names[r + 1]);
            ASSERT_LE(folded, 0);
            if (folded == 0) {
                ASSERT_LE(strcmp(names[r], names[r + 1]), 0);
            }
        }
    }
    EXPECT_STREQ("5", sizes[count - 1]);
}

}  // namespace
