// Flux_Ext2fs.cpp -- the ext2 save stream's common state and its save
// side: the first area, then each group's bitmap and used blocks.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

Flux_Ext2fs::Flux_Ext2fs(Support_Bloc* support, bool reading, bool sameDescription,
                         uint64_t minimumSize, uint64_t maximumSize)
    : Flux_Bloc(support, EnTete::kTypeExt2, reading, sameDescription), driver(nullptr),
      badBlocks(nullptr), group(0), groupStart(0), nextGroupStart(0), firstGroupSector(0),
      volumeEnd(0), bitmapPending(false), bitmapSectorsDone(0), savedBlockCount(0),
      savedGroupCount(0), savedDescriptorBlocks(0), minimumRestoreSize(minimumSize),
      maximumRestoreSize(maximumSize), firstAreaWritten(false), extraSectors(0), headerBytes(0),
      bytesDone(0), workGroup(0), workDirty(false)
{
    memset(header, 0, sizeof(header));
    savedBackupGroups[0] = savedBackupGroups[1] = 0;
    flags = kFlagBlockHeader;
}

Flux_Ext2fs::Flux_Ext2fs(const Flux_Ext2fs& other)
    : Flux_Bloc(other), driver(other.driver), badBlocks(nullptr), group(other.group),
      groupStart(other.groupStart), nextGroupStart(other.nextGroupStart),
      firstGroupSector(other.firstGroupSector), volumeEnd(other.volumeEnd),
      bitmapPending(other.bitmapPending), bitmapSectorsDone(other.bitmapSectorsDone),
      savedBlockCount(other.savedBlockCount), savedGroupCount(other.savedGroupCount),
      savedDescriptorBlocks(other.savedDescriptorBlocks),
      minimumRestoreSize(other.minimumRestoreSize), maximumRestoreSize(other.maximumRestoreSize),
      firstAreaWritten(other.firstAreaWritten), extraSectors(other.extraSectors),
      headerBytes(other.headerBytes), bytesDone(other.bytesDone), workGroup(0), workDirty(false)
{
    superBlock.assign(other.superBlock);
    memcpy(header, other.header, sizeof(header));
    savedBackupGroups[0] = other.savedBackupGroups[0];
    savedBackupGroups[1] = other.savedBackupGroups[1];
    if (driver != nullptr)
        driver->acquire();
    if (other.badBlocks != nullptr)
        badBlocks = new BlockList(*other.badBlocks);
    if (other.groupMap.bitCount != 0)
        BitMap::copy(&groupMap, other.groupMap);
    if (other.firstArea.data() != nullptr) {
        size_t bytes = (size_t)((2048 + sectorSizeBytes() - 1) / sectorSizeBytes() * sectorSizeBytes());
        memcpy(firstArea.allocate(bytes, ioBufferAlignment()), other.firstArea.data(), bytes);
    }
}

Flux_Ext2fs::~Flux_Ext2fs()
{
    reset();
    groupMap.release();
}

Flux_Bloc* Flux_Ext2fs::clone()
{
    return new Flux_Ext2fs(*this);
}

void Flux_Ext2fs::reset()
{
    delete badBlocks;
    badBlocks = nullptr;
    if (driver != nullptr)
        driver->release();
    driver = nullptr;
}

bool Flux_Ext2fs::openAtCreation()
{
    char* error = nullptr;
    IO_Driver* opened = DriverManager::getDriver(kDriverExt2, support, true, &error, nullptr);
    free(error);
    driver = static_cast<Ext2_Driver*>(opened);
    if (driver == nullptr)
        return false;
    superBlock.assign(driver->superBlock);
    initState();
    return true;
}

void Flux_Ext2fs::ensureDriver()
{
    if (driver != nullptr)
        return;
    char* error = nullptr;
    driver = static_cast<Ext2_Driver*>(
        DriverManager::getDriver(kDriverExt2, support, true, &error, nullptr));
    if (driver == nullptr)
        callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamDriverCreation),
                                                 error != nullptr ? error : ""),
                                 0);
    free(error);
}

uint64_t Flux_Ext2fs::spb() const
{
    uint64_t size = sectorSizeBytes();
    return size == 0 ? 0 : superBlock.getBlockSize() / size;
}

