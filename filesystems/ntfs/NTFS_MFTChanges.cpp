// NTFS_MFTChanges.cpp -- changes of a record's attributes: writing with a
// new size, resident attributes turned non-resident, DOS bits, compressed
// sizes, and keeping $STANDARD_INFORMATION and $FILE_NAME in step.
#include "filesystems/ntfs/NTFS_MFT.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_AttributNonResident.h"
#include "filesystems/ntfs/NTFS_AttributResident.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_Repertoire.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsTime.h"
#include "foundation/Allocation.h"
#include "foundation/Clock.h"
#include "imaging/io/IO_FileRights.h"
#include "imaging/streams/LittleEndian.h"

// The shortest $STANDARD_INFORMATION value accepted here. The times at offsets 8, 16 and 24 and
// the flags word at 32 all lie inside it.
static const size_t kStandardInformationSize = 48;
// A $FILE_NAME value shorter than this is skipped or rejected. Every field touched here (parent at
// 0, times at 16 to 39, sizes at 40 and 48, flags at 56) ends before byte 66.
static const size_t kFileNameHeader = 66;
// The four bits that setDosAttributes controls: 0x01, 0x02, 0x04 and the archive bit 0x20, which
// OR together to 0x27.
static const uint32_t kDosBits = 0x27;
// Cleared from the flags of $STANDARD_INFORMATION and of each $FILE_NAME once compressionCleared
// is set.
static const uint32_t kCompressedAndSparse = 0xA00;
static const uint32_t kArchive = 0x20;
// Records below this number never receive the automatic archive bit in updateTimesAndEntries.
static const uint64_t kFirstUserRecord = 16;
// Keeps the low 48 bits of a 64-bit parent reference and drops the top 16, so references to the
// same directory compare equal.
static const uint64_t kRecordMask = 0xFFFFFFFFFFFFull;

// A null name and a zero length both count as unnamed, so only the file's main stream drives the
// size and compression flags below.
static bool isUnnamedData(uint32_t type, const unsigned char* name, size_t nameBytes)
{
    return type == kAttrData && (name == nullptr || nameBytes == 0);
}

// Finds the attribute through contentAttribute and writes to it. If a resident attribute runs out
// of room, it is converted by makeNonResident and the same write is retried from the same offset.
size_t NTFS_MFT::writeAttribute(uint32_t type, const unsigned char* name, size_t nameBytes,
                                uint64_t offset, size_t count, const void* bytes)
{
    NTFS_Attribut* attribute = contentAttribute(type, name, nameBytes, true);
    if (attribute == nullptr)
        return 0;
    bool unnamedData = isUnnamedData(type, name, nameBytes);
    // Only the unnamed stream's sizes are mirrored into $FILE_NAME and the parent entries. So only
    // this stream marks the base record for updateTimesAndEntries.
    if (unnamedData)
        base()->dataSizeChanged = true;
    // Rewritten from its start, a compressed or sparse stream becomes
    // plain, unless other streams of its type keep the record's state.
    if (offset == 0 && attribute->isCompressedOrSparse()) {
        T_NameList* names = getAttributeNames(type);
        // alone is true only when this type has exactly one distinct name. A failed name lookup
        // (null) counts as not alone, so compression is left set.
        bool alone = names != nullptr && names->getSize() == 1;
        delete names;
        if (alone) {
            // The bitmap must be available before compression is cleared. If it is not, nothing
            // has changed yet and 0 is returned.
            if (!driver->ensureBitmap(true))
                return 0;
            attribute->clearCompression();
            if (unnamedData)
                base()->compressionCleared = true;
        }
    }
    size_t written = attribute->write(offset, count, bytes);
    // A resident write that stops short with kNtfsAttributeTooBig means the record is full. The
    // attribute is then converted and the whole count is written again into the non-resident copy.
    if (!attribute->isNonResident() && written < count &&
        driver->errorCode == kNtfsAttributeTooBig) {
        if (makeNonResident(attribute))
            written = attribute->write(offset, count, bytes);
        else if (driver->errorCode != ENOSPC)
            driver->setError(kNtfsAttributeTooBig);
    }
    return written;
}

