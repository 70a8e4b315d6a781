// Flux_NTFSRestore.cpp -- the write side of the NTFS save stream: the
// header and bitmap checked, the boot sector adapted to the destination,
// the used clusters put back at their numbers, then $Bitmap, the boot
// copy, $Bad and the swap files brought in line with the new size.
#include "filesystems/ntfs/Flux_NTFS.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "host/TransferLimits.h"
#include "filesystems/driver/Fichier_Driver.h"
#include "filesystems/driver/HiddenSectors.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "filesystems/driver/StreamRecord.h"
#include "filesystems/driver/UsedSectorLoop.h"
#include "filesystems/ntfs/NTFS_AttributNonResident.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsStreamMessages.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IoMessages.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// Names looked up in the root directory by zeroSwapFileStarts when the backup left the swap files
// out; a name that is not found is skipped.
const char* const kSwapFileNames[] = { "pagefile.sys", "hiberfil.sys", "swapfile.sys" };
// MFT record number that appendBootCluster opens as $Boot; the record's name and runs are checked
// before anything in it is changed.
const uint64_t kBootRecord = 7;
// The cluster map's first room, in bytes: the whole map of a volume of up
// to half a million clusters.
const uint64_t kFirstMapBytes = 64 << 10;

}  // namespace

// The boot sector's copy in the last sector is what repair tools read when
// the first one is gone.
void Flux_NTFS::holdRecognitionSectors()
{
    // The base's sectors are held first; the check on zero sectors keeps the subtraction from
    // wrapping to UINT64_MAX.
    Flux_Bloc::holdRecognitionSectors();
    if (support->getSectorCount() > 0)
        holdCopySector(support->getSectorCount() - 1);
}

// Each restore starts from nothing, so a second use of the object never sees the map, driver or
// counts of an earlier one.
void Flux_NTFS::startWrite()
{
    // A driver of this stream would make the base refuse the support.
    reset();
    Flux_Bloc::startWrite();
    // Clearing progress sets headerBytes to zero, so parseHeader starts over and
    // leadingRecordsWhole is false until header and map arrive again.
    progress.clear();
    bitmapBytes = 0;
    dataEnd = 0;
    writeLimit = 0;
    savedTotal = 0;
}

bool Flux_NTFS::leadingRecordsWhole() const
{
    // bitmapLength reads the header, so the && keeps it from being taken before all 31 bytes are
    // in.
    return progress.headerBytes == kHeaderBytes && bitmapBytes >= bitmapLength();
}

// The stream may arrive in pieces of any size: header bytes are taken first, then map bytes from
// what is left, and the count returned tells the caller where sector data begins; with 100 bytes
// and an empty header, 31 go to the header and up to 69 to the map.
uint64_t Flux_NTFS::readLeadingRecords(const unsigned char* data, size_t length)
{
    uint64_t used = 0;
    if (progress.headerBytes < kHeaderBytes)
        used += parseHeader(data, length);
    if (progress.headerBytes == kHeaderBytes && bitmapBytes < bitmapLength() && used < length)
        used += parseBitmap(data + used, (size_t)(length - used));
    return used;
}

uint64_t Flux_NTFS::parseHeader(const unsigned char* data, size_t length)
{
    // The header collects in progress.header across calls; n is what this piece gave to it.
    uint64_t n = takeStreamHeader(*this, progress.header, kHeaderBytes, &progress.headerBytes,
                                  data, length, 2, kVersion, kHeaderCrc);
    if (progress.headerBytes < kHeaderBytes)
        return n;
    // Checked whatever -nocrc says: they size the map and divide sectors.
    uint32_t spc = sectorsPerCluster();
    uint64_t bytes = bitmapLength();
    // Sectors per cluster must be a power of two from 1 to 128: 8 passes (8 & 7 is 0), 6 fails (6
    // & 5 is 4); the length limit also keeps the uInt cast of crc32 in parseBitmap exact.
    if (spc == 0 || spc > 128 || (spc & (spc - 1)) != 0 || bytes == 0 || bytes > 0xFFFFFFFFull)
        callFonctionErreurFatale(messageText(msgNtfsStreamBadHeader), 0);
    // The map's bytes come later; until then it holds nothing.
    clusterMap = new BitMap;
    clusterMap->init(0, spc);
    return n;
}

