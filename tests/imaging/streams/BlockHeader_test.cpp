// The block header of filesystem streams: made, then damaged one field at
// a time, with and without its CRC taken again.
#include "imaging/streams/BlockHeader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "imaging/backup/EnTete.h"
#include "imaging/streams/LittleEndian.h"

// Each case starts from a valid header for size 123456, then overwrites the version and the size.
// With crcAgain the CRC is taken again, so only the changed field is judged. The version is judged
// before the CRC: version 2 with the old CRC still reports a bad version. A size below 16 is
// refused even when the CRC is stale.
TEST(BlockHeader, VersionCrcAndSizeAreJudged)
{
    static const struct {
        const char* what;
        uint32_t version;
        uint64_t size;
        bool crcAgain;
        int code;
    } cases[] = {
        { "as made", 1, 123456, false, EnTete::kHeaderOk },
        { "version 0", 0, 123456, true, EnTete::kHeaderBadVersion },
        { "version 2", 2, 123456, true, EnTete::kHeaderBadVersion },
        { "version 2, old CRC", 2, 123456, false, EnTete::kHeaderBadVersion },
        { "size changed, old CRC", 1, 123457, false, EnTete::kHeaderBadCrc },
        { "size 16, the block header alone", 1, 16, true, EnTete::kHeaderOk },
        { "size 15", 1, 15, true, EnTete::kHeaderBadFileSize },
        { "size 0", 1, 0, true, EnTete::kHeaderBadFileSize },
        // -nocrc lets a bad CRC through, never the size it guards.
        { "size 15, old CRC", 1, 15, false, EnTete::kHeaderBadFileSize },
        { "size 0, old CRC", 1, 0, false, EnTete::kHeaderBadFileSize },
        { "largest size", 1, ~0ull, true, EnTete::kHeaderOk },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char bytes[kBlockHeaderBytes];
        fillBlockHeader(bytes, 123456);
        writeLe32(bytes, c.version);
        writeLe64(bytes + 8, c.size);
        if (c.crcAgain) {
            // The CRC field is zeroed before the CRC is taken, because the CRC covers all sixteen
            // bytes with its own field at zero.
            writeLe32(bytes + 4, 0);
            writeLe32(bytes + 4, (uint32_t)crc32(0L, bytes, (uInt)sizeof(bytes)));
        }
        uint64_t size = 0;
        EXPECT_EQ(checkBlockHeader(bytes, &size), c.code);
        // The size is reported even when the header is refused.
        EXPECT_EQ(size, c.size);
    }
}

// The layout is a little-endian version at byte 0, the CRC at byte 4 and the 64-bit size at byte
// 8. A fresh header carries version 1.
TEST(BlockHeader, CrcRunsOverTheSixteenBytesWithItsFieldZero)
{
    unsigned char bytes[kBlockHeaderBytes];
    fillBlockHeader(bytes, 0x0102030405060708ull);
    EXPECT_EQ(readLe32(bytes), 1u);
    EXPECT_EQ(readLe64(bytes + 8), 0x0102030405060708ull);
    uint32_t stored = readLe32(bytes + 4);
    writeLe32(bytes + 4, 0);
    EXPECT_EQ(stored, (uint32_t)crc32(0L, bytes, (uInt)sizeof(bytes)));
}
