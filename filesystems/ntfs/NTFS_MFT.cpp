// NTFS_MFT.cpp -- MFT records: parsing with fixups, attribute lists and
// extension records, lookups, content access, and writing back.
#include "filesystems/ntfs/NTFS_MFT.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_AttributNonResident.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsFixups.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

// The update sequence array and the first attribute may not start before this offset, and
// bytesInUse may not be smaller than it.
static const size_t kHeaderEnd = 42;        // fields up to the first attribute
// An attribute-list entry has this many fixed bytes, and its name may not start inside them.
static const size_t kListEntryHeader = 26;
// A $FILE_NAME value has this many bytes before its name, and the name's length in units is the
// byte at 64.
static const size_t kFileNameHeader = 66;
// Only the low 48 bits of a file reference give the record number; the high bits are masked off
// before any comparison.
static const uint64_t kReferenceMask = 0xFFFFFFFFFFFFULL;

NTFS_MFT::NTFS_MFT(uint64_t number, NTFS_Driver* owner)
    : recordNumber(number), image(nullptr), imageSize(0), driver(owner), baseRecord(nullptr),
      dosAttributes(0), dataSizeChanged(false), dosAttributesChanged(false),
      compressionCleared(false)
{
}

NTFS_MFT::~NTFS_MFT()
{
    // The lookup list points into this record's and the extensions'
    // attributes: it goes first.
    lookupList.removeAll();
    attributes.removeAll();
    extensionRecords.removeAll();
    free(image);
}

// Parse failures go through here too, and fromImage returns null afterwards, so no caller keeps
// the pointer.
void NTFS_MFT::release()
{
    delete this;
}

// Once the image is read, fromImage takes ownership of it, even when the parse fails.
NTFS_MFT* NTFS_MFT::open(uint64_t number, NTFS_Driver* driver, bool* failed)
{
    size_t size = 0;
    unsigned char* image = driver->readMftRecord(number, &size);
    if (image == nullptr) {
        *failed = true;
        return nullptr;
    }
    return fromImage(number, image, size, nullptr, driver, failed);
}

NTFS_MFT* NTFS_MFT::openExtension(uint64_t number, NTFS_MFT* base, size_t recordSize,
                                  NTFS_Driver* driver, bool* failed)
{
    unsigned char* image = nullptr;
    size_t size = recordSize;
    // $MFT's own extension records are read through the runs of its data
    // known so far: the driver cannot find them without those runs.
    if (base->recordNumber == 0) {
        image = static_cast<unsigned char*>(allocMemory(recordSize));
        // The record sits at number times recordSize in $MFT's data, so record 30 of 1024-byte
        // records is read at offset 30720.
        size_t got = base->readAttribute(kAttrData, nullptr, 0, number * recordSize, recordSize,
                                         image);
        // A short read drops the buffer and falls back to the driver's own read.
        if (got != recordSize) {
            free(image);
            image = nullptr;
        }
    }
    if (image == nullptr)
        image = driver->readMftRecord(number, &size);
    if (image == nullptr) {
        *failed = true;
        return nullptr;
    }
    return fromImage(number, image, size, base, driver, failed);
}

// The destructor frees the image, so a record that fails to parse releases the image along with
// itself.
NTFS_MFT* NTFS_MFT::fromImage(uint64_t number, unsigned char* image, size_t size,
                              NTFS_MFT* base, NTFS_Driver* driver, bool* failed)
{
    NTFS_MFT* record = new NTFS_MFT(number, driver);
    record->image = image;
    record->imageSize = size;
    record->baseRecord = base;
    *failed = !record->parse();
    if (*failed) {
        record->release();
        return nullptr;
    }
    return record;
}

NTFS_MFT* NTFS_MFT::base()
{
    return baseRecord != nullptr ? baseRecord : this;
}

uint32_t NTFS_MFT::getBytesAllocated() const
{
    return readLe32(image + 28);
}

bool NTFS_MFT::isDirectory() const
{
    return (readLe16(image + 22) & 0x02) != 0;
}

