// Flux_FATRestore.cpp -- the write side of the FAT save stream: the swap
// header, the boot sector and FATs rewritten for the destination's size,
// the used clusters put back at their numbers, and the end of a restore.
#include "filesystems/fat/Flux_FAT.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/TransferSizing.h"
#include "host/TransferLimits.h"
#include "filesystems/driver/BlockList.h"
#include "filesystems/driver/HiddenSectors.h"
#include "filesystems/driver/StreamRecord.h"
#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FatMessages.h"
#include "filesystems/fat/FatStreamMessages.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/Support_Bloc.h"

void Flux_FAT::startWrite()
{
    // A driver of this stream would make the base refuse the support.
    reset();
    Flux_Bloc::startWrite();
    bytesDone = 0;
    currentFat = 0;
    sectorsToSkip = 0;
    savedSectorsPerFat = 0;
    savedClusterCount = 0;
    memset(&layout, 0, sizeof(layout));
    firstDataSector = 0;
    dataEnd = 0;
    windowStart = 0;
    windowEnd = 0;
    swapHeaderBytes = 0;
    swapHeaderLength = 0;
    swapHeaderDone = (flags & kFlagWithoutSwap) == 0;
    memset(&savedLayout, 0, sizeof(savedLayout));
    savedSectorsTaken = 0;
    fatSum = 0;
    firstFatSum = 0;
}

unsigned char* Flux_FAT::workSectors(uint64_t count)
{
    size_t bytes = (size_t)(count * sectorSizeBytes());
    if (bytes > workBytes) {
        work.allocate(bytes, ioBufferAlignment());
        workBytes = bytes;
    }
    return static_cast<unsigned char*>(work.data());
}

void Flux_FAT::writeOut(uint64_t first, uint64_t count, const void* buffer)
{
    if (sectorMap == nullptr && count > 0)
        support->writeSectorsAndNotify(first, count, buffer, errorCallback);
}

// The system area goes out as the data do: in whole copy pieces, each
// ending on a multiple of the piece from the support's start, so that no
// write of a large FAT straddles a boundary the device or file cuts at.
uint64_t Flux_FAT::sectorsToPieceEnd(uint64_t first, uint64_t count) const
{
    uint64_t piece = kCopyPieceBytes / sectorSizeBytes();
    if (piece == 0)
        piece = 1;
    uint64_t room = piece - first % piece;
    return count < room ? count : room;
}

void Flux_FAT::writeZeroSectors(uint64_t count)
{
    size_t size = (size_t)sectorSizeBytes();
    size_t wanted = kCopyPieceBytes < size ? size : kCopyPieceBytes / size * size;
    if (zeroBytes < wanted) {
        zeroBytes = wanted;
        memset(zeros.allocate(zeroBytes, ioBufferAlignment()), 0, zeroBytes);
    }
    for (uint64_t done = 0; done < count;) {
        uint64_t n = sectorsToPieceEnd(sectorsDone + done, count - done);
        writeOut(sectorsDone + done, n, zeros.data());
        done += n;
    }
}

bool Flux_FAT::leadingRecordsWhole() const
{
    return swapHeaderDone;
}

// The swap header arrives in pieces: its first 8 bytes give the length.
uint64_t Flux_FAT::readLeadingRecords(const unsigned char* data, size_t length)
{
    if (swapHeader == nullptr) {
        swapHeader = (unsigned char*)allocMemory(kMaxSwapHeaderBytes);
        memset(swapHeader, 0, kMaxSwapHeaderBytes);
    }
    uint64_t used = 0;
    if (swapHeaderBytes < 8) {
        used += takeRecordPiece(swapHeader, 8, &swapHeaderBytes, data, length);
        if (swapHeaderBytes < 8)
            return used;
        if (readLe32(swapHeader) != kSwapHeaderVersion)
            callFonctionErreurFatale(messageText(msgHeaderBadVersion), 0);
        // Checked before the length is used: the CRC comes last and cannot
        // guard it, and -nocrc would let anything through.
        uint32_t count = readLe32(swapHeader + 4);
        if (count > kMaxSwapFiles)
            callFonctionErreurFatale(messageText(msgFatStreamSwapHeaderCount), 0);
        swapHeaderLength = (count + 3) * 4;
    }
    used += takeRecordPiece(swapHeader, swapHeaderLength, &swapHeaderBytes, data + used,
                            length - used);
    if (swapHeaderBytes < swapHeaderLength)
        return used;

    uint32_t count = readLe32(swapHeader + 4);
    uint32_t stored = readLe32(swapHeader + 8 + 4 * count);
    checkHeaderCrc(stored, (uint32_t)crc32(0L, swapHeader, 8 + 4 * count));
    swapHeaderDone = true;
    if (sectorMap != nullptr)
        sectorMap->addZoneToIgnore(getBlockHeaderSize(), swapHeaderLength);
    return used;
}

