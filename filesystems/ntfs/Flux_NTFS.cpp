// Flux_NTFS.cpp -- the NTFS save stream's common state and its save side:
// the used-cluster map with bad clusters and swap files left out, the
// limits of a restore and the read of the used clusters.
#include "filesystems/ntfs/Flux_NTFS.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/FormatAllocated.h"
#include "filesystems/driver/Fichier_Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "filesystems/driver/SaveOnItself.h"
#include "filesystems/driver/StreamRecord.h"
#include "filesystems/driver/UsedSectorLoop.h"
#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_Fichier.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsStreamMessages.h"
#include "imaging/backup/EnTete.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

const char* const kSwapFileNames[] = { "pagefile.sys", "hiberfil.sys", "swapfile.sys" };
const unsigned char kBadStreamName[] = { '$', 0, 'B', 0, 'a', 0, 'd', 0 };

// Bytes a two's-complement number needs.
unsigned signedWidth(int64_t value)
{
    unsigned bytes = 1;
    while (bytes < 8) {
        int64_t low = -(int64_t(1) << (8 * bytes - 1));
        int64_t high = (int64_t(1) << (8 * bytes - 1)) - 1;
        if (value >= low && value <= high)
            break;
        ++bytes;
    }
    return bytes;
}

}  // namespace

Flux_NTFS::Flux_NTFS(Support_Bloc* support, bool reading, bool sameDescription,
                     uint64_t maximumSize)
    : Flux_Bloc(support, EnTete::kTypeNtfs, reading, sameDescription), clusterMap(nullptr),
      driver(nullptr), bitmapBytes(0), dataEnd(0), writeLimit(0), savedTotal(0),
      maximumRestoreSize(maximumSize), bitmapRoom(0), copyWarned(false)
{
    memset(bootSector, 0, sizeof(bootSector));
    flags = kFlagBlockHeader;
}

Flux_NTFS::Flux_NTFS(const Flux_NTFS& other)
    : Flux_Bloc(other), progress(other.progress), clusterMap(nullptr), driver(other.driver),
      bitmapBytes(other.bitmapBytes), dataEnd(other.dataEnd), writeLimit(other.writeLimit),
      savedTotal(other.savedTotal), maximumRestoreSize(other.maximumRestoreSize),
      bitmapRoom(other.bitmapRoom), copyWarned(other.copyWarned)
{
    memcpy(bootSector, other.bootSector, sizeof(bootSector));
    if (driver != nullptr)
        driver->acquire();
    if (other.clusterMap != nullptr) {
        clusterMap = new BitMap;
        BitMap::copy(clusterMap, *other.clusterMap);
    }
}

Flux_NTFS::~Flux_NTFS()
{
    reset();
}

Flux_Bloc* Flux_NTFS::clone()
{
    return new Flux_NTFS(*this);
}

void Flux_NTFS::reset()
{
    if (clusterMap != nullptr) {
        clusterMap->release();
        delete clusterMap;
    }
    clusterMap = nullptr;
    if (driver != nullptr)
        driver->release();
    driver = nullptr;
}

bool Flux_NTFS::openDriver(char** error)
{
    IO_Driver* opened = DriverManager::getDriver(kDriverNtfs, support, true, error, nullptr);
    driver = static_cast<NTFS_Driver*>(opened);
    return driver != nullptr;
}

bool Flux_NTFS::openAtCreation()
{
    char* error = nullptr;
    bool opened = openDriver(&error);
    free(error);
    if (!opened)
        return false;
    memcpy(bootSector, driver->bootSector, sizeof(bootSector));
    // The stream counts in the support's sectors.
    if (readLe16(bootSector + 11) != sectorSizeBytes())
        return false;
    bool sameGeometry = readLe16(bootSector + 24) == support->getSectorsPerTrack() &&
                        readLe16(bootSector + 26) == support->getHeads();
    progress.header[kHeaderGeometryEqual] = sameGeometry ? 1 : 0;
    writeLe32(progress.header + kHeaderSectorsPerCluster, bootSector[13]);
    return true;
}

uint32_t Flux_NTFS::sectorsPerCluster() const
{
    return readLe32(progress.header + kHeaderSectorsPerCluster);
}

uint64_t Flux_NTFS::copySector() const
{
    return readLe64(progress.header + kHeaderCopySector);
}

uint64_t Flux_NTFS::bitmapLength() const
{
    return readLe64(progress.header + kHeaderBitmapLength);
}

uint64_t Flux_NTFS::clusterCount() const
{
    return readLe64(bootSector + 40) / sectorsPerCluster();
}

uint64_t Flux_NTFS::getPosition()
{
    return progress.bytesDone;
}

bool Flux_NTFS::canSaveOnItself()
{
    return driverCanSaveOnItself(support, driver);
}

