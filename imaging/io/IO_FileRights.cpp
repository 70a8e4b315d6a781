// IO_FileRights.cpp -- building and reading the rights record.
#include "imaging/io/IO_FileRights.h"

// Every field is written. The DOS attributes are zeroed because a record built from Unix values
// has none. Setting unixValuesPresent to 1 makes getUnix hand out all five values.
void IO_FileRights::initUnix(uint32_t mode, uint32_t fileFlags, uint32_t ownerId,
                             uint32_t groupId, uint32_t authorId)
{
    unixMode = mode;
    flags = fileFlags;
    owner = ownerId;
    group = groupId;
    author = authorId;
    hidden = 0;
    system = 0;
    archive = 0;
    unixValuesPresent = 1;
}

void IO_FileRights::initDos(bool readOnly, bool isHidden, bool isSystem, bool isArchive)
{
    // Only the write bits differ between the two cases. 0444 leaves the owner-write bit 0200
    // clear, so getDos reads read-only; 0644 sets it.
    unixMode = readOnly ? 0444 : 0644;
    hidden = isHidden;
    system = isSystem;
    archive = isArchive;
    flags = 0;
    owner = 0;
    group = 0;
    author = 0;
    // With this at 0, getUnix knows that flags and the ids are unknown and leaves the caller's
    // values alone.
    unixValuesPresent = 0;
}

void IO_FileRights::copy(const IO_FileRights& source)
{
    *this = source;
}

void IO_FileRights::getUnix(uint32_t* mode, uint32_t* fileFlags, uint32_t* ownerId,
                            uint32_t* groupId, uint32_t* authorId) const
{
    // Example: a record from initDos(true, ...) holds 0444, and a caller passing *mode 0755 gets
    // back 0755 & ~0222 = 0555.
    if (unixValuesPresent) {
        *mode = unixMode;
        *fileFlags = flags;
        *ownerId = owner;
        *groupId = group;
        *authorId = author;
    } else if ((unixMode & 0200) == 0) {
        *mode &= ~(uint32_t)0222;
    }
}

void IO_FileRights::getDos(bool* readOnly, bool* isHidden, bool* isSystem,
                           bool* isArchive) const
{
    *readOnly = (unixMode & 0200) == 0;
    *isHidden = hidden != 0;
    *isSystem = system != 0;
    *isArchive = archive != 0;
}

void IO_FileRights::setDos(bool readOnly, bool isHidden, bool isSystem, bool isArchive)
{
    setReadOnly(readOnly);
    hidden = isHidden;
    system = isSystem;
    archive = isArchive;
}

void IO_FileRights::setReadOnly(bool readOnly)
{
    // Example: 0664 made read-only becomes 0444; made writable again it becomes 0644, so the group
    // write bit does not return.
    if (readOnly)
        unixMode &= ~(uint32_t)0222;
    else
        unixMode |= 0200;
}