uint16_t NTFS_MFT::getUsn() const
{
    // The word at 4 is the offset of the update sequence array, and its first word is the sequence
    // number.
    return readLe16(image + readLe16(image + 4));
}

bool NTFS_MFT::parse()
{
    size_t size = imageSize;
    // For example, a 1024-byte record must then also declare usaCount 3 and bytesAllocated 1024,
    // with bit 0x01 of the flags at 22 set.
    if (size < 512 || size % 512 != 0 || memcmp(image, "FILE", 4) != 0) {
        driver->setError(kNtfsBadRecordHeader);
        return false;
    }
    uint32_t usaOffset = readLe16(image + 4);
    uint32_t usaCount = readLe16(image + 6);
    uint32_t firstAttribute = readLe16(image + 20);
    uint32_t bytesInUse = readLe32(image + 24);
    uint32_t bytesAllocated = readLe32(image + 28);
    if (usaOffset + 2 * usaCount > firstAttribute || usaOffset < kHeaderEnd ||
        usaCount != size / 512 + 1 || bytesInUse > bytesAllocated || bytesInUse < kHeaderEnd ||
        bytesAllocated != size || (readLe16(image + 22) & 0x01) == 0 ||
        firstAttribute < kHeaderEnd || firstAttribute >= bytesInUse) {
        driver->setError(kNtfsBadRecordHeader);
        return false;
    }
    // Fixups must be applied before any attribute is read, because the last word of each 512-byte
    // block holds the sequence number instead of data until then.
    if (!applyFixups(image, readLe16(image + usaOffset), image + usaOffset + 2, size / 512)) {
        driver->setError(kNtfsBadFixup);
        return false;
    }

    NTFS_Attribut* list = nullptr;
    for (size_t position = firstAttribute;;) {
        bool end = false;
        // The builder sees only the bytes up to bytesInUse, and it reports the end marker through
        // end rather than by returning null.
        NTFS_Attribut* attribute =
            NTFS_Attribut::build(image + position, bytesInUse - position, this, &end);
        if (end)
            break;
        if (attribute == nullptr)
            return false;
        attributes.add(attribute);
        position += attribute->getLength();
        if (attribute->getType() != kAttrAttributeList)
            continue;
        // Only one list is accepted, only in a base record, and only starting at VCN 0.
        if (list != nullptr || baseRecord != nullptr || attribute->getLowestVcn() != 0) {
            driver->setError(kNtfsMftContent);
            return false;
        }
        list = attribute;
        bool failed = false;
        // The list enters the lookup list first, at position 0, ahead of everything it names.
        if (!addToLookupList(list, 0, &failed)) {
            driver->setError(kNtfsMftContent);
            return false;
        }
    }
    if (list != nullptr && !loadAttributeList(list))
        return false;
    // An extension record stops here, because only the base record keeps a lookup list and
    // extensions are searched through it.
    if (baseRecord != nullptr)
        return true;
    // Attributes the list already placed are refused as duplicates without failed being set, so
    // this loop only appends attributes that no list names; a record without a list gets all of
    // them in record order, its own first and then each extension's.
    for (size_t r = 0; r <= extensionRecords.getSize(); ++r) {
        T_AttributeList& from = r == 0 ? static_cast<T_AttributeList&>(attributes)
                                       : extensionRecords[r - 1]->attributes;
        for (size_t i = 0; i < from.getSize(); ++i) {
            bool failed = false;
            addToLookupList(from[i], lookupList.getSize(), &failed);
            if (failed)
                return false;
        }
    }
    return true;
}

