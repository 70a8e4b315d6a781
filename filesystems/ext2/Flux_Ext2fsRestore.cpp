// Flux_Ext2fsRestore.cpp -- the write side of the ext2 save stream: the
// header checked, the superblock adapted to the destination, every used
// block put back at its number, and the end of a restore.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "filesystems/driver/StreamRecord.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "filesystems/ext2/Ext2_DriverCreateParam.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Support_Bloc.h"

// A sparse_super2 volume that loses groups keeps a backup in its new last
// group; when that group held none, room is made there at the end of the
// restore. The save checked that room only for whole groups (and the
// smallest size, which counts it): in a group cut shorter the search could
// fail once every block is written, so such a volume ends on a whole group.
bool Flux_Ext2fs::lastGroupTakesNewBackup(const Ext2SuperBlock& sb, uint64_t blocks)
{
    if (!sb.hasCompat(kExt2CompatSparseSuper2))
        return false;
    uint64_t first = sb.getFirstDataBlock();
    uint64_t bpg = sb.getBlocksPerGroup();
    uint64_t saved = sb.getGroupCount();
    uint64_t groups = blocks > first ? (blocks - first + bpg - 1) / bpg : 0;
    if (groups < 2 || groups >= saved)
        return false;
    uint64_t pair[2] = { sb.get32(kSbBackupBgs), sb.get32(kSbBackupBgs + 4) };
    orderBackupGroups(pair, saved);
    uint64_t last = groups - 1;
    if (pair[0] == last || pair[1] == last)
        return false;
    return pair[0] == 0 || pair[0] >= last || pair[1] >= groups;
}

void Flux_Ext2fs::adaptSuperBlock(Ext2SuperBlock& sb, uint64_t sectors, uint64_t spb,
                                  uint64_t minimumSize, uint64_t maximumSize)
{
    uint64_t saved = sb.getBlockCount();
    uint64_t savedInodes = sb.getInodeCount();
    uint64_t first = sb.getFirstDataBlock();
    uint64_t bpg = sb.getBlocksPerGroup();
    uint64_t blocks = std::min<uint64_t>(maximumSize, sectors) / spb;
    Ext2SuperBlock::T_GroupLayout layout;
    sb.getGroupLayout(0, &layout);
    uint64_t metadata = sb.getInodeTableBlocks() + layout.descriptorBlockCount +
                        layout.reservedDescriptorBlocks + 4;
    uint64_t tail = blocks > first ? (blocks - first) % bpg : 0;
    if (tail != 0 && (tail < metadata || lastGroupTakesNewBackup(sb, blocks))) {
        uint64_t whole = spb * (bpg * ((blocks - first) / bpg) + first);
        blocks = (whole > minimumSize ? whole : minimumSize) / spb;
    }
    sb.setBlockCount(blocks);
    uint64_t inodes = sb.getGroupCount() * sb.getInodesPerGroup();
    sb.set32(kSbInodesCount, (uint32_t)inodes);
    uint64_t reserved = sb.getReservedBlockCount();
    if (reserved >= saved) {
        reserved = blocks;
    } else if (reserved != 0) {
        reserved = blocks / ((saved + reserved / 2) / reserved);
        if (reserved == 0 || reserved >= blocks)
            reserved = blocks * 5 / 100;
    }
    sb.setReservedBlockCount(reserved);
    // The end of the restore counts them again from the descriptors.
    uint64_t free = sb.getFreeBlockCount() + blocks;
    sb.setFreeBlockCount(free > saved ? free - saved : 0);
    uint64_t freeInodes = sb.getFreeInodeCount() + inodes;
    sb.setFreeInodeCount((uint32_t)(freeInodes > savedInodes ? freeInodes - savedInodes : 0));
}

// e2fsck falls back by itself on a backup superblock when the first one is
// gone: the copies are held as well, up to a number that covers the
// groups any tool probes.
const uint64_t kHeldBackupCopies = 64;

void Flux_Ext2fs::holdSuperBlockAt(uint64_t byteOffset, bool copy)
{
    uint64_t size = sectorSizeBytes();
    if (size == 0)
        return;
    for (uint64_t sector = byteOffset / size; sector <= (byteOffset + kExt2SuperBlockSize - 1) / size;
         ++sector) {
        if (copy)
            holdCopySector(sector);
        else
            holdSector(sector);
    }
}

void Flux_Ext2fs::holdRecognitionSectors()
{
    Flux_Bloc::holdRecognitionSectors();
    holdSuperBlockAt(1024, false);
}

