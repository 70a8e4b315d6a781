// Flux_Ext2fs.cpp -- the ext2 save stream's common state and its save
// side: the first area, then each group's bitmap and used blocks.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "filesystems/driver/BlockList.h"
#include "filesystems/driver/SaveOnItself.h"
#include "filesystems/driver/StreamRecord.h"
#include "filesystems/driver/UsedSectorLoop.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

// The stream starts with a block header. The driver is opened later, by openAtCreation or
// ensureDriver.
Flux_Ext2fs::Flux_Ext2fs(Support_Bloc* support, bool reading, bool sameDescription,
                         uint64_t minimumSize, uint64_t maximumSize)
    : Flux_Bloc(support, EnTete::kTypeExt2, reading, sameDescription), driver(nullptr),
      badBlocks(nullptr), group(0), groupStart(0), nextGroupStart(0), firstGroupSector(0),
      volumeEnd(0), bitmapPending(false), bitmapSectorsDone(0), savedBlockCount(0),
      savedGroupCount(0), savedDescriptorBlocks(0), minimumRestoreSize(minimumSize),
      maximumRestoreSize(maximumSize), firstAreaWritten(false), workGroup(0), workDirty(false)
{
    savedBackupGroups[0] = savedBackupGroups[1] = 0;
    flags = kFlagBlockHeader;
}

// The work group state is not copied; the copy starts with no work group loaded and not dirty. The
// bad block list is copied into a list of its own, and the driver gains one more use. The first
// area buffer is 2048 bytes rounded up to whole sectors: 2048 with 512-byte sectors, 4096 with
// 4096-byte ones.
Flux_Ext2fs::Flux_Ext2fs(const Flux_Ext2fs& other)
    : Flux_Bloc(other), driver(other.driver), badBlocks(nullptr), group(other.group),
      groupStart(other.groupStart), nextGroupStart(other.nextGroupStart),
      firstGroupSector(other.firstGroupSector), volumeEnd(other.volumeEnd),
      bitmapPending(other.bitmapPending), bitmapSectorsDone(other.bitmapSectorsDone),
      savedBlockCount(other.savedBlockCount), savedGroupCount(other.savedGroupCount),
      savedDescriptorBlocks(other.savedDescriptorBlocks),
      minimumRestoreSize(other.minimumRestoreSize), maximumRestoreSize(other.maximumRestoreSize),
      firstAreaWritten(other.firstAreaWritten), progress(other.progress), workGroup(0),
      workDirty(false)
{
    superBlock.assign(other.superBlock);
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

// Drops the bad block list and this stream's use of the driver. A second call finds both null and
// does nothing.
void Flux_Ext2fs::reset()
{
    delete badBlocks;
    badBlocks = nullptr;
    if (driver != nullptr)
        driver->release();
    driver = nullptr;
}

// Any error text is dropped, and failure is reported only as false.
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

// Failure is fatal, with the driver's error text in the message when one was given.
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

// Sectors per block, for example 4096 / 512 = 8. It is 0 while the sector size is 0.
uint64_t Flux_Ext2fs::spb() const
{
    uint64_t size = sectorSizeBytes();
    return size == 0 ? 0 : superBlock.getBlockSize() / size;
}

// Group 0's data starts at the first data block. With 1024-byte blocks and 512-byte sectors that
// block is 1, so firstGroupSector is 2. The group map is sized only once: one bit per block, block
// size x 8 bits.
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

// The first area covers the superblock's block and the descriptor blocks. With first data block 0,
// one descriptor block and 8 sectors per block, it ends at sector 16.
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
    // Group 0's bitmap is due where the first area ends, because the blocks before that point were
    // already sent whole.
    if (group == 0)
        return sectorsDone == areaEnd;
    return sectorsDone == nextGroupStart && sectorsDone < volumeEnd;
}

