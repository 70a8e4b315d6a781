// FAT_File.cpp -- FAT files.
#include "filesystems/fat/FAT_File.h"

#include <cerrno>

#include "filesystems/driver/BlockList.h"
#include "filesystems/fat/FAT_Driver.h"
#include "imaging/io/IoCodes.h"

namespace {

// The largest size a directory entry's 32-bit size field can hold.
const uint64_t kMaxFileSize = 0xFFFFFFFF;

bool mayGrow(unsigned mode)
{
    // Only these modes may write or truncate; any other gets kIoInvalidOpenMode.
    return mode == kOpenAppend || mode == kOpenEmpty || mode == kOpenCreate;
}

}  // namespace

FAT_File::FAT_File(FAT_Driver* driver_, unsigned openMode_, uint64_t size_, BlockList* blocks_,
                   uint64_t key_)
    : Fichier_Generique(driver_, openMode_, size_, blocks_), key(key_)
{
}

FAT_Driver* FAT_File::fatDriver() const
{
    return static_cast<FAT_Driver*>(getDriver());
}

uint64_t FAT_File::write(const void* data, size_t length)
{
    FAT_Driver* d = fatDriver();
    d->clearError();
    ++operationDepth;
    uint64_t result = 0;
    do {
        if (closed || !mayGrow(openMode)) {
            d->errorCode = kIoInvalidOpenMode;
            break;
        }
        if (length == 0)
            break;
        // A write that ends within the current size needs no clusters; the test is written so that
        // position + length cannot overflow.
        if (position <= size && length <= size - position) {
            result = writeInPlace(data, length);
            break;
        }
        // At a position of 0xFFFFFFFF or beyond, not one more byte fits.
        if (position > kMaxFileSize - 1) {
            d->errorCode = EFBIG;
            break;
        }
        uint64_t wanted = length;
        bool cut = false;
        if (wanted > kMaxFileSize - position) {
            wanted = kMaxFileSize - position;
            cut = true;
        }
        // Append mode opens without marking the volume: growing does it.
        d->startModification();
        uint64_t clusterSize = d->getClusterSize();
        // For example, position 4000 and 200 wanted bytes with 4096-byte clusters need (4200 +
        // 4095) / 4096 = 2 clusters.
        uint64_t neededClusters = (position + wanted + clusterSize - 1) / clusterSize;
        uint64_t missing =
            neededClusters > blocks->totalBlocks ? neededClusters - blocks->totalBlocks : 0;
        uint64_t added = missing != 0 ? blocks->growAfterLast((uint32_t)missing) : 0;
        uint64_t end = position + wanted;
        // Fewer clusters came than were asked for: the write is cut to the end of the clusters
        // held, and fails only if they end at or before the position.
        if (added < missing) {
            // Only what the clusters hold is written.
            uint64_t held = blocks->totalBlocks * clusterSize;
            if (held <= position) {
                if (d->errorCode == 0)
                    d->errorCode = ENOSPC;
                break;
            }
            end = held;
        }
        size = end;
        uint64_t planned = end - position;
        uint64_t start = position;
        result = writeInPlace(data, (size_t)planned);
        // After a short write, size and position move to what was written, and clusters beyond
        // that size are given back, while the write's own error code is kept.
        if (result < planned) {
            int code = d->errorCode;
            size = start + result;
            position = size;
            uint64_t keep = (size + clusterSize - 1) / clusterSize;
            if (blocks->totalBlocks > keep)
                blocks->shrink(blocks->totalBlocks - keep);
            d->errorCode = code != 0 ? code : d->errorCode;
        } else if (added < missing && d->errorCode == 0) {
            d->errorCode = ENOSPC;
        }
        // The flush must now write the chain and the directory entry.
        entryDirty = true;
        if (cut && d->errorCode == 0)
            d->errorCode = EFBIG;
    } while (false);
    --operationDepth;
    return result;
}

bool FAT_File::truncate()
{
    FAT_Driver* d = fatDriver();
    // The mode is checked before the driver's error is cleared, so a refusal leaves only
    // kIoInvalidOpenMode.
    if (closed || !mayGrow(openMode)) {
        d->errorCode = kIoInvalidOpenMode;
        return false;
    }
    d->clearError();
    if (size == 0 && blocks->totalBlocks == 0) {
        position = 0;
        return true;
    }
    ++operationDepth;
    d->startModification();
    // Entries are zeroed in the FAT first, then the list gives up every cluster.
    bool ok = d->clearChain(blocks) && blocks->shrink(blocks->totalBlocks);
    if (ok) {
        size = 0;
        position = 0;
        entryDirty = true;
    }
    --operationDepth;
    return ok;
}

bool FAT_File::flush()
{
    if (!Fichier_Generique::flush())
        return false;
    if (!entryDirty)
        return true;
    FAT_Driver* d = fatDriver();
    ++operationDepth;
    // The key's high 32 bits are the directory identifier and its low 32 bits the slot of the
    // short entry.
    bool ok = d->writeFileChain(key >> 32, (uint32_t)key, size, blocks);
    if (ok)
        entryDirty = false;
    --operationDepth;
    return ok;
}
