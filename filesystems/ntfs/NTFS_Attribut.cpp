// NTFS_Attribut.cpp -- building attributes from record bytes, and what
// resident and non-resident attributes share.
#include "filesystems/ntfs/NTFS_Attribut.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_AttributNonResident.h"
#include "filesystems/ntfs/NTFS_AttributResident.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "imaging/streams/LittleEndian.h"

NTFS_Attribut* NTFS_Attribut::build(const unsigned char* bytes, size_t left, NTFS_MFT* record,
                                    bool* end)
{
    *end = false;
    // The end marker is checked before the length test, because it can stand in the last four
    // bytes of a record where no full header fits; left > 3 makes sure those four bytes can be
    // read.
    if (left > 3 && readLe32(bytes) == kAttrEnd) {
        *end = true;
        return nullptr;
    }
    // The left <= 15 test comes first, so the length field is only read once 16 bytes are known to
    // be there. The length must cover the 16 bytes of header read later (flags at 12, id at 14)
    // and must not pass the record's bytes in use.
    if (left <= 15 || readLe32(bytes + 4) <= 15 || readLe32(bytes + 4) > left) {
        record->driver->setError(kNtfsAttributeSize);
        return nullptr;
    }
    size_t length = readLe32(bytes + 4);
    // A name must lie inside the attribute before anything copies it.
    uint64_t nameEnd = uint64_t(readLe16(bytes + 10)) + 2 * uint64_t(bytes[9]);
    if (bytes[9] != 0 && nameEnd > length) {
        record->driver->setError(kNtfsAttributeDefinition);
        return nullptr;
    }
    bool failed = false;
    NTFS_Attribut* attribute;
    // Each subclass constructor sets the driver's error itself and reports through failed. The
    // object is deleted here in either case, which frees the copy the base constructor made.
    if (bytes[8] != 0)
        attribute = new NTFS_AttributNonResident(bytes, length, record, &failed);
    else
        attribute = new NTFS_AttributResident(bytes, length, record, &failed);
    if (failed) {
        delete attribute;
        return nullptr;
    }
    return attribute;
}

// The copy starts with capacity equal to length; resizeHeader is what grows it.
NTFS_Attribut::NTFS_Attribut(const unsigned char* source, size_t length, NTFS_MFT* holder)
    : bytes(static_cast<unsigned char*>(allocMemory(length))), capacity(length), record(holder)
{
    memcpy(bytes, source, length);
}

NTFS_Attribut::~NTFS_Attribut()
{
    free(bytes);
}

NTFS_Driver* NTFS_Attribut::driver() const
{
    return record->driver;
}

// These defaults give 0 for the lowest VCN and the span, and ignore setLowestVcn, for any subclass
// that keeps them.
uint64_t NTFS_Attribut::getLowestVcn()
{
    return 0;
}

uint64_t NTFS_Attribut::getClusterSpan()
{
    return 0;
}

void NTFS_Attribut::setLowestVcn(uint64_t)
{
}

void NTFS_Attribut::clearCompression()
{
    // Only the flag bits change here; the non-resident override also removes the compressed-size
    // field.
    writeLe16(bytes + 12, uint16_t(getFlags() & ~(kAttrCompressed | kAttrSparse)));
}

void NTFS_Attribut::resizeHeader(size_t length)
{
    // Rounds up to a multiple of 8, e.g. 0x4D becomes 0x50. Rounding above 0xFFFFFFF8 would carry
    // past 32 bits, so such a length is kept as it is.
    if (length <= 0xFFFFFFF8)
        length = (length + 7) & ~size_t(7);
    if (length > capacity) {
        bytes = static_cast<unsigned char*>(reallocMemory(bytes, length));
        // Zeroing the new tail keeps every byte up to the new length defined when the record is
        // written back.
        memset(bytes + capacity, 0, length - capacity);
        capacity = length;
    }
    writeLe32(bytes + 4, uint32_t(length));
}

uint32_t NTFS_Attribut::getType() const
{
    return readLe32(bytes);
}

uint32_t NTFS_Attribut::getLength() const
{
    return readLe32(bytes + 4);
}

uint16_t NTFS_Attribut::getFlags() const
{
    return readLe16(bytes + 12);
}

uint16_t NTFS_Attribut::getId() const
{
    return readLe16(bytes + 14);
}

bool NTFS_Attribut::isNonResident() const
{
    return bytes[8] != 0;
}

bool NTFS_Attribut::isCompressedOrSparse() const
{
    return (getFlags() & (kAttrCompressed | kAttrSparse)) != 0;
}

bool NTFS_Attribut::isEncryptedData() const
{
    return getType() == kAttrData && (getFlags() & kAttrEncrypted) != 0;
}

const unsigned char* NTFS_Attribut::getName(size_t* nameBytes) const
{
    *nameBytes = 2 * size_t(bytes[9]);
    // bytes[9] counts UTF-16 units, so the byte length is twice it. nameBytes is set to 0 even
    // when there is no name.
    if (bytes[9] == 0)
        return nullptr;
    return bytes + readLe16(bytes + 10);
}

bool NTFS_Attribut::matches(uint32_t type, const unsigned char* name, size_t nameBytes) const
{
    if (getType() != type)
        return false;
    size_t ownBytes = 0;
    const unsigned char* own = getName(&ownBytes);
    // A null name counts as empty, so it matches only unnamed attributes, whatever nameBytes says.
    if (name == nullptr)
        nameBytes = 0;
    if (ownBytes != nameBytes)
        return false;
    // memcmp compares byte by byte, so names match only with exactly the same case.
    return nameBytes == 0 || memcmp(own, name, nameBytes) == 0;
}

unsigned char* NTFS_Attribut::readWhole(size_t* size)
{
    *size = 0;
    uint64_t dataSize = getDataSize();
    if (dataSize == 0)
        return nullptr;
    // Whole reads are for metadata, which never outgrows the volume: a
    // larger size comes from a damaged header and must not size a buffer.
    NTFS_Driver* ntfs = driver();
    uint64_t volumeBytes = ntfs->getClusterCount() * ntfs->getClusterSize();
    // The 4 GiB bound applies to every attribute; the volume bound applies only to non-resident
    // ones. For example, 1,000,000 clusters of 4096 bytes allow about 4.1 GB.
    if (dataSize > 0xFFFFFFFF || (isNonResident() && dataSize > volumeBytes)) {
        ntfs->setError(EFBIG);
        return nullptr;
    }
    unsigned char* content = static_cast<unsigned char*>(allocMemory(size_t(dataSize)));
    size_t got = read(0, size_t(dataSize), content);
    // A short read frees the buffer, so the caller never gets partial content; read has already
    // set the error.
    if (got != dataSize) {
        free(content);
        return nullptr;
    }
    *size = got;
    return content;
}
