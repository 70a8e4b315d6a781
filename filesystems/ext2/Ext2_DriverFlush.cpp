// Ext2_DriverFlush.cpp -- write-back of the ext2 driver: descriptors and
// superblock to every copy, the on-disk clean state, flush, and the reset
// of the bad-block list.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2Errors.h"
#include "foundation/Allocation.h"
#include "imaging/supports/Support_Bloc.h"

// Every copy's descriptor blocks come from the one copy in memory; the
// reserved blocks after them are never written.
bool Ext2_Driver::writeDescriptors()
{
    operationDepth++;
    uint64_t groups = superBlock.getGroupCount();
    for (uint64_t g = 0; g < groups && g < descriptors.getSize(); g++) {
        descriptors[g]->updateChecksum();
        descriptors[g]->refreshFlags();
    }
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t perBlock = superBlock.getDescriptorsPerBlock();
    uint64_t totalBlocks = superBlock.getDescriptorBlockCount();
    bool ok = true;
    for (uint64_t g = 0; g < groups; g++) {
        Ext2SuperBlock::T_GroupLayout layout;
        if (!superBlock.getGroupLayout(g, &layout))
            continue;
        uint64_t firstBlock = layout.firstDescriptorIndex / perBlock;
        if (firstBlock > totalBlocks || layout.descriptorBlockCount > totalBlocks - firstBlock) {
            ok = keepError(kExt2DescriptorBlockCount);
            continue;
        }
        int before = errorCode;
        if (!writeClusters(layout.firstDescriptorBlock, layout.descriptorBlockCount,
                           descriptorBlocks + firstBlock * blockSize)) {
            if (before != 0)
                errorCode = before;
            ok = false;
        }
    }
    operationDepth--;
    return ok;
}

// Each copy carries its group number and its own checksum. A copy whose
// 1024 bytes share their sectors with other data is read, patched and
// written back; one that cannot be read is skipped. The first failure's
// code is kept and the other copies are still written.
bool Ext2_Driver::writeSuperBlock(bool allCopies)
{
    if (readOnly)
        return setError(kDriverReadOnly);
    operationDepth++;
    uint32_t sectorSize = support->getSectorSize();
    uint64_t perBlock = sectorsPerBlock();
    uint64_t groups = allCopies ? superBlock.getGroupCount() : 1;
    uint64_t countMax = (1024 % sectorSize + 1024 + sectorSize - 1) / sectorSize;
    unsigned char* temporary = nullptr;
    unsigned char* buffer = static_cast<unsigned char*>(clusterBuffer.data());
    if (countMax * sectorSize > superBlock.getBlockSize() || buffer == nullptr) {
        temporary = static_cast<unsigned char*>(allocMemory(countMax * sectorSize));
        buffer = temporary;
    }
    bool ok = true;
    for (uint64_t g = 0; g < groups; g++) {
        if (g != 0 && !superBlock.hasSuperBlockCopy(g))
            continue;
        if (superBlock.isDynamic()) {
            superBlock.set16(kSbBlockGroupNr, g >= 65536 ? 0xFFFF : (uint16_t)g);
            superBlock.updateChecksum();
        }
        uint64_t first;
        uint32_t offset;
        uint64_t count;
        if (g == 0) {
            first = 1024 / sectorSize;
            offset = 1024 % sectorSize;
            count = (offset + 1024 + sectorSize - 1) / sectorSize;
        } else {
            first = superBlock.getGroupFirstBlock(g) * perBlock;
            offset = 0;
            count = (1024 + sectorSize - 1) / sectorSize;
        }
        if (offset != 0 || count * sectorSize != 1024) {
            if (!support->readSectorsChecked(first, count, buffer, nullptr)) {
                ok = ok ? keepError(kDriverBadSectorRead) : false;
                continue;
            }
        }
        memcpy(buffer + offset, superBlock.bytes, kExt2SuperBlockSize);
        if (!support->writeSectorsAndNotify(first, count, buffer, nullptr))
            ok = ok ? keepError(kDriverBadSectorWrite) : false;
    }
    if (superBlock.isDynamic()) {
        superBlock.set16(kSbBlockGroupNr, 0);
        superBlock.updateChecksum();
    }
    free(temporary);
    operationDepth--;
    return ok;
}

// The superblock written here carries the counts of the bitmaps on disk,
// not those in memory, which reach the disk only with the next flush.
bool Ext2_Driver::setVolumeDirty(bool dirty)
{
    if (volumeFlagBusy)
        return false;
    volumeFlagBusy = true;
    uint16_t state = superBlock.getState();
    superBlock.set16(kSbState, dirty ? (uint16_t)(state & ~kExt2StateClean) : (uint16_t)(state | kExt2StateClean));
    uint64_t freeBlocks = superBlock.getFreeBlockCount();
    uint32_t freeInodes = superBlock.getFreeInodeCount();
    int previousError = errorCode;
    superBlock.setFreeBlockCount(diskFreeBlocks);
    superBlock.setFreeInodeCount(diskFreeInodes);
    bool ok = writeSuperBlock(false);
    superBlock.setFreeBlockCount(freeBlocks);
    superBlock.setFreeInodeCount(freeInodes);
    errorCode = previousError;
    volumeFlagBusy = false;
    return ok;
}

// Order: open files and directories (Driver), held inodes, then bitmaps,
// descriptors and every superblock copy, and last the clean state. The
// first failure's code is the one kept.
bool Ext2_Driver::flush()
{
    bool ok = Driver::flush();
    int firstError = ok ? 0 : errorCode;
    bool savedDefer = deferWrites;
    deferWrites = false;
    operationDepth++;
    while (heldInodes.getSize() != 0) {
        size_t last = heldInodes.getSize() - 1;
        if (!writeInode(*heldInodes[last])) {
            ok = false;
            if (firstError == 0)
                firstError = errorCode;
        }
        heldInodes.remove(last);
    }
    deferWrites = savedDefer;
    if (metadataDirty) {
        if (readOnly) {
            setError(kDriverReadOnly);
            ok = false;
            if (firstError == 0)
                firstError = errorCode;
        } else {
            errorCode = 0;
            bool written = writeBlockBitmaps();
            written = writeInodeBitmaps() && written;
            written = writeDescriptors() && written;
            diskFreeBlocks = superBlock.getFreeBlockCount();
            diskFreeInodes = superBlock.getFreeInodeCount();
            written = writeSuperBlock(true) && written;
            metadataDirty = false;
            if (!written) {
                if (firstError == 0)
                    firstError = errorCode;
                markModified();
                ok = false;
            }
        }
    }
    errorCode = firstError;
    ok = endModification(ok);
    operationDepth--;
    return ok;
}