// The bounds are taken from the current group index before it grows. The last group is clipped to
// the volume's end: at 32768 blocks per group and 8 sectors per block, a group spans 262144
// sectors unless the volume ends first.
void Flux_Ext2fs::enterNextGroup()
{
    groupStart = groupFirstSector(group);
    uint64_t end = groupStart + (uint64_t)superBlock.getBlocksPerGroup() * spb();
    nextGroupStart = end < volumeEnd ? end : volumeEnd;
    ++group;
}

uint64_t Flux_Ext2fs::getPosition()
{
    return progress.bytesDone;
}

bool Flux_Ext2fs::canSaveOnItself()
{
    return driverCanSaveOnItself(support, driver);
}

uint64_t Flux_Ext2fs::getMemoryNeeded()
{
    uint64_t need = 0;
    // A save onto its own support needs room for the block header, the first area rounded to whole
    // sectors and the stream header.
    if (reading && (flags & kFlagOnItself) != 0) {
        uint64_t size = sectorSizeBytes();
        need = getBlockHeaderSize() + (2048 + size - 1) / size * size + kHeaderBytes;
    }
    uint64_t own = Flux::getMemoryNeeded();
    return need > own ? need : own;
}

// The used-sector loop walks the groups past the first area: at each
// group's start the group's bitmap goes through the stream first, then the
// group's used blocks.
class Flux_Ext2fs::GroupWindows : public UsedSectorLoop::Layout
{
public:
    // offset: the stream's byte offset of the loop's first sector.
    GroupWindows(Flux_Ext2fs& stream, uint64_t areaEnd, uint64_t offset)
        : stream(stream), areaEnd(areaEnd), offset(offset)
    {
    }

    void windowAt(uint64_t, uint64_t done, UsedSectorLoop::T_Window* window) override
    {
        // On a save, the boundary loads this group's bitmap, moves to the group's bounds and marks
        // the bitmap pending, so that saveOwnSectors sends it before any used sector of the group.
        if (stream.atGroupBoundary(areaEnd)) {
            if (stream.reading) {
                stream.loadGroupMap(stream.group);
                stream.enterNextGroup();
                stream.bitmapPending = true;
                stream.bitmapSectorsDone = 0;
            } else {
                stream.enterRestoredGroup(offset + done * stream.sectorSizeBytes());
            }
        }
        *window = { &stream.groupMap, stream.groupStart, stream.nextGroupStart };
    }

    uint64_t saveOwnSectors(unsigned char* out, uint64_t sectors) override
    {
        return stream.saveBitmapSectors(out, sectors);
    }

    uint64_t restoreOwnSectors(const unsigned char* in, uint64_t sectors) override
    {
        return stream.restoreBitmapSectors(in, sectors);
    }

private:
    Flux_Ext2fs& stream;
    uint64_t areaEnd;
    uint64_t offset;
};

uint64_t Flux_Ext2fs::saveGroupSectors(unsigned char* out, uint64_t sectors, uint64_t areaEnd)
{
    // A save needs no stream offset, so 0 is passed.
    GroupWindows groups(*this, areaEnd, 0);
    return UsedSectorLoop(support, errorCallback, groups)
        .save(&sectorsDone, volumeEnd, out, sectors);
}

uint64_t Flux_Ext2fs::restoreGroupSectors(const unsigned char* in, uint64_t sectors,
                                          uint64_t areaEnd, uint64_t offset)
{
    GroupWindows groups(*this, areaEnd, offset);
    return UsedSectorLoop(support, errorCallback, groups)
        .restore(&sectorsDone, volumeEnd, in, sectors, sectorMap == nullptr);
}

uint64_t Flux_Ext2fs::saveBitmapSectors(unsigned char* out, uint64_t sectors)
{
    if (!bitmapPending)
        return 0;
    uint64_t size = sectorSizeBytes();
    // The bitmap is one block, spb sectors, and may be spread over several calls. With spb 8 and
    // room for 3 sectors per call, the calls copy 3, 3 and then 2.
    uint64_t n = std::min<uint64_t>(spb() - bitmapSectorsDone, sectors);
    memcpy(out, groupMap.bits + bitmapSectorsDone * size, (size_t)(n * size));
    bitmapSectorsDone += n;
    bitmapPending = bitmapSectorsDone < spb();
    return n;
}