void Flux_Ext2fs::holdBackupSuperBlocks()
{
    uint64_t held = 0;
    uint64_t blockSize = superBlock.getBlockSize();
    for (uint64_t g = 1; g < superBlock.getGroupCount() && held < kHeldBackupCopies; ++g) {
        if (!superBlock.hasSuperBlockCopy(g))
            continue;
        holdSuperBlockAt(superBlock.getGroupFirstBlock(g) * blockSize, true);
        ++held;
    }
}

void Flux_Ext2fs::startWrite()
{
    // A driver of this stream would make the base refuse the support.
    reset();
    Flux_Bloc::startWrite();
    progress.clear();
    group = 0;
    bitmapPending = false;
    firstAreaWritten = false;
    volumeEnd = 0;
}

bool Flux_Ext2fs::leadingRecordsWhole() const
{
    return progress.headerBytes == kHeaderBytes;
}

uint64_t Flux_Ext2fs::readLeadingRecords(const unsigned char* data, size_t length)
{
    uint64_t n = takeStreamHeader(*this, progress.header, kHeaderBytes, &progress.headerBytes,
                                  data, length, 4, kVersion, kHeaderCrc);
    if (progress.headerBytes < kHeaderBytes)
        return n;
    if (readLe64(progress.header + kHeaderOption) != 0)
        callFonctionErreurFatale(messageText(msgHeaderUnknownOption), 0);
    if (sectorMap != nullptr)
        sectorMap->addZoneToIgnore(getBlockHeaderSize(), kHeaderBytes);
    return n;
}

// Every later division and shift comes from these fields: checked before
// any of them is used, whatever -nocrc lets through.
void Flux_Ext2fs::takeSuperBlock()
{
    unsigned char* area = static_cast<unsigned char*>(firstArea.data());
    superBlock.assignBytes(area + 1024);
    if (!superBlock.isValidLayout((uint32_t)sectorSizeBytes()))
        callFonctionErreurFatale(messageText(msgExt2StreamBadSuperBlock), 0);
    // The saved element itself keeps the saved block count, which nothing
    // below adapts: it must fit the support as an adapted count does, or
    // the group offsets computed from it pass the support and 2^64.
    if (sameDescription && !superBlock.isValid(support))
        callFonctionErreurFatale(messageText(msgExt2StreamBadSuperBlock), 0);
    savedBlockCount = superBlock.getBlockCount();
    savedGroupCount = superBlock.getGroupCount();
    savedDescriptorBlocks = superBlock.getClassicDescriptorBlocks();
    savedBackupGroups[0] = savedBackupGroups[1] = 0;
    if (superBlock.hasCompat(kExt2CompatSparseSuper2)) {
        savedBackupGroups[0] = superBlock.get32(kSbBackupBgs);
        savedBackupGroups[1] = superBlock.get32(kSbBackupBgs + 4);
        orderBackupGroups(savedBackupGroups, savedGroupCount);
    }
    if (!sameDescription) {
        adaptSuperBlock(superBlock, support->getSectorCount(), spb(), minimumRestoreSize,
                        maximumRestoreSize);
        superBlock.updateChecksum();
        memcpy(area + 1024, superBlock.bytes, kExt2SuperBlockSize);
    }
    holdBackupSuperBlocks();
    uint64_t size = sectorSizeBytes();
    uint64_t count = (2048 + size - 1) / size;
    if (sectorMap == nullptr && !support->writeSectorsAndNotify(0, count, area, nullptr))
        callFonctionErreurFatale(messageText(msgExt2StreamParametersUnwritable), 0);
    firstArea.release();
    firstAreaWritten = true;
    sectorsDone = count;
    initState();
    if (sectorMap != nullptr)
        sectorMap->setBitmapLayout(firstGroupSector, superBlock.getBlockCount(), (uint32_t)spb());
}

// The saved last group's bits past its old end, and every bit past a
// group, stand for no block of the stream.
void Flux_Ext2fs::groupMapComplete()
{
    uint64_t bpg = superBlock.getBlocksPerGroup();
    uint64_t current = group - 1;
    uint64_t tail = (savedBlockCount - superBlock.getFirstDataBlock()) % bpg;
    if (!sameDescription && current + 1 == savedGroupCount && tail != 0)
        groupMap.clearRange(tail, bpg - tail);
    if (!sameDescription)
        groupMap.setRange(bpg, groupMap.bitCount - bpg);
    if (sectorMap != nullptr)
        sectorMap->appendBitmap(groupMap, bpg);
}