void Flux_Ext2fs::initState()
{
    group = 0;
    firstGroupSector = (uint64_t)superBlock.getFirstDataBlock() * spb();
    groupStart = 0;
    nextGroupStart = firstGroupSector;
    volumeEnd = superBlock.getBlockCount() * spb();
    bitmapPending = false;
    bitmapSectorsDone = 0;
    if (groupMap.bitCount == 0)
        groupMap.init((uint64_t)superBlock.getBlockSize() * 8, spb());
}

uint64_t Flux_Ext2fs::firstAreaEnd(uint64_t descriptorBlocks) const
{
    return firstGroupSector + (descriptorBlocks + 1) * spb();
}

uint64_t Flux_Ext2fs::groupFirstSector(uint64_t g) const
{
    return superBlock.getGroupFirstBlock(g) * spb();
}

// Group 0's bitmap comes after the first area, the others' at their start.
bool Flux_Ext2fs::atGroupBoundary(uint64_t areaEnd) const
{
    if (bitmapPending)
        return false;
    if (group == 0)
        return sectorsDone == areaEnd;
    return sectorsDone == nextGroupStart && sectorsDone < volumeEnd;
}

void Flux_Ext2fs::enterNextGroup()
{
    groupStart = groupFirstSector(group);
    uint64_t end = groupStart + (uint64_t)superBlock.getBlocksPerGroup() * spb();
    nextGroupStart = end < volumeEnd ? end : volumeEnd;
    ++group;
}

uint64_t Flux_Ext2fs::getPosition()
{
    return bytesDone;
}

bool Flux_Ext2fs::canSaveOnItself()
{
    return support->isWritable() && driver != nullptr &&
           (driver->getCapabilities() & kCapModify) != 0;
}

uint64_t Flux_Ext2fs::getMemoryNeeded()
{
    uint64_t need = 0;
    if (reading && (flags & kFlagOnItself) != 0) {
        uint64_t size = sectorSizeBytes();
        need = getBlockHeaderSize() + (2048 + size - 1) / size * size + kHeaderBytes;
    }
    uint64_t own = Flux::getMemoryNeeded();
    return need > own ? need : own;
}

// Save

void Flux_Ext2fs::loadGroupMap(uint64_t g)
{
    if (!driver->readBlockBitmap(g, groupMap.bits))
        callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamParametersUnreadable),
                                                 driver->getErrorText()),
                                 0);
    if (badBlocks == nullptr)
        return;
    uint64_t first = superBlock.getGroupFirstBlock(g);
    uint64_t end = first + superBlock.getBlocksPerGroup();
    // The first area is saved whole, whatever the list says of it.
    uint64_t areaEnd = superBlock.getFirstDataBlock() + superBlock.getClassicDescriptorBlocks() + 1;
    for (size_t i = 0; i < badBlocks->runs.getSize(); ++i) {
        const BlockList::T_BlockList& run = badBlocks->runs[i];
        if (run.count == 0)
            continue;
        uint64_t length = run.count > 0 ? (uint64_t)run.count
                                        : (uint64_t)((uint32_t)run.count & ~BlockList::kUninitialised);
        for (uint64_t b = run.first; b < run.first + length; ++b)
            if (b >= first && b < end && b >= areaEnd && b < superBlock.getBlockCount())
                groupMap.clearRange(b - first, 1);
    }
}

uint64_t Flux_Ext2fs::countSavedBytes()
{
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t total = getBlockHeaderSize() + kHeaderBytes +
                     firstAreaEnd(superBlock.getClassicDescriptorBlocks()) * sectorSizeBytes();
    uint64_t groups = superBlock.getGroupCount();
    uint64_t bpg = superBlock.getBlocksPerGroup();
    uint64_t bits = superBlock.getBlockCount() - superBlock.getFirstDataBlock();
    for (uint64_t g = 0; g < groups; ++g) {
        loadGroupMap(g);
        uint64_t from = g == 0 ? superBlock.getClassicDescriptorBlocks() + 1 : 0;
        uint64_t to = bits - g * bpg < bpg ? bits - g * bpg : bpg;
        uint64_t used = to > from ? to - from - groupMap.countClearBitsInRange(from, to) : 0;
        total += (used + 1) * blockSize;
    }
    return total;
}