// Truncates by writing 0 bytes at offset 0, which makes the size 0. The returned count is 0
// whether or not the write works, so success is judged by errorCode alone. The caller's earlier
// code is restored only when the call succeeds.
bool NTFS_MFT::truncateAttribute(uint32_t type, const unsigned char* name, size_t nameBytes)
{
    int before = driver->errorCode;
    driver->errorCode = 0;
    writeAttribute(type, name, nameBytes, 0, 0, nullptr);
    bool ok = driver->errorCode == 0;
    if (ok)
        driver->errorCode = before;
    return ok;
}

// Reads the whole $STANDARD_INFORMATION value, replaces the DOS bits of its flags word at offset
// 32, and writes it back in place at the same size.
bool NTFS_MFT::setDosAttributes(const IO_FileRights* rights)
{
    size_t size = 0;
    unsigned char* information =
        readWholeAttribute(kAttrStandardInformation, nullptr, 0, &size);
    if (information == nullptr || size < kStandardInformationSize) {
        free(information);
        driver->setError(kNtfsAttributeSize);
        return false;
    }
    bool readOnly = false, hidden = false, system = false, archive = false;
    rights->getDos(&readOnly, &hidden, &system, &archive);
    // Other flag bits are kept. For example, flags 0x821 with only hidden requested becomes 0x800
    // | 0x02 = 0x802.
    uint32_t flags = readLe32(information + 32) & ~kDosBits;
    // Read-only is never set on a directory.
    if (readOnly && !base()->isDirectory())
        flags |= 0x01;
    if (hidden)
        flags |= 0x02;
    if (system)
        flags |= 0x04;
    if (archive)
        flags |= kArchive;
    writeLe32(information + 32, flags);
    bool ok = writeAttributeInPlace(kAttrStandardInformation, nullptr, 0, 0, size, information) ==
              size;
    free(information);
    if (ok) {
        // The bits are kept on the base record so that updateTimesAndEntries and the parent
        // directory entries can pick them up.
        base()->dosAttributesChanged = true;
        base()->dosAttributes = flags & kDosBits;
    }
    return ok;
}

bool NTFS_MFT::addCompressedSize(NTFS_Attribut* attribute, int64_t delta)
{
    // A resident attribute has no compressed size, so it succeeds unchanged.
    if (!attribute->isNonResident())
        return true;
    NTFS_AttributNonResident* piece = static_cast<NTFS_AttributNonResident*>(attribute);
    if (!piece->addCompressedSize(delta))
        return false;
    size_t nameBytes = 0;
    const unsigned char* name = attribute->getName(&nameBytes);
    // A zero delta leaves dataSizeChanged as it was.
    if (delta != 0 && isUnnamedData(attribute->getType(), name, nameBytes))
        base()->dataSizeChanged = true;
    return true;
}

