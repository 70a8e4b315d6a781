// NTFS_DriverVolume.cpp -- what the driver keeps of the volume besides
// records and clusters: the dirty flag and name in $Volume, the boot
// sector and its copy, $BadClus and $AttrDef.
#include "filesystems/ntfs/NTFS_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_AttributNonResident.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

// Record numbers of the system files used here: $Volume 3, $AttrDef 4, $Boot 7, $BadClus 8.
// $AttrDef entries are 160 bytes each.
static const uint64_t kVolumeRecord = 3;
static const uint64_t kAttrDefRecord = 4;
static const uint64_t kBootRecord = 7;
static const uint64_t kBadClusRecord = 8;
static const size_t kAttrDefEntry = 160;

bool NTFS_Driver::setVolumeDirty(bool dirty)
{
    // volumeFlagBusy refuses a nested call while one is under way. The error code is saved so that
    // this update never replaces the code the caller will report.
    if (volumeFlagBusy)
        return false;
    volumeFlagBusy = true;
    int saved = errorCode;
    bool ok = false;
    bool failed = false;
    NTFS_MFT* volume = NTFS_MFT::open(kVolumeRecord, this, &failed);
    if (volume != nullptr) {
        size_t size = 0;
        unsigned char* information =
            volume->readWholeAttribute(kAttrVolumeInformation, nullptr, 0, &size);
        // The flags are the 16-bit field at offset 10 of $VOLUME_INFORMATION, so at least 12 bytes
        // are needed. Bit 0 is set or cleared and the other bits are kept: flags 0x0000 with dirty
        // become 0x0001.
        if (information != nullptr && size >= 12) {
            uint16_t flags = readLe16(information + 10);
            writeLe16(information + 10, uint16_t(dirty ? flags | 1 : flags & ~1));
            ++operationDepth;
            // The attribute is rewritten in place and then the record itself is written; both must
            // succeed for true.
            bool written = volume->writeAttributeInPlace(kAttrVolumeInformation, nullptr, 0, 0,
                                                         size, information) == size;
            --operationDepth;
            ok = volume->write() && written;
        }
        free(information);
        volume->release();
    }
    errorCode = saved;
    volumeFlagBusy = false;
    return ok;
}

char* NTFS_Driver::getVolumeName(const char*)
{
    bool failed = false;
    NTFS_MFT* volume = NTFS_MFT::open(kVolumeRecord, this, &failed);
    if (volume == nullptr)
        return nullptr;
    size_t size = 0;
    unsigned char* name = volume->readWholeAttribute(kAttrVolumeName, nullptr, 0, &size);
    volume->release();
    if (name == nullptr)
        return nullptr;
    // The name is UTF-16LE with no terminator: size/2 units, with an odd last byte ignored. The
    // output gets three bytes per input byte plus a terminator. An empty escaped result gives
    // null, as a missing attribute does.
    size_t units = size / 2;
    uint16_t* characters = static_cast<uint16_t*>(allocMemory((units + 1) * sizeof(uint16_t)));
    for (size_t i = 0; i < units; ++i)
        characters[i] = readLe16(name + 2 * i);
    free(name);
    size_t room = 3 * size + 1;
    char* text = static_cast<char*>(allocMemory(room));
    escapeNameUtf16(characters, units, true, false, text, room);
    free(characters);
    if (text[0] == 0) {
        free(text);
        return nullptr;
    }
    return text;
}

unsigned char* NTFS_Driver::readBootSector()
{
    // One sector of the support's own size is read, which may exceed the 512 bytes cached in
    // bootSector; the caller frees it.
    uint16_t sectorSize = support->getSectorSize();
    unsigned char* sector = static_cast<unsigned char*>(allocMemory(sectorSize));
    if (!support->readSectorsChecked(0, 1, sector, nullptr)) {
        free(sector);
        setError(kDriverBadSectorRead);
        return nullptr;
    }
    return sector;
}

