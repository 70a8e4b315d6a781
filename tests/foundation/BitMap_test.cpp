// The used-block bitmap: sizes, fills, counts and run searches, each search
// checked against a bit-by-bit reference on maps with runs that cross byte
// boundaries and whole bytes.
#include "foundation/BitMap.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

// A map owned by the test, released at the end of its scope.
struct TestMap
{
    BitMap map;
    explicit TestMap(uint64_t count, uint64_t units = 1) { map.init(count, units); }
    // "1" and "0" characters, bit 0 first; spaces are skipped.
    explicit TestMap(const char* pattern, uint64_t units = 1)
    {
        std::string bits;
        for (const char* p = pattern; *p != 0; ++p)
            if (*p != ' ')
                bits += *p;
        map.init(bits.size(), units);
        map.clearRange(0, map.bitCount);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i] == '1')
                map.setRange(i, 1);
    }
    ~TestMap() { map.release(); }
};

std::string pattern(const BitMap& map)
{
    std::string text;
    for (uint64_t i = 0; i < map.bitCount; ++i)
        text += map.testBit(i) ? '1' : '0';
    return text;
}

// Reference searches, one bit at a time.
bool refForward(const BitMap& m, bool want, uint64_t& pos, uint64_t& len, uint64_t end,
                uint64_t max)
{
    len = 0;
    uint64_t b = pos;
    while (b < end && m.testBit(b) != want)
        ++b;
    if (b >= end) {
        pos = end;
        return false;
    }
    pos = b;
    while (b < end && len < max && m.testBit(b) == want) {
        ++b;
        ++len;
    }
    return true;
}

bool refBackward(const BitMap& m, bool want, uint64_t& pos, uint64_t& len, uint64_t max)
{
    len = 0;
    if (pos >= m.bitCount)
        return false;
    int64_t b = (int64_t)pos;
    while (b >= 0 && m.testBit((uint64_t)b) != want)
        --b;
    if (b < 0) {
        pos = 0;
        return false;
    }
    pos = (uint64_t)b;
    while (b >= 0 && len < max && m.testBit((uint64_t)b) == want) {
        --b;
        ++len;
    }
    return true;
}

}  // namespace

TEST(BitMap, EmptyMapHasNoBytesAndNoRuns)
{
    TestMap t(uint64_t(0));
    EXPECT_EQ(t.map.bits, nullptr);
    uint64_t pos = 0, len = 7;
    EXPECT_FALSE(t.map.findSetRun(pos, len, 100));
    EXPECT_FALSE(t.map.findClearRun(pos, len, 100));
    EXPECT_FALSE(t.map.findSetRunBackwards(pos, len, 100));
    EXPECT_FALSE(t.map.findClearRunOfLength(1, pos, len));
    EXPECT_FALSE(t.map.findLongestClearRun(pos, len));
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(t.map.countClearBits(), 0u);
    EXPECT_FALSE(t.map.testBit(0));
}

TEST(BitMap, RangesAreCutAtTheEnd)
{
    static const struct { uint64_t count; uint64_t first; uint64_t n; const char* after; } cases[] = {
        { 10, 8, 5, "0000000011" },                       // only bits 8 and 9
        { 10, 10, 5, "0000000000" },                      // past the end: nothing
        { 20, 3, 14, "00011111111111111000" },            // across two byte boundaries
        { 24, 0, 24, "111111111111111111111111" },        // whole bytes only
        { 24, 7, 1, "000000010000000000000000" },
        { 12, 0, UINT64_MAX, "111111111111" },            // a count that would wrap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.n));
        TestMap t(c.count);
        t.map.clearRange(0, c.count);
        t.map.setRange(c.first, c.n);
        EXPECT_EQ(pattern(t.map), c.after);
        // Clearing the same range gives back a clear map.
        t.map.clearRange(c.first, c.n);
        EXPECT_EQ(t.map.countClearBits(), c.count);
    }
    TestMap ten(10);
    EXPECT_EQ(ten.map.bitCount, 10u);
    EXPECT_FALSE(ten.map.testBit(10));
}

TEST(BitMap, ResizeKeepsBytesAndZeroFrees)
{
    TestMap t("1011 0011 1");
    t.map.resize(9);   // unchanged: nothing moves
    EXPECT_EQ(pattern(t.map), "101100111");
    t.map.resize(30);
    t.map.clearRange(9, 21);
    EXPECT_EQ(pattern(t.map).substr(0, 9), "101100111");
    EXPECT_EQ(t.map.countClearBits(), 21u + 3u);
    t.map.resize(0);
    EXPECT_EQ(t.map.bits, nullptr);
    EXPECT_EQ(t.map.bitCount, 0u);
}

