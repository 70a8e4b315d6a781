// Ext2Extent_test.cpp -- extent-node records and the node checksum tail.
#include "filesystems/ext2/Ext2Extent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filesystems/ext2/Ext2Crc.h"

// Every case fits (size − 12-byte header) / 12, capped at 0xFFFF. For example, 60 gives 4, 1024
// gives 84 and 4096 gives 340, while 13 gives 0 and 24 gives 1.
TEST(Ext2Extent, MaximumEntriesBySize)
{
    static const struct { uint32_t size; uint32_t entries; } cases[] = {
        { 12, 0 }, { 13, 0 }, { 24, 1 }, { 60, 4 }, { 1024, 84 }, { 4096, 340 },
        { 65536, 5460 }, { 0xFFFFFFFFu, 0xFFFF },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.entries, ext2ExtentMaxEntries(c.size));
    }
}

// The raw length at bytes 4–5 holds up to 0x8000 for an initialised extent. An uninitialised
// extent of length 1 is stored as 0x8001.
TEST(Ext2Extent, LengthAboveThirtyTwoKiBlocksMeansUninitialised)
{
    Ext2Extent extent;
    memset(&extent, 0, sizeof(extent));
    extent.setLength(0x8000, false);
    EXPECT_EQ(0x8000u, extent.getLength());
    EXPECT_FALSE(extent.isUninitialised());
    extent.setLength(1, true);
    EXPECT_EQ(0x8001, extent.raw[4] | extent.raw[5] << 8);
    EXPECT_EQ(1u, extent.getLength());
    EXPECT_TRUE(extent.isUninitialised());
}

// Start and child each keep 48 bits. The index is prefilled with 0xFF, so setChild must also zero
// reserved bytes 10 and 11.
TEST(Ext2Extent, BlockNumbersKeepFortyEightBits)
{
    Ext2Extent extent;
    Ext2ExtentIndex index;
    memset(&extent, 0, sizeof(extent));
    memset(&index, 0xFF, sizeof(index));
    extent.setStart(0x123456789ABCull);
    index.setChild(0xBA9876543210ull);
    EXPECT_EQ(0x123456789ABCull, extent.getStart());
    EXPECT_EQ(0xBA9876543210ull, index.getChild());
    EXPECT_EQ(0, index.raw[10] | index.raw[11]);   // reserved word written 0
}

// The 60-byte root gets magic 0xF30A, (60 − 12) / 12 = 4 entries and depth 0, and the 0xAA fill
// after the header is zeroed. No tail fits, so the checksum reads 0 and the check passes. Entries
// lie at 12 + 12 × i: entry 0 at 12, entry 3 at 48.
TEST(Ext2Extent, EmptyRootHasFourEntriesAndNoTail)
{
    unsigned char block[60];
    memset(block, 0xAA, sizeof(block));
    ext2InitExtentRoot(block);
    Ext2ExtentBuffer root(block, 60);
    EXPECT_EQ(0xF30A, root.getHeader()->getMagic());
    EXPECT_EQ(0, root.getHeader()->getEntries());
    EXPECT_EQ(4, root.getHeader()->getMaxEntries());
    EXPECT_EQ(0, root.getHeader()->getDepth());
    for (int i = 8; i < 60; i++)
        EXPECT_EQ(0, block[i]);
    EXPECT_FALSE(root.hasChecksumTail());
    EXPECT_EQ(0u, root.computeChecksum(1234));
    EXPECT_TRUE(root.checkChecksum(1234));
    EXPECT_EQ(block + 12, root.getExtent(0)->raw);
    EXPECT_EQ(block + 48, root.getIndex(3)->raw);
}

TEST(Ext2Extent, BlockNodeChecksumSitsAfterTheLastEntry)
{
    Ext2ExtentBuffer node(1024);
    EXPECT_TRUE(node.owned);
    node.getHeader()->setMagic(0xF30A);
    node.getHeader()->setMaxEntries(84);
    node.updateChecksum(99);
    // 84 entries end at 12 + 12 × 84 = 1020. The crc32c from seed 99 over those bytes is stored
    // little-endian in bytes 1020 to 1023.
    uint32_t expected = crc32cUpdate(99, node.node, 12 + 12 * 84);
    uint32_t stored = node.node[1020] | node.node[1021] << 8 | node.node[1022] << 16 |
                      (uint32_t)node.node[1023] << 24;
    EXPECT_EQ(expected, stored);
    EXPECT_TRUE(node.checkChecksum(99));
    EXPECT_FALSE(node.checkChecksum(98));
    node.node[100] ^= 1;
    EXPECT_FALSE(node.checkChecksum(99));
}

TEST(Ext2Extent, ChecksumTailFollowsTheDeclaredMaximum)
{
    // tail 0: the declared maximum leaves no room, so nothing is written
    // and the node never passes.
    static const struct { uint32_t size; uint16_t maximum; uint32_t tail; } cases[] = {
        { 1024, 84, 1020 }, { 1024, 83, 1008 }, { 1024, 1, 24 }, { 4096, 340, 4092 },
        { 4096, 300, 3612 }, { 1024, 85, 0 }, { 1024, 0xFFFF, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        Ext2ExtentBuffer node(c.size);
        node.getHeader()->setMagic(0xF30A);
        node.getHeader()->setMaxEntries(c.maximum);
        // The 0x5A fill makes any write other than the tail visible in the comparison.
        memset(node.node + 12, 0x5A, c.size - 12);
        std::string before(reinterpret_cast<char*>(node.node), c.size);
        node.updateChecksum(7);
        std::string after(reinterpret_cast<char*>(node.node), c.size);
        if (c.tail == 0) {
            EXPECT_TRUE(before == after);
            EXPECT_EQ(0u, node.computeChecksum(7));
            EXPECT_FALSE(node.checkChecksum(7));
            continue;
        }
        uint32_t expected = crc32cUpdate(7, node.node, c.tail);
        EXPECT_EQ(expected, node.node[c.tail] | node.node[c.tail + 1] << 8 |
                                node.node[c.tail + 2] << 16 | (uint32_t)node.node[c.tail + 3] << 24);
        // Restoring the tail's old four bytes lets the rest of the node be compared whole.
        after.replace(c.tail, 4, before, c.tail, 4);
        EXPECT_TRUE(before == after);   // nothing else written
        EXPECT_TRUE(node.checkChecksum(7));
    }
}