bool NTFS_MFT::loadAttributeList(NTFS_Attribut* list)
{
    size_t size = 0;
    unsigned char* content = list->readWhole(&size);
    if (content == nullptr) {
        driver->setError(kNtfsAttributeList);
        return false;
    }
    // The list itself already sits in the lookup list, so positions from the list count on from
    // here.
    size_t start = lookupList.getSize();
    bool ok = true;
    // The unnamed $DATA first: $MFT's later extension records are read
    // through the runs its earlier pieces give.
    for (int walk = 0; walk < 2 && ok; ++walk) {
        size_t index = 0;
        // index counts every entry in both passes, so each attribute is inserted at start plus its
        // place in the list, clamped to the list's end, and the final order follows the list.
        for (size_t position = 0; ok && size - position >= kListEntryHeader; ++index) {
            const unsigned char* entry = content + position;
            size_t length = readLe16(entry + 4);
            size_t nameUnits = entry[6];
            size_t nameOffset = entry[7];
            if (length < kListEntryHeader || length > size - position ||
                (nameUnits != 0 &&
                 (nameOffset < kListEntryHeader || nameOffset + 2 * nameUnits > length))) {
                driver->setError(kNtfsAttributeList);
                ok = false;
                break;
            }
            position += length;
            uint32_t type = readLe32(entry);
            bool unnamedData = type == kAttrData && nameUnits == 0;
            if (unnamedData != (walk == 0))
                continue;

            uint64_t holderNumber = readLe64(entry + 16) & kReferenceMask;
            NTFS_MFT* holder = nullptr;
            if (holderNumber == recordNumber) {
                holder = this;
            } else {
                for (size_t e = 0; e < extensionRecords.getSize(); ++e)
                    if (extensionRecords[e]->recordNumber == holderNumber)
                        holder = extensionRecords[e];
            }
            if (holder == nullptr) {
                bool failed = false;
                // Extensions are opened with this record as their base, so they skip building
                // their own lookup list.
                holder = openExtension(holderNumber, this, imageSize, driver, &failed);
                if (holder == nullptr) {
                    ok = false;
                    break;
                }
                // The extension is added before it is checked, so on a mismatch the destructor
                // still frees it.
                extensionRecords.add(holder);
                // An extension must name this record as its base: a crafted
                // list would otherwise let a write rewrite another file.
                if ((readLe64(holder->image + 32) & kReferenceMask) != recordNumber) {
                    driver->setError(kNtfsAttributeList);
                    ok = false;
                    break;
                }
            }
            const unsigned char* name = nameUnits != 0 ? entry + nameOffset : nullptr;
            NTFS_Attribut* found = nullptr;
            for (size_t a = 0; a < holder->attributes.getSize() && found == nullptr; ++a) {
                NTFS_Attribut* candidate = holder->attributes[a];
                // An entry is matched by attribute id, lowest VCN, type and name, because one
                // holder may carry several pieces of the same attribute.
                if (candidate->getId() == readLe16(entry + 24) &&
                    candidate->getLowestVcn() == readLe64(entry + 8) &&
                    candidate->matches(type, name, 2 * nameUnits))
                    found = candidate;
            }
            if (found == nullptr) {
                driver->setError(kNtfsAttributeList);
                ok = false;
                break;
            }
            bool failed = false;
            if (!addToLookupList(found, start + index, &failed)) {
                // When the attribute was already present, failed stays false and the entry is
                // reported as a bad list instead.
                if (!failed)
                    driver->setError(kNtfsAttributeList);
                ok = false;
            }
        }
    }
    free(content);
    return ok;
}

// The function returns false with failed still false for an extension record or for an attribute
// already present, so callers can tell a skip from an error.
bool NTFS_MFT::addToLookupList(NTFS_Attribut* attribute, size_t position, bool* failed)
{
    *failed = false;
    if (baseRecord != nullptr)
        return false;
    for (size_t i = 0; i < lookupList.getSize(); ++i)
        if (lookupList[i] == attribute)
            return false;
    size_t nameBytes = 0;
    const unsigned char* name = attribute->getName(&nameBytes);
    bool ok = true;
    // Unnamed $FILE_NAME attributes may repeat, once for each name of the file, and each is kept
    // on its own, but only when resident.
    if (attribute->getType() == kAttrFileName && name == nullptr) {
        ok = !attribute->isNonResident();
    } else {
        NTFS_Attribut* existing = nullptr;
        for (size_t i = 0; i < lookupList.getSize() && existing == nullptr; ++i)
            if (lookupList[i]->matches(attribute->getType(), name, nameBytes))
                existing = lookupList[i];
        // A second attribute with the same type and name must be a further non-resident piece, and
        // it is chained to the first piece of that attribute.
        if (existing != nullptr) {
            ok = existing->isNonResident() && attribute->isNonResident();
            if (ok) {
                NTFS_AttributNonResident* first =
                    static_cast<NTFS_AttributNonResident*>(existing);
                if (first->getFirstPiece() != nullptr)
                    first = first->getFirstPiece();
                ok = first->appendPiece(static_cast<NTFS_AttributNonResident*>(attribute), first);
            }
        } else {
            // The first attribute of a type and name must start at VCN 0.
            ok = attribute->getLowestVcn() == 0;
        }
    }
    if (!ok) {
        driver->setError(kNtfsMftContent);
        *failed = true;
        return false;
    }
    lookupList.insert(attribute, position < lookupList.getSize() ? position : lookupList.getSize());
    return true;
}

