// NTFS_AttributResident.cpp -- attributes held inside their record.
#include "filesystems/ntfs/NTFS_AttributResident.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// Bytes of the resident header that come before the name and the value.
static const size_t kResidentHeader = 24;

NTFS_AttributResident::NTFS_AttributResident(const unsigned char* source, size_t length,
                                             NTFS_MFT* holder, bool* failed)
    : NTFS_Attribut(source, length, holder)
{
    *failed = false;
    if (length < kResidentHeader) {
        driver()->setError(kNtfsAttributeSize);
        *failed = true;
        return;
    }
    // The value must lie within length, after the header. A name must lie between the header and
    // the value. Otherwise failed is set with kNtfsAttributeDefinition.
    uint64_t valueOffset = getValueOffset();
    uint64_t valueEnd = valueOffset + getValueLength();
    size_t nameBytes = 0;
    bool named = getName(&nameBytes) != nullptr;
    uint64_t nameOffset = readLe16(bytes + 10);
    if (valueOffset < kResidentHeader || valueEnd > length ||
        (named && (nameOffset < kResidentHeader || nameOffset + nameBytes > valueOffset))) {
        driver()->setError(kNtfsAttributeDefinition);
        *failed = true;
    }
}

uint32_t NTFS_AttributResident::getValueLength() const
{
    return readLe32(bytes + 16);
}

uint16_t NTFS_AttributResident::getValueOffset() const
{
    return readLe16(bytes + 20);
}

size_t NTFS_AttributResident::serializedLength()
{
    return size_t(getValueOffset()) + getValueLength();
}

void NTFS_AttributResident::serialize(unsigned char* out)
{
    memcpy(out, bytes, getLength());
}

uint64_t NTFS_AttributResident::getDataSize()
{
    return getValueLength();
}

uint64_t NTFS_AttributResident::getInitializedSize()
{
    return getValueLength();
}

uint64_t NTFS_AttributResident::getStoredSize()
{
    // Rounded up to 8 bytes: a 13-byte value stores 16.
    return (uint64_t(getValueLength()) + 7) & ~uint64_t(7);
}

uint64_t NTFS_AttributResident::getAllocatedSize()
{
    return getStoredSize();
}

// Only the value length is written; the second argument is ignored, as a resident value has no
// separate initialized size.
void NTFS_AttributResident::setSizes(uint64_t dataSize, uint64_t)
{
    writeLe32(bytes + 16, uint32_t(dataSize));
}

NTFS_DataRunList* NTFS_AttributResident::getRuns()
{
    // A new empty list on each call, since a resident attribute has no runs.
    return new NTFS_DataRunList;
}

size_t NTFS_AttributResident::read(uint64_t offset, size_t count, void* buffer)
{
    if (isEncryptedData()) {
        driver()->setError(kNtfsEncrypted);
        return 0;
    }
    uint64_t length = getValueLength();
    // An offset equal to the length is allowed and reads 0 bytes.
    if (offset > length) {
        driver()->setError(kIoReadAfterEnd);
        return 0;
    }
    size_t n = count < length - offset ? count : size_t(length - offset);
    memcpy(buffer, bytes + getValueOffset() + offset, n);
    return n;
}

size_t NTFS_AttributResident::writeInPlace(uint64_t offset, size_t count, const void* source)
{
    if (isEncryptedData()) {
        driver()->setError(kNtfsEncrypted);
        return 0;
    }
    uint64_t length = getValueLength();
    // Never grows the value: the whole range must already lie inside it.
    if (offset >= length || count > length - offset) {
        driver()->setError(kIoModifyAfterEnd);
        return 0;
    }
    memcpy(bytes + getValueOffset() + offset, source, count);
    return count;
}