// Every later division and FAT size comes from these fields. The saved
// volume was mounted by this width's driver when it was saved: a boot
// sector that driver refuses whatever the element (a total of 0xFFFFFFFF
// sectors, FATs too small for the clusters) is a damaged backup, refused
// before anything is written, whether or not the restore would rewrite it.
void Flux_FAT::checkSavedBootSector(const unsigned char* boot)
{
    bool ok = readLe16(boot + kFatBytesPerSector) == sectorSizeBytes() &&
              isMountableFatBootSector(boot, (FatWidth)fatWidth);
    if (!ok)
        callFonctionErreurFatale(messageText(msgFatStreamBadBootSector), 0);
}

// The active FATs of the saved volume are copies of one another: each is
// summed as it arrives and compared with the first once complete, before
// its sectors are written. A set whose FATs differ is refused by every
// action alike, whether the restore keeps the saved FATs or rewrites them
// for another size. data holds the next sectors of the saved system area.
void Flux_FAT::sumSavedFats(const unsigned char* data, uint64_t sectors)
{
    uint64_t bps = sectorSizeBytes();
    uint64_t start = savedLayout.reservedSectors;
    uint64_t perFat = savedLayout.sectorsPerFat;
    uint64_t fats = savedLayout.activeFatCount > 1 ? savedLayout.activeFatCount : 0;
    for (uint64_t i = 0; i < sectors; ++i, ++savedSectorsTaken) {
        if (savedSectorsTaken < start || savedSectorsTaken >= start + fats * perFat)
            continue;
        uint64_t inFats = savedSectorsTaken - start;
        fatSum = (uint32_t)crc32(fatSum, data + i * bps, (uInt)bps);
        if ((inFats + 1) % perFat != 0)
            continue;
        if (inFats < perFat)
            firstFatSum = fatSum;
        else if (fatSum != firstFatSum)
            callFonctionErreurFatale(formatAllocated(messageText(msgFatStreamFatReadError),
                                                     messageText(msgFatUnequalFats)),
                                     0);
        fatSum = 0;
    }
}

