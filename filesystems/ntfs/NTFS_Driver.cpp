// NTFS_Driver.cpp -- mounting an NTFS volume, its MFT records, cluster
// transfers, opening by record number and the error texts.
#include "filesystems/ntfs/NTFS_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Fichier.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NTFS_Repertoire.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsMessages.h"
#include "foundation/Allocation.h"
#include "host/TransferLimits.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"

// No new files or directories: the driver writes into what exists.
static const unsigned kCapabilitiesReadOnly = kCapFilesystem | kCapStreams | kCapShortNames |
                                              kCapNoCase | kCapDirectoryIdentifiers |
                                              kCapFullSupport | kCapRead;
// Keep-dirty adds rewriting; only kCapabilitiesModify adds kCapModify.
static const unsigned kCapabilitiesKeepDirty = kCapabilitiesReadOnly | kCapRewrite;
static const unsigned kCapabilitiesModify = kCapabilitiesKeepDirty | kCapModify;
// Record 5 is the root directory. Records below 16 are refused by openFileById, and they are the
// only ones read straight from the boot sector's place before $MFT is open.
static const uint64_t kRootRecord = 5;
static const uint64_t kFirstUserRecord = 16;

// The constructor mounts the volume and reports the outcome through failed. On failure, the system
// records opened so far are released, and the boot sector and version are cleared.
NTFS_Driver::NTFS_Driver(Support_Bloc* onSupport, bool* failed, bool readOnlyMount)
    : Driver(kDriverNtfs, onSupport, readOnlyMount), recordSectors(0), majorVersion(0),
      minorVersion(0), mftRecord(nullptr), mftMirrRecord(nullptr), bitmapRecord(nullptr),
      bitmap(nullptr), bitmapModified(false), mftZoneStart(0), mftZoneLength(0),
      attributeDefinitionCount(0), attributeDefinitions(nullptr), updateTimes(true),
      bytesPerSector(0), sectorsPerCluster(0), totalSectors(0)
{
    memset(bootSector, 0, sizeof(bootSector));
    currentDirectoryId = kRootRecord;
    *failed = !mount();
    if (*failed) {
        closeSystemRecords();
        memset(bootSector, 0, sizeof(bootSector));
        majorVersion = 0;
        minorVersion = 0;
    }
}

NTFS_Driver::~NTFS_Driver()
{
    closeSystemRecords();
    // The bitmap is released before it is deleted; the attribute definitions are freed with free,
    // which accepts null.
    if (bitmap != nullptr) {
        bitmap->release();
        delete bitmap;
    }
    free(attributeDefinitions);
}

// Resets the pointers to null after releasing, so that a second call, as from the destructor after
// a failed mount, releases nothing twice.
void NTFS_Driver::closeSystemRecords()
{
    if (bitmapRecord != nullptr)
        bitmapRecord->release();
    if (mftMirrRecord != nullptr)
        mftMirrRecord->release();
    // $MFT last: the records above were read through it.
    if (mftRecord != nullptr)
        mftRecord->release();
    bitmapRecord = nullptr;
    mftMirrRecord = nullptr;
    mftRecord = nullptr;
}

// Steps in the order their failures are reported: boot sector, record
// size, system-file places, $Volume, $MFT, $MFTMirr.
bool NTFS_Driver::mount()
{
    if (support == nullptr) {
        setError(EINVAL);
        return false;
    }
    uint16_t sectorSize = support->getSectorSize();
    if (sectorSize < 512) {
        setError(kDriverBadSectorSize);
        return false;
    }
    // The whole sector is read into a buffer of the support's sector size, and the first
    // sizeof(bootSector) bytes are kept. The copy happens even after a failed read, and the kept
    // bytes are then cleared.
    unsigned char* sector = static_cast<unsigned char*>(allocMemory(sectorSize));
    bool read = support->readSectorsChecked(0, 1, sector, nullptr);
    memcpy(bootSector, sector, sizeof(bootSector));
    free(sector);
    if (!read) {
        memset(bootSector, 0, sizeof(bootSector));
        setError(kDriverBadSectorRead);
        return false;
    }
    // The order is needed. The cluster size for clusterBuffer comes from the checked boot sector.
    // $Volume and $MFT are read while mftRecord is still null, so readMftRecord takes them from
    // the sectors the boot sector gives. $MFTMirr is opened afterwards, through $MFT's data.
    if (!checkBootSector())
        return false;
    clusterBuffer.allocate(getClusterSize(), ioBufferAlignment());
    if (!checkVolume() || !checkMft())
        return false;
    bool failed = false;
    mftMirrRecord = NTFS_MFT::open(1, this, &failed);
    if (mftMirrRecord == nullptr)
        return false;
    if (!mftMirrRecord->hasAsciiName("$MFTMirr")) {
        setError(kNtfsMftMirrName);
        return false;
    }
    // Byte 21 is the media byte that checkBootSector accepted.
    support->setMediaDescriptor(bootSector[21]);
    return true;
}

