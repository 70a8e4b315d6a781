// IO_FileRights.h -- the rights of a file as they cross the filesystem
// interface: Unix permissions and owners, or DOS attributes.
#ifndef TARVELKIT_IMAGING_IO_IO_FILE_RIGHTS_H
#define TARVELKIT_IMAGING_IO_IO_FILE_RIGHTS_H

#include <cstdint>

// A plain record copied by value. Read-only means the owner-write bit 0200
// of unixMode is clear, whichever way the record was built.
struct IO_FileRights
{
    uint32_t unixMode;          // permission bits, never the file-type bits
    uint8_t hidden;
    uint8_t system;
    uint8_t archive;
    uint8_t unixValuesPresent;  // 1: unixMode and the four below are real
    uint32_t flags;             // filesystem flags of the file (ext2 inode)
    uint32_t owner;
    uint32_t group;
    uint32_t author;            // ext2 written by the Hurd, else 0

    void initUnix(uint32_t mode, uint32_t fileFlags, uint32_t ownerId, uint32_t groupId,
                  uint32_t authorId);
    void initDos(bool readOnly, bool isHidden, bool isSystem, bool isArchive);
    void copy(const IO_FileRights& source);

    // With Unix values, all five outputs are written. A record made from DOS
    // attributes knows none of them: the caller's values stay, except that a
    // read-only record takes the write bits 0222 from *mode.
    void getUnix(uint32_t* mode, uint32_t* fileFlags, uint32_t* ownerId, uint32_t* groupId,
                 uint32_t* authorId) const;
    void getDos(bool* readOnly, bool* isHidden, bool* isSystem, bool* isArchive) const;
    // Read-only clears 0222; writable sets only the owner's 0200.
    void setDos(bool readOnly, bool isHidden, bool isSystem, bool isArchive);
    void setReadOnly(bool readOnly);
};

#endif