uint64_t Flux_Ext2fs::getSize()
{
    // Asked before the save starts, for the room a backup needs.
    if (reading && sizeOverride == 0 && driver != nullptr) {
        Ext2Inode* inode = nullptr;
        delete badBlocks;
        badBlocks = driver->loadBadBlocks(&inode, nullptr, nullptr);
        delete inode;
        driver->clearError();
        sizeOverride = countSavedBytes();
    }
    return Flux_Bloc::getSize();
}

void Flux_Ext2fs::startRead()
{
    Flux_Bloc::startRead();
    ensureDriver();
    initState();
    bytesDone = 0;
    headerBytes = 0;
    delete badBlocks;
    Ext2Inode* inode = nullptr;
    badBlocks = driver->loadBadBlocks(&inode, nullptr, nullptr);
    delete inode;
    driver->clearError();
    sizeOverride = countSavedBytes();
    writeLe32(header + kHeaderVersion, kVersion);
    writeLe32(header + kHeaderCrc, 0);
    writeLe64(header + kHeaderOption, 0);
    writeLe32(header + kHeaderCrc, (uint32_t)crc32(0L, header, kHeaderBytes));
}

uint64_t Flux_Ext2fs::read(void* buffer, size_t capacity)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t done = writeBlockHeader(out, capacity);
    if (headerBytes < kHeaderBytes && done < capacity) {
        uint64_t n = kHeaderBytes - headerBytes;
        if (n > capacity - done)
            n = capacity - done;
        memcpy(out + done, header + headerBytes, (size_t)n);
        headerBytes += n;
        done += n;
    }
    uint64_t size = sectorSizeBytes();
    uint64_t sectors = headerBytes == kHeaderBytes ? (capacity - done) / size : 0;
    uint64_t areaEnd = firstAreaEnd(superBlock.getClassicDescriptorBlocks());
    if (sectors > 0 && sectorsDone < areaEnd) {
        uint64_t n = areaEnd - sectorsDone < sectors ? areaEnd - sectorsDone : sectors;
        support->readSectorsChecked(sectorsDone, n, out + done, errorCallback);
        sectorsDone += n;
        sectors -= n;
        done += n * size;
    }
    while (sectors > 0 && sectorsDone >= areaEnd && sectorsDone < volumeEnd) {
        if (atGroupBoundary(areaEnd)) {
            loadGroupMap(group);
            enterNextGroup();
            bitmapPending = true;
            bitmapSectorsDone = 0;
        }
        if (bitmapPending) {
            uint64_t n = spb() - bitmapSectorsDone < sectors ? spb() - bitmapSectorsDone : sectors;
            memcpy(out + done, groupMap.bits + bitmapSectorsDone * size, (size_t)(n * size));
            bitmapSectorsDone += n;
            sectors -= n;
            done += n * size;
            bitmapPending = bitmapSectorsDone < spb();
            continue;
        }
        uint64_t position = sectorsDone;
        uint32_t wanted = sectors > UINT32_MAX ? UINT32_MAX : (uint32_t)sectors;
        uint32_t run = groupMap.nextUsedSectors(position, wanted, groupStart, nextGroupStart);
        sectorsDone = position;
        if (run == 0)
            continue;
        // A failed sector has been reported; the save goes on.
        support->readSectorsChecked(sectorsDone, run, out + done, errorCallback);
        sectorsDone += run;
        sectors -= run;
        done += (uint64_t)run * size;
    }
    bytesDone += done;
    return done;
}

char* Flux_Ext2fs::endRead()
{
    // Free blocks at the end of the last group were never asked for.
    if (!bitmapPending && group == superBlock.getGroupCount() && sectorsDone < volumeEnd &&
        sectorsDone >= groupStart) {
        uint64_t position = sectorsDone;
        if (groupMap.nextUsedSectors(position, 1, groupStart, nextGroupStart) == 0)
            sectorsDone = volumeEnd;
    }
    if (sectorsDone == volumeEnd && sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();
    return checkSectorCount();
}
