// NTFS_MFT.h -- one file record of the Master File Table in memory: its
// image, its attributes, the extension records its attribute list names,
// and the lookup list through which every attribute of the file is found.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_MFT_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_MFT_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"

class IO_FileRights;
class NTFS_Attribut;
class NTFS_DataRunList;
class NTFS_Driver;

// Created with open or openExtension and given back with release (which
// deletes it). Lookups on an extension record go to its base record.
// Failures set the driver's error code.
class NTFS_MFT
{
public:
    // One distinct attribute name: UTF-16 bytes inside the attribute.
    struct T_AttributeName
    {
        const unsigned char* name;
        uint64_t nameBytes;
    };
    typedef BasicArray<NTFS_Attribut*, NTFS_Attribut* const> T_AttributeList;
    typedef BasicArray<T_AttributeName, T_AttributeName const> T_NameList;

    // The record, or null with failed set (the object is then gone).
    static NTFS_MFT* open(uint64_t number, NTFS_Driver* driver, bool* failed);
    static NTFS_MFT* openExtension(uint64_t number, NTFS_MFT* base, size_t recordSize,
                                   NTFS_Driver* driver, bool* failed);
    // Parses a record image (fixups still applied) of size bytes, taking
    // the image; for tests and for open.
    static NTFS_MFT* fromImage(uint64_t number, unsigned char* image, size_t size,
                               NTFS_MFT* base, NTFS_Driver* driver, bool* failed);
    void release();

    // Type 0xFFFFFFFF fails with 0x40024. An empty name (null or 0 bytes)
    // matches only unnamed attributes.
    NTFS_Attribut* findAttribute(uint32_t type, const unsigned char* name, size_t nameBytes);
    T_AttributeList* getAttributes(uint32_t type, const unsigned char* name, size_t nameBytes);
    T_NameList* getAttributeNames(uint32_t type);
    bool hasName(const unsigned char* name, size_t nameBytes);
    // hasName of an ASCII name, for the system files.
    bool hasAsciiName(const char* name);

    uint64_t getAttributeSize(uint32_t type, const unsigned char* name, size_t nameBytes);
    NTFS_DataRunList* getAttributeRuns(uint32_t type, const unsigned char* name, size_t nameBytes);
    // A new buffer (free()) with the whole content, null when absent or
    // empty; size receives the content size.
    unsigned char* readWholeAttribute(uint32_t type, const unsigned char* name, size_t nameBytes,
                                      size_t* size);
    size_t readAttribute(uint32_t type, const unsigned char* name, size_t nameBytes,
                         uint64_t offset, size_t count, void* buffer);
    size_t writeAttributeInPlace(uint32_t type, const unsigned char* name, size_t nameBytes,
                                 uint64_t offset, size_t count, const void* bytes);

    // Bytes written; the attribute's size becomes offset + count. A
    // resident attribute that outgrows the record becomes non-resident.
    size_t writeAttribute(uint32_t type, const unsigned char* name, size_t nameBytes,
                          uint64_t offset, size_t count, const void* bytes);
    bool truncateAttribute(uint32_t type, const unsigned char* name, size_t nameBytes);

    // The DOS bits of $STANDARD_INFORMATION, stored at the next write.
    bool setDosAttributes(const IO_FileRights* rights);
    bool addCompressedSize(NTFS_Attribut* attribute, int64_t delta);
    // Replaces attribute, in place in both lists, by a non-resident copy
    // of it; attribute then points to the new one.
    bool makeNonResident(NTFS_Attribut*& attribute);

    // Bytes the record needs; capped at bytes allocated when asked.
    size_t usedSize(bool cap);
    bool rewriteAttributeList();
    // Keeps $STANDARD_INFORMATION and every $FILE_NAME in step with a
    // change of size, DOS bits or compression.
    bool updateTimesAndEntries();
    // Writes the record and its extension records back.
    bool write();

    uint32_t getBytesAllocated() const;
    bool isDirectory() const;
    uint16_t getUsn() const;

    uint64_t recordNumber;
    unsigned char* image;   // owned, fixups undone
    size_t imageSize;
    DeleteArray<NTFS_Attribut> attributes;
    T_AttributeList lookupList;   // base records only; not owned
    NTFS_Driver* driver;
    NTFS_MFT* baseRecord;
    DeleteArray<NTFS_MFT> extensionRecords;
    uint32_t dosAttributes;
    bool dataSizeChanged;
    bool dosAttributesChanged;
    bool compressionCleared;

    ~NTFS_MFT();

private:
    NTFS_MFT(uint64_t number, NTFS_Driver* driver);
    NTFS_MFT(const NTFS_MFT&) = delete;
    NTFS_MFT& operator=(const NTFS_MFT&) = delete;

    bool parse();
    bool loadAttributeList(NTFS_Attribut* list);
    // Result false without failure when the object is already there.
    bool addToLookupList(NTFS_Attribut* attribute, size_t position, bool* failed);
    NTFS_MFT* base();
    // The content attribute, with type checks: 0x30 and -1 fail (0x40024).
    NTFS_Attribut* contentAttribute(uint32_t type, const unsigned char* name, size_t nameBytes,
                                    bool needed);
};

#endif
