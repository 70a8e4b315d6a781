// BlockHeader.cpp -- making and judging the block header of filesystem
// streams.
#include "imaging/streams/BlockHeader.h"

#include <cstring>
#include <zlib.h>

#include "imaging/backup/EnTete.h"
#include "imaging/streams/LittleEndian.h"

namespace {

const uint32_t kBlockHeaderVersion = 1;

// The CRC runs over the 16 bytes with its own field 0.
uint32_t blockHeaderCrc(const unsigned char bytes[kBlockHeaderBytes])
{
    unsigned char copy[kBlockHeaderBytes];
    memcpy(copy, bytes, sizeof(copy));
    writeLe32(copy + 4, 0);
    return (uint32_t)crc32(0L, copy, (uInt)sizeof(copy));
}

}  // namespace

int checkBlockHeader(const unsigned char bytes[kBlockHeaderBytes], uint64_t* streamSize)
{
    *streamSize = readLe64(bytes + 8);
    if (readLe32(bytes) != kBlockHeaderVersion)
        return EnTete::kHeaderBadVersion;
    // The size is judged before the CRC: under -nocrc a bad CRC is only a
    // warning and the stream goes on with this size.
    if (*streamSize < kBlockHeaderBytes)
        return EnTete::kHeaderBadFileSize;
    if (readLe32(bytes + 4) != blockHeaderCrc(bytes))
        return EnTete::kHeaderBadCrc;
    return EnTete::kHeaderOk;
}

void fillBlockHeader(unsigned char bytes[kBlockHeaderBytes], uint64_t streamSize)
{
    memset(bytes, 0, kBlockHeaderBytes);
    writeLe32(bytes, kBlockHeaderVersion);
    writeLe64(bytes + 8, streamSize);
    writeLe32(bytes + 4, blockHeaderCrc(bytes));
}
