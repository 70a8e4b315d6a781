// Flux_FAT.cpp -- the FAT save stream's common state and its save side:
// the used-cluster map, the limits of a restore, the swap-file search and
// the read of the system area and of the used clusters.
#include "filesystems/fat/Flux_FAT.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/Allocation.h"
#include "foundation/FoundationMessages.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/MemoryBudget.h"
#include "filesystems/driver/BlockList.h"
#include "filesystems/driver/Fichier_Generique.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "filesystems/driver/StreamRecord.h"
#include "filesystems/driver/UsedSectorLoop.h"
#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FatClusterMap.h"
#include "filesystems/fat/FatStreamMessages.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// The names looked up, in this order, in the root directory and then in the swap directory. Each
// file found whose first piece is one cluster adds one entry to the swap header, up to
// kMaxSwapFiles.
const char* const kSwapFileNames[] = { "win386.swp",   "vmmhiber.w9x", "pagefile.sys",
                                       "hiberfil.sys", "386spart.par", "swapfile.sys" };

}  // namespace

Flux_FAT::Flux_FAT(Support_Bloc* support, int filesystemType, bool reading,
                   bool sameDescription, FatWidth width, uint64_t minimumSize,
                   uint64_t maximumSize)
    : Flux_Bloc(support, filesystemType, reading, sameDescription), fatDriver(nullptr),
      fatWidth((uint32_t)width), savedSectorsPerFat(0), savedClusterCount(0), currentFat(0),
      minimumRestoreSize(minimumSize), maximumRestoreSize(maximumSize), firstDataSector(0),
      dataEnd(0), sectorsToSkip(0), mapWholeFilled(false), windowStart(0), windowEnd(0),
      swapHeader(nullptr), swapHeaderBytes(0), swapHeaderLength(0), swapHeaderDone(true),
      badClusterSeen(false), bytesDone(0), workBytes(0), zeroBytes(0)
{
    memset(bootSector, 0, sizeof(bootSector));
    memset(&layout, 0, sizeof(layout));
    // The flags are assigned, not or-ed, so the stream starts with the block-header flag alone.
    flags = kFlagBlockHeader;
}

Flux_FAT::Flux_FAT(const Flux_FAT& other)
    : Flux_Bloc(other), fatDriver(other.fatDriver), fatWidth(other.fatWidth),
      savedSectorsPerFat(other.savedSectorsPerFat), savedClusterCount(other.savedClusterCount),
      currentFat(other.currentFat), minimumRestoreSize(other.minimumRestoreSize),
      maximumRestoreSize(other.maximumRestoreSize), firstDataSector(other.firstDataSector),
      dataEnd(other.dataEnd), sectorsToSkip(other.sectorsToSkip),
      mapWholeFilled(other.mapWholeFilled), windowStart(other.windowStart),
      windowEnd(other.windowEnd), swapHeader(nullptr), swapHeaderBytes(other.swapHeaderBytes),
      swapHeaderLength(other.swapHeaderLength), swapHeaderDone(other.swapHeaderDone),
      badClusterSeen(other.badClusterSeen), swapStartClusters(other.swapStartClusters),
      layout(other.layout), bytesDone(other.bytesDone), workBytes(0), zeroBytes(0)
{
    memcpy(bootSector, other.bootSector, sizeof(bootSector));
    // The copy holds its own use of the driver, which reset gives back when the copy is destroyed.
    if (fatDriver != nullptr)
        fatDriver->acquire();
    // An empty map (bitCount 0) stays empty, so loadClusterMap sizes and fills it on first use.
    if (other.clusterMap.bitCount != 0)
        BitMap::copy(&clusterMap, other.clusterMap);
    if (other.swapHeader != nullptr) {
        // Each stream owns its own header buffer, so each one frees only its own.
        swapHeader = (unsigned char*)allocMemory(kMaxSwapHeaderBytes);
        memcpy(swapHeader, other.swapHeader, kMaxSwapHeaderBytes);
    }
}