// The header may ask for up to 4 GiB of map: the room grows with the bytes
// that really arrive, doubling, so a damaged or hostile length costs no
// more memory than the backup holds.
void Flux_NTFS::growClusterMap(uint64_t bytes)
{
    // Room is counted in bytes; with 64 KiB of room and 70 KiB wanted, the room doubles to 128
    // KiB, but never past the header's length; an empty map first gets kFirstMapBytes.
    uint64_t room = clusterMap->bitCount / 8;
    if (bytes <= room)
        return;
    uint64_t wanted = room < kFirstMapBytes ? kFirstMapBytes : room * 2;
    if (wanted < bytes)
        wanted = bytes;
    clusterMap->resize(std::min<uint64_t>(wanted, bitmapLength()) * 8);
}

uint64_t Flux_NTFS::parseBitmap(const unsigned char* data, size_t length)
{
    // Only what remains of the map is taken; any bytes after it are sectors and are left for
    // writeData.
    uint64_t n = std::min<uint64_t>(bitmapLength() - bitmapBytes, length);
    growClusterMap(bitmapBytes + n);
    takeRecordPiece(clusterMap->bits, bitmapLength(), &bitmapBytes, data, n);
    if (bitmapBytes < bitmapLength())
        return n;
    // The CRC is checked only once the whole map is in, since it covers all of it.
    checkHeaderCrc(readLe32(progress.header + kHeaderBitmapCrc),
             (uint32_t)crc32(0L, clusterMap->bits, (uInt)bitmapLength()));
    // With a sector map, nothing is written: the header and map bytes are marked to be ignored,
    // and the sector map gets a copy of its own, because clusterMap is freed later in
    // updateBitmap.
    if (sectorMap != nullptr) {
        sectorMap->addZoneToIgnore(getBlockHeaderSize(), kHeaderBytes + bitmapLength());
        BitMap* copy = new BitMap;
        BitMap::copy(copy, *clusterMap);
        sectorMap->setBitmap(copy, 0);
    }
    return n;
}

// Before any division by its fields or any sector is written.
void Flux_NTFS::checkSavedBootSector(const unsigned char* boot)
{
    // The recognition limit is UINT64_MAX rounded down to a whole number of sectors.
    uint64_t bps = sectorSizeBytes();
    uint64_t total = readLe64(boot + 40);
    uint32_t spc = sectorsPerCluster();
    // The boot sector must agree with the header on sector and cluster size, the map must cover
    // its clusters, and cluster 0 must be marked used, since writeData takes sector 0 as the boot
    // sector.
    bool ok = recogniseNtfsBootSector(boot, 512, UINT64_MAX / bps * bps, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr) &&
              readLe16(boot + 11) == bps && boot[13] == spc &&
              bitmapCoversVolume(bitmapLength(), total / spc) && clusterMap->testBit(0);
    if (!ok)
        callFonctionErreurFatale(messageText(msgNtfsStreamBadHeader), 0);
}

bool Flux_NTFS::copyInsideSavedVolume() const
{
    // A copy past the saved volume's last sector sits after it; one below it sits in its middle.
    return copySector() > 0 && copySector() < savedTotal;
}

void Flux_NTFS::writeBootSector(const unsigned char* sector)
{
    uint64_t bps = sectorSizeBytes();
    // firstSector keeps the whole adapted sector for the later copy writes; bootSector keeps only
    // its first 512 bytes.
    unsigned char* boot = static_cast<unsigned char*>(firstSector.allocate(bps, ioBufferAlignment()));
    memcpy(boot, sector, (size_t)bps);
    checkSavedBootSector(boot);
    // The saved size is read before offset 40 may be overwritten with the destination's size.
    savedTotal = readLe64(boot + 40);
    uint64_t spc = sectorsPerCluster();
    uint64_t total = savedTotal;
    if (!sameDescription) {
        // With 1,000,000 destination sectors and a copy after the volume, the volume gets 999,999,
        // then at most maximumRestoreSize.
        total = support->getSectorCount();
        // The copy sat in the sector after the volume: it keeps one.
        if (copySector() >= savedTotal && total > 0)
            --total;
        total = std::min<uint64_t>(total, maximumRestoreSize);
        writeLe64(boot + 40, total);
        // A destination without a geometry or media byte of its own (a raw
        // file of zeros) keeps the saved ones.
        if (support->getSectorsPerTrack() != 0 && support->getHeads() != 0) {
            writeLe16(boot + 24, (uint16_t)support->getSectorsPerTrack());
            writeLe16(boot + 26, (uint16_t)support->getHeads());
        }
        uint8_t media = support->getMediaDescriptor();
        // Only media bytes 0xF0 and 0xF8 to 0xFF replace the saved one.
        if (media == 0xF0 || media >= 0xF8)
            boot[21] = media;
        writeLe32(boot + 28, hiddenSectorsField(support->getFirstSector()));
        boot[36] = support->getBiosDriveNumber();
    }
    memcpy(bootSector, boot, sizeof(bootSector));
    // A copy kept inside the volume (in its middle) is held too.
    if (copySector() != 0)
        holdCopySector(copySector());
    if (!sameDescription && copyInsideSavedVolume())
        holdCopySector(support->getSectorCount() / 2);
    // Both ends are whole clusters: 999,999 sectors with 8 per cluster gives 124,999 clusters, so
    // dataEnd is 999,992; writeLimit also stops at the saved volume's end.
    dataEnd = spc * (total / spc);
    writeLimit = std::min<uint64_t>(dataEnd, spc * (savedTotal / spc));
    // With a sector map, only the layout is given; otherwise the adapted boot sector goes to
    // sector 0 at once, and any failure is fatal.
    if (sectorMap != nullptr)
        sectorMap->setBitmapLayout(0, total / spc, (uint32_t)spc);
    else if (!support->writeSectorsAndNotify(0, 1, boot, nullptr))
        callFonctionErreurFatale(messageText(msgNtfsStreamParametersUnwritable), 0);
}