// Lookups go through the base record's list, so a call on an extension record searches the whole
// file, and the first match in list order wins.
NTFS_Attribut* NTFS_MFT::findAttribute(uint32_t type, const unsigned char* name, size_t nameBytes)
{
    if (type == kAttrEnd) {
        driver->setError(kNtfsWrongType);
        return nullptr;
    }
    T_AttributeList& list = base()->lookupList;
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i]->matches(type, name, nameBytes))
            return list[i];
    return nullptr;
}

// The caller owns the returned list but not the attributes in it.
NTFS_MFT::T_AttributeList* NTFS_MFT::getAttributes(uint32_t type, const unsigned char* name,
                                                   size_t nameBytes)
{
    if (type == kAttrEnd) {
        driver->setError(kNtfsWrongType);
        return nullptr;
    }
    T_AttributeList* found = new T_AttributeList;
    T_AttributeList& list = base()->lookupList;
    for (size_t i = 0; i < list.getSize(); ++i)
        if (list[i]->matches(type, name, nameBytes))
            found->add(list[i]);
    return found;
}

// Each name appears once even when its attribute is split; the name pointers come from the
// attributes, and unnamed attributes give a null name with 0 bytes.
NTFS_MFT::T_NameList* NTFS_MFT::getAttributeNames(uint32_t type)
{
    if (type == kAttrEnd) {
        driver->setError(kNtfsWrongType);
        return nullptr;
    }
    T_NameList* names = new T_NameList;
    T_AttributeList& list = base()->lookupList;
    for (size_t i = 0; i < list.getSize(); ++i) {
        if (list[i]->getType() != type)
            continue;
        size_t nameBytes = 0;
        const unsigned char* name = list[i]->getName(&nameBytes);
        bool known = false;
        for (size_t n = 0; n < names->getSize() && !known; ++n)
            known = (*names)[n].nameBytes == nameBytes &&
                    (nameBytes == 0 || memcmp((*names)[n].name, name, nameBytes) == 0);
        if (!known) {
            T_AttributeName entry = { name, nameBytes };
            names->add(entry);
        }
    }
    return names;
}

// The comparison is of raw UTF-16 bytes, so it is exact and case-sensitive, and non-resident
// $FILE_NAME attributes are skipped.
bool NTFS_MFT::hasName(const unsigned char* name, size_t nameBytes)
{
    T_AttributeList& list = base()->lookupList;
    for (size_t i = 0; i < list.getSize(); ++i) {
        NTFS_Attribut* attribute = list[i];
        if (attribute->getType() != kAttrFileName || attribute->isNonResident())
            continue;
        const unsigned char* bytes = attribute->getBytes();
        // In a resident attribute header, the value's length is at 16 and its offset at 20.
        uint32_t valueLength = readLe32(bytes + 16);
        const unsigned char* value = bytes + readLe16(bytes + 20);
        if (valueLength < kFileNameHeader)
            continue;
        size_t units = value[64];
        // The name must lie inside the content before it is compared.
        if (kFileNameHeader + 2 * units > valueLength || 2 * units != nameBytes)
            continue;
        if (memcmp(value + kFileNameHeader, name, nameBytes) == 0)
            return true;
    }
    return false;
}