Flux_FAT::~Flux_FAT()
{
    reset();
}

void Flux_FAT::reset()
{
    clusterMap.release();
    // Zeroing bitCount makes the next loadClusterMap size the map and fill it again from the FAT.
    clusterMap.bitCount = 0;
    mapWholeFilled = false;
    if (fatDriver != nullptr)
        fatDriver->release();
    fatDriver = nullptr;
    free(swapHeader);
    swapHeader = nullptr;
    badClusterSeen = false;
    swapStartClusters.removeAll();
    memset(bootSector, 0, sizeof(bootSector));
}

bool Flux_FAT::openAtCreation()
{
    char* error = nullptr;
    bool opened = openFatDriver(&error);
    free(error);
    if (!opened)
        return false;
    // The boot sector comes back as an owned buffer, freed once it has been copied.
    unsigned char* boot = fatDriver->readBootSector();
    if (boot == nullptr)
        return false;
    memcpy(bootSector, boot, sizeof(bootSector));
    free(boot);
    computeLayout();
    // The stream counts in the support's sectors: a boot sector of
    // another size describes nothing it could move.
    return layout.bytesPerSector == sectorSizeBytes();
}

void Flux_FAT::computeLayout()
{
    layout = readFatLayout(bootSector, fatWidth == kFat32);
    firstDataSector = layout.firstDataSector;
    // For example, with the first data sector at 600 and 1000 clusters of 4 sectors, the data area
    // ends at sector 4600.
    dataEnd = firstDataSector + layout.clusterCount * layout.sectorsPerCluster;
    windowStart = 0;
    // The first window covers the system area, so the first data position is at or past windowEnd
    // and makes DataWindows load the map.
    windowEnd = firstDataSector;
}

uint64_t Flux_FAT::getPosition()
{
    return bytesDone;
}

// Sizes

uint64_t Flux_FAT::fatSectorsFor(uint64_t count, uint32_t sectorSize) const
{
    // fatWidth is used as bits per entry, with two extra entries for the reserved entries 0 and 1.
    // For FAT12 with 4000 clusters: 48024 bits, which is 6003 bytes, which is 12 sectors of 512
    // bytes.
    uint64_t bytes = (fatWidth * (count + 2) + 7) / 8;
    return (bytes + sectorSize - 1) / sectorSize;
}

uint64_t Flux_FAT::fatSectorsFor(uint64_t count) const
{
    return fatSectorsFor(count, (uint32_t)sectorSizeBytes());
}

uint64_t Flux_FAT::sectorsNeededFor(const unsigned char* boot, uint64_t count) const
{
    // The size is the FATs times their number, plus the root directory, the reserved sectors, and
    // count clusters of data.
    return fatSectorsFor(count) * boot[kFatNumberOfFats] + fatRootDirSectors(boot) +
           readLe16(boot + kFatReservedSectors) + count * boot[kFatSectorsPerCluster];
}

uint64_t Flux_FAT::sectorsNeededFor(uint64_t count) const
{
    return sectorsNeededFor(bootSector, count);
}

uint64_t Flux_FAT::getMaximumRestoreSize()
{
    // The result is capped because the boot sector's total sector count is 32-bit.
    uint64_t sectors = sectorsNeededFor(fatMaxClusterCount((FatWidth)fatWidth));
    return sectors < kLargestTotalSectors ? sectors : kLargestTotalSectors;
}

