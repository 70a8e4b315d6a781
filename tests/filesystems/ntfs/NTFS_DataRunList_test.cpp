// Run lists: the mapping-pairs vectors, damaged and hostile lists, the
// shortest encodings, budgeted appends and splits, and seeded round trips.
#include "filesystems/ntfs/NTFS_DataRunList.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "filesystems/ntfs/NtfsCodes.h"

namespace {

// A plain copy of one run for comparisons. In the tables kind 0 is an allocated run, 1 the form
// with LCN -1 and 2 the sparse run without LCN bytes, as the decode cases show.
struct RunOf
{
    int64_t lcn;
    int64_t count;
    int kind;
};

// Snapshot of every run through getSize and operator[], so two lists can be compared field by
// field.
std::vector<RunOf> runsOf(const NTFS_DataRunList& list)
{
    std::vector<RunOf> runs;
    for (size_t i = 0; i < list.getSize(); ++i)
        runs.push_back({ list[i].lcn, list[i].clusterCount, list[i].kind });
    return runs;
}

void appendAll(NTFS_DataRunList& list, const std::vector<RunOf>& runs)
{
    // Runs go in through add, not appendRun, so no budget applies.
    for (const RunOf& run : runs) {
        NTFS_DataRun r = { run.lcn, run.count, run.kind };
        list.add(r);
    }
}

std::vector<unsigned char> encoded(NTFS_DataRunList& list)
{
    // The buffer is sized by encodedSize, so encode must write no more than that count; the tests
    // also compare these bytes whole, so the two must agree.
    std::vector<unsigned char> bytes(list.encodedSize());
    list.encode(bytes.data());
    return bytes;
}

// Cluster i of the list: -1 for sparse, else its LCN.
std::vector<int64_t> clusterMap(const NTFS_DataRunList& list)
{
    std::vector<int64_t> map;
    for (size_t i = 0; i < list.getSize(); ++i)
        for (int64_t c = 0; c < list[i].clusterCount; ++c)
            map.push_back(list[i].kind == kRunAllocated ? list[i].lcn + c : -1);
    return map;
}

} // namespace

TEST(NtfsRunBytes, ShortestSignedForms)
{
    static const struct { int64_t value; size_t bytes; } cases[] = {
        { 0, 1 }, { 127, 1 }, { 128, 2 }, { -1, 1 }, { -128, 1 }, { -129, 2 },
        { 0x7FFF, 2 }, { 0x8000, 3 }, { INT64_MAX, 8 }, { INT64_MIN, 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The fewest bytes that hold value in two's complement: 128 needs two because 0x80 alone
        // reads as negative, and -129 needs two for the same reason.
        EXPECT_EQ(c.bytes, signedByteCount(c.value));
    }
    const unsigned char bytes[] = { 0xF0, 0xFF, 0x7F, 0x80 };
    // readSignedLittleEndian sign-extends from its last byte: 0xF0 is -16, 0xF0 0xFF still -16,
    // adding 0x7F makes 0x7FFFF0 positive, and a top byte of 0x80 makes the four-byte value
    // negative; zero bytes read as 0.
    EXPECT_EQ(0, readSignedLittleEndian(bytes, 0));
    EXPECT_EQ(-16, readSignedLittleEndian(bytes, 1));
    EXPECT_EQ(-16, readSignedLittleEndian(bytes, 2));
    EXPECT_EQ(0x7FFFF0, readSignedLittleEndian(bytes, 3));
    EXPECT_EQ(int64_t(0x807FFFF0) - int64_t(0x100000000), readSignedLittleEndian(bytes, 4));
    // largestCount is the biggest positive count n signed bytes hold, 2^(8n-1) - 1, and stays at
    // INT64_MAX from 8 bytes on.
    EXPECT_EQ(0, largestCount(0));
    EXPECT_EQ(127, largestCount(1));
    EXPECT_EQ(32767, largestCount(2));
    EXPECT_EQ(INT64_MAX, largestCount(8));
    EXPECT_EQ(INT64_MAX, largestCount(9));
}

TEST(NtfsRunList, DecodesTheMappingPairsVectors)
{
    static const struct {
        const char* reason;
        std::vector<unsigned char> bytes;
        std::vector<RunOf> runs;
    } cases[] = {
        { "one run", { 0x21, 0x18, 0x34, 0x56, 0x00 }, { { 0x5634, 0x18, 0 } } },
        { "negative delta as long as the gap",
          { 0x11, 0x08, 0x20, 0x11, 0x10, 0xF0, 0x00 }, { { 0x20, 8, 0 }, { 0x10, 16, 0 } } },
        { "sparse without LCN bytes", { 0x01, 0x40, 0x00 }, { { 0, 64, 2 } } },
        { "sparse takes the previous LCN", { 0x11, 0x04, 0x10, 0x01, 0x08, 0x11, 0x02, 0x04, 0x00 },
          { { 0x10, 4, 0 }, { 0x10, 8, 2 }, { 0x14, 2, 0 } } },
        { "LCN -1 is the older sparse form", { 0x11, 0x04, 0x10, 0x11, 0x08, 0xEF, 0x11, 0x02, 0x21, 0x00 },
          { { 0x10, 4, 0 }, { -1, 8, 1 }, { 0x20, 2, 0 } } },
        { "first run at cluster 0", { 0x11, 0x01, 0x00, 0x00 }, { { 0, 1, 0 } } },
        { "empty list", { 0x00 }, {} },
    };
    // A header's low nibble counts the count bytes and its high nibble the LCN delta bytes: 0x21
    // reads count 0x18 and delta 0x5634. Deltas add to a running LCN: 0xF0 takes 0x20 to 0x10, and
    // 0xEF takes 0x10 to -1, from which 0x21 reaches 0x20. A run with no delta bytes is kind 2 and
    // keeps the previous run's LCN without moving the running one, so delta 0x04 after it still
    // gives 0x14.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        NTFS_DataRunList list;
        int error = 0;
        ASSERT_TRUE(list.decode(c.bytes.data(), c.bytes.size(), &error));
        std::vector<RunOf> runs = runsOf(list);
        ASSERT_EQ(c.runs.size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(c.runs[i].lcn, runs[i].lcn);
            EXPECT_EQ(c.runs[i].count, runs[i].count);
            EXPECT_EQ(c.runs[i].kind, runs[i].kind);
        }
    }
}