void Flux_FAT::adaptBootSector(unsigned char* boot, bool fat32)
{
    // Older backups may allow more than the boot sector's 32-bit total.
    uint64_t total =
        std::min<uint64_t>({ support->getSectorCount(), maximumRestoreSize, kLargestTotalSectors });
    savedSectorsPerFat = fatSectorsPerFat(boot);
    savedClusterCount = fatClusterCount(boot);

    uint64_t bps = sectorSizeBytes();
    uint64_t spc = boot[kFatSectorsPerCluster];
    uint64_t fats = boot[kFatNumberOfFats];
    uint64_t fixed = readLe16(boot + kFatReservedSectors) + fatRootDirSectors(boot) + fats;
    uint64_t most = fatMaxClusterCount((FatWidth)fatWidth);
    uint64_t n = 0;
    if (total > fixed)
        n = (fats + 8 * bps * (total - fixed)) / (fatWidth * fats + 8 * bps * spc);
    if (n > most)
        n = most;
    while (n < most && sectorsNeededFor(boot, n + 1) <= total)
        ++n;
    while (n > 0 && sectorsNeededFor(boot, n) > total)
        --n;

    uint64_t spf = fatSectorsFor(n);
    if (fat32) {
        writeLe16(boot + kFatSectorsPerFat16, 0);
        writeLe32(boot + kFat32SectorsPerFat, (uint32_t)spf);
    } else {
        writeLe16(boot + kFatSectorsPerFat16, (uint16_t)spf);
    }
    // A destination that knows no geometry or media byte of its own (a
    // raw file of zeros) keeps the saved ones: a zero would make the
    // volume unmountable.
    if (support->getSectorsPerTrack() != 0 && support->getHeads() != 0) {
        writeLe16(boot + kFatSectorsPerTrack, (uint16_t)support->getSectorsPerTrack());
        writeLe16(boot + kFatHeads, (uint16_t)support->getHeads());
    }
    uint8_t media = support->getMediaDescriptor();
    if (media == 0xF0 || media >= 0xF8)
        boot[kFatMediaByte] = media;
    writeLe32(boot + kFatHiddenSectors, hiddenSectorsField(support->getFirstSector()));
    boot[fat32 ? kFat32DriveNumber : kFatDriveNumber] = support->getBiosDriveNumber();

    // The FATs must describe every cluster of the volume: the sectors
    // after the last whole cluster beyond n are left out.
    uint64_t first = fatFirstDataSector(boot);
    uint64_t largest = first + (n + 1) * spc - 1;
    if (total > largest)
        total = largest;
    if (total < minimumRestoreSize || n == 0)
        callFonctionErreurFatale(messageText(msgFatStreamNotEnoughSectors), 0);
    if (!fat32 && total <= 0xFFFF) {
        writeLe16(boot + kFatTotalSectors16, (uint16_t)total);
        writeLe32(boot + kFatTotalSectors32, 0);
    } else {
        writeLe16(boot + kFatTotalSectors16, 0);
        writeLe32(boot + kFatTotalSectors32, (uint32_t)total);
    }
}

void Flux_FAT::adaptToDestinationSize(unsigned char* sectors, uint64_t count)
{
    if (sectorsDone == 0 && count >= 1)
        adaptBootSector(sectors, false);
}

void Flux_FAT::reportSavedReservedSectors(const unsigned char*, uint64_t)
{
}

void Flux_FAT::cleanFatSectors(unsigned char* sectors, uint64_t count)
{
    uint64_t bps = sectorSizeBytes();
    uint64_t spf = layout.sectorsPerFat;
    uint64_t reserved = layout.reservedSectors;
    uint64_t entryByte = (savedClusterCount + 2) * fatWidth / 8;
    uint64_t entrySector = reserved + currentFat * spf + entryByte / bps;
    uint64_t entryOffset = entryByte % bps;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t sector = sectorsDone + i;
        unsigned char* bytes = sectors + i * bps;
        if ((sector - reserved) % spf == 0)
            bytes[0] = bootSector[kFatMediaByte];
        if (sector == entrySector) {
            uint64_t from = entryOffset;
            // An odd count leaves the last saved FAT12 entry in the low
            // half of this byte.
            if (fatWidth == kFat12 && (savedClusterCount & 1) != 0) {
                bytes[from] &= 0x0F;
                ++from;
            }
            memset(bytes + from, 0, (size_t)(bps - from));
        } else if (sector > entrySector) {
            memset(bytes, 0, (size_t)bps);
        }
    }
}