uint64_t Flux_FAT::getMinimumRestoreSize()
{
    uint64_t count = getClusterCount();
    uint64_t f = count;
    bool found = false;
    // Walks the map backwards window by window, each window ending at cluster index f - 1. The
    // walk stops at the window that holds a set bit, and f becomes the index of the last used
    // cluster. If no bit is set, the loop ends with f at 0.
    while (f > 0 && !found) {
        loadClusterMap(f - 1, false);
        uint64_t start = clusterIndexOf(windowStart);
        uint64_t position = f - 1 - start;
        uint64_t length = 0;
        if (clusterMap.findSetRunBackwards(position, length, 8)) {
            f = start + position;
            found = true;
        } else {
            f = start;
        }
    }
    // For example, a last used index of 4999 keeps 5000 clusters. The count is raised to the
    // width's minimum and never exceeds the volume's own count.
    uint64_t clusters = f + 1;
    uint64_t least = fatMinClusterCount((FatWidth)fatWidth);
    if (clusters < least)
        clusters = least;
    if (clusters > count)
        clusters = count;
    return sectorsNeededFor(clusters);
}

uint64_t Flux_FAT::getMemoryNeeded()
{
    uint64_t need = 0;
    if (reading && (flags & kFlagOnItself) != 0) {
        // The pump takes the whole system area in its first read, before
        // the backup file on this very volume grows.
        need = getBlockHeaderSize() + sectorSizeBytes() * firstDataSector;
        // The whole first read must fit in 32 bits, or the save stops with a not-enough-memory
        // error.
        if (need > 0xFFFFFFFFull)
            callFonctionErreurFatale(
                formatAllocated(messageText(msgNotEnoughMemory), formatWord(need)), 0);
        if ((flags & kFlagWithoutSwap) != 0) {
            // The same 32-bit limit applies, leaving room for the largest swap header that is
            // added next.
            if (need > 0xFFFFFFC2ull)
                callFonctionErreurFatale(formatAllocated(messageText(msgNotEnoughMemory),
                                                         formatWord(need + kMaxSwapHeaderBytes)),
                                         0);
            need += kMaxSwapHeaderBytes;
        }
    }
    uint64_t own = Flux::getMemoryNeeded();
    // The answer is the larger of this need and the base stream's.
    return need > own ? need : own;
}

bool Flux_FAT::canSaveOnItself()
{
    return support->isWritable() && fatDriver != nullptr &&
           (fatDriver->getCapabilities() & kCapModify) != 0;
}

bool Flux_FAT::canLeaveOutSwap()
{
    return fatDriver != nullptr && (fatDriver->getCapabilities() & kCapRead) != 0;
}

// The used-cluster map

uint64_t Flux_FAT::clusterIndexOf(uint64_t sector) const
{
    // For example, with data at 600 and 4 sectors per cluster, sector 608 is index 2, which is
    // cluster 4 (bit i is cluster i + 2).
    return (sector - firstDataSector) / layout.sectorsPerCluster;
}

void Flux_FAT::loadClusterMap(uint64_t first, bool fromFront)
{
    uint64_t count = getClusterCount();
    uint64_t bytes = (count + 7) / 8;
    if (clusterMap.bitCount == 0) {
        uint64_t bits = bytes * 8;
        // A map of every cluster is kept when saving onto the volume itself, or when swap files
        // are left out. excludeFileClusters clears bits at their cluster numbers and so needs the
        // whole map. Otherwise the map holds what countItemsThatFit allows, or 1024 bits when that
        // is not positive.
        bool whole = (reading && (flags & kFlagOnItself) != 0) || (flags & kFlagWithoutSwap) != 0;
        if (!whole) {
            int32_t fit = countItemsThatFit(8);
            if (fit < 0 || (uint64_t)fit < bytes)
                bits = fit > 0 ? (uint64_t)fit * 8 : 1024;
        }
        clusterMap.init(bits, layout.sectorsPerCluster);
        mapWholeFilled = false;
    }

    bool whole = clusterMap.bitCount >= bytes * 8;
    uint64_t start;
    // A whole map always starts at index 0. Otherwise the window starts at first, or ends with it.
    // For example, with 1024 bits, first 3000 and not from the front, the window is indices 1977
    // to 3000.
    if (whole && first < count)
        start = 0;
    else if (fromFront)
        start = first;
    else
        start = first < clusterMap.bitCount ? 0 : first + 1 - clusterMap.bitCount;
    // The last window is clipped at the cluster count.
    uint64_t inWindow = count - start < clusterMap.bitCount ? count - start : clusterMap.bitCount;
    windowStart = firstDataSector + start * layout.sectorsPerCluster;
    windowEnd = windowStart + inWindow * layout.sectorsPerCluster;
    // A whole map is filled only once. This also keeps the bits that excludeFileClusters cleared,
    // which a refill would bring back.
    if (whole && mapWholeFilled)
        return;

    // Entries that the driver holds in its cache may be newer than the
    // disk's; they go out first so that the map sees them.
    if (!fatDriver->invalidateFatWindow())
        callFonctionErreurFatale(formatAllocated(messageText(msgFatStreamFatWriteError),
                                                 fatDriver->getErrorText()),
                                 0);
    // The whole map is cleared first, so bits from the previous window do not remain.
    clusterMap.clearRange(0, clusterMap.bitCount);
    if (!fatDriver->markUsedClusters(clusterMap, start, inWindow, kFatBadClustersFree,
                                     &badClusterSeen))
        callFonctionErreurFatale(formatAllocated(messageText(msgFatStreamFatReadError),
                                                 fatDriver->getErrorText()),
                                 0);
    mapWholeFilled = whole;
}

