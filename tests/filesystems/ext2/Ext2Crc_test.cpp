// Ext2Crc_test.cpp -- the two CRCs against their published check values.
#include "filesystems/ext2/Ext2Crc.h"

#include <gtest/gtest.h>

TEST(Ext2Crc, Crc32cOfTheCheckStringWithoutInversion)
{
    // The published check value 0xE3069283 includes both inversions.
    EXPECT_EQ(~0xE3069283u, crc32cUpdate(0xFFFFFFFFu, "123456789", 9));
}

TEST(Ext2Crc, Crc16FollowsArcAndModbus)
{
    EXPECT_EQ(0xBB3D, crc16Update(0, "123456789", 9));        // CRC-16/ARC
    EXPECT_EQ(0x4B37, crc16Update(0xFFFF, "123456789", 9));   // CRC-16/MODBUS
}

TEST(Ext2Crc, UpdatesChainOverSplitInput)
{
    uint32_t whole = crc32cUpdate(7, "abcdef", 6);
    EXPECT_EQ(whole, crc32cUpdate(crc32cUpdate(7, "abc", 3), "def", 3));
    uint16_t whole16 = crc16Update(7, "abcdef", 6);
    EXPECT_EQ(whole16, crc16Update(crc16Update(7, "abc", 3), "def", 3));
    EXPECT_EQ(5u, crc32cUpdate(5, "", 0));
}