// The boot sector, the reserved sectors, the FATs and the FAT12/16 root
// directory. Returns the sectors of data consumed; the FAT extension and
// the dropped end of a larger saved FAT carry over between calls in
// currentFat and sectorsToSkip.
uint64_t Flux_FAT::writeSystemArea(const unsigned char* data, uint64_t sectors)
{
    uint64_t bps = sectorSizeBytes();
    uint64_t used = 0;
    if (sectorsDone == 0 && sectors != 0) {
        checkSavedBootSector(data);
        savedLayout = readFatLayout(data, fatWidth == kFat32);
    }
    // What this call takes of the saved system area is judged before any
    // of it is written.
    if (savedSectorsTaken < savedLayout.firstDataSector)
        sumSavedFats(data, std::min(sectors, savedLayout.firstDataSector - savedSectorsTaken));
    if (sectorsDone == 0) {
        if (sectors == 0)
            return 0;
        unsigned char* boot = workSectors(1);
        memcpy(boot, data, (size_t)bps);
        if (!sameDescription)
            adaptToDestinationSize(boot, 1);
        memcpy(bootSector, boot, sizeof(bootSector));
        if (fatWidth == kFat32) {
            // The copies a repair falls back on: the backup boot sector and
            // the information sector with its copy.
            uint64_t info = readLe16(boot + 48);
            uint64_t backup = readLe16(boot + 50);
            if (info != 0 && info != 0xFFFF)
                holdSector(info);
            if (backup != 0 && backup != 0xFFFF) {
                holdCopySector(backup);
                if (info != 0 && info != 0xFFFF)
                    holdCopySector(backup + info);
            }
        }
        if (sectorMap != nullptr) {
            T_FatLayout adapted = readFatLayout(bootSector, fatWidth == kFat32);
            sectorMap->setBitmapLayout(adapted.firstDataSector, adapted.clusterCount,
                                       adapted.sectorsPerCluster);
        } else if (!support->writeSectorsAndNotify(0, 1, boot, nullptr)) {
            callFonctionErreurFatale(messageText(msgFatStreamParametersUnwritable), 0);
        }
        computeLayout();
        sectorsDone = 1;
        used = 1;
    }

    uint64_t reserved = layout.reservedSectors;
    uint64_t fats = layout.numberOfFats;
    uint64_t spfNew = layout.sectorsPerFat;
    uint64_t spfOld = savedSectorsPerFat;
    uint64_t copied = std::min<uint64_t>(spfOld, spfNew);
    // A smaller FAT32 has no root directory after its FATs: the end of the
    // last saved FAT is still to drop when the data area is reached.
    while (sectorsDone < firstDataSector || sectorsToSkip > 0) {
        uint64_t left = sectors - used;
        const unsigned char* in = data + used * bps;
        bool fatArea = !sameDescription && sectorsDone >= reserved &&
                       (currentFat < fats || sectorsToSkip > 0);
        if (!fatArea) {
            if (left == 0)
                break;
            if (sameDescription || sectorsDone >= reserved) {
                uint64_t n = std::min<uint64_t>(left, firstDataSector - sectorsDone);
                if (sectorsDone < reserved)
                    reportSavedReservedSectors(in, std::min(n, reserved - sectorsDone));
                writeOut(sectorsDone, n, in);
                sectorsDone += n;
                used += n;
            } else {
                uint64_t n = sectorsToPieceEnd(sectorsDone, std::min(left, reserved - sectorsDone));
                unsigned char* buffer = workSectors(n);
                memcpy(buffer, in, (size_t)(n * bps));
                adaptToDestinationSize(buffer, n);
                writeOut(sectorsDone, n, buffer);
                sectorsDone += n;
                used += n;
            }
            continue;
        }
        if (sectorsToSkip > 0) {
            if (left == 0)
                break;
            uint64_t n = std::min<uint64_t>(left, sectorsToSkip);
            sectorsToSkip -= (uint32_t)n;
            used += n;
            continue;
        }
        uint64_t base = reserved + currentFat * spfNew;
        uint64_t inFat = sectorsDone - base;
        if (inFat < copied) {
            if (left == 0)
                break;
            uint64_t n = sectorsToPieceEnd(sectorsDone, std::min(left, copied - inFat));
            unsigned char* buffer = workSectors(n);
            memcpy(buffer, in, (size_t)(n * bps));
            cleanFatSectors(buffer, n);
            writeOut(sectorsDone, n, buffer);
            sectorsDone += n;
            used += n;
        } else if (inFat < spfNew) {
            // A larger FAT: its new end is zero, written without input.
            uint64_t n = spfNew - inFat;
            writeZeroSectors(n);
            sectorsDone += n;
        }
        if (sectorsDone - base == spfNew) {
            if (spfOld > spfNew)
                sectorsToSkip = (uint32_t)(spfOld - spfNew);
            ++currentFat;
        }
    }
    return used;
}