uint64_t Flux_NTFS::write(const void* data, size_t length)
{
    return writeThroughOpening(data, length, &progress.bytesDone);
}

uint64_t Flux_NTFS::writeData(const unsigned char* in, size_t length, uint64_t used)
{
    uint64_t bps = sectorSizeBytes();
    // Only whole sectors are taken; a partial one is left unused for the caller to pass again.
    uint64_t sectors = (length - used) / bps;
    // The first whole sector of data is the boot sector, and sectorsDone of 0 means it has not
    // come yet.
    if (sectorsDone == 0 && sectors > 0) {
        writeBootSector(in + used);
        sectorsDone = 1;
        used += bps;
        --sectors;
    }
    if (sectors > 0 && sectorsDone != 0) {
        // The loop walks the used clusters below writeLimit, advances sectorsDone and writes only
        // when there is no sector map.
        UsedSectorLoop::OneWindow volume(*clusterMap, 0, writeLimit);
        UsedSectorLoop loop(support, errorCallback, volume);
        uint64_t n = loop.restore(&sectorsDone, writeLimit, in + used, sectors, sectorMap == nullptr);
        sectors -= n;
        used += n * bps;
    }
    // The cluster of the old middle copy, now past the end.
    if (sectors > 0 && sectorsDone != 0 && sectorsDone >= writeLimit && !sameDescription &&
        copyInsideSavedVolume()) {
        progress.extraSectors += sectors;
        used += sectors * bps;
    }
    return used;
}

// End of a restore

void Flux_NTFS::reportCopyUnwritable()
{
    if (errorCallback != nullptr)
        errorCallback(messageText(msgNtfsStreamCopyUnwritable));
    driver->markModified();
}

void Flux_NTFS::updateBitmap()
{
    // Computed before the map is freed; the cluster map is not needed after the sectors have been
    // checked in endWrite.
    uint64_t savedClusters = savedTotal / sectorsPerCluster();
    clusterMap->release();
    delete clusterMap;
    clusterMap = nullptr;
    if (!driver->ensureBitmap(false))
        callFonctionErreurFatale(formatAllocated(messageText(msgNtfsStreamBitmapRead),
                                                 driver->getErrorText()),
                                 0);
    uint64_t clusters = driver->getClusterCount();
    // Clusters are rounded up to whole bytes and then to a multiple of 8 bytes: 1,000,001 clusters
    // give 125,001 bytes, then 125,008 bytes (1,000,064 bits).
    uint64_t bytes = ((clusters + 7) / 8 + 7) / 8 * 8;
    BitMap* map = driver->bitmap;
    map->resize(bytes * 8);
    // Clusters the saved volume did not have are free; the bits past the last cluster are set so
    // they are never allocated.
    if (clusters > savedClusters)
        map->clearRange(savedClusters, clusters - savedClusters);
    map->setRange(clusters, bytes * 8 - clusters);
    driver->reserveMftZone();

    NTFS_MFT* record = driver->bitmapRecord;
    NTFS_Attribut* data = record->findAttribute(kAttrData, nullptr, 0);
    bool ok = data != nullptr;
    // An allocation big enough for the new length is rewritten in place with the new sizes;
    // otherwise writeAttribute is left to place the data.
    if (ok && data->isNonResident() && bytes <= data->getAllocatedSize()) {
        data->setSizes(bytes, bytes);
        ok = record->writeAttributeInPlace(kAttrData, nullptr, 0, 0, (size_t)bytes, map->bits) ==
             bytes;
    } else if (ok) {
        ok = record->writeAttribute(kAttrData, nullptr, 0, 0, (size_t)bytes, map->bits) == bytes;
    }
    ok = ok && record->write();
    if (!ok)
        callFonctionErreurFatale(formatAllocated(messageText(msgNtfsStreamBitmapUpdate),
                                                 driver->getErrorText()),
                                 0);
    // The bytes went out with the MFT zone marked used: the flush writes
    // them again without it.
    driver->bitmapModified = true;
}