static bool allZero(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Reads the geometry from little-endian fields. The sector is accepted only if its bytes per
// sector match the support, sectors per cluster is a power of two from 1 to 128, the listed fields
// are zero, the media byte passes, the volume fits the support, the bytes at 64 and 68 are set,
// and the sector ends with 0xAA55.
bool NTFS_Driver::checkBootSector()
{
    const unsigned char* b = bootSector;
    bytesPerSector = readLe16(b + 11);
    sectorsPerCluster = b[13];
    totalSectors = readLe64(b + 40);
    unsigned media = b[21];
    bool valid = bytesPerSector == support->getSectorSize() && sectorsPerCluster >= 1 &&
                 sectorsPerCluster <= 128 && (sectorsPerCluster & (sectorsPerCluster - 1)) == 0 &&
                 readLe16(b + 14) == 0 && (media >= 0xF8 || media == 0xF0) && allZero(b + 16, 5) &&
                 allZero(b + 22, 2) && allZero(b + 32, 4) &&
                 totalSectors <= support->getSectorCount() && b[64] != 0 && b[68] != 0 &&
                 readLe16(b + 510) == 0xAA55;
    if (!valid) {
        setError(kNtfsBadBootSector);
        return false;
    }
    int8_t perRecord = int8_t(b[64]);
    // A positive byte at 64 counts clusters per record, and a negative one n gives 2^-n bytes.
    // Example: -10 with 512-byte sectors gives 1024 bytes, 2 sectors; 1 with 8 sectors per cluster
    // gives 8 sectors.
    if (perRecord > 0) {
        recordSectors = uint32_t(perRecord) * sectorsPerCluster;
    } else {
        unsigned shift = unsigned(-int(perRecord));
        if (shift > 31 || (uint64_t(1) << shift) % bytesPerSector != 0) {
            setError(kNtfsBadRecordSize);
            return false;
        }
        recordSectors = uint32_t((uint64_t(1) << shift) / bytesPerSector);
    }
    // The update sequence count, a u16, is size / 512 + 1: no valid record
    // is larger, and a larger size would size every record buffer.
    if (uint64_t(recordSectors) * bytesPerSector / 512 + 1 > 0xFFFF) {
        setError(kNtfsBadRecordSize);
        return false;
    }
    uint64_t spc = sectorsPerCluster;
    uint64_t records = recordSectors;
    uint64_t mftCluster = readLe64(b + 48);
    uint64_t mirrCluster = readLe64(b + 56);
    uint64_t mftSector = 0;
    uint64_t mirrSector = 0;
    // Both start sectors must be computed without overflow, with room for 16 records after $MFT's
    // start and 4 after $MFTMirr's.
    bool places = !__builtin_mul_overflow(mftCluster, spc, &mftSector) &&
                  !__builtin_mul_overflow(mirrCluster, spc, &mirrSector) &&
                  totalSectors > mftSector && totalSectors - mftSector >= 16 * records &&
                  totalSectors > mirrSector && totalSectors - mirrSector >= 4 * records;
    if (!places) {
        setError(kNtfsBadMftCluster);
        return false;
    }
    return true;
}

bool NTFS_Driver::checkVolume()
{
    bool failed = false;
    // Record 3 must be named $Volume and have a volume information value of at least 12 bytes. Its
    // bytes 8 and 9 give the version, and bit 0 of the 16-bit field at 10 is the dirty flag.
    NTFS_MFT* volume = NTFS_MFT::open(3, this, &failed);
    if (volume == nullptr)
        return false;
    bool ok = false;
    size_t size = 0;
    unsigned char* information = nullptr;
    if (!volume->hasAsciiName("$Volume")) {
        setError(kNtfsBadVolumeName);
    } else if (volume->findAttribute(kAttrVolumeInformation, nullptr, 0) == nullptr) {
        setError(kNtfsAttributeNotFound);
    } else if ((information = volume->readWholeAttribute(kAttrVolumeInformation, nullptr, 0,
                                                          &size)) == nullptr ||
               size < 12) {
        setError(kNtfsBadVolumeInformation);
    } else {
        majorVersion = information[8];
        minorVersion = information[9];
        // Accepted versions are 1.1, 1.2, any 2.x, 3.0 and 3.1.
        ok = (majorVersion == 1 && (minorVersion == 1 || minorVersion == 2)) ||
             majorVersion == 2 || (majorVersion == 3 && minorVersion <= 1);
        if (!ok)
            setError(kNtfsBadVersion);
        else if ((readLe16(information + 10) & 1) != 0) {
            // Found dirty: never cleaned by this driver.
            dirtyMarkSet = true;
            keepDirty = true;
        }
    }
    // free accepts null, so this runs on every path, as the release does.
    free(information);
    volume->release();
    return ok;
}

bool NTFS_Driver::checkMft()
{
    bool failed = false;
    // mftRecord stays set when a later check fails; the constructor's failure path releases it.
    mftRecord = NTFS_MFT::open(0, this, &failed);
    if (mftRecord == nullptr)
        return false;
    if (!mftRecord->hasAsciiName("$MFT")) {
        setError(kNtfsMftName);
        return false;
    }
    NTFS_Attribut* data = mftRecord->findAttribute(kAttrData, nullptr, 0);
    if (data == nullptr) {
        setError(kNtfsAttributeNotFound);
        return false;
    }
    if ((data->getFlags() & (kAttrCompressed | kAttrEncrypted)) != 0) {
        setError(kNtfsEncryptedOrCompressed);
        return false;
    }
    if (data->getDataSize() != data->getInitializedSize()) {
        setError(kNtfsInitializedSize);
        return false;
    }
    // The run list is owned here and deleted below on every path past this point.
    NTFS_DataRunList* runs = data->getRuns();
    if (runs == nullptr)
        return false;
    bool ok = false;
    size_t count = runs->getSize();
    uint64_t spc = sectorsPerCluster;
    // The first run must hold the 16 system records, rounded up to whole clusters. Example:
    // 2-sector records with 8 sectors per cluster need 32 sectors, which is 4 clusters.
    uint64_t needed = (16 * uint64_t(recordSectors) + spc - 1) / spc;
    if (count == 0) {
        setError(kNtfsMftWithoutData);
    } else if (runs->hasSparseRun()) {
        setError(kNtfsMftSparse);
    } else if (uint64_t((*runs)[0].lcn) != readLe64(bootSector + 48) ||
               uint64_t((*runs)[0].clusterCount) < needed) {
        setError(kNtfsMftFirstRun);
    } else {
        const NTFS_DataRun& last = (*runs)[count - 1];
        // The cluster just past the last run of $MFT's data.
        mftZoneStart = uint64_t(last.lcn) + uint64_t(last.clusterCount);
        ok = true;
    }
    delete runs;
    return ok;
}

uint32_t NTFS_Driver::getRecordSize() const
{
    return recordSectors * bytesPerSector;
}

// Takes one of two paths. Before $MFT is open, only records below 16 are read, straight from the
// sectors after the boot sector's $MFT cluster. Afterwards, records come through $MFT's data at
// number * record size. The caller frees the image, and size is set even on failure.
unsigned char* NTFS_Driver::readMftRecord(uint64_t number, size_t* size)
{
    size_t recordSize = getRecordSize();
    *size = recordSize;
    if (mftRecord == nullptr) {
        // Only the system records lie in the first run, where the boot
        // sector says.
        if (number >= kFirstUserRecord) {
            setError(kNtfsReadNotReady);
            return nullptr;
        }
        // Example: $MFT at cluster 4, with 8 sectors per cluster and 2-sector records, puts record
        // 3 at sector 32 + 6 = 38.
        uint64_t first = uint64_t(sectorsPerCluster) * readLe64(bootSector + 48) +
                         number * recordSectors;
        unsigned char* image = static_cast<unsigned char*>(allocMemory(recordSize));
        if (!support->readSectorsChecked(first, recordSectors, image, nullptr)) {
            free(image);
            setError(kDriverBadSectorRead);
            return nullptr;
        }
        return image;
    }
    // Refuses numbers whose offset, number * recordSize, would overflow.
    if (number > UINT64_MAX / recordSize) {
        setError(kIoReadAfterEnd);
        return nullptr;
    }
    unsigned char* image = static_cast<unsigned char*>(allocMemory(recordSize));
    // errorCode is cleared so that a failure inside readAttribute can be told apart from an older
    // error. On success, the earlier code is put back.
    int before = errorCode;
    errorCode = 0;
    size_t got = mftRecord->readAttribute(kAttrData, nullptr, 0, number * recordSize, recordSize,
                                          image);
    if (got != recordSize) {
        free(image);
        if (errorCode == 0)
            setError(kIoReadAfterEnd);
        return nullptr;
    }
    errorCode = before;
    return image;
}

bool NTFS_Driver::writeMftRecord(uint64_t number, const unsigned char* image)
{
    if (mftRecord == nullptr) {
        setError(kNtfsWriteNotReady);
        return false;
    }
    size_t recordSize = getRecordSize();
    // Keeps offset + recordSize within 64 bits, as well as the offset itself.
    if (number > UINT64_MAX / recordSize - 1) {
        setError(kIoModifyAfterEnd);
        return false;
    }
    ++operationDepth;
    uint64_t offset = number * recordSize;
    bool ok = mftRecord->writeAttributeInPlace(kAttrData, nullptr, 0, offset, recordSize, image) ==
              recordSize;
    // The mirror is written only where its data reaches the whole record, so records past its end
    // go to $MFT alone. A mirror failure makes the answer false even when the $MFT write
    // succeeded.
    if (mftMirrRecord != nullptr &&
        mftMirrRecord->getAttributeSize(kAttrData, nullptr, 0) >= offset + recordSize) {
        if (mftMirrRecord->writeAttributeInPlace(kAttrData, nullptr, 0, offset, recordSize,
                                                 image) != recordSize)
            ok = false;
    }
    --operationDepth;
    return ok;
}

bool NTFS_Driver::usesDosAttributes()
{
    return true;
}

unsigned NTFS_Driver::getCapabilities()
{
    // Read-only when there is no support, when the support cannot be written, or when the mount
    // asked for it. A volume found dirty gets rewriting but not modifying.
    if (support == nullptr || !support->isWritable() || readOnly)
        return kCapabilitiesReadOnly;
    return keepDirty ? kCapabilitiesKeepDirty : kCapabilitiesModify;
}

uint64_t NTFS_Driver::getRootDirectoryId()
{
    return kRootRecord;
}

uint32_t NTFS_Driver::getClusterSize()
{
    return uint32_t(bytesPerSector) * sectorsPerCluster;
}

uint64_t NTFS_Driver::getClusterCount()
{
    // 0 before the boot sector is read, instead of dividing by 0.
    return sectorsPerCluster == 0 ? 0 : totalSectors / sectorsPerCluster;
}

bool NTFS_Driver::readClusters(uint64_t first, uint64_t count, void* buffer)
{
    uint64_t clusters = getClusterCount();
    // Written so that first + count is never computed. first < clusters also keeps the sector
    // products below the volume's sector count.
    if (first >= clusters || count > clusters - first) {
        setError(kNtfsRunClusters);
        return false;
    }
    if (!support->readSectorsChecked(first * sectorsPerCluster, count * sectorsPerCluster, buffer,
                                     nullptr)) {
        setError(kDriverBadSectorRead);
        return false;
    }
    return true;
}

bool NTFS_Driver::writeClusters(uint64_t first, uint64_t count, const void* buffer)
{
    // A read-only mount is refused before the bounds check.
    if (readOnly) {
        setError(kDriverReadOnly);
        return false;
    }
    uint64_t clusters = getClusterCount();
    if (first >= clusters || count > clusters - first) {
        setError(kNtfsRunClusters);
        return false;
    }
    if (!support->writeSectorsAndNotify(first * sectorsPerCluster, count * sectorsPerCluster,
                                        buffer, nullptr)) {
        setError(kDriverBadSectorWrite);
        return false;
    }
    return true;
}

Fichier_Driver* NTFS_Driver::openFileById(uint64_t record, uint64_t, unsigned mode, uint64_t key,
                                          IO_DirEntry::T_FileType type)
{
    // System records below 16 are never opened as files; the second argument is not used.
    if (record < kFirstUserRecord) {
        setError(kNtfsSystemRecord);
        return nullptr;
    }
    if (findOpenFile(key) != nullptr) {
        setError(kIoAlreadyOpen);
        return nullptr;
    }
    // Type 1 is refused with EINVAL, and any type other than 0 as not supported.
    if (type == 1) {
        setError(EINVAL);
        return nullptr;
    }
    if (type != 0) {
        setError(kIoTypeNotSupported);
        return nullptr;
    }
    bool failed = false;
    NTFS_MFT* file = NTFS_MFT::open(record, this, &failed);
    if (file == nullptr)
        return nullptr;
    NTFS_Fichier* opened = new NTFS_Fichier(file, mode);
    // The file is registered under key, so a second open with the same key fails at findOpenFile
    // above.
    addOpenFile(key, opened);
    return opened;
}

Repertoire_Driver* NTFS_Driver::openDirectoryById(uint64_t record)
{
    // A directory already open for the record is handed back instead of being opened again.
    Repertoire_Driver* open = findOpenDirectory(record, true);
    if (open != nullptr)
        return open;
    Repertoire_Driver* directory = openNtfsDirectory(record, this);
    if (directory != nullptr)
        addOpenDirectory(record, directory);
    return directory;
}

struct T_NtfsErrorText
{
    int code;
    NtfsMessage text;
};

// Searched in order by getErrorText; codes not listed fall back to the base driver's texts.
static const T_NtfsErrorText kTexts[] = {
    { kNtfsBadBootSector, msgNtfsBadBootSector },
    { kNtfsBadRecordSize, msgNtfsBadRecordSize },
    { kNtfsBadMftCluster, msgNtfsBadMftCluster },
    { kNtfsBadVolumeName, msgNtfsBadVolumeName },
    { kNtfsBadVersion, msgNtfsBadVersion },
    { kNtfsBadVolumeInformation, msgNtfsBadVolumeInformation },
    { kNtfsAttributeNotFound, msgNtfsAttributeNotFound },
    { kNtfsEncrypted, msgNtfsEncrypted },
    { kNtfsEncryptedOrCompressed, msgNtfsEncryptedOrCompressed },
    { kNtfsMftWithoutData, msgNtfsMftWithoutData },
    { kNtfsMftFirstRun, msgNtfsMftFirstRun },
    { kNtfsMftSparse, msgNtfsMftSparse },
    { kNtfsBadFixup, msgNtfsBadFixup },
    { kNtfsReadNotReady, msgNtfsReadNotReady },
    { kNtfsWriteNotReady, msgNtfsWriteNotReady },
    { kNtfsEntrySizeMismatch, msgNtfsEntrySizeMismatch },
    { kNtfsBadRecordHeader, msgNtfsBadRecordHeader },
    { kNtfsRecordTooFull, msgNtfsRecordTooFull },
    { kNtfsNoFileName, msgNtfsNoFileName },
    { kNtfsPresenceMismatch, msgNtfsPresenceMismatch },
    { kNtfsBadIndexHeader, msgNtfsBadIndexHeader },
    { kNtfsBadIndexSize, msgNtfsBadIndexSize },
    { kNtfsBadIndexBitmap, msgNtfsBadIndexBitmap },
    { kNtfsBadIndexEntry, msgNtfsBadIndexEntry },
    { kNtfsIndexOverflow, msgNtfsIndexOverflow },
    { kNtfsBadIndexList, msgNtfsBadIndexList },
    { kNtfsBadIndexDefinition, msgNtfsBadIndexDefinition },
    { kNtfsBadIndexRoot, msgNtfsBadIndexRoot },
    { kNtfsDirectoryWrite, msgNtfsDirectoryWrite },
    { kNtfsRunsEmpty, msgNtfsRunsEmpty },
    { kNtfsRunSize, msgNtfsRunSize },
    { kNtfsRunClusters, msgNtfsRunClusters },
    { kNtfsAttributeSize, msgNtfsAttributeSize },
    { kNtfsAttributeDefinition, msgNtfsAttributeDefinition },
    { kNtfsAttributeTooBig, msgNtfsAttributeTooBig },
    { kNtfsWrongType, msgNtfsWrongType },
    { kNtfsRunsShort, msgNtfsRunsShort },
    { kNtfsInitializedSize, msgNtfsInitializedSize },
    { kNtfsMftName, msgNtfsMftName },
    { kNtfsMftMirrName, msgNtfsMftMirrName },
    { kNtfsBitmapName, msgNtfsBitmapName },
    { kNtfsBitmapResident, msgNtfsBitmapResident },
    { kNtfsBitmapSparse, msgNtfsBitmapSparse },
    { kNtfsBitmapSize, msgNtfsBitmapSize },
    { kNtfsAttributeList, msgNtfsAttributeList },
    { kNtfsDataSize, msgNtfsDataSize },
    { kNtfsSystemRecord, msgNtfsSystemRecord },
    { kNtfsBadClusName, msgNtfsBadClusName },
    { kNtfsBadClusContent, msgNtfsBadClusContent },
    { kNtfsCompressedSize, msgNtfsCompressedSize },
    { kNtfsInflatedSize, msgNtfsInflatedSize },
    { kNtfsCompressedContent, msgNtfsCompressedContent },
    { kNtfsCompressionUnit, msgNtfsCompressionUnit },
    { kNtfsInflatedTooBig, msgNtfsInflatedTooBig },
    { kNtfsMftContent, msgNtfsMftContent },
};

const char* NTFS_Driver::getErrorText()
{
    for (const T_NtfsErrorText& entry : kTexts)
        if (entry.code == errorCode)
            return messageText(entry.text);
    return Driver::getErrorText();
}
