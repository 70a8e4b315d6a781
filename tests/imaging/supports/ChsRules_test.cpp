// CHS word packing of MBR entries and the size barriers of CHS addressing.
#include "imaging/supports/ChsRules.h"

#include <gtest/gtest.h>

TEST(ChsWord, PacksAndUnpacks)
{
    // Sector fills the low six bits, the cylinder's low eight bits fill the high byte, and
    // cylinder bits 8 and 9 become bits 6 and 7. For example, sector 17 with cylinder 0x2A5 packs
    // to low byte 0x91 and high byte 0xA5, giving 0xA591.
    static const struct { unsigned sector; unsigned cylinder; uint16_t word; } cases[] = {
        { 63, 1023, 0xFFFF },
        { 1, 0, 0x0001 },
        { 1, 255, 0xFF01 },
        { 1, 256, 0x0041 },     // cylinder bit 8 goes to bit 6
        { 1, 512, 0x0081 },     // cylinder bit 9 goes to bit 7
        { 17, 0x2A5, 0xA591 },
        { 0, 0, 0x0000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sector " << c.sector << " cylinder " << c.cylinder);
        EXPECT_EQ(packChsCylinderSector(c.sector, c.cylinder), c.word);
        // Preset to 99 so that an unpack which leaves an output unwritten fails, even where the
        // expected value is 0.
        unsigned sector = 99, cylinder = 99;
        unpackChsWord(c.word, &sector, &cylinder);
        EXPECT_EQ(sector, c.sector);
        EXPECT_EQ(cylinder, c.cylinder);
    }
}

TEST(ChsWord, CylindersAbove1023LoseTheirHighBits)
{
    // Cylinder 0x12345 keeps only 0x345: the high byte is 0x45, and bits 8 and 9 add 0xC0 to
    // sector 5, giving 0x45C5.
    static const struct { unsigned sector; unsigned cylinder; uint16_t word; } cases[] = {
        { 1, 1024, 0x0001 },
        { 63, 1025, 0x013F },
        { 63, 0x7FF, 0xFFFF },
        { 5, 0x12345, 0x45C5 },
        { 64, 0, 0x0000 },      // only six bits of sector
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "sector " << c.sector << " cylinder " << c.cylinder);
        EXPECT_EQ(packChsCylinderSector(c.sector, c.cylinder), c.word);
        unsigned sector, cylinder;
        unpackChsWord(c.word, &sector, &cylinder);
        // The sector is not checked, since sector 64 packs to 0 and unpacks as 0. Only the
        // cylinder's low ten bits come back.
        EXPECT_EQ(cylinder, c.cylinder & 0x3FF);
    }
}

TEST(ChsLimit, CrossingTheBarriers)
{
    // A count crosses when it goes from below a barrier to at or above it. These cases put
    // barriers at 0xFC0000, 0x3F00000 and 0x10000000, and a jump over all three is still true.
    static const struct { uint64_t oldCount; uint64_t newCount; bool crosses; } cases[] = {
        { 0xFBFFFF, 0xFC0000, true },
        { 0xFBFFFE, 0xFBFFFF, false },      // reaching the limit is no crossing
        { 0xFC0000, 0x3EFFFFF, false },
        { 0xFC0000, 0x3F00000, true },
        { 0x3EFFFFF, 0x3F00000, true },
        { 0xFFFFFFF, 0x10000000, true },
        { 0x10000000, 0x20000000, false },
        { 0, 0xFFFFFFFFFFFFFFFFull, true },
        { 0xFC0000, 0xFBFFFF, false },      // shrinking crosses nothing
        { 5, 5, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.oldCount << " -> " << c.newCount);
        EXPECT_EQ(crossesChsLimit(c.oldCount, c.newCount), c.crosses);
    }
}