bool NTFS_MFT::makeNonResident(NTFS_Attribut*& attribute)
{
    // The conversion must be done by the record whose image holds the attribute, so the call is
    // forwarded to that record.
    NTFS_MFT* holder = attribute->getRecord();
    if (holder != this)
        return holder->makeNonResident(attribute);
    // Returns false when the attribute is already non-resident or its type must stay resident.
    if (attribute->isNonResident() || !driver->mayBeNonResident(attribute->getType()))
        return false;
    // Each index stays at its list size when the attribute is missing from that list, and the test
    // below then refuses the conversion.
    size_t index = attributes.getSize();
    for (size_t i = 0; i < attributes.getSize(); ++i)
        if (attributes[i] == attribute)
            index = i;
    T_AttributeList& lookup = base()->lookupList;
    size_t lookupIndex = lookup.getSize();
    for (size_t i = 0; i < lookup.getSize(); ++i)
        if (lookup[i] == attribute)
            lookupIndex = i;
    if (index == attributes.getSize() || lookupIndex == lookup.getSize())
        return false;

    NTFS_AttributResident* resident = static_cast<NTFS_AttributResident*>(attribute);
    size_t length = 0;
    unsigned char* header = resident->buildNonResidentHeader(&length);
    if (header == nullptr)
        return false;
    uint64_t allocated = getBytesAllocated();
    // The conversion goes ahead only when the record's need has reached its allocation and the new
    // header fits in the space the resident attribute frees. For example, with 1024 bytes
    // allocated, capped use 1024 and an attribute 600 bytes long, the header must be under 600
    // bytes.
    if (usedSize(false) < allocated ||
        length >= allocated + attribute->getLength() - usedSize(true)) {
        free(header);
        return false;
    }
    bool failed = false;
    NTFS_AttributNonResident* replacement =
        new NTFS_AttributNonResident(header, length, this, &failed);
    free(header);
    // A replacement that fails to build is deleted before either list has been touched.
    if (failed) {
        delete replacement;
        return false;
    }
    size_t size = resident->getValueLength();
    // The buffer is size + 1 bytes, so an empty value still gets one byte.
    unsigned char* content = static_cast<unsigned char*>(allocMemory(size + 1));
    memcpy(content, resident->getBytes() + resident->getValueOffset(), size);

    // The cells are swapped in place: no hook runs, the old attribute stays
    // owned here until the copy is known to be complete.
    attributes[index] = replacement;
    lookup[lookupIndex] = replacement;
    // An empty value needs no write. Otherwise the full content must land, or both cells are put
    // back and the replacement is truncated and deleted.
    bool ok = size == 0 || replacement->write(0, size, content) == size;
    free(content);
    if (!ok) {
        // The failing write's code is saved because the cleanup write, which truncates the
        // replacement to 0, may overwrite it.
        int code = driver->errorCode;
        replacement->write(0, 0, nullptr);
        attributes[index] = attribute;
        lookup[lookupIndex] = attribute;
        delete replacement;
        driver->setError(code);
        return false;
    }
    size_t nameBytes = 0;
    const unsigned char* name = attribute->getName(&nameBytes);
    // An unnamed stream that was compressed or sparse and comes back plain marks
    // compressionCleared, so the flag words follow the change.
    if (attribute->isCompressedOrSparse() && !replacement->isCompressedOrSparse() &&
        isUnnamedData(attribute->getType(), name, nameBytes))
        base()->compressionCleared = true;
    // The old attribute is deleted only after both cells point to the replacement. The caller's
    // pointer then moves to the replacement through the reference.
    delete attribute;
    attribute = replacement;
    return true;
}

// The entries of record in every directory that names it, each directory
// once; the record's own number counts as done, the root being its own
// parent. Answers the first failure's code, 0 when all went well.
static int updateParentEntries(NTFS_MFT* record, uint64_t dataSize, uint64_t storedSize,
                               uint64_t now)
{
    NTFS_Driver* driver = record->driver;
    BasicArray<uint64_t, uint64_t const> done;
    done.add(record->recordNumber);
    int firstError = 0;
    for (size_t i = 0; i < record->lookupList.getSize(); ++i) {
        NTFS_Attribut* attribute = record->lookupList[i];
        // Non-resident $FILE_NAME attributes and values under 66 bytes are skipped without any
        // error.
        if (attribute->getType() != kAttrFileName || attribute->isNonResident())
            continue;
        NTFS_AttributResident* name = static_cast<NTFS_AttributResident*>(attribute);
        if (name->getValueLength() < kFileNameHeader)
            continue;
        // Masking keeps only the record number. So a long name and a DOS name under the same
        // directory update that directory once.
        uint64_t parent = readLe64(name->getBytes() + name->getValueOffset()) & kRecordMask;
        bool seen = false;
        for (size_t n = 0; n < done.getSize() && !seen; ++n)
            seen = done[n] == parent;
        if (seen)
            continue;
        done.add(parent);
        Repertoire_Driver* directory = driver->openDirectoryById(parent);
        if (directory == nullptr) {
            // Only the first failure's code is kept, and the loop goes on so the other directories
            // are still updated.
            if (firstError == 0)
                firstError = driver->errorCode;
            continue;
        }
        NTFS_Repertoire* entries = static_cast<NTFS_Repertoire*>(directory);
        if (!entries->updateEntry(record->recordNumber, record->dataSizeChanged, dataSize,
                                  storedSize, record->dosAttributesChanged, record->dosAttributes,
                                  record->compressionCleared, now) &&
            firstError == 0)
            firstError = driver->errorCode;
        // The directory writes its patched entries when it is closed, so a failed close counts as
        // a failure too.
        if (!driver->closeDriverDirectory(&directory) && firstError == 0)
            firstError = driver->errorCode;
    }
    return firstError;
}