bool Flux_NTFS::canLeaveOutSwap()
{
    return driver != nullptr && (driver->getCapabilities() & kCapRead) != 0;
}

bool Flux_NTFS::allowsSaveOnItself()
{
    return (flags & kFlagOnItself) != 0;
}

// The map and limits

void Flux_NTFS::loadBitmap()
{
    if (driver == nullptr) {
        char* error = nullptr;
        if (!openDriver(&error))
            callFonctionErreurFatale(formatAllocated(messageText(msgNtfsStreamDriverCreation),
                                                     error != nullptr ? error : ""),
                                     0);
        free(error);
    }
    if (clusterMap != nullptr)
        return;
    NTFS_MFT* record = driver->loadBitmap(false, &clusterMap);
    if (record == nullptr)
        callFonctionErreurFatale(formatAllocated(messageText(msgNtfsStreamBitmapRead),
                                                 driver->getErrorText()),
                                 0);
    writeLe64(progress.header + kHeaderBitmapLength, clusterMap->bitCount / 8);
    computeBitmapRoom(record);
    record->release();
    if (!bitmapCoversVolume(bitmapLength(), clusterCount()))
        refuseBitmap(kNtfsBitmapSize);
    writeLe64(progress.header + kHeaderCopySector, driver->findBootSectorCopy());
}

bool Flux_NTFS::bitmapCoversVolume(uint64_t bitmapBytes, uint64_t clusters)
{
    return bitmapBytes != 0 && bitmapBytes >= clusters / 8 + (clusters % 8 != 0 ? 1 : 0);
}

void Flux_NTFS::refuseBitmap(int code)
{
    driver->setError(code);
    callFonctionErreurFatale(formatAllocated(messageText(msgNtfsStreamBitmapRead),
                                             driver->getErrorText()),
                             0);
}

// How far $Bitmap could grow with one more mapping pair in its record.
void Flux_NTFS::computeBitmapRoom(NTFS_MFT* record)
{
    bitmapRoom = 0;
    NTFS_Attribut* data = record->findAttribute(kAttrData, nullptr, 0);
    if (data == nullptr)
        return;
    int64_t free = int64_t(record->getBytesAllocated()) - int64_t(record->usedSize(false)) +
                   int64_t(data->getLength()) - int64_t(data->serializedLength());
    int64_t widest = signedWidth(-int64_t(clusterCount()));
    if (widest + 1 >= free)
        return;
    int64_t lengthBytes = free - widest - 1 < 8 ? free - widest - 1 : 8;
    bitmapRoom = (uint64_t(1) << (8 * lengthBytes - 1)) - 1;
}

uint64_t Flux_NTFS::getMaximumRestoreSize()
{
    loadBitmap();
    uint64_t s = driver->getClusterSize();
    uint64_t room = bitmapRoom < 0xFFFFFFFFull / s ? bitmapRoom : 0xFFFFFFFFull / s;
    uint64_t clusters = s * 8 * room;
    uint64_t spc = sectorsPerCluster();
    driver->clearError();
    if (clusters > UINT64_MAX / spc)
        return UINT64_MAX;
    uint64_t sectors = clusters * spc;
    return sectors > support->getSectorCount() ? sectors : support->getSectorCount();
}

uint64_t Flux_NTFS::getMinimumRestoreSize()
{
    loadBitmap();
    uint64_t spc = sectorsPerCluster();
    uint64_t copy = copySector();
    uint64_t count = clusterCount();
    uint64_t end = 0;
    uint64_t position = count > 0 ? count - 1 : 0;
    uint64_t length = 0;
    while (count > 0 && clusterMap->findSetRunBackwards(position, length, 8)) {
        uint64_t d = position;
        uint64_t b = (d + 1) * spc;
        // A copy of the boot sector in the middle moves with the size.
        if (d > 0 && copy >= d * spc && copy < b) {
            position = d - 1;
            continue;
        }
        end = b;
        break;
    }
    if (copy >= readLe64(bootSector + 40))
        ++end;
    return end < support->getSectorCount() ? end : support->getSectorCount();
}

// Left-out clusters

void Flux_NTFS::excludeBadClusters()
{
    NTFS_MFT* record = driver->openBadClusters();
    if (record == nullptr) {
        driver->clearError();
        return;
    }
    NTFS_DataRunList* runs = record->getAttributeRuns(kAttrData, kBadStreamName,
                                                      sizeof(kBadStreamName));
    for (size_t i = 0; runs != nullptr && i < runs->getSize(); ++i)
        if ((*runs)[i].kind == kRunAllocated)
            clusterMap->clearRange(uint64_t((*runs)[i].lcn), uint64_t((*runs)[i].clusterCount));
    delete runs;
    record->release();
    driver->clearError();
}

