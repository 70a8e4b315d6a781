// Where a row goes among sorted rows: ignoring case first, exactly among
// rows equal ignoring case, column after column.
#include "tui/widgets/SortedRowPosition.h"

#include <gtest/gtest.h>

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

}  // namespace