TEST(NtfsRunList, RefusesDamagedAndHostileLists)
{
    static const struct {
        const char* reason;
        std::vector<unsigned char> bytes;
        int error;
    } cases[] = {
        { "no byte at all", {}, kNtfsRunsEmpty },
        { "no end byte", { 0x11, 0x04, 0x10 }, kNtfsRunsEmpty },
        { "more than 8 LCN bytes", { 0x91, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00 }, kNtfsRunSize },
        { "more than 8 count bytes", { 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x00 }, kNtfsRunSize },
        { "run cut by the end", { 0x21, 0x18, 0x34 }, kNtfsRunSize },
        { "count of 0", { 0x01, 0x00, 0x00 }, kNtfsRunClusters },
        { "no count bytes", { 0x10, 0x05, 0x00 }, kNtfsRunClusters },
        { "negative count", { 0x11, 0xFF, 0x10, 0x00 }, kNtfsRunClusters },
        { "overlaps the previous start", { 0x11, 0x08, 0x20, 0x11, 0x11, 0xF0, 0x00 }, kNtfsRunClusters },
        { "same start as the previous run", { 0x11, 0x08, 0x20, 0x11, 0x01, 0x00, 0x00 }, kNtfsRunClusters },
        { "negative LCN", { 0x11, 0x08, 0xFE, 0x00 }, kNtfsRunClusters },
        { "LCN sum wraps", { 0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                             0x11, 0x01, 0x7F, 0x00 }, kNtfsRunClusters },
        // Sparse runs of 2^63 - 1, 2^63 - 1 and 12 clusters: 10 once wrapped.
        { "cluster sum wraps", { 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                 0x01, 0x0C, 0x00 }, kNtfsRunClusters },
        { "cluster sum passes 2^63", { 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                       0x01, 0x01, 0x00 }, kNtfsRunClusters },
    };
    // Empty input and a list with no terminator give kNtfsRunsEmpty; more than 8 bytes in either
    // nibble, or a run cut short, give kNtfsRunSize. The rest give kNtfsRunClusters: a zero,
    // missing or negative count, a start equal to the one before or inside it (16 clusters from
    // 0x10 end at 0x20, 17 overlap), a negative LCN, and LCN or cluster sums that wrap or pass
    // INT64_MAX.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        NTFS_DataRunList list;
        int error = 0;
        // The bytes are copied to the heap at their exact size, so a read
        // past them is seen by the sanitizer build.
        std::vector<unsigned char> exact(c.bytes);
        EXPECT_FALSE(list.decode(exact.data(), exact.size(), &error));
        EXPECT_EQ(c.error, error);
    }
}

