// Update sequences: protecting and restoring records of one to eight
// 512-byte blocks, the number kept as it is, and the first block whose
// number differs.
#include "filesystems/ntfs/NtfsFixups.h"

#include <cstdint>
#include <random>
#include <vector>
#include <gtest/gtest.h>

TEST(NtfsFixups, ProtectAndRestoreEveryBlock)
{
    static const size_t blockCounts[] = { 1, 2, 8 };
    std::mt19937 random(2);
    for (size_t blocks : blockCounts) {
        SCOPED_TRACE(blocks);
        std::vector<unsigned char> record(blocks * 512);
        for (unsigned char& b : record)
            b = (unsigned char)random();
        std::vector<unsigned char> original = record;
        // The array lives inside the record, after the number, as on disk.
        unsigned char* array = record.data() + 50;
        std::vector<unsigned char> savedHeader(record.begin() + 50,
                                               record.begin() + 50 + 2 * blocks);
        protectRecord(record.data(), 0x1234, array, blocks);
        for (size_t i = 0; i < blocks; ++i) {
            EXPECT_EQ(0x34, record[(i + 1) * 512 - 2]);
            EXPECT_EQ(0x12, record[(i + 1) * 512 - 1]);
            EXPECT_EQ(original[(i + 1) * 512 - 2], array[2 * i]);
            EXPECT_EQ(original[(i + 1) * 512 - 1], array[2 * i + 1]);
        }
        ASSERT_TRUE(applyFixups(record.data(), 0x1234, array, blocks));
        for (size_t i = 0; i < record.size(); ++i) {
            if (i < 50 || i >= 50 + 2 * blocks) {
                ASSERT_EQ(original[i], record[i]) << i;
            }
        }
    }
}

TEST(NtfsFixups, StopsAtTheFirstMismatch)
{
    std::vector<unsigned char> record(2048, 0xAB);
    unsigned char array[8];
    protectRecord(record.data(), 7, array, 4);
    record[3 * 512 - 1] = 0x99;   // block 2 damaged
    EXPECT_FALSE(applyFixups(record.data(), 7, array, 4));
    // Blocks 0 and 1 are restored already, 2 and 3 are not.
    EXPECT_EQ(0xAB, record[510]);
    EXPECT_EQ(0xAB, record[1022]);
    EXPECT_EQ(7, record[4 * 512 - 2]);
    EXPECT_TRUE(applyFixups(record.data(), 1, array, 0));
}