bool NTFS_Driver::setBootSector(const unsigned char* sector, bool alsoCopy)
{
    if (readOnly) {
        setError(kDriverReadOnly);
        return false;
    }
    // The copy is written and synced to the medium before the primary is touched; when no copy is
    // found nothing is written there, but the sync still runs.
    if (alsoCopy) {
        uint64_t copy = findBootSectorCopy();
        if (copy != 0)
            support->writeSectorsAndNotify(copy, 1, sector, nullptr);
        // The copy is on the medium before the primary changes.
        if (!syncSupport()) {
            setError(kDriverSyncFailed);
            return false;
        }
    }
    // The cache takes the first 512 bytes of the new sector before the primary write.
    memcpy(bootSector, sector, sizeof(bootSector));
    if (!support->writeSectorsAndNotify(0, 1, sector, nullptr)) {
        setError(kDriverBadSectorWrite);
        return false;
    }
    return true;
}

// The copy is looked for in the clusters of $Boot past cluster 0, which
// older formatters put in the middle of the volume; otherwise the sector
// after the volume, where NTFS keeps it, when the support has one.
uint64_t NTFS_Driver::findBootSectorCopy()
{
    // Reads during the search may fail; the saved error code is restored at the end so those
    // failures leave no trace.
    int saved = errorCode;
    uint64_t sectorCount = support->getSectorCount();
    uint64_t middle = sectorCount / 2;
    bool found = false;
    uint64_t candidate = 0;
    bool failed = false;
    NTFS_MFT* boot = NTFS_MFT::open(kBootRecord, this, &failed);
    NTFS_DataRunList* runs = nullptr;
    if (boot != nullptr && boot->hasAsciiName("$Boot")) {
        NTFS_Attribut* data = boot->findAttribute(kAttrData, nullptr, 0);
        if (data != nullptr && (data->getFlags() & (kAttrCompressed | kAttrEncrypted)) == 0)
            runs = data->getRuns();
    }
    // $Boot must have at least two runs, the first allocated at LCN 0 and none sparse; otherwise
    // only the fallback after the volume is tried.
    if (runs != nullptr && runs->getSize() >= 2 && (*runs)[0].kind == kRunAllocated &&
        (*runs)[0].lcn == 0 && !runs->hasSparseRun()) {
        uint16_t sectorSize = support->getSectorSize();
        unsigned char* cluster = static_cast<unsigned char*>(clusterBuffer.data());
        bool done = false;
        for (size_t r = 0; r < runs->getSize() && !done; ++r) {
            for (int64_t c = 0; c < (*runs)[r].clusterCount && !done; ++c) {
                uint64_t lcn = uint64_t((*runs)[r].lcn + c);
                // Cluster 0 holds the primary boot sector, so it is skipped, as are clusters that
                // cannot be read.
                if (lcn == 0 || !readClusters(lcn, 1, cluster))
                    continue;
                for (uint32_t s = 0; s < sectorsPerCluster; ++s) {
                    uint64_t sector = lcn * sectorsPerCluster + s;
                    // Each sector is compared with the cached 512 bytes. A match at the support's
                    // middle sector ends the search. Any other match becomes the candidate, with
                    // later matches winning. The middle sector is kept even without a match, but
                    // only until a match turns up.
                    bool match = memcmp(cluster + size_t(s) * sectorSize, bootSector, 512) == 0;
                    if (match && sector == middle) {
                        candidate = middle;
                        found = true;
                        done = true;
                        break;
                    }
                    if (match) {
                        candidate = sector;
                        found = true;
                    } else if (sector == middle && !found) {
                        candidate = middle;
                        found = true;
                    }
                }
            }
        }
    }
    delete runs;
    if (boot != nullptr)
        boot->release();
    errorCode = saved;
    if (found)
        return candidate;
    // Fallback: the support's last sector when the support is larger than the volume, e.g.
    // 1,000,001 sectors against 1,000,000 give sector 1,000,000. Otherwise 0, meaning no copy.
    return sectorCount > totalSectors ? sectorCount - 1 : 0;
}

NTFS_MFT* NTFS_Driver::openBadClusters()
{
    bool failed = false;
    NTFS_MFT* record = NTFS_MFT::open(kBadClusRecord, this, &failed);
    if (record == nullptr)
        return nullptr;
    if (!record->hasAsciiName("$BadClus")) {
        setError(kNtfsBadClusName);
        record->release();
        return nullptr;
    }
    // kBad is the attribute name "$Bad" in UTF-16LE. The record needs both an unnamed $DATA and a
    // $Bad stream that is non-resident and neither compressed nor encrypted.
    static const unsigned char kBad[] = { '$', 0, 'B', 0, 'a', 0, 'd', 0 };
    NTFS_Attribut* bad = record->findAttribute(kAttrData, kBad, sizeof(kBad));
    if (record->findAttribute(kAttrData, nullptr, 0) == nullptr || bad == nullptr ||
        !bad->isNonResident() || (bad->getFlags() & (kAttrCompressed | kAttrEncrypted)) != 0) {
        setError(kNtfsBadClusContent);
        record->release();
        return nullptr;
    }
    return record;
}

