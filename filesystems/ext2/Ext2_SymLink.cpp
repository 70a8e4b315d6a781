// Ext2_SymLink.cpp -- symbolic links: fast ones in i_block, others as a
// file whose last byte is a 0 that the size leaves out.
#include "filesystems/ext2/Ext2_SymLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2InodeContent.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"

namespace {

const uint64_t kFastLinkMax = 59;   // i_block less its terminating 0

}  // namespace

// A link is fast only when it has no inline data, is under 60 bytes long and has no sectors
// allocated, so its text can only be in i_block.
Ext2_SymLink::Ext2_SymLink(Ext2_Driver* driver_, unsigned openMode_, uint64_t size_,
                           BlockList* blocks_, const Ext2Inode& inode,
                           Ext2BlockNumbers* metadata_, Ext2NodeBuffers* nodes_, bool* failed)
    : Ext2_File(driver_, openMode_, size_, blocks_, inode, metadata_, nodes_, failed)
{
    fastLink = inlineCapacity == 0 && size < 60 &&
               inode.getSectorCount(driver_->superBlock) == 0;
}

// A fast link is read from the i_block copy at the current position; any other link is read as a
// file.
uint64_t Ext2_SymLink::read(void* buffer, size_t length)
{
    if (!fastLink)
        return Ext2_File::read(buffer, length);
    return readInodeContent(this, iBlock, size, position, buffer, length);
}

uint64_t Ext2_SymLink::writeInPlace(const void* data, size_t length)
{
    if (!fastLink)
        return Ext2_File::writeInPlace(data, length);
    return rewriteInodeContent(this, iBlock, size, position, data, length);
}

// A link holds at most block size - 1 bytes, leaving room for the trailing 0. With 4096-byte
// blocks the limit is 4095: at position 4090, a 10-byte write stores 5 bytes and sets EFBIG,
// unless an earlier error is already set.
uint64_t Ext2_SymLink::write(const void* data, size_t length)
{
    uint64_t done = 0;
    if (settledBeforeGrowth(data, length, &done))
        return done;
    Ext2_Driver* d = ext2Driver();
    uint64_t limit = d->getClusterSize() - 1;
    if (position >= limit) {
        d->errorCode = EFBIG;
        return 0;
    }
    bool cut = length > limit - position;
    size_t count = cut ? (size_t)(limit - position) : length;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t result;
    // A fast link is written into i_block, an inline link as plain file data, and a block link
    // with its 0 appended.
    if (fastLink)
        result = growFastLink(bytes, count);
    else if (isInline())
        result = Ext2_File::write(bytes, count);
    else
        result = writeTerminated(bytes, count);
    if (cut && d->errorCode == 0)
        d->errorCode = EFBIG;
    return result;
}

// Up to 59 bytes the text stays in i_block with a 0 after it; past that
// the link moves to a block, and back to fast when that fails.
uint64_t Ext2_SymLink::growFastLink(const unsigned char* data, size_t length)
{
    Ext2_Driver* d = ext2Driver();
    d->startModification();
    // The text fits with its 0 in the 60-byte i_block. For example, position 50 plus 9 bytes ends
    // at 59, and the 0 goes at byte 59. The size becomes the end of this write.
    if (position + length <= kFastLinkMax) {
        memcpy(iBlock + position, data, length);
        position += length;
        iBlock[position] = 0;
        size = position;
        entryDirty = true;
        return length;
    }
    // i_block is kept so the fast link can be put back if the move to a block fails.
    unsigned char saved[kExt2InodeBlockSize];
    memcpy(saved, iBlock, sizeof(saved));
    uint64_t oldSize = size;
    uint64_t oldPosition = position;
    // The block copy is the old text up to the position, then the new bytes, then a 0. Old bytes
    // past the position are dropped.
    unsigned char* text = static_cast<unsigned char*>(allocMemory(oldPosition + length + 1));
    memcpy(text, saved, oldPosition);
    memcpy(text + oldPosition, data, length);
    text[oldPosition + length] = 0;
    // fastLink must be false before the file write, so that the write goes to blocks instead of
    // i_block.
    fastLink = false;
    resetContent();
    uint64_t total = oldPosition + length + 1;
    uint64_t written = Ext2_File::write(text, total);
    free(text);
    // On a short write the blocks are released and the fast link is restored with its old i_block,
    // size and position. The driver's error is kept, or kDriverWriteIncomplete is set, and 0 is
    // returned.
    if (written < total) {
        int code = d->errorCode;
        Ext2_File::truncate();
        fastLink = true;
        flags &= ~kExt2InodeExtents;
        memcpy(iBlock, saved, sizeof(saved));
        size = oldSize;
        position = oldPosition;
        d->errorCode = code != 0 ? code : kDriverWriteIncomplete;
        return 0;
    }
    // The size and position step back over the written 0, so the terminator lies just past the
    // size.
    size--;
    position--;
    return length;
}

uint64_t Ext2_SymLink::writeTerminated(const unsigned char* data, size_t length)
{
    unsigned char* text = static_cast<unsigned char*>(allocMemory(length + 1));
    memcpy(text, data, length);
    text[length] = 0;
    uint64_t written = Ext2_File::write(text, length + 1);
    free(text);
    // Only a complete write is pulled back by one. A short write returns the base write's count
    // unchanged.
    if (written == length + 1) {
        size--;
        position--;
        return length;
    }
    return written;
}

// After the base truncate, an empty link becomes fast again unless it has inline capacity. i_block
// and the extents flag are cleared so no stale mapping is left.
bool Ext2_SymLink::truncate()
{
    if (!Ext2_File::truncate())
        return false;
    fastLink = inlineCapacity == 0;
    memset(iBlock, 0, sizeof(iBlock));
    flags &= ~kExt2InodeExtents;
    return true;
}
