// The sector map: lookups in layout and mapping-list modes, zones, bitmap
// cuts and appends, and the stop on entries that overlap or go back.
#include "imaging/streams/Sector2StreamOffset.h"

#include <cstdint>
#include <string>
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

const uint32_t S = 512;

// A new bitmap from "1"/"0" characters, bit 0 first.
BitMap* makeBitmap(const char* pattern, uint64_t units = 1)
{
    BitMap* map = new BitMap;
    std::string bits;
    for (const char* p = pattern; *p != 0; ++p)
        if (*p != ' ')
            bits += *p;
    map->init(bits.size(), units);
    map->clearRange(0, map->bitCount);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            map->setRange(i, 1);
    return map;
}

std::string bitsOf(const BitMap* map)
{
    std::string text;
    for (uint64_t i = 0; map != nullptr && i < map->bitCount; ++i)
        text += map->testBit(i) ? '1' : '0';
    return text;
}

struct LookupCase
{
    uint64_t sector;
    uint32_t wanted;
    uint64_t offset;
    uint32_t count;
};

void checkLookups(const Sector2StreamOffset& map, const LookupCase* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const LookupCase& c = cases[i];
        SCOPED_TRACE("sector " + std::to_string(c.sector) + " wanted " +
                     std::to_string(c.wanted));
        uint32_t count = c.wanted;
        uint64_t offset = map.lookup(c.sector, count);
        EXPECT_EQ(count, c.count);
        if (c.count != 0) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

}  // namespace