// Save

void Flux_Ext2fs::loadGroupMap(uint64_t g)
{
    // An unreadable bitmap is fatal.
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
        // A run whose count is not positive carries the kUninitialised bit, which is masked off to
        // give its length.
        uint64_t length = run.count > 0 ? (uint64_t)run.count
                                        : (uint64_t)((uint32_t)run.count & ~BlockList::kUninitialised);
        for (uint64_t b = run.first; b < run.first + length; ++b)
            if (b >= first && b < end && b >= areaEnd && b < superBlock.getBlockCount())
                groupMap.clearRange(b - first, 1);
    }
}

// Adds up the bytes the save produces: both headers, the first area, and for each group one bitmap
// block plus each used block. This reads every group's bitmap and leaves the last group's bitmap
// in the map.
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
        // The bits run from the first data block, so group 0's first descriptor blocks + 1 bits
        // are the first area, which is already counted.
        uint64_t from = g == 0 ? superBlock.getClassicDescriptorBlocks() + 1 : 0;
        // The last group can be short. With 100000 bits and 32768 per group, group 3 covers 100000
        // - 98304 = 1696 bits.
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
    // initState follows ensureDriver and uses the superblock fields taken when the stream was
    // created.
    initState();
    progress.restart();
    delete badBlocks;
    Ext2Inode* inode = nullptr;
    badBlocks = driver->loadBadBlocks(&inode, nullptr, nullptr);
    delete inode;
    driver->clearError();
    sizeOverride = countSavedBytes();
    writeLe32(progress.header + kHeaderVersion, kVersion);
    writeLe64(progress.header + kHeaderOption, 0);
    // The CRC is written last because it covers the version and option fields just set.
    writeLe32(progress.header + kHeaderCrc, recordCrc(progress.header, kHeaderBytes, kHeaderCrc));
}

uint64_t Flux_Ext2fs::read(void* buffer, size_t capacity)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t done = writeBlockHeader(out, capacity);
    done += giveRecordPiece(progress.header, kHeaderBytes, &progress.headerBytes, out + done,
                            capacity - done);
    uint64_t size = sectorSizeBytes();
    // No sector goes out until the stream header is complete, and only whole sectors fit.
    uint64_t sectors = progress.headerBytes == kHeaderBytes ? (capacity - done) / size : 0;
    uint64_t areaEnd = firstAreaEnd(superBlock.getClassicDescriptorBlocks());
    if (sectors > 0 && sectorsDone < areaEnd) {
        uint64_t n = areaEnd - sectorsDone < sectors ? areaEnd - sectorsDone : sectors;
        // The first area is copied raw, whatever the bitmaps say.
        support->readSectorsChecked(sectorsDone, n, out + done, errorCallback);
        sectorsDone += n;
        sectors -= n;
        done += n * size;
    }
    if (sectors > 0 && sectorsDone >= areaEnd)
        done += saveGroupSectors(out + done, sectors, areaEnd) * size;
    progress.bytesDone += done;
    return done;
}

char* Flux_Ext2fs::endRead()
{
    // Free blocks at the end of the last group were never asked for.
    if (!bitmapPending && group == superBlock.getGroupCount() && sectorsDone < volumeEnd &&
        sectorsDone >= groupStart) {
        UsedSectorLoop::OneWindow last(groupMap, groupStart, nextGroupStart);
        if (UsedSectorLoop(support, errorCallback, last).nextUsed(sectorsDone, nextGroupStart) ==
            nextGroupStart)
            sectorsDone = volumeEnd;
    }
    // Sectors of the support past the volume's end are counted as done, so the sector count check
    // that follows can pass.
    if (sectorsDone == volumeEnd && sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();
    return checkSectorCount();
}