void Flux_NTFS::writeCopyAt(uint64_t sector)
{
    if (!support->writeSectorsAndNotify(sector, 1, firstSector.data(), nullptr))
        reportCopyUnwritable();
}

// $Boot gets cluster as one more one-cluster run; an old copy cluster
// that the volume lost is dropped from its end first.
bool Flux_NTFS::appendBootCluster(uint64_t cluster)
{
    // On every path after a successful open, the record is released at the end.
    bool failed = false;
    NTFS_MFT* record = NTFS_MFT::open(kBootRecord, driver, &failed);
    if (record == nullptr)
        return false;
    NTFS_Attribut* found = record->findAttribute(kAttrData, nullptr, 0);
    NTFS_DataRunList* runs = found != nullptr && found->isNonResident() ? found->getRuns() : nullptr;
    // Only a record named $Boot with an uncompressed, non-sparse, non-resident data attribute
    // whose first run is allocated at cluster 0 is changed.
    bool ok = record->hasAsciiName("$Boot") && runs != nullptr && runs->getSize() > 0 &&
              !found->isCompressedOrSparse() && (*runs)[0].kind == kRunAllocated &&
              (*runs)[0].lcn == 0;
    NTFS_AttributNonResident* data = static_cast<NTFS_AttributNonResident*>(found);
    uint64_t clusterSize = driver->getClusterSize();
    if (ok) {
        const NTFS_DataRun& last = (*runs)[runs->getSize() - 1];
        uint64_t oldCluster = copySector() / sectorsPerCluster();
        // A trailing one-cluster run at the old copy's cluster, now past the volume's end, is cut
        // off: with the old copy in cluster 200,000 and 150,000 clusters left, the data shrinks by
        // one cluster.
        if (runs->getSize() > 1 && last.clusterCount == 1 && uint64_t(last.lcn) == oldCluster &&
            oldCluster >= driver->getClusterCount()) {
            uint64_t size = data->getDataSize() - clusterSize;
            ok = data->setSize(size, false) == size;
        }
    }
    // The run list is freed here; last, which points into it, is not used after this.
    delete runs;
    uint64_t first = cluster;
    if (ok)
        ok = driver->allocateClusters(first, 1, 2) == 1 && first == cluster;
    if (ok) {
        NTFS_DataRun run = { int64_t(cluster), 1, kRunAllocated };
        ok = data->appendRun(run) == 0;
    }
    if (ok) {
        // Data and initialized sizes both grow by the appended cluster.
        data->setSizes(data->getDataSize() + clusterSize,
                       data->getInitializedSize() + clusterSize);
        ok = record->write();
    }
    record->release();
    return ok;
}

void Flux_NTFS::moveMiddleCopy()
{
    // The new copy goes to the destination's middle sector.
    uint64_t count = support->getSectorCount();
    uint64_t middle = count / 2;
    uint64_t m = middle / sectorsPerCluster();
    uint64_t old = copySector();
    // When the middle sector shares the old copy's cluster, $Boot already owns it: with 8 sectors
    // per cluster, old copy at 500,004 and 1,000,010 sectors, the middle is 500,005, both in
    // cluster 62,500, so the copy is written there and sector 500,004 is zeroed.
    if (m == old / sectorsPerCluster()) {
        writeCopyAt(middle);
        if (middle != old) {
            uint64_t bps = sectorSizeBytes();
            AlignedBuffer zeros;
            memset(zeros.allocate(bps, ioBufferAlignment()), 0, (size_t)bps);
            support->writeSectorsAndNotify(old, 1, zeros.data(), nullptr);
        }
        return;
    }
    // Otherwise the cluster must join $Boot first; when it cannot, the copy is not written, and
    // the driver's error is reported and then cleared.
    if (!appendBootCluster(m)) {
        if (errorCallback != nullptr) {
            char* text = driver->formatErrorMessage(messageText(msgNtfsStreamBootFileUpdate),
                                                    nullptr, true, 0);
            errorCallback(text);
            free(text);
        }
        driver->markModified();
        driver->clearError();
        return;
    }
    writeCopyAt(middle);
}