void Flux_FAT::appendWindowToSectorMap()
{
    if (sectorMap != nullptr)
        sectorMap->appendBitmap(clusterMap, (windowEnd - windowStart) / layout.sectorsPerCluster);
}

void Flux_FAT::excludeSwapFiles()
{
    uint32_t count = readLe32(swapHeader + 4);
    for (uint32_t i = 0; i < count; ++i) {
        BlockList* chain = fatDriver->readChain(readLe32(swapHeader + 8 + 4 * i));
        if (chain == nullptr)
            continue;
        excludeFileClusters(chain);
        delete chain;
    }
    fatDriver->clearError();
}

void Flux_FAT::openDriverOnDestination()
{
    char* error = nullptr;
    if (!openFatDriver(&error))
        callFonctionErreurFatale(formatAllocated(messageText(msgFatStreamDriverCreation),
                                                 error != nullptr ? error : ""),
                                 0);
    free(error);
    if ((flags & kFlagWithoutSwap) != 0) {
        loadClusterMap(0, true);
        excludeSwapFiles();
        appendWindowToSectorMap();
    }
}

uint64_t Flux_FAT::write(const void* data, size_t length)
{
    return writeThroughOpening(data, length, &bytesDone);
}

uint64_t Flux_FAT::writeData(const unsigned char* in, size_t length, uint64_t used)
{
    uint64_t bps = sectorSizeBytes();
    uint64_t sectors = (length - used) / bps;
    uint64_t done = 0;
    if (sectorsDone == 0 || sectorsDone < firstDataSector || sectorsToSkip > 0)
        done += writeSystemArea(in + used, sectors);
    if (sectorsDone != 0 && sectorsDone >= firstDataSector && sectorsToSkip == 0 &&
        fatDriver == nullptr)
        openDriverOnDestination();
    if (fatDriver != nullptr)
        done += restoreDataSectors(in + used + done * bps, sectors - done);
    used += done * bps;
    return used;
}

void Flux_FAT::skipFreeClusters()
{
    sectorsDone = nextUsedDataSector(sectorsDone);
}

void Flux_FAT::zeroSwapFileStarts()
{
    uint32_t clusterSize = fatDriver->getClusterSize();
    if (zeroBytes < clusterSize) {
        zeroBytes = clusterSize;
        memset(zeros.allocate(zeroBytes, ioBufferAlignment()), 0, zeroBytes);
    }
    for (size_t i = 0; i < swapStartClusters.getSize(); ++i)
        fatDriver->writeClusters(swapStartClusters[i], 1, zeros.data());
}

char* Flux_FAT::endWrite()
{
    if (fatDriver == nullptr)
        return duplicateString(messageText(msgFatStreamFatsIncomplete));
    skipFreeClusters();
    if (!sameDescription && (currentFat != layout.numberOfFats || sectorsToSkip != 0 ||
                             sectorsDone < firstDataSector))
        return duplicateString(messageText(msgFatStreamFatsIncomplete));

    if (sectorMap == nullptr) {
        // Saved onto itself: the backup's own clusters were saved while
        // they grew, so the volume stays marked for a check.
        if ((flags & kFlagOnItself) != 0)
            fatDriver->markModified();
        if (!sameDescription) {
            fatDriver->startModification();
            if (badClusterSeen && !fatDriver->resetBadClusters() && errorCallback != nullptr) {
                char* text = fatDriver->formatErrorMessage(
                    messageText(msgFatStreamBadSectorsReset), nullptr, true, 0);
                errorCallback(text);
                free(text);
            }
        }
        if ((flags & kFlagWithoutSwap) != 0)
            zeroSwapFileStarts();
        fatDriver->clearError();
        if (!fatDriver->flush() && errorCallback != nullptr)
            errorCallback(messageText(msgFatStreamParametersUnwritable));
    }
    if (sectorsDone == dataEnd && sectorsDone < support->getSectorCount())
        sectorsDone = support->getSectorCount();
    return Flux_Bloc::endWrite();
}