bool NTFS_MFT::hasAsciiName(const char* name)
{
    unsigned char wide[64];
    size_t n = strlen(name);
    // The 64-byte buffer holds at most 32 characters, and a longer name is reported as absent.
    if (n > sizeof(wide) / 2)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Each byte becomes one unit with a zero high byte, so "ab" becomes 61 00 62 00.
        wide[2 * i] = (unsigned char)name[i];
        wide[2 * i + 1] = 0;
    }
    return hasName(wide, 2 * n);
}

NTFS_Attribut* NTFS_MFT::contentAttribute(uint32_t type, const unsigned char* name,
                                          size_t nameBytes, bool needed)
{
    // $FILE_NAME is refused because a file can carry several unnamed ones, so one lookup cannot
    // name its content.
    if (type == kAttrFileName || type == kAttrEnd) {
        driver->setError(kNtfsWrongType);
        return nullptr;
    }
    NTFS_Attribut* attribute = findAttribute(type, name, nameBytes);
    // needed decides whether a missing attribute is an error or just a null result.
    if (attribute == nullptr && needed)
        driver->setError(kNtfsAttributeNotFound);
    return attribute;
}

uint64_t NTFS_MFT::getAttributeSize(uint32_t type, const unsigned char* name, size_t nameBytes)
{
    NTFS_Attribut* attribute = contentAttribute(type, name, nameBytes, false);
    return attribute != nullptr ? attribute->getDataSize() : 0;
}

NTFS_DataRunList* NTFS_MFT::getAttributeRuns(uint32_t type, const unsigned char* name,
                                             size_t nameBytes)
{
    NTFS_Attribut* attribute = contentAttribute(type, name, nameBytes, false);
    if (attribute == nullptr) {
        // A missing attribute is reported here as kNtfsWrongType, not as not-found.
        driver->setError(kNtfsWrongType);
        return nullptr;
    }
    return attribute->getRuns();
}

unsigned char* NTFS_MFT::readWholeAttribute(uint32_t type, const unsigned char* name,
                                            size_t nameBytes, size_t* size)
{
    *size = 0;
    NTFS_Attribut* attribute = contentAttribute(type, name, nameBytes, true);
    return attribute != nullptr ? attribute->readWhole(size) : nullptr;
}

size_t NTFS_MFT::readAttribute(uint32_t type, const unsigned char* name, size_t nameBytes,
                               uint64_t offset, size_t count, void* buffer)
{
    NTFS_Attribut* attribute = contentAttribute(type, name, nameBytes, true);
    return attribute != nullptr ? attribute->read(offset, count, buffer) : 0;
}

size_t NTFS_MFT::writeAttributeInPlace(uint32_t type, const unsigned char* name,
                                       size_t nameBytes, uint64_t offset, size_t count,
                                       const void* bytes)
{
    NTFS_Attribut* attribute = contentAttribute(type, name, nameBytes, true);
    return attribute != nullptr ? attribute->writeInPlace(offset, count, bytes) : 0;
}

// The size covers the header up to the first attribute, every attribute, and 8 bytes for the end
// marker, rounded up to 8; a first attribute at 56 with 300 bytes of attributes gives 364, then
// 368.
size_t NTFS_MFT::usedSize(bool cap)
{
    uint64_t used = readLe16(image + 20);
    for (size_t i = 0; i < attributes.getSize(); ++i)
        used += attributes[i]->getLength();
    used = (used + 8 + 7) & ~uint64_t(7);
    if (cap && used > getBytesAllocated())
        used = getBytesAllocated();
    return size_t(used);
}