// One time for every field, taken once.
bool NTFS_MFT::updateTimesAndEntries()
{
    // Extension records return at once, because the pending flags live on the base record. A base
    // record with nothing pending also returns.
    if (baseRecord != nullptr || !(dataSizeChanged || dosAttributesChanged || compressionCleared))
        return true;
    uint64_t now = unixToNtfsTime(currentTime());
    bool stamp = driver->updateTimes;
    int firstError = 0;

    uint32_t setBits = 0;
    uint32_t clearBits = 0;
    // setBits and clearBits are applied the same way to $STANDARD_INFORMATION and to every
    // $FILE_NAME.
    if (compressionCleared)
        clearBits |= kCompressedAndSparse;
    if (dosAttributesChanged) {
        clearBits |= kDosBits;
        setBits |= dosAttributes;
    } else if (!isDirectory() && recordNumber >= kFirstUserRecord) {
        setBits |= kArchive;
    }

    // A size change alone, with no time stamping, skips $STANDARD_INFORMATION, since the sizes
    // here go into $FILE_NAME.
    if (stamp || dosAttributesChanged || compressionCleared) {
        size_t size = 0;
        unsigned char* information =
            readWholeAttribute(kAttrStandardInformation, nullptr, 0, &size);
        // A missing or short value is passed over here without an error.
        if (information != nullptr && size >= kStandardInformationSize) {
            if (stamp) {
                // Offsets 8, 16 and 24 receive the new time. The time field at offset 0 is left
                // alone.
                writeLe64(information + 8, now);
                writeLe64(information + 16, now);
                writeLe64(information + 24, now);
            }
            writeLe32(information + 32, (readLe32(information + 32) & ~clearBits) | setBits);
            if (writeAttributeInPlace(kAttrStandardInformation, nullptr, 0, 0, size,
                                      information) != size)
                firstError = driver->errorCode;
        }
        free(information);
    }

    uint64_t dataSize = 0;
    uint64_t storedSize = 0;
    // The sizes come from the unnamed $DATA. If it is absent, both stay 0 and 0 is still written.
    if (dataSizeChanged) {
        NTFS_Attribut* data = findAttribute(kAttrData, nullptr, 0);
        if (data != nullptr) {
            dataSize = data->getDataSize();
            storedSize = data->getStoredSize();
        }
    }

    // Counts the resident $FILE_NAME attributes. A record with none fails with kNtfsNoFileName and
    // skips the parent update.
    size_t names = 0;
    for (size_t i = 0; i < lookupList.getSize(); ++i) {
        NTFS_Attribut* attribute = lookupList[i];
        if (attribute->getType() != kAttrFileName || attribute->isNonResident())
            continue;
        ++names;
        NTFS_AttributResident* name = static_cast<NTFS_AttributResident*>(attribute);
        size_t size = name->getValueLength();
        if (size < kFileNameHeader) {
            if (firstError == 0)
                firstError = kNtfsAttributeSize;
            continue;
        }
        // Each value is copied, patched at offsets 40 and 48 (sizes), 16, 24 and 32 (times) and 56
        // (flags), then written back in place at the same length. The time at offset 8 is not
        // touched.
        unsigned char* value = static_cast<unsigned char*>(allocMemory(size));
        memcpy(value, name->getBytes() + name->getValueOffset(), size);
        if (dataSizeChanged) {
            writeLe64(value + 40, storedSize);
            writeLe64(value + 48, dataSize);
        }
        if (stamp) {
            writeLe64(value + 16, now);
            writeLe64(value + 24, now);
            writeLe64(value + 32, now);
        }
        writeLe32(value + 56, (readLe32(value + 56) & ~clearBits) | setBits);
        if (name->writeInPlace(0, size, value) != size && firstError == 0)
            firstError = driver->errorCode;
        free(value);
    }
    if (names == 0 && firstError == 0)
        firstError = kNtfsNoFileName;
    // Parents are updated even after an earlier failure, but only the first error code is
    // reported.
    if (names != 0) {
        int code = updateParentEntries(this, dataSize, storedSize, now);
        if (firstError == 0)
            firstError = code;
    }
    // On any failure the three pending flags stay set, so a later call redoes the whole update.
    if (firstError != 0) {
        driver->setError(firstError);
        return false;
    }
    dataSizeChanged = false;
    dosAttributesChanged = false;
    compressionCleared = false;
    return true;
}