TEST(NtfsRunList, EncodesTheShortestForms)
{
    static const struct {
        const char* reason;
        std::vector<RunOf> runs;
        std::vector<unsigned char> bytes;
    } cases[] = {
        { "128 clusters at 0x80", { { 0x80, 128, 0 } }, { 0x22, 0x80, 0x00, 0x80, 0x00, 0x00 } },
        { "127 clusters at 127", { { 127, 127, 0 } }, { 0x11, 0x7F, 0x7F, 0x00 } },
        { "backwards", { { 0x20, 8, 0 }, { 0x10, 16, 0 } }, { 0x11, 0x08, 0x20, 0x11, 0x10, 0xF0, 0x00 } },
        { "sparse has no LCN bytes", { { 0x10, 4, 0 }, { 0x10, 8, 2 } }, { 0x11, 0x04, 0x10, 0x01, 0x08, 0x00 } },
        { "older sparse keeps its delta", { { 0x10, 4, 0 }, { -1, 8, 1 }, { 0x20, 2, 0 } },
          { 0x11, 0x04, 0x10, 0x11, 0x08, 0xEF, 0x11, 0x02, 0x21, 0x00 } },
        { "empty", {}, { 0x00 } },
    };
    // Each count and delta takes its shortest signed form: 128 clusters at 0x80 need two bytes
    // each, header 0x22, while 127 fits one. A kind-2 run writes no delta bytes, and the -1 form
    // writes its delta 0xEF, so the next run's 0x21 counts from -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        NTFS_DataRunList list;
        appendAll(list, c.runs);
        EXPECT_EQ(c.bytes, encoded(list));
        EXPECT_EQ(c.runs.size(), list.getSize());   // back in absolute form
        if (!c.runs.empty()) {
            EXPECT_EQ(c.runs.back().lcn, list[list.getSize() - 1].lcn);
        }
    }
}

TEST(NtfsRunList, CountsClustersAndSparseRuns)
{
    NTFS_DataRunList list;
    appendAll(list, { { 0x10, 4, 0 }, { -1, 8, 1 }, { 0x20, 2, 0 }, { 0x20, 5, 2 } });
    // clusterCount sums every run, 4 + 8 + 2 + 5 = 19, and allocatedClusterCount only the two
    // kind-0 runs, 4 + 2 = 6; hasSparseRun fails for a list with one allocated run alone.
    EXPECT_EQ(19u, list.clusterCount());
    EXPECT_EQ(6u, list.allocatedClusterCount());
    EXPECT_TRUE(list.hasSparseRun());
    NTFS_DataRunList plain;
    appendAll(plain, { { 0x10, 4, 0 } });
    EXPECT_FALSE(plain.hasSparseRun());
}

TEST(NtfsRunList, AppendJoinsContiguousRunsWithinTheBudget)
{
    NTFS_DataRunList list;
    appendAll(list, { { 100, 120, 0 } });
    uint64_t budget = 0;
    // appendRun returns the clusters it took and takes budget by reference. Cluster 220 follows
    // the run at 100 + 120, so it joins, and with no spare byte the one-byte count stops at 127,
    // taking 7 of 10.
    EXPECT_EQ(7, list.appendRun(220, 10, kRunAllocated, budget));
    EXPECT_EQ(127, list[0].clusterCount);
    EXPECT_EQ(0u, budget);

    budget = 1;   // one more length byte lets the run grow to 32767
    EXPECT_EQ(10, list.appendRun(227, 10, kRunAllocated, budget));
    EXPECT_EQ(137, list[0].clusterCount);
    EXPECT_EQ(0u, budget);

    // Not contiguous: a new run costs a header, a length and two delta
    // bytes (200 needs two).
    budget = 3;
    // With three bytes nothing is taken and the budget is kept; with four the whole run goes in.
    EXPECT_EQ(0, list.appendRun(300, 5, kRunAllocated, budget));
    budget = 4;
    EXPECT_EQ(5, list.appendRun(300, 5, kRunAllocated, budget));
    EXPECT_EQ(0u, budget);
    ASSERT_EQ(2u, list.getSize());

    // Sparse kinds join each other; a kind-2 run takes the previous LCN.
    budget = 10;
    // A kind-2 run costs a header and one count byte, leaving 10 - 2 = 8, and the -1 kind then
    // joins it at no cost, since 7 still fits one count byte.
    EXPECT_EQ(4, list.appendRun(0, 4, kRunSparse, budget));
    EXPECT_EQ(300, list[2].lcn);
    EXPECT_EQ(8u, budget);
    EXPECT_EQ(3, list.appendRun(-1, 3, kRunMinusOne, budget));
    EXPECT_EQ(7, list[2].clusterCount);
    EXPECT_EQ(8u, budget);
    EXPECT_EQ(0, list.appendRun(0, 4, 7, budget));   // no such kind
}

