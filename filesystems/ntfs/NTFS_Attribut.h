// NTFS_Attribut.h -- one attribute of an MFT record: its bytes as they
// stand in the record, and the operations common to resident and
// non-resident attributes.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUT_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUT_H

#include <cstddef>
#include <cstdint>

class NTFS_DataRunList;
class NTFS_Driver;
class NTFS_MFT;

// The bytes are an owned copy of the attribute (header, and the content of
// a resident one); every field is read from them, so a record written back
// keeps what the program does not interpret. Failures set the driver's
// error code.
class NTFS_Attribut
{
public:
    // Builds the attribute at bytes, left bytes remaining up to the
    // record's bytes in use. Null with end set at the end marker; null with
    // the code set on damage (0x40021, 0x40022, 0x4002E, run codes).
    static NTFS_Attribut* build(const unsigned char* bytes, size_t left, NTFS_MFT* record,
                                bool* end);

    virtual ~NTFS_Attribut();
    virtual size_t serializedLength() = 0;
    // Writes the attribute (getLength bytes) at out.
    virtual void serialize(unsigned char* out) = 0;
    virtual uint64_t getDataSize() = 0;
    virtual uint64_t getInitializedSize() = 0;
    virtual uint64_t getStoredSize() = 0;
    virtual uint64_t getAllocatedSize() = 0;
    virtual void setSizes(uint64_t dataSize, uint64_t initializedSize) = 0;
    // A new list (the caller deletes it), null on failure.
    virtual NTFS_DataRunList* getRuns() = 0;
    virtual uint64_t getLowestVcn();
    virtual uint64_t getClusterSpan();
    virtual void setLowestVcn(uint64_t vcn);
    // Bytes read into buffer, from offset on.
    virtual size_t read(uint64_t offset, size_t count, void* buffer) = 0;
    // Bytes written; the size becomes offset + count.
    virtual size_t write(uint64_t offset, size_t count, const void* bytes) = 0;
    // Bytes written, never past the size.
    virtual size_t writeInPlace(uint64_t offset, size_t count, const void* bytes) = 0;
    virtual void clearCompression();
    // Rounds length up to 8 (above 0xFFFFFFF8 it is kept), grows the bytes
    // with zeros when needed and sets the length field.
    virtual void resizeHeader(size_t length);

    bool matches(uint32_t type, const unsigned char* name, size_t nameBytes) const;
    // The UTF-16 name inside the bytes, or null; nameBytes its length.
    const unsigned char* getName(size_t* nameBytes) const;
    // A new buffer (free()) with the whole content, null when empty or on
    // failure (27 above 0xFFFFFFFF bytes); size receives the size.
    unsigned char* readWhole(size_t* size);

    uint32_t getType() const;
    uint32_t getLength() const;
    uint16_t getFlags() const;
    uint16_t getId() const;
    bool isNonResident() const;
    bool isCompressedOrSparse() const;
    // Encrypted $DATA, which is refused with 0x40008.
    bool isEncryptedData() const;
    NTFS_MFT* getRecord() const { return record; }
    void setRecord(NTFS_MFT* holder) { record = holder; }
    const unsigned char* getBytes() const { return bytes; }

protected:
    NTFS_Attribut(const unsigned char* source, size_t length, NTFS_MFT* record);
    NTFS_Driver* driver() const;

    unsigned char* bytes;   // owned
    size_t capacity;        // bytes allocated, at least the length
    NTFS_MFT* record;

private:
    NTFS_Attribut(const NTFS_Attribut&) = delete;
    NTFS_Attribut& operator=(const NTFS_Attribut&) = delete;
};

#endif