// The used-sector loop walks the data area window by window of the map;
// a restore that maps the stream hears of each new window.
class Flux_FAT::DataWindows : public UsedSectorLoop::Layout
{
public:
    explicit DataWindows(Flux_FAT& stream) : stream(stream) {}

    void windowAt(uint64_t position, uint64_t, UsedSectorLoop::T_Window* window) override
    {
        // A new window is loaded only once the position passes the current one. During a restore,
        // each new window is also appended to the sector map.
        if (position >= stream.windowEnd) {
            stream.loadClusterMap(stream.clusterIndexOf(position), true);
            if (!stream.reading)
                stream.appendWindowToSectorMap();
        }
        *window = { &stream.clusterMap, stream.windowStart, stream.windowEnd };
    }

private:
    Flux_FAT& stream;
};

uint64_t Flux_FAT::saveDataSectors(unsigned char* out, uint64_t sectors)
{
    // The system area is moved by read and write themselves, so nothing is done before the data
    // area.
    if (sectorsDone < firstDataSector)
        return 0;
    DataWindows windows(*this);
    return UsedSectorLoop(support, errorCallback, windows)
        .save(&sectorsDone, dataEnd, out, sectors);
}

uint64_t Flux_FAT::restoreDataSectors(const unsigned char* in, uint64_t sectors)
{
    if (sectorsDone < firstDataSector)
        return 0;
    DataWindows windows(*this);
    return UsedSectorLoop(support, errorCallback, windows)
        .restore(&sectorsDone, dataEnd, in, sectors, sectorMap == nullptr);
}

uint64_t Flux_FAT::nextUsedDataSector(uint64_t position)
{
    // Every sector of the system area counts as used.
    if (position < firstDataSector)
        return position;
    DataWindows windows(*this);
    return UsedSectorLoop(support, errorCallback, windows).nextUsed(position, dataEnd);
}

// Left-out files

void Flux_FAT::excludeFileClusters(BlockList* blocks)
{
    uint32_t clusterSize = fatDriver->getClusterSize();
    // The clusters that cover the first kSwapStartBytes of the file. For example, 4096-byte
    // clusters give 2, and 512-byte clusters give 16.
    uint64_t wanted = (kSwapStartBytes + clusterSize - 1) / clusterSize;
    uint64_t noted = 0;
    uint64_t first = 0;
    bool hole = false;
    bool initialised = false;
    uint32_t length = blocks->pieceAt(0, UINT32_MAX, first, hole, initialised);
    while (length > 0) {
        if (!hole) {
            // Pieces are runs of cluster numbers. The map's bit i is cluster i + 2, and the whole
            // map starts at 0.
            clusterMap.clearRange(first - 2, length);
            for (uint32_t i = 0; i < length && noted < wanted; ++i, ++noted)
                swapStartClusters.add(first + i);
        }
        length = blocks->nextPiece(first, hole, initialised);
    }
}

