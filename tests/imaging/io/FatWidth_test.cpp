// The FAT width a host reports for a volume, by its cluster count.
#include "imaging/io/FatWidth.h"

#include <gtest/gtest.h>

#include "imaging/io/IoCodes.h"

TEST(FatWidth, ClusterCountsChooseTheWidthAtTheirLimits)
{
    const struct {
        uint64_t clusters;
        int kind;
    } cases[] = {
        { 0, kDriverHost },          { 1, kDriverFat12 },         { 4084, kDriverFat12 },
        { 4085, kDriverFat16 },      { 65524, kDriverFat16 },     { 65525, kDriverFat32 },
        { 268435444, kDriverFat32 }, { 268435445, kDriverHost },  { 1ull << 40, kDriverHost },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clusters);
        EXPECT_EQ(fatKindOfClusterCount(c.clusters), c.kind);
    }
}
