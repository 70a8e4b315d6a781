// The checks that keep the option tables whole: a row out of place,
// missing, added or named twice is caught.
#include <gtest/gtest.h>

#include "program/options/OptionTableChecks.h"

namespace {

struct Row
{
    int index;
};

const Row kInOrder[] = { { 0 }, { 1 }, { 2 } };
const Row kSwapped[] = { { 0 }, { 2 }, { 1 } };
const Row kShort[] = { { 0 }, { 1 } };
const Row kTwice[] = { { 2 }, { 0 }, { 2 } };
const Row kBeyond[] = { { 0 }, { 3 } };
const Row kNegative[] = { { -1 } };

TEST(OptionTableChecks, RowsFollowTheirIndex)
{
    EXPECT_TRUE(rowsFollowTheirIndex(kInOrder, &Row::index, 3));
    EXPECT_FALSE(rowsFollowTheirIndex(kSwapped, &Row::index, 3));
    EXPECT_FALSE(rowsFollowTheirIndex(kShort, &Row::index, 3));
    // A row more than the enum has values.
    EXPECT_FALSE(rowsFollowTheirIndex(kInOrder, &Row::index, 2));
}

TEST(OptionTableChecks, RowsNameEachOnce)
{
    EXPECT_TRUE(rowsNameEachOnce(kSwapped, &Row::index, 3));
    EXPECT_TRUE(rowsNameEachOnce(kShort, &Row::index, 3));
    EXPECT_FALSE(rowsNameEachOnce(kTwice, &Row::index, 3));
    EXPECT_FALSE(rowsNameEachOnce(kBeyond, &Row::index, 3));
    EXPECT_FALSE(rowsNameEachOnce(kNegative, &Row::index, 3));
}

}  // namespace