void Flux_FAT::searchSwapFiles(const char* directory, uint32_t* count)
{
    IO_Dir* opened = fatDriver->openDirectory(directory);
    if (opened == nullptr)
        return;
    Repertoire_Driver* folder = static_cast<Repertoire_Driver*>(opened);
    for (const char* name : kSwapFileNames) {
        Fichier_Driver* file = fatDriver->openInDirectory(folder, name, 0,
                                                          IO_DirEntry::kFileRegular, nullptr, nullptr);
        if (file == nullptr)
            continue;
        BlockList* blocks = static_cast<Fichier_Generique*>(file)->blocks;
        uint64_t first = 0;
        bool hole = false;
        bool initialised = false;
        uint32_t length = blocks != nullptr ? blocks->pieceAt(0, 1, first, hole, initialised) : 0;
        // Only a file whose first piece is a real cluster below the end-of-chain value is taken.
        if (length == 1 && !hole && initialised && first < fatDriver->getEndOfChainValue()) {
            bool listed = false;
            for (uint32_t i = 0; i < *count; ++i)
                listed = listed || readLe32(swapHeader + 8 + 4 * i) == first;
            if (!listed && *count < kMaxSwapFiles) {
                writeLe32(swapHeader + 8 + 4 * *count, (uint32_t)first);
                ++*count;
                excludeFileClusters(blocks);
            }
        }
        fatDriver->closeDriverFile(&file);
    }
    fatDriver->closeDirectory(&opened);
}

void Flux_FAT::buildSwapHeader()
{
    free(swapHeader);
    swapHeader = (unsigned char*)allocMemory(kMaxSwapHeaderBytes);
    // The header is laid out as the version, the count, the first clusters, then a CRC-32 of the
    // bytes before it. For example, 2 files give 20 bytes with the CRC at offset 16.
    memset(swapHeader, 0, kMaxSwapHeaderBytes);
    writeLe32(swapHeader, kSwapHeaderVersion);
    uint32_t count = 0;
    searchSwapFiles("/", &count);
    const char* other = getSwapDirectory();
    // The root directory has already been searched, so it is not searched twice.
    if (other != nullptr && strcmp(other, "/") != 0)
        searchSwapFiles(other, &count);
    writeLe32(swapHeader + 4, count);
    writeLe32(swapHeader + 8 + 4 * count, (uint32_t)crc32(0L, swapHeader, 8 + 4 * count));
    swapHeaderLength = (count + 3) * 4;
    // No byte of the header has been handed to the stream yet.
    swapHeaderBytes = 0;
}

// Save

void Flux_FAT::startRead()
{
    Flux_Bloc::startRead();
    bytesDone = 0;
    computeLayout();
    // The map is filled before buildSwapHeader clears the left-out files' clusters.
    // countSavedBytes then reuses the filled whole map and counts those clusters as free.
    loadClusterMap(0, true);
    swapHeaderLength = 0;
    if ((flags & kFlagWithoutSwap) != 0)
        buildSwapHeader();

    sizeOverride = countSavedBytes();
    // The window goes back to the system area, where read starts.
    windowStart = 0;
    windowEnd = firstDataSector;
}

uint64_t Flux_FAT::countSavedBytes()
{
    uint64_t size = getBlockHeaderSize() + swapHeaderLength + firstDataSector * sectorSizeBytes();
    uint64_t count = getClusterCount();
    uint64_t freeClusters = 0;
    loadClusterMap(0, true);
    // With a partial map, the clear bits are counted one window at a time.
    for (uint64_t start = 0; start < count;) {
        uint64_t length = count - start < clusterMap.bitCount ? count - start : clusterMap.bitCount;
        freeClusters += clusterMap.countClearBitsInRange(0, length);
        start += length;
        if (start < count)
            loadClusterMap(start, true);
    }
    // For example, a system area of 600 sectors of 512 bytes, no swap header, and 3000 used
    // 4096-byte clusters add 307200 + 12288000 bytes to the block header.
    return size + (count - freeClusters) * fatDriver->getClusterSize();
}