TEST(NtfsRunList, BudgetedAppendsKeepTheEncodedSizeInTheRoom)
{
    std::mt19937_64 random(25);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        uint64_t room = 1 + random() % 40;
        NTFS_DataRunList list;
        // The empty list already encodes to its one terminator byte, so the budget starts at room
        // - 1, never below 0 as room is at least 1.
        uint64_t budget = room - list.encodedSize();
        int64_t lcn = 0;
        for (int step = 0; step < 20; ++step) {
            int kind = int(random() % 3);
            // Counts both small and large, and a gap of 0 one time in three, so contiguous joins
            // are tried as well as new runs.
            int64_t count = 1 + int64_t(random() % (random() % 2 ? 100 : 100000));
            int64_t gap = int64_t(random() % 3 == 0 ? 0 : random() % 70000);
            lcn += gap;
            int64_t taken = list.appendRun(lcn, count, kind, budget);
            ASSERT_GE(taken, 0);
            ASSERT_LE(taken, count);
            // Whatever appendRun takes or refuses, the bytes it uses come out of the budget
            // exactly, so the encoded size plus the budget stays equal to room.
            ASSERT_EQ(room, list.encodedSize() + budget);
            // Only allocated clusters move the next start, so a gap of 0 follows straight on from
            // them.
            if (kind == kRunAllocated)
                lcn += taken;
        }
    }
}

TEST(NtfsRunList, SplitsWithinBudgetsAndKeepsEveryCluster)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        NTFS_DataRunList list;
        int64_t lcn = 1000;
        size_t runs = 1 + random() % 12;
        for (size_t i = 0; i < runs; ++i) {
            // About one run in four is sparse, of kind 1 or 2; lcn climbs by the count plus a
            // random gap before each run, and by the count again after an allocated one, so no
            // start repeats or overlaps.
            int kind = random() % 4 == 0 ? int(1 + random() % 2) : kRunAllocated;
            int64_t count = 1 + int64_t(random() % (random() % 2 ? 200 : 40000));
            lcn += count + int64_t(random() % 100000);
            NTFS_DataRun run = { kind == kRunAllocated ? lcn : -1, count, kind };
            // A kind-2 run carries the previous run's LCN, or 0 when it comes first, as decode
            // would give it.
            if (kind == kRunSparse)
                run.lcn = list.getSize() == 0 ? 0 : list[list.getSize() - 1].lcn;
            list.add(run);
            if (kind == kRunAllocated)
                lcn += count;
        }
        std::vector<int64_t> original = clusterMap(list);

        std::vector<int64_t> joined;
        int pieces = 0;
        // The cap of 200 takes ends the loop even when takes return empty lists, as one with a
        // budget of 1 may; the list must still end empty.
        while (list.getSize() != 0 && pieces < 200) {
            uint64_t budget = 1 + random() % 12;
            NTFS_DataRunList* taken = list.takeWithinBudget(budget);
            ASSERT_LE(taken->encodedSize(), budget < 1 ? 1 : budget);
            // Each piece decodes back to itself, counted from LCN 0.
            std::vector<unsigned char> bytes = encoded(*taken);
            NTFS_DataRunList decoded;
            int error = 0;
            ASSERT_TRUE(decoded.decode(bytes.data(), bytes.size(), &error)) << error;
            std::vector<int64_t> map = clusterMap(*taken);
            ASSERT_EQ(map, clusterMap(decoded));
            // The pieces joined in order must give back the original cluster map, so no cluster is
            // lost, doubled or moved.
            joined.insert(joined.end(), map.begin(), map.end());
            // takeWithinBudget hands back a new list that the caller deletes.
            delete taken;
            ++pieces;
        }
        ASSERT_EQ(0u, list.getSize());
        EXPECT_EQ(original, joined);
    }
}