void Flux_Ext2fs::enterRestoredGroup(uint64_t offset)
{
    enterNextGroup();
    if (sameDescription || group - 1 < savedGroupCount) {
        bitmapPending = true;
        bitmapSectorsDone = 0;
        if (sectorMap != nullptr)
            sectorMap->addZoneToIgnore(offset, superBlock.getBlockSize());
    } else {
        // A new group: built at the end, nothing of it in the stream.
        uint64_t bpg = superBlock.getBlocksPerGroup();
        groupMap.clearRange(0, bpg);
        groupMap.setRange(bpg, groupMap.bitCount - bpg);
    }
}

uint64_t Flux_Ext2fs::restoreBitmapSectors(const unsigned char* in, uint64_t sectors)
{
    if (!bitmapPending)
        return 0;
    uint64_t size = sectorSizeBytes();
    uint64_t n = std::min<uint64_t>(spb() - bitmapSectorsDone, sectors);
    memcpy(groupMap.bits + bitmapSectorsDone * size, in, (size_t)(n * size));
    bitmapSectorsDone += n;
    bitmapPending = bitmapSectorsDone < spb();
    if (!bitmapPending)
        groupMapComplete();
    return n;
}

uint64_t Flux_Ext2fs::write(const void* data, size_t length)
{
    return writeThroughOpening(data, length, &progress.bytesDone);
}

uint64_t Flux_Ext2fs::writeData(const unsigned char* in, size_t length, uint64_t used)
{
    uint64_t size = sectorSizeBytes();
    uint64_t sectors = (length - used) / size;
    if (!firstAreaWritten) {
        uint64_t count = (2048 + size - 1) / size;
        if (firstArea.data() == nullptr)
            firstArea.allocate((size_t)(count * size), ioBufferAlignment());
        uint64_t n = std::min<uint64_t>(count - sectorsDone, sectors);
        memcpy(static_cast<unsigned char*>(firstArea.data()) + sectorsDone * size, in + used,
               (size_t)(n * size));
        sectorsDone += n;
        sectors -= n;
        used += n * size;
        if (sectorsDone == count)
            takeSuperBlock();
    }
    uint64_t areaEnd = firstAreaWritten ? firstAreaEnd(savedDescriptorBlocks) : 0;
    if (firstAreaWritten && sectors > 0 && sectorsDone < areaEnd) {
        uint64_t n = std::min<uint64_t>(areaEnd - sectorsDone, sectors);
        if (sectorMap == nullptr)
            support->writeSectorsAndNotify(sectorsDone, n, in + used, errorCallback);
        sectorsDone += n;
        sectors -= n;
        used += n * size;
    }
    if (firstAreaWritten && sectors > 0 && sectorsDone >= areaEnd) {
        uint64_t n = restoreGroupSectors(in + used, sectors, areaEnd, progress.bytesDone + used);
        sectors -= n;
        used += n * size;
    }
    // Saved blocks past the new end; nothing more when the volume did not
    // shrink, so that a stream too long is never taken whole.
    if (firstAreaWritten && sectors > 0 && sectorsDone == volumeEnd && !sameDescription &&
        volumeEnd < savedBlockCount * spb()) {
        progress.extraSectors += sectors;
        used += sectors * size;
    }
    return used;
}

bool Flux_Ext2fs::restoreIsComplete()
{
    if (!firstAreaWritten || bitmapPending)
        return false;
    uint64_t areaEnd = firstAreaEnd(savedDescriptorBlocks);
    if (sectorsDone < areaEnd)
        return false;
    if (sectorsDone < volumeEnd && sectorsDone >= groupStart && group > 0) {
        uint64_t position = sectorsDone;
        bool left = groupMap.nextUsedSectors(position, 1, groupStart, nextGroupStart) != 0;
        uint64_t kept = std::min<uint64_t>(superBlock.getGroupCount(), savedGroupCount);
        if (!left && group >= kept)
            sectorsDone = volumeEnd;
    }
    return sectorsDone == volumeEnd;
}

char* Flux_Ext2fs::endWrite()
{
    if (!restoreIsComplete())
        return duplicateString(messageText(msgExt2StreamGroupsIncomplete));
    if (sectorMap == nullptr && !(sameDescription && (flags & kFlagOnItself) == 0)) {
        char* error = nullptr;
        Ext2_DriverCreateParam param((int)savedGroupCount);
        driver = static_cast<Ext2_Driver*>(
            DriverManager::getDriver(kDriverExt2, support, true, &error, &param));
        if (driver == nullptr)
            callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamDriverCreation),
                                                     error != nullptr ? error : ""),
                                     0);
        free(error);
        if ((flags & kFlagOnItself) != 0)
            driver->markModified();
        if (!sameDescription)
            updateFilesystem();
    }
    if (sectorsDone == volumeEnd && sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();
    return Flux_Bloc::endWrite();
}
