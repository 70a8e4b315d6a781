// The end of a held pass on the in-memory support: what the element lacks
// is filled, then synced, the held copies written and synced, and the
// primaries written one by one from the highest down to sector 0, each
// synced; a failure anywhere keeps sector 0 zero.
#include "imaging/supports/Support_Bloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/Allocation.h"
#include "host/TransferLimits.h"
#include "support/MemorySupport.h"

namespace {

const uint16_t kSector = 512;

// Records, in order, "fill", "sync" and "w<first>" for each write; its
// sync number failAt fails.
class OrderedSupport : public MemorySupport
{
public:
    explicit OrderedSupport(uint64_t sectors) : MemorySupport(sectors, kSector) {}

    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override
    {
        steps.push_back("w" + std::to_string(first));
        return MemorySupport::writeSectors(first, count, buffer, callback);
    }
    char* syncWrites() override
    {
        steps.push_back("sync");
        return ++syncs == failAt ? duplicateString("sync failed") : nullptr;
    }
    char* fillUnwritten() override
    {
        steps.push_back("fill");
        return nullptr;
    }

    std::vector<std::string> steps;
    int syncs = 0;
    int failAt = 0;
};

// Primaries 0 to 3, copies 6 and 8193; a pass writes every sector with
// 0x5A, then the hold ends.
std::vector<std::string> endOfPass(OrderedSupport* s, char** error)
{
    for (uint64_t sector : { 2, 0, 3, 1 })
        s->holdSector(sector, false);
    s->holdSector(8193, true);
    s->holdSector(6, true);
    s->holdSector(2, true);   // still a primary
    std::vector<unsigned char> data(kSector * 16, 0x5A);
    for (uint64_t first = 0; first < s->getSectorCount(); first += 16)
        EXPECT_TRUE(s->writeSectorsAndNotify(first, 16, data.data(), nullptr));
    s->steps.clear();
    *error = s->releaseHeldSectors(true);
    return s->steps;
}

}  // namespace

TEST(SupportRecognitionHold, CopiesThenPrimariesHighestFirstEachSynced)
{
    initIoLimits();
    OrderedSupport* s = new OrderedSupport(8208);
    ASSERT_EQ(nullptr, s->ensureOpen());
    char* error = nullptr;
    std::vector<std::string> steps = endOfPass(s, &error);
    EXPECT_EQ(nullptr, error);
    std::vector<std::string> wanted = { "fill", "sync", "w8193", "w6",  "sync", "w3", "sync",
                                        "w2",   "sync", "w1",    "sync", "w0",  "sync" };
    EXPECT_EQ(wanted, steps);
    for (uint64_t sector : { 0, 3, 6, 8193 })
        EXPECT_EQ(0x5A, s->sectorData(sector)[0]) << sector;
    free(error);
    s->releaseOrClose();
    s->release(0);
}

// Each failing sync stops the end there: no primary written after it, and
// sector 0 keeps its zeros.
TEST(SupportRecognitionHold, AFailedSyncLeavesSectorZeroZero)
{
    initIoLimits();
    for (int failAt : { 1, 2, 3, 5 }) {
        SCOPED_TRACE("sync " + std::to_string(failAt) + " fails");
        OrderedSupport* s = new OrderedSupport(8208);
        ASSERT_EQ(nullptr, s->ensureOpen());
        s->failAt = failAt;
        char* error = nullptr;
        std::vector<std::string> steps = endOfPass(s, &error);
        ASSERT_NE(nullptr, error);
        EXPECT_STREQ("sync failed", error);
        EXPECT_EQ("sync", steps.back());
        EXPECT_EQ(0, s->sectorData(0)[0]);
        free(error);
        s->releaseOrClose();
        s->release(0);
    }
}