TEST(Sector2StreamOffset, WholeDiskLayout)
{
    Sector2StreamOffset map(1000, S);
    map.setBitmapLayout(1000, 0, 0);
    static const LookupCase cases[] = {
        { 10, 4, 5120, 4 },
        { 998, 4, 510976, 2 },     // cut at the last sector
        { 1000, 1, 0, 0 },         // past the element
        { 5, 0, 0, 0 },            // nothing wanted
        { 0, 1000, 0, 1000 },
    };
    checkLookups(map, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Sector2StreamOffset, LeadingSectorsThenSavedUnits)
{
    // 2 leading sectors, 8 sectors per unit, units 0 and 2 saved.
    Sector2StreamOffset map(100, S);
    map.setBitmapLayout(2, 0, 8);
    map.setBitmap(makeBitmap("101"), 0);
    static const LookupCase cases[] = {
        { 5, 1, (2 + 3) * S, 1 },
        { 12, 4, 0, 0 },               // unit 1 was not saved
        { 18, 1, (2 + 8) * S, 1 },     // unit 2, position 0
        { 0, 20, 0, 10 },              // stops at the clear bit of unit 1
        { 20, 30, (2 + 8 + 2) * S, 6 },   // stops after the last bit
        { 26, 4, 0, 0 },               // beyond the bitmap
        { 1, 3, S, 3 },                // from a leading sector into unit 0
    };
    checkLookups(map, cases, sizeof(cases) / sizeof(cases[0]));
}

// Set bits below a unit are counted over whole bytes and the unit's own
// byte: a unit far in the map finds the right offset.
TEST(Sector2StreamOffset, CountsSetUnitsAcrossBytes)
{
    //                      byte 0     byte 1     byte 2
    const char* pattern = "11010110 00000001 11100101";
    Sector2StreamOffset map(1000, S);
    map.setBitmapLayout(3, 0, 4);
    map.setBitmap(makeBitmap(pattern), 0);
    // Unit 21 (byte 2, bit 5): 5 + 1 + 3 set units before it.
    uint32_t count = 8;
    uint64_t offset = map.lookup(3 + 21 * 4 + 1, count);
    EXPECT_EQ(offset, (3 + 9 * 4 + 1) * S);
    EXPECT_EQ(count, 3u);
    // Unit 16 and 17, 18 follow each other: a run of 12 from unit 16.
    count = 100;
    offset = map.lookup(3 + 16 * 4, count);
    EXPECT_EQ(offset, (3 + 6 * 4) * S);
    EXPECT_EQ(count, 12u);
}

TEST(Sector2StreamOffset, ZonesShiftOffsetsAndCutRuns)
{
    Sector2StreamOffset map(100, S);
    map.setBitmapLayout(100, 0, 0);
    map.addZoneToIgnore(0, 16);               // a block header
    map.addZoneToIgnore(16 + 10 * S, 40);     // a header after 10 sectors
    static const LookupCase cases[] = {
        { 0, 1, 16, 1 },
        { 0, 20, 16, 10 },                    // stops before the second zone
        { 9, 1, 16 + 9 * S, 1 },
        { 10, 5, 16 + 10 * S + 40, 5 },       // zones before it only shift it
        { 50, 50, 16 + 50 * S + 40, 50 },
    };
    checkLookups(map, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Sector2StreamOffset, MappingListWinsOverLayout)
{
    Sector2StreamOffset map(1000, S);
    map.setBitmapLayout(1000, 0, 0);
    // Partition-table records: (S + 8) bytes each, the sector after 8.
    map.addMapping(8, 0, 1);
    map.addMapping(S + 8 + 8, 1, 1);
    map.addMapping(2 * (S + 8) + 8, 2, 1);
    map.addMapping(3 * (S + 8) + 8, 990, 1);
    ASSERT_EQ(map.getMappings().getSize(), 4u);
    static const LookupCase cases[] = {
        { 0, 4, 8, 1 },
        { 2, 1, 2 * (S + 8) + 8, 1 },
        { 3, 1, 0, 0 },                      // between mappings: not saved
        { 990, 5, 3 * (S + 8) + 8, 1 },
        { 995, 1, 0, 0 },                    // after the last one
    };
    checkLookups(map, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Sector2StreamOffset, MergesAdjacentEntries)
{
    Sector2StreamOffset map(100, S);
    map.addMapping(0, 0, 4);
    map.addMapping(2048, 4, 4);
    ASSERT_EQ(map.getMappings().getSize(), 1u);
    EXPECT_EQ(map.getMappings()[0].offset, 0u);
    EXPECT_EQ(map.getMappings()[0].firstSector, 0u);
    EXPECT_EQ(map.getMappings()[0].sectorCount, 8u);
    map.addMapping(8192, 20, 2);     // later in both: a new entry
    EXPECT_EQ(map.getMappings().getSize(), 2u);

    map.addZoneToIgnore(0, 16);
    map.addZoneToIgnore(16, 8);
    ASSERT_EQ(map.getZones().getSize(), 1u);
    EXPECT_EQ(map.getZones()[0].length, 24u);
    map.addZoneToIgnore(24 + 3 * S, 8);   // a whole number of sectors later
    EXPECT_EQ(map.getZones().getSize(), 2u);
}

TEST(Sector2StreamOffset, RefusesEntriesThatOverlapOrGoBack)
{
    static const struct {
        const char* why;
        void (*fill)(Sector2StreamOffset& map);
        const char* offset;
    } cases[] = {
        { "mapping back inside the last run",
          [](Sector2StreamOffset& m) { m.addMapping(0, 0, 4); m.addMapping(2048, 4, 4);
                                       m.addMapping(1024, 2, 1); }, "1024" },
        { "mapping later in data but back in sectors",
          [](Sector2StreamOffset& m) { m.addMapping(0, 10, 1); m.addMapping(4096, 5, 1); },
          "4096" },
        { "first zone not on a sector boundary",
          [](Sector2StreamOffset& m) { m.addZoneToIgnore(100, 16); }, "100" },
        { "zone gap not a whole number of sectors",
          [](Sector2StreamOffset& m) { m.addZoneToIgnore(0, 16); m.addZoneToIgnore(600, 8); },
          "600" },
        { "zone before the end of the last one",
          [](Sector2StreamOffset& m) { m.addZoneToIgnore(512, 16); m.addZoneToIgnore(0, 8); },
          "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ChildResult result = runInChild([&] {
            Sector2StreamOffset map(100, S);
            c.fill(map);
        });
        EXPECT_TRUE(result.exitedWith(1)) << describe(result);
        std::string expected = std::string("Program is not able to read explored drive at offset ") +
                               c.offset + "\nwhen checking it.";
        EXPECT_NE(result.out.find(expected), std::string::npos) << describe(result);
    }
}

TEST(Sector2StreamOffset, BitmapIsCutToLimitAndUnitTotal)
{
    Sector2StreamOffset map(10000, S);
    BitMap* bits = new BitMap;
    bits->init(200, 1);
    bits->setRange(0, 200);
    map.setBitmap(bits, 100);
    EXPECT_EQ(map.getBitmap()->bitCount, 100u);

    Sector2StreamOffset limited(10000, S);
    limited.setBitmapLayout(0, 80, 1);
    BitMap* more = new BitMap;
    more->init(200, 1);
    more->setRange(0, 200);
    limited.setBitmap(more, 100);
    EXPECT_EQ(limited.getBitmap()->bitCount, 80u);
    // A layout set later cuts the held bitmap too.
    limited.setBitmapLayout(0, 50, 1);
    EXPECT_EQ(limited.getBitmap()->bitCount, 50u);
    // Handing the same bitmap again keeps it.
    limited.setBitmap(more, 0);
    EXPECT_EQ(limited.getBitmap(), more);
}

TEST(Sector2StreamOffset, AppendsBitmapsBehindHeldBits)
{
    static const struct {
        const char* first;
        const char* second;
        uint64_t limit;
        uint64_t unitTotal;
        const char* after;
    } cases[] = {
        { "10110010", "111", 0, 0, "10110010111" },           // byte-aligned copy
        { "101", "0110 1", 0, 0, "10101101" },                // bit by bit
        { "101", "0110 1", 2, 0, "10101" },                   // limit
        { "101", "0110 1111", 0, 6, "101011" },               // stops at the unit total
        { "", "1101", 3, 0, "110" },                          // first append copies
        { "1111 0000 1111 0000 1", "1010 1010 1", 0, 0,
          "11110000111100001" "101010101" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        Sector2StreamOffset map(1000, S);
        map.setBitmapLayout(0, c.unitTotal, 1);
        if (*c.first != 0)
            map.setBitmap(makeBitmap(c.first), 0);
        BitMap* second = makeBitmap(c.second);
        map.appendBitmap(*second, c.limit);
        EXPECT_EQ(bitsOf(map.getBitmap()), c.after);
        // The caller keeps what it appended, untouched.
        EXPECT_NE(map.getBitmap(), second);
        second->release();
        delete second;
    }
}