TEST(BitMap, CopyIsIndependent)
{
    TestMap source("0110 1110 0101 1", 8);
    BitMap copy;
    BitMap::copy(&copy, source.map);
    EXPECT_EQ(copy.bitCount, 13u);
    EXPECT_EQ(copy.unitsPerBit, 8u);
    EXPECT_NE(copy.bits, source.map.bits);
    EXPECT_EQ(pattern(copy), pattern(source.map));
    source.map.setRange(0, 13);
    EXPECT_EQ(pattern(copy), "0110111001011");
    copy.release();
    EXPECT_EQ(copy.bits, nullptr);

    TestMap empty(uint64_t(0), 4);
    BitMap none;
    BitMap::copy(&none, empty.map);
    EXPECT_EQ(none.bits, nullptr);
    EXPECT_EQ(none.unitsPerBit, 4u);
}

TEST(BitMap, CountsClearBitsInRanges)
{
    TestMap t("1111 0000 1010 0110 0000 0000 1111 1111 01");
    static const struct { uint64_t from; uint64_t to; uint64_t clear; } cases[] = {
        { 3, 3, 0 },
        { 5, 3, 0 },
        { 0, 34, 17 },
        { 0, 1000, 17 },     // cut at the end
        { 4, 8, 4 },
        { 1, 33, 17 },
        { 8, 16, 4 },
        { 16, 24, 8 },
        { 33, 34, 0 },
        { 34, 40, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        EXPECT_EQ(t.map.countClearBitsInRange(c.from, c.to), c.clear);
    }
    TestMap cleared(77);
    cleared.map.clearRange(0, 77);
    EXPECT_EQ(cleared.map.countClearBits(), 77u);
}

TEST(BitMap, SearchEdgeCases)
{
    uint64_t pos, len;

    // From inside a run: the position stays and the rest of the run comes.
    TestMap a("0011 1111 1111 0000");
    pos = 5;
    EXPECT_TRUE(a.map.findSetRun(pos, len, 100));
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(len, 7u);

    // The maximum length cuts a whole byte.
    TestMap b("1111 1111");
    pos = 0;
    EXPECT_TRUE(b.map.findSetRun(pos, len, 3));
    EXPECT_EQ(len, 3u);

    // Backwards from bit 10 with bits 4-6 set.
    TestMap c("0000 1110 0000 0000");
    pos = 10;
    EXPECT_TRUE(c.map.findSetRunBackwards(pos, len, 100));
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(len, 3u);
    TestMap d("0000 0000 0000 0000");
    pos = 10;
    EXPECT_FALSE(d.map.findSetRunBackwards(pos, len, 100));
    EXPECT_EQ(pos, 0u);
    pos = 16;   // past the end: unchanged
    EXPECT_FALSE(d.map.findSetRunBackwards(pos, len, 100));
    EXPECT_EQ(pos, 16u);

    // Longest clear run: equal lengths at 2 and 20, the lowest wins.
    TestMap e("1100 0111 1111 1111 1111 0001 1111 1111");
    pos = 0;
    EXPECT_TRUE(e.map.findLongestClearRun(pos, len));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(len, 3u);
    // A longer run later wins over a shorter one first.
    TestMap f("1011 1111 0000 0111");
    pos = 0;
    EXPECT_TRUE(f.map.findLongestClearRun(pos, len));
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(len, 5u);
    // The limit cuts the run that crosses it.
    pos = 0;
    EXPECT_TRUE(f.map.findLongestClearRunBelow(pos, 10, len));
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(len, 2u);

    // The clear search stops at the end and says where.
    TestMap g("1111 1111 1111 1111 1111 111");
    pos = 2;
    EXPECT_FALSE(g.map.findClearRun(pos, len, 100));
    EXPECT_EQ(pos, 23u);
    pos = 2;
    EXPECT_FALSE(g.map.findClearRunBelow(pos, len, 9, 100));
    EXPECT_EQ(pos, 9u);

    // A run at least 4 long: the shorter ones before it (2 and 3) are passed.
    TestMap h("0010 0011 1100 0001 0000 1");
    pos = 0;
    EXPECT_TRUE(h.map.findClearRunOfLength(4, pos, len));
    EXPECT_EQ(pos, 10u);
    EXPECT_EQ(len, 5u);
    pos = 0;
    EXPECT_FALSE(h.map.findClearRunOfLength(6, pos, len));
    EXPECT_EQ(len, 0u);
}

// Every search from every position with several maximum lengths, against
// the one-bit-at-a-time reference, on random maps made of runs.
TEST(BitMap, SearchesAgreeWithBitByBitReference)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        uint64_t count = 1 + random() % 200;
        TestMap t(count);
        uint64_t bit = 0;
        bool value = random() % 2 != 0;
        while (bit < count) {
            uint64_t run = 1 + random() % (round % 2 == 0 ? 5 : 30);
            if (value)
                t.map.setRange(bit, run);
            else
                t.map.clearRange(bit, run);
            bit += run;
            value = !value;
        }
        SCOPED_TRACE(pattern(t.map));
        static const uint64_t maxima[] = { 0, 1, 3, 8, 9, 17, 1000 };
        for (uint64_t start = 0; start <= count + 1; ++start) {
            for (uint64_t max : maxima) {
                for (int want = 0; want < 2; ++want) {
                    SCOPED_TRACE("from " + std::to_string(start) + " max " +
                                 std::to_string(max) + (want ? " set" : " clear"));
                    uint64_t p1 = start, l1 = 99, p2 = start, l2 = 99;
                    bool r1 = want ? t.map.findSetRun(p1, l1, max)
                                   : t.map.findClearRun(p1, l1, max);
                    bool r2 = start >= count ? false
                                             : refForward(t.map, want, p2, l2, count, max);
                    if (start >= count) {
                        // Past the end: the clear search moves to the end.
                        p2 = want ? start : count;
                        l2 = 0;
                    }
                    EXPECT_EQ(r1, r2);
                    EXPECT_EQ(p1, p2);
                    EXPECT_EQ(l1, l2);

                    if (!want)
                        continue;
                    p1 = start, p2 = start;
                    r1 = t.map.findSetRunBackwards(p1, l1, max);
                    r2 = refBackward(t.map, want, p2, l2, max);
                    EXPECT_EQ(r1, r2);
                    EXPECT_EQ(p1, p2);
                    EXPECT_EQ(l1, l2);
                }
                uint64_t limit = count / 2 + 3;
                uint64_t p1 = start, l1, p2 = start, l2 = 0;
                bool r1 = t.map.findClearRunBelow(p1, l1, limit, max);
                uint64_t end = limit < count ? limit : count;
                bool r2 = false;
                if (start >= end)
                    p2 = end;
                else
                    r2 = refForward(t.map, false, p2, l2, end, max);
                EXPECT_EQ(r1, r2) << "below " << limit;
                EXPECT_EQ(p1, p2) << "below " << limit;
                EXPECT_EQ(l1, l2) << "below " << limit;
            }
            uint64_t clear = 0;
            for (uint64_t b = start; b < count; ++b)
                clear += t.map.testBit(b) ? 0 : 1;
            EXPECT_EQ(t.map.countClearBitsInRange(start, count + 5), clear);
        }
    }
}

