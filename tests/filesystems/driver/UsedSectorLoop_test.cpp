// The used-sector loop moves exactly the used sectors, window after window,
// puts a layout's own sectors before a window's data, stops where the
// buffer ends (inside a run too) and goes on from there at the next call.
#include "filesystems/driver/UsedSectorLoop.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/MemorySupport.h"

namespace {

const unsigned kSector = 512;

// Two windows of 2-sector units: sectors 10-25 (used units 0, 1 and 5:
// sectors 10-13 and 20-21) and 26-41 (units 2-3: sectors 30-33). The
// second window opens with one own sector, 0xEE bytes.
class TwoWindows : public UsedSectorLoop::Layout
{
public:
    TwoWindows()
    {
        first.init(8, 2);
        first.clearRange(0, 8);
        first.setRange(0, 2);
        first.setRange(5, 1);
        second.init(8, 2);
        second.clearRange(0, 8);
        second.setRange(2, 2);
    }
    ~TwoWindows() override
    {
        first.release();
        second.release();
    }

    void windowAt(uint64_t position, uint64_t, UsedSectorLoop::T_Window* window) override
    {
        if (position >= 26 && !inSecond) {
            inSecond = true;
            ownLeft = 1;
        }
        *window = inSecond ? UsedSectorLoop::T_Window{ &second, 26, 42 }
                           : UsedSectorLoop::T_Window{ &first, 10, 26 };
    }
    uint64_t saveOwnSectors(unsigned char* out, uint64_t sectors) override
    {
        if (ownLeft == 0 || sectors == 0)
            return 0;
        memset(out, 0xEE, kSector);
        ownLeft = 0;
        return 1;
    }
    uint64_t restoreOwnSectors(const unsigned char* in, uint64_t sectors) override
    {
        if (ownLeft == 0 || sectors == 0)
            return 0;
        ownTaken = in[0];
        ownLeft = 0;
        return 1;
    }

    BitMap first;
    BitMap second;
    bool inSecond = false;
    uint64_t ownLeft = 0;
    unsigned char ownTaken = 0;
};

// The sectors the stream holds, in order; -1 for the own sector.
const std::vector<int> kStreamSectors = { 10, 11, 12, 13, 20, 21, -1, 30, 31, 32, 33 };

}  // namespace

TEST(UsedSectorLoop, SavesUsedSectorsInPiecesOfAnyBufferSize)
{
    for (uint64_t piece : { 1, 3, 5, 11, 40 }) {
        SCOPED_TRACE("buffer of " + std::to_string(piece) + " sectors");
        MemorySupport* support = new MemorySupport(64, kSector);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        support->fillPattern();
        {
            TwoWindows layout;
            UsedSectorLoop loop(support, nullptr, layout);
            std::vector<unsigned char> stream;
            std::vector<unsigned char> buffer(piece * kSector);
            uint64_t position = 10;
            for (int calls = 0; position < 42 && calls < 100; ++calls) {
                uint64_t done = loop.save(&position, 42, buffer.data(), piece);
                stream.insert(stream.end(), buffer.begin(), buffer.begin() + done * kSector);
            }
            EXPECT_EQ(position, 42u);
            ASSERT_EQ(stream.size(), kStreamSectors.size() * kSector);
            for (size_t i = 0; i < kStreamSectors.size(); ++i) {
                int sector = kStreamSectors[i];
                unsigned char expected =
                    sector < 0 ? 0xEE : MemorySupport::patternByte((uint64_t)sector, 7);
                EXPECT_EQ(stream[i * kSector + 7], expected) << "stream sector " << i;
            }
        }
        support->releaseOrClose();
        support->release(0);
    }
}

TEST(UsedSectorLoop, RestoresUsedSectorsOrOnlyFollowsThem)
{
    for (bool write : { true, false }) {
        SCOPED_TRACE(write ? "writing" : "mapping only");
        MemorySupport* support = new MemorySupport(64, kSector);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        {
            TwoWindows layout;
            UsedSectorLoop loop(support, nullptr, layout);
            std::vector<unsigned char> stream(kStreamSectors.size() * kSector);
            for (size_t i = 0; i < kStreamSectors.size(); ++i)
                memset(&stream[i * kSector], kStreamSectors[i] < 0 ? 0xEE : kStreamSectors[i],
                       kSector);
            uint64_t position = 10;
            // Cut inside the first run, then at the first window's last
            // used sector.
            uint64_t taken = loop.restore(&position, 42, stream.data(), 3, write);
            EXPECT_EQ(position, 13u);
            taken += loop.restore(&position, 42, stream.data() + taken * kSector, 3, write);
            EXPECT_EQ(position, 22u);
            taken += loop.restore(&position, 42, stream.data() + taken * kSector,
                                  kStreamSectors.size() - taken, write);
            EXPECT_EQ(taken, kStreamSectors.size());
            // The free tail is the end of the pass's business.
            EXPECT_EQ(position, 34u);
            EXPECT_EQ(layout.ownTaken, 0xEE);
            for (uint64_t sector = 0; sector < 64; ++sector) {
                bool used = (sector >= 10 && sector <= 13) || sector == 20 || sector == 21 ||
                            (sector >= 30 && sector <= 33);
                unsigned char expected = write && used ? (unsigned char)sector : 0;
                EXPECT_EQ(support->sectorData(sector)[100], expected) << "sector " << sector;
            }
        }
        support->releaseOrClose();
        support->release(0);
    }
}

TEST(UsedSectorLoop, NextUsedCrossesEmptyWindows)
{
    MemorySupport* support = new MemorySupport(64, kSector);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    {
        static const struct { uint64_t from; uint64_t end; uint64_t next; } cases[] = {
            { 10, 42, 10 },   // used already
            { 14, 42, 20 },   // a hole inside the first window
            { 22, 42, 30 },   // the rest of the first window is free
            { 34, 42, 42 },   // nothing used is left: the end
            { 22, 28, 28 },   // an end before the next used sector
            { 12, 12, 12 },   // an empty range
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.from);
            TwoWindows layout;
            UsedSectorLoop loop(support, nullptr, layout);
            EXPECT_EQ(loop.nextUsed(c.from, c.end), c.next);
        }
    }
    support->releaseOrClose();
    support->release(0);
}