void Flux_NTFS::excludeSwapFiles(const char* directory)
{
    IO_Dir* opened = driver->openDirectory(directory);
    if (opened == nullptr) {
        driver->clearError();
        return;
    }
    Repertoire_Driver* folder = static_cast<Repertoire_Driver*>(opened);
    for (const char* name : kSwapFileNames) {
        Fichier_Driver* file =
            driver->openInDirectory(folder, name, 0, IO_DirEntry::kFileRegular, nullptr, nullptr);
        if (file == nullptr)
            continue;
        NTFS_DataRunList* runs =
            static_cast<NTFS_Fichier*>(file)->record->getAttributeRuns(kAttrData, nullptr, 0);
        for (size_t i = 0; runs != nullptr && i < runs->getSize(); ++i)
            if ((*runs)[i].kind == kRunAllocated)
                clusterMap->clearRange(uint64_t((*runs)[i].lcn),
                                       uint64_t((*runs)[i].clusterCount));
        delete runs;
        driver->closeDriverFile(&file);
    }
    driver->closeDirectory(&opened);
    driver->clearError();
}

// Save

uint64_t Flux_NTFS::countSavedBytes()
{
    uint64_t count = clusterCount();
    // Padding bits past the cluster count are not saved clusters.
    uint64_t clear = clusterMap->countClearBitsInRange(0, count);
    if (count > clusterMap->bitCount)
        clear += count - clusterMap->bitCount;
    return (count - clear) * driver->getClusterSize() + getBlockHeaderSize() + bitmapLength() +
           kHeaderBytes;
}

uint64_t Flux_NTFS::getSize()
{
    // Asked before the save starts, for the room a backup needs.
    if (reading && sizeOverride == 0 && driver != nullptr) {
        loadBitmap();
        sizeOverride = countSavedBytes();
    }
    return Flux_Bloc::getSize();
}

void Flux_NTFS::startRead()
{
    Flux_Bloc::startRead();
    progress.restart();
    bitmapBytes = 0;
    copyWarned = false;
    loadBitmap();
    excludeBadClusters();
    if ((flags & kFlagWithoutSwap) != 0) {
        excludeSwapFiles("/");
        const char* other = getSwapDirectory();
        if (other != nullptr && strcmp(other, "/") != 0)
            excludeSwapFiles(other);
    }
    // A restore takes the first sector of the data for the boot sector: a
    // map that leaves cluster 0 out (marked free, or claimed by a bad or
    // swap file) would have it write another cluster there.
    if (!clusterMap->testBit(0))
        refuseBitmap(kNtfsMftContent);
    writeLe16(progress.header + kHeaderVersion, kVersion);
    writeLe32(progress.header + kHeaderBitmapCrc,
              (uint32_t)crc32(0L, clusterMap->bits, (uInt)bitmapLength()));
    writeLe32(progress.header + kHeaderCrc, recordCrc(progress.header, kHeaderBytes, kHeaderCrc));
    dataEnd = clusterCount() * sectorsPerCluster();
    sizeOverride = countSavedBytes();
}

uint64_t Flux_NTFS::read(void* buffer, size_t capacity)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t done = writeBlockHeader(out, capacity);
    if (progress.headerBytes == 0 && !copyWarned && copySector() == 0 &&
        errorCallback != nullptr) {
        copyWarned = true;
        errorCallback(messageText(msgNtfsStreamCopyNotFound));
    }
    done += giveRecordPiece(progress.header, kHeaderBytes, &progress.headerBytes, out + done,
                            capacity - done);
    if (progress.headerBytes == kHeaderBytes)
        done += giveRecordPiece(clusterMap->bits, bitmapLength(), &bitmapBytes, out + done,
                                capacity - done);
    uint64_t size = sectorSizeBytes();
    uint64_t sectors = bitmapBytes == bitmapLength() ? (capacity - done) / size : 0;
    if (sectors > 0) {
        UsedSectorLoop::OneWindow volume(*clusterMap, 0, dataEnd);
        done += UsedSectorLoop(support, errorCallback, volume)
                    .save(&sectorsDone, dataEnd, out + done, sectors) * size;
    }
    progress.bytesDone += done;
    return done;
}

char* Flux_NTFS::endRead()
{
    // Free clusters at the end were never asked for.
    if (sectorsDone != 0 && sectorsDone < dataEnd) {
        UsedSectorLoop::OneWindow volume(*clusterMap, 0, dataEnd);
        UsedSectorLoop loop(support, errorCallback, volume);
        if (loop.nextUsed(sectorsDone, dataEnd) == dataEnd)
            sectorsDone = dataEnd;
    }
    // The sectors after the last cluster (the boot copy's) are not data.
    if (sectorsDone != 0 && sectorsDone == dataEnd && sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();
    return checkSectorCount();
}