TEST(BitMap, NextUsedSectors)
{
    // 8 sectors per bit from sector 100; only bit 2 (sectors 116-123) used.
    TestMap t("0010 0000", 8);
    static const struct {
        uint64_t position; uint32_t max; uint64_t end;
        uint64_t newPosition; uint32_t count;
    } cases[] = {
        { 100, 64, 164, 116, 8 },    // moves to the used unit
        { 100, 5, 164, 116, 5 },     // at most the maximum
        { 100, 64, 120, 116, 4 },    // cut at the end sector
        { 100, 64, 116, 116, 0 },    // the used unit lies at the end: none left
        { 118, 64, 164, 118, 6 },    // inside the used unit
        { 124, 64, 164, 164, 0 },    // nothing used after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " max " + std::to_string(c.max) + " end " +
                     std::to_string(c.end));
        uint64_t position = c.position;
        EXPECT_EQ(t.map.nextUsedSectors(position, c.max, 100, c.end), c.count);
        EXPECT_EQ(position, c.newPosition);
    }

    // A run of used units is taken whole, up to the maximum.
    TestMap run("0111 1111 1111 1000", 4);
    uint64_t position = 0;
    EXPECT_EQ(run.map.nextUsedSectors(position, 1000, 0, 64), 48u);
    EXPECT_EQ(position, 4u);
    position = 0;
    EXPECT_EQ(run.map.nextUsedSectors(position, 10, 0, 64), 10u);
    EXPECT_EQ(position, 4u);
}
