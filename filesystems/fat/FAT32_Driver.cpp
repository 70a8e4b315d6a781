// FAT32_Driver.cpp -- FAT32 volumes.
#include "filesystems/fat/FAT32_Driver.h"

#include <cerrno>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/fat/FAT_RepertoireBloc.h"
#include "filesystems/fat/FatClusterMap.h"
#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatInfoSector.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

// The boot sector is written back only after setRootChain marks it dirty.
FAT32_Driver::FAT32_Driver(Support_Bloc* support, bool* failed, bool readOnly, bool readCleanBit)
    : FAT_Driver(kDriverFat32, support, kFat32, failed, readOnly), bootSectorDirty(false)
{
    completeMount(failed, readCleanBit);
}

bool FAT32_Driver::checkBootSector(const unsigned char* boot)
{
    return checkFat32BootSector(boot);
}

// Read from the in-memory boot sector copy, little-endian.
uint32_t FAT32_Driver::getRootCluster()
{
    return readLe32(bootSector + kFat32RootCluster);
}

// Returns nullptr when the root chain cannot be read or the directory fails to build; a partly
// built directory is deleted.
Repertoire_Driver* FAT32_Driver::openRootDirectory()
{
    BlockList* chain = readChain(getRootCluster());
    if (chain == nullptr)
        return nullptr;
    bool failed = false;
    FAT_RepertoireBloc* root = new FAT_RepertoireBloc(this, 0, chain, &failed);
    if (failed) {
        delete root;
        return nullptr;
    }
    return root;
}

// The first run's first cluster becomes the root. It must be at least 2 and below the end-of-chain
// value, and the run must be non-empty. The boot sector is only marked dirty here and is written
// in flushMetadata. fatChanged is set even when linkChain fails.
bool FAT32_Driver::setRootChain(BlockList* chain)
{
    if (chain->runs.getSize() == 0) {
        errorCode = EINVAL;
        return false;
    }
    const BlockList::T_BlockList& run = chain->runs[0];
    if (run.count <= 0 || run.first < 2 || run.first >= getEndOfChainValue()) {
        errorCode = kFatInvalidChain;
        return false;
    }
    writeLe32(bootSector + kFat32RootCluster, (uint32_t)run.first);
    bootSectorDirty = true;
    bool ok = linkChain(chain);
    fatChanged = true;
    return ok;
}

bool FAT32_Driver::setBootSector(const unsigned char* sector, bool alsoCopy)
{
    if (readOnly) {
        errorCode = kDriverReadOnly;
        return false;
    }
    uint16_t backup = readLe16(bootSector + kFat32BackupBootSector);
    if (alsoCopy && backup != 0) {
        // Keeps errorCode across the backup write, so a failure there is never the one reported.
        int saved = errorCode;
        writeSector(backup, sector);
        errorCode = saved;
        // The copy is on the medium before the primary changes.
        if (!syncSupport()) {
            errorCode = kDriverSyncFailed;
            return false;
        }
    }
    // The copy is already written, so the base gets alsoCopy false.
    return FAT_Driver::setBootSector(sector, false);
}

// Reads the whole of sector 0 so that bytes past kFatBootSectorSize are kept, overlays the boot
// sector, then writes the primary and the backup.
bool FAT32_Driver::writeBootSectors()
{
    if (readOnly) {
        errorCode = kDriverReadOnly;
        return false;
    }
    unsigned char* sector = (unsigned char*)clusterBuffer.data();
    if (!readSector(0, sector))
        return false;
    memcpy(sector, bootSector, kFatBootSectorSize);
    bool ok = writeSector(0, sector);
    uint16_t backup = readLe16(bootSector + kFat32BackupBootSector);
    if (ok && backup != 0)
        ok = writeSector(backup, sector);
    // Cleared even after a failed write.
    bootSectorDirty = false;
    return ok;
}

bool FAT32_Driver::writeInfoSector(bool ok)
{
    if (readOnly) {
        errorCode = kDriverReadOnly;
        return false;
    }
    uint16_t info = readLe16(bootSector + kFat32InfoSector);
    uint16_t backup = readLe16(bootSector + kFat32BackupBootSector);
    unsigned char* sector = (unsigned char*)clusterBuffer.data();
    if (!readSector(info, sector))
        return false;
    if (!fatInfoSignaturesMatch(sector)) {
        // The error is set only when everything before went well, so an earlier error is not
        // overwritten.
        if (ok)
            errorCode = kFatInvalidInfoSector;
        return false;
    }
    // Real counts only when everything before went well and the volume is
    // to be marked clean; else the hints say "unknown".
    if (ok && usedClusters.bitCount != 0 && !keepDirty)
        setFatInfoHints(sector, (uint32_t)usedClusters.countClearBits(),
                        firstFreeCluster(usedClusters));
    else
        setFatInfoHints(sector, kFatInfoUnknown, kFatInfoUnknown);
    bool written = writeSector(info, sector);
    if (written && backup != 0)
        written = writeSector((uint64_t)backup + info, sector);
    return written;
}

// Writes the boot sectors when dirty, then the info sector when the FAT changed, the used map was
// tried and the volume has an info sector. Any failure marks the volume modified.
bool FAT32_Driver::flushMetadata(bool ok, bool fatHadChanged)
{
    // Kept raised while the metadata is written.
    ++operationDepth;
    bool result = ok;
    if (bootSectorDirty && !writeBootSectors()) {
        if (!ok)
            errorCode = pickErrorCode(errorCode);
        result = false;
    }
    uint16_t info = readLe16(bootSector + kFat32InfoSector);
    if (fatHadChanged && usedMapTried && info != 0) {
        int before = errorCode;
        if (!writeInfoSector(result)) {
            if (!result && before != 0)
                errorCode = before;   // the first failure stays the one reported
            result = false;
        }
    }
    if (!result)
        markModified();
    --operationDepth;
    return result;
}