size_t NTFS_AttributResident::write(uint64_t offset, size_t count, const void* source)
{
    if (isEncryptedData()) {
        driver()->setError(kNtfsEncrypted);
        return 0;
    }
    if (offset > getValueLength()) {
        driver()->setError(kIoWriteAfterEnd);
        return 0;
    }
    uint64_t valueOffset = getValueOffset();
    // The attribute length needed, rounded up to 8. Example: value offset 24, offset 10, count 5
    // give 39, so 40.
    uint64_t wanted = (offset + valueOffset + count + 7) & ~uint64_t(7);
    uint64_t current = getLength();
    uint64_t allocated = record->getBytesAllocated();
    uint64_t used = record->usedSize(false);
    uint64_t length = wanted;
    // When the growth does not fit the record's free room, the length is cut to the room
    // available. It is never made shorter than the current length.
    if (wanted > current && (used > allocated || wanted - current > allocated - used)) {
        // Only the record's free room can be taken.
        uint64_t room = (allocated + current - record->usedSize(true)) & ~uint64_t(7);
        length = current > room ? current : room;
    }
    // Fails when not even the offset fits.
    if (length < offset + valueOffset) {
        driver()->setError(kNtfsAttributeSize);
        return 0;
    }
    resizeHeader(size_t(length));
    uint64_t fits = getLength() - valueOffset - offset;
    size_t n = count < fits ? count : size_t(fits);
    // A truncation writes nothing and gives no bytes.
    if (n != 0)
        memcpy(bytes + valueOffset + offset, source, n);
    // The value length becomes offset+n, so any bytes after the written ones are dropped from the
    // value.
    writeLe32(bytes + 16, uint32_t(offset + n));
    // A short write still returns the bytes it wrote, and reports kNtfsAttributeTooBig.
    if (n < count)
        driver()->setError(kNtfsAttributeTooBig);
    return n;
}

unsigned char* NTFS_AttributResident::buildNonResidentHeader(size_t* length)
{
    if (isEncryptedData()) {
        driver()->setError(kNtfsEncrypted);
        return nullptr;
    }
    bool keepCompression = false;
    if (isCompressedOrSparse()) {
        NTFS_MFT::T_NameList* names = record->getAttributeNames(getType());
        // Compression flags are kept only when the record lists more than one name for this
        // attribute type. The 72-byte header then holds the compressed-size field.
        keepCompression = names != nullptr && names->getSize() > 1;
        delete names;
    }
    size_t header = keepCompression ? 72 : 64;
    size_t valueOffset = getValueOffset();
    // Header, name bytes (valueOffset - 24) and 8 zeroed bytes for an empty mapping-pairs list.
    // Example: header 64 and value offset 24 give 72.
    size_t total = (header + valueOffset - 16) & ~size_t(7);
    unsigned char* out = static_cast<unsigned char*>(allocMemory(total));
    memset(out, 0, total);
    writeLe32(out, getType());
    writeLe32(out + 4, uint32_t(total));
    // Marks the attribute non-resident; the name length byte is copied unchanged.
    out[8] = 1;
    out[9] = bytes[9];
    uint16_t oldNameOffset = readLe16(bytes + 10);
    // The name moves from after the resident header to after the new header. An old offset of 23
    // or less writes 0.
    writeLe16(out + 10, uint16_t(oldNameOffset > 23 ? header + oldNameOffset - 24 : 0));
    uint16_t flags = getFlags();
    if (!keepCompression)
        flags &= uint16_t(~(kAttrCompressed | kAttrSparse));
    writeLe16(out + 12, flags);
    writeLe16(out + 14, getId());
    writeLe64(out + 16, 0);
    // Lowest VCN 0 and highest VCN all ones, as no clusters are held yet.
    writeLe64(out + 24, ~uint64_t(0));
    // The mapping pairs start right after the name.
    writeLe16(out + 32, uint16_t(header + valueOffset - 24));
    // A compression unit exponent of 4, meaning 16-cluster units, only when compression is kept.
    out[34] = keepCompression && (flags & kAttrCompressed) != 0 ? 4 : 0;
    // The name, which lies between the header and the value.
    memcpy(out + header, bytes + kResidentHeader, valueOffset - kResidentHeader);
    *length = total;
    return out;
}