TEST(NtfsRunList, CutsTheFirstRunThatDoesNotFit)
{
    NTFS_DataRunList list;
    appendAll(list, { { 0x1000, 300, 0 }, { 0x5000, 10, 0 } });
    // 5 bytes: header, 2 delta bytes, 1 length byte, terminator.
    NTFS_DataRunList* taken = list.takeWithinBudget(5);
    // The first run of 300 is cut at 127, the most one count byte holds; the remaining 173 start
    // 127 clusters later, and the second run is untouched.
    ASSERT_EQ(1u, taken->getSize());
    EXPECT_EQ(0x1000, (*taken)[0].lcn);
    EXPECT_EQ(127, (*taken)[0].clusterCount);
    ASSERT_EQ(2u, list.getSize());
    EXPECT_EQ(0x1000 + 127, list[0].lcn);
    EXPECT_EQ(173, list[0].clusterCount);
    EXPECT_EQ(0x5000, list[1].lcn);
    delete taken;

    // Too small for any part: nothing moves.
    taken = list.takeWithinBudget(4);
    // An empty list is still returned and must be deleted.
    EXPECT_EQ(0u, taken->getSize());
    EXPECT_EQ(2u, list.getSize());
    delete taken;
}

TEST(NtfsRunList, EncodeDecodeRoundTrips)
{
    std::mt19937_64 random(1);
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        NTFS_DataRunList list;
        int64_t previous = 0;   // running LCN as decode sees it
        int64_t lastLcn = 0;
        int64_t clusters = 0;
        size_t runs = random() % 10;
        for (size_t i = 0; i < runs; ++i) {
            int kind = int(random() % 3);
            // A random shift spreads counts over every byte length; a nonpositive result is raised
            // to 1.
            int64_t count = 1 + int64_t(random() >> (random() % 64));
            if (count <= 0)
                count = 1;
            // A list's clusters stay a VCN: decode refuses a longer list.
            if (count > INT64_MAX - clusters)
                break;
            clusters += count;
            NTFS_DataRun run = { 0, count, kind };
            if (kind == kRunSparse) {
                // A kind-2 run copies the previous run's LCN, whatever its kind, and leaves
                // decode's running LCN alone.
                run.lcn = lastLcn;
            } else if (kind == kRunMinusOne) {
                run.lcn = -1;
                // The -1 form moves the running LCN to -1, so the next delta counts from there.
                previous = -1;
            } else {
                // A start that neither repeats nor overlaps the previous
                // one and stays positive.
                int64_t lcn;
                do {
                    lcn = int64_t(random() >> (1 + random() % 63));
                } while (lcn == previous ||
                         (lcn < previous && uint64_t(previous - lcn) < uint64_t(count)));
                run.lcn = lcn;
                previous = lcn;
            }
            lastLcn = run.lcn;
            list.add(run);
        }
        // Encoding and then decoding must give back each run's LCN, count and kind.
        std::vector<unsigned char> bytes = encoded(list);
        NTFS_DataRunList decoded;
        int error = 0;
        ASSERT_TRUE(decoded.decode(bytes.data(), bytes.size(), &error)) << error;
        std::vector<RunOf> a = runsOf(list);
        std::vector<RunOf> b = runsOf(decoded);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].lcn, b[i].lcn);
            EXPECT_EQ(a[i].count, b[i].count);
            EXPECT_EQ(a[i].kind, b[i].kind);
        }
    }
}

TEST(NtfsRunList, SurvivesMutatedMappingPairs)
{
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        // One to 24 random bytes, half of them ending in a zero byte, which lets some lists end
        // properly.
        std::vector<unsigned char> bytes(1 + random() % 24);
        for (unsigned char& b : bytes)
            b = (unsigned char)random();
        if (random() % 2)
            bytes.back() = 0;
        NTFS_DataRunList list;
        int error = 0;
        if (list.decode(bytes.data(), bytes.size(), &error)) {
            std::vector<unsigned char> again = encoded(list);
            // Re-encoding an accepted list in its shortest forms must take no more bytes than the
            // input it came from.
            EXPECT_LE(again.size(), bytes.size());
        } else {
            // A refusal must give one of the run-list error codes, taken as the numeric range from
            // kNtfsRunsEmpty to kNtfsRunClusters.
            EXPECT_TRUE(error >= kNtfsRunsEmpty && error <= kNtfsRunClusters);
        }
    }
}