uint64_t Flux_FAT::getSize()
{
    // Asked before the save starts (the room a backup needs): the used
    // clusters, and with "swap" an empty swap header, as no file is left
    // out yet.
    if (reading && sizeOverride == 0 && fatDriver != nullptr) {
        // Twelve bytes is the header with no files: (0 + 3) * 4.
        swapHeaderLength = (flags & kFlagWithoutSwap) != 0 ? 12 : 0;
        sizeOverride = countSavedBytes();
    }
    return Flux_Bloc::getSize();
}

void Flux_FAT::readSystemSectors(uint64_t first, uint64_t count, unsigned char* buffer)
{
    // If the plain read of the whole range fails, each sector is read again alone. A sector with
    // no mirror keeps whatever the first read left. A FAT sector that fails is taken from the
    // first copy that reads.
    if (support->readSectorsChecked(first, count, buffer, errorCallback))
        return;
    uint64_t size = sectorSizeBytes();
    T_SectorList copies;
    for (uint64_t i = 0; i < count; ++i) {
        copies.removeAll();
        listMirrorSectors(first + i, copies);
        if (copies.getSize() == 0)
            continue;
        unsigned char* place = buffer + i * size;
        if (support->readSectorsChecked(first + i, 1, place, nullptr))
            continue;
        for (size_t k = 0; k < copies.getSize(); ++k)
            if (support->readSectorsChecked(copies[k], 1, place, nullptr))
                break;
    }
}

uint64_t Flux_FAT::read(void* buffer, size_t capacity)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t done = writeBlockHeader(out, capacity);
    if (swapHeader != nullptr)
        done += giveRecordPiece(swapHeader, swapHeaderLength, &swapHeaderBytes, out + done,
                                capacity - done);
    uint64_t size = sectorSizeBytes();
    // Only whole sectors go into what is left of the buffer.
    uint64_t sectors = (capacity - done) / size;

    // The system area goes out first, in as many sectors as fit.
    if (sectorsDone < firstDataSector && sectors > 0) {
        uint64_t n = firstDataSector - sectorsDone;
        if (n > sectors)
            n = sectors;
        readSystemSectors(sectorsDone, n, out + done);
        sectorsDone += n;
        sectors -= n;
        done += n * size;
    }

    if (sectors > 0)
        done += saveDataSectors(out + done, sectors) * size;
    // The position is the count of bytes handed out so far.
    bytesDone += done;
    return done;
}

char* Flux_FAT::endRead()
{
    // The sectors after the last cluster are not part of the volume.
    if (sectorsDone != 0 && sectorsDone == dataEnd && sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();
    return checkSectorCount();
}

void Flux_FAT::listMirrorSectors(uint64_t sector, T_SectorList& copies)
{
    uint64_t spf = layout.sectorsPerFat;
    // Only the sectors of the active FATs have copies, and only when there are two or more of
    // them. For example, with 32 reserved sectors, 100 sectors per FAT, and FATs 0 and 1 active,
    // sector 135 has offset 3, so its copy is 35.
    uint64_t firstActive = layout.reservedSectors + (uint64_t)layout.activeFatIndex * spf;
    uint64_t endActive = firstActive + (uint64_t)layout.activeFatCount * spf;
    if (layout.activeFatCount < 2 || spf == 0 || sector < firstActive || sector >= endActive)
        return;
    uint64_t offset = (sector - layout.reservedSectors) % spf;
    for (uint32_t fat = layout.activeFatIndex; fat < layout.activeFatIndex + layout.activeFatCount;
         ++fat) {
        uint64_t other = layout.reservedSectors + (uint64_t)fat * spf + offset;
        if (other != sector)
            copies.add((uint32_t)other);
    }
}
