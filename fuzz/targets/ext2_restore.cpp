// The ext2 restore stream fed a damaged stream (block header, sector maps,
// superblock, group descriptors, bitmaps, inode tables and data) under
// "-nocrc". Input: a first byte choosing the restore, onto the saved
// description (even) or adapted to a larger volume (odd: the superblock,
// the new groups and the resize inode brought in line through the driver),
// then the stream.
#include <cstddef>
#include <cstdint>

#include "filesystems/ext2/Ext2StreamRegistration.h"
#include "fuzz/StreamRestore.h"
#include "imaging/supports/Flux_Bloc.h"

namespace {

// The partition restored into; the seeds' images are smaller.
const uint64_t kRestoreSectors = 8192;
bool adapted = true;

Flux_Bloc* makeStream(Support_Bloc* support, bool reading)
{
    if (reading)
        return createExt2Stream(support, true, true, 0, 0);
    return createExt2Stream(support, false, !adapted, 0, kRestoreSectors);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Seeds: the first byte is the script's to add.
    saveSeedWhenAsked(makeStream, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8 * 1024 * 1024)
        return 0;
    adapted = (data[0] & 1) != 0;
    restoreStream(makeStream, Flux_Bloc::kFlagBlockHeader, kRestoreSectors, data + 1, size - 1);
    return 0;
}