// "$Bad" is emptied (its clusters freed) and set again to the volume's
// size in sparse runs only, with nothing initialised: no cluster is bad.
bool NTFS_Driver::resetBadClusters()
{
    NTFS_MFT* record = openBadClusters();
    if (record == nullptr)
        return false;
    // operationDepth and startModification bracket the change, and any failure marks the driver
    // modified.
    ++operationDepth;
    startModification();
    static const unsigned char kBad[] = { '$', 0, 'B', 0, 'a', 0, 'd', 0 };
    // The cast relies on openBadClusters having checked that $Bad is non-resident.
    NTFS_AttributNonResident* bad = static_cast<NTFS_AttributNonResident*>(
        record->findAttribute(kAttrData, kBad, sizeof(kBad)));
    // The volume size in bytes: 262144 clusters of 4096 bytes give 1 GiB. Shrinking to 0 first
    // releases every cluster the list held, and growing back must reach the full size.
    uint64_t size = getClusterCount() * getClusterSize();
    bool ok = bad->setSize(0, true) == 0 && bad->setSize(size, true) == size;
    if (ok) {
        bad->setSizes(size, 0);
        ok = record->write();
    }
    if (!ok)
        markModified();
    --operationDepth;
    record->release();
    return ok;
}

void NTFS_Driver::loadAttributeDefinitions()
{
    // Loaded once: a nonzero count means the table is already in memory.
    if (attributeDefinitionCount != 0)
        return;
    int saved = errorCode;
    bool failed = false;
    NTFS_MFT* record = NTFS_MFT::open(kAttrDefRecord, this, &failed);
    unsigned char* table = nullptr;
    size_t size = 0;
    if (record != nullptr && record->hasAsciiName("$AttrDef"))
        table = record->readWholeAttribute(kAttrData, nullptr, 0, &size);
    if (record != nullptr)
        record->release();
    size_t entries = 0;
    // Whole 160-byte entries are taken up to the first entry that is all zeros; a trailing partial
    // entry is ignored.
    while (entries < size / kAttrDefEntry) {
        const unsigned char* entry = table + entries * kAttrDefEntry;
        bool empty = true;
        for (size_t i = 0; i < kAttrDefEntry && empty; ++i)
            empty = entry[i] == 0;
        if (empty)
            break;
        ++entries;
    }
    // With no entries, a single resident-only placeholder is stored so the count is nonzero and
    // the table is not read again. A missing or misnamed $AttrDef also ends here.
    size_t count = entries != 0 ? entries : 1;
    attributeDefinitions =
        static_cast<T_AttributeDefinition*>(allocMemory(count * sizeof(T_AttributeDefinition)));
    if (entries == 0) {
        attributeDefinitions[0].type = 0xFFFFFFFF;
        attributeDefinitions[0].residentOnly = true;
    }
    for (size_t i = 0; i < entries; ++i) {
        const unsigned char* entry = table + i * kAttrDefEntry;
        // The type is the 32-bit value at offset 128 and the flags are at 140; flag 0x40 marks a
        // resident-only type.
        attributeDefinitions[i].type = readLe32(entry + 128);
        attributeDefinitions[i].residentOnly = (readLe32(entry + 140) & 0x40) != 0;
    }
    attributeDefinitionCount = count;
    free(table);
    errorCode = saved;
}

bool NTFS_Driver::mayBeNonResident(uint32_t type)
{
    // $FILE_NAME is answered without the table and always stays resident; types absent from the
    // table also count as resident only.
    if (type == kAttrFileName)
        return false;
    loadAttributeDefinitions();
    for (size_t i = 0; i < attributeDefinitionCount; ++i)
        if (attributeDefinitions[i].type == type)
            return !attributeDefinitions[i].residentOnly;
    return false;
}