void Flux_NTFS::zeroSwapFileStarts()
{
    Repertoire_Driver* root = driver->openDirectoryById(driver->getRootDirectoryId());
    if (root == nullptr) {
        driver->clearError();
        return;
    }
    // 8 KiB is zeroed at most per file, fewer when the file is shorter.
    unsigned char zeros[kSwapStartBytes];
    memset(zeros, 0, sizeof(zeros));
    for (const char* name : kSwapFileNames) {
        Fichier_Driver* file =
            driver->openInDirectory(root, name, 1, IO_DirEntry::kFileRegular, nullptr, nullptr);
        if (file == nullptr)
            continue;
        file->writeInPlace(zeros, (size_t)std::min<uint64_t>(file->getSize(), kSwapStartBytes));
        driver->closeDriverFile(&file);
    }
    // closeDirectory takes the base directory type, so the pointer goes through a variable of that
    // type.
    IO_Dir* opened = root;
    driver->closeDirectory(&opened);
    driver->clearError();
}

char* Flux_NTFS::endWrite()
{
    // No boot sector means the stream ended before any sector data.
    if (sectorsDone == 0)
        return duplicateString(messageText(msgFluxSectorsNotAsExpected));
    uint64_t position = sectorsDone;
    // A used sector left at or after sectorsDone below writeLimit means the stream ended before
    // every used cluster came.
    if (sectorsDone < writeLimit && clusterMap->nextUsedSectors(position, 1, 0, writeLimit) != 0)
        return duplicateString(messageText(msgFluxSectorsNotAsExpected));
    // One cluster of extra sectors is expected only when the middle copy's cluster fell past the
    // new end; any other count is refused.
    uint64_t expected = !sameDescription && copyInsideSavedVolume() && copySector() >= dataEnd
                            ? sectorsPerCluster()
                            : 0;
    if (progress.extraSectors != expected)
        return duplicateString(messageText(msgFluxSectorsNotAsExpected));
    // Progress ends at the whole destination, even when it is larger than the volume.
    sectorsDone = dataEnd;
    if (sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();

    // The volume is opened and changed only when sectors were really written.
    if (sectorMap == nullptr) {
        char* error = nullptr;
        if (!openDriver(&error)) {
            char* text = formatAllocated(messageText(msgNtfsStreamDriverCreation),
                                         error != nullptr ? error : "");
            free(error);
            return text;
        }
        driver->updateTimes = false;
        // Saved onto itself: the backup's own clusters changed while saved.
        if ((flags & kFlagOnItself) != 0)
            driver->markModified();
        if (!sameDescription) {
            driver->startModification();
            updateBitmap();
            // A copy sector of 0 means no copy was found at save time, so none can be placed.
            if (copySector() == 0)
                reportCopyUnwritable();
            else if (copyInsideSavedVolume())
                moveMiddleCopy();
            driver->clearError();
            if (!driver->resetBadClusters() && errorCallback != nullptr) {
                char* text = formatAllocated(messageText(msgNtfsStreamBadClusList),
                                             driver->getErrorText());
                errorCallback(text);
                free(text);
            }
        }
        if ((flags & kFlagWithoutSwap) != 0)
            zeroSwapFileStarts();
        // A copy after the saved volume goes to the destination's last sector, which
        // writeBootSector left out of the volume's size.
        if (copySector() != 0 && copySector() >= savedTotal &&
            !support->writeSectorsAndNotify(support->getSectorCount() - 1, 1, firstSector.data(),
                                            nullptr) &&
            errorCallback != nullptr)
            errorCallback(messageText(msgNtfsStreamCopyUnwritable));
        driver->clearError();
        // The flush writes $Bitmap again, without the MFT zone reserved by updateBitmap.
        if (!driver->flush())
            callFonctionErreurFatale(formatAllocated(messageText(msgDriverUpdateFailed),
                                                     driver->getErrorText()),
                                     0);
    }
    return Flux_Bloc::endWrite();
}