// The entry of the list that names this attribute: type, id, holding
// record and name; entries that do not match are skipped from position on.
static bool findAttributeListEntry(const unsigned char* list, size_t size, size_t& position,
                                   NTFS_Attribut* attribute, uint64_t holder)
{
    size_t nameBytes = 0;
    const unsigned char* name = attribute->getName(&nameBytes);
    while (size - position >= kListEntryHeader) {
        const unsigned char* entry = list + position;
        size_t length = readLe16(entry + 4);
        size_t units = entry[6];
        // An entry whose length or name falls outside the list ends the search with false, instead
        // of reading past the content.
        bool inside = length >= kListEntryHeader && length <= size - position &&
                      entry[7] + 2 * units <= length;
        if (!inside)
            return false;
        if (readLe32(entry) == attribute->getType() && readLe16(entry + 24) == attribute->getId() &&
            (readLe64(entry + 16) & kReferenceMask) == holder && 2 * units == nameBytes &&
            (nameBytes == 0 || memcmp(entry + entry[7], name, nameBytes) == 0))
            return true;
        position += length;
    }
    return false;
}

// Each attribute in the lookup list must match the list entry at the current position exactly, so
// the lookup order has to equal the list's order; only each entry's lowest VCN at offset 8 is
// rewritten.
bool NTFS_MFT::rewriteAttributeList()
{
    if (baseRecord != nullptr)
        return true;
    NTFS_Attribut* list = findAttribute(kAttrAttributeList, nullptr, 0);
    if (list == nullptr || list->getDataSize() == 0)
        return true;
    size_t size = 0;
    unsigned char* content = list->readWhole(&size);
    if (content == nullptr) {
        driver->setError(kNtfsAttributeList);
        return false;
    }
    size_t position = 0;
    bool ok = true;
    for (size_t i = 0; i < lookupList.getSize() && ok; ++i) {
        NTFS_Attribut* attribute = lookupList[i];
        if (attribute == list)
            continue;
        size_t at = position;
        if (!findAttributeListEntry(content, size, at, attribute,
                                    attribute->getRecord()->recordNumber) ||
            at != position) {
            ok = false;
            break;
        }
        writeLe64(content + position + 8, attribute->getLowestVcn());
        position += readLe16(content + position + 4);
    }
    // Every entry of the list must have been consumed; content left over fails the rewrite.
    if (ok && position != size)
        ok = false;
    if (!ok) {
        driver->setError(kNtfsAttributeList);
    } else if (list->writeInPlace(0, size, content) != size) {
        ok = false;
    }
    free(content);
    return ok;
}

bool NTFS_MFT::write()
{
    int firstError = 0;
    size_t used = usedSize(false);
    uint32_t allocated = getBytesAllocated();
    // A record whose attributes no longer fit fails before anything is written, extensions
    // included.
    if (used > allocated) {
        driver->setError(kNtfsRecordTooFull);
        driver->markModified();
        return false;
    }
    // Each later step still runs after a failure, and only the first error is kept.
    if (!rewriteAttributeList())
        firstError = driver->errorCode;
    if (!updateTimesAndEntries() && firstError == 0)
        firstError = driver->errorCode;
    // Extension records are written before the base record.
    for (size_t e = 0; e < extensionRecords.getSize(); ++e)
        if (!extensionRecords[e]->write() && firstError == 0)
            firstError = driver->errorCode;

    // bytesInUse is updated in the image as well as in the output, so the two stay in step.
    writeLe32(image + 24, uint32_t(used));
    size_t firstAttribute = readLe16(image + 20);
    unsigned char* out = static_cast<unsigned char*>(allocMemory(allocated));
    memset(out, 0, allocated);
    memcpy(out, image, firstAttribute);
    size_t position = firstAttribute;
    for (size_t i = 0; i < attributes.getSize(); ++i) {
        attributes[i]->serialize(out + position);
        position += attributes[i]->getLength();
    }
    // The end marker follows the last attribute, and the rest of the allocated bytes stay zero.
    writeLe32(out + position, kAttrEnd);
    uint32_t usaOffset = readLe16(image + 4);
    // The record is protected again with the sequence number it was read with, over allocated/512
    // blocks.
    protectRecord(out, getUsn(), out + usaOffset + 2, allocated / 512);
    if (!driver->writeMftRecord(recordNumber, out) && firstError == 0)
        firstError = driver->errorCode;
    free(out);
    if (firstError != 0) {
        // The first error is set again because later steps may have overwritten errorCode.
        driver->setError(firstError);
        driver->markModified();
        return false;
    }
    return true;
}
