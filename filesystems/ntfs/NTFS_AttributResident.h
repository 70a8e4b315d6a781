// NTFS_AttributResident.h -- an attribute whose content lies inside its
// MFT record.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUT_RESIDENT_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUT_RESIDENT_H

#include "filesystems/ntfs/NTFS_Attribut.h"

class NTFS_AttributResident : public NTFS_Attribut
{
public:
    // failed is set (with the code) when the header does not hold.
    NTFS_AttributResident(const unsigned char* source, size_t length, NTFS_MFT* record,
                          bool* failed);

    size_t serializedLength() override;
    void serialize(unsigned char* out) override;
    uint64_t getDataSize() override;
    uint64_t getInitializedSize() override;
    uint64_t getStoredSize() override;
    uint64_t getAllocatedSize() override;
    void setSizes(uint64_t dataSize, uint64_t initializedSize) override;
    NTFS_DataRunList* getRuns() override;
    size_t read(uint64_t offset, size_t count, void* buffer) override;
    size_t write(uint64_t offset, size_t count, const void* bytes) override;
    size_t writeInPlace(uint64_t offset, size_t count, const void* bytes) override;

    // The header of the same attribute made non-resident with no
    // clusters: a new buffer (free()) of length bytes, or null (0x40008).
    unsigned char* buildNonResidentHeader(size_t* length);

    uint32_t getValueLength() const;
    uint16_t getValueOffset() const;
};

#endif
