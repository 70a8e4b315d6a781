// Ext2_DirEntry.cpp -- directory records and their entries.
#include "filesystems/ext2/Ext2_DirEntry.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2FileMode.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_FileRights.h"
#include "imaging/io/ShortName.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// Values of the superblock's creator OS field that toDirEntry tests before reading the high uid
// and gid halves and the Hurd-only fields.
enum { kCreatorLinux = 0, kCreatorHurd = 1 };

// Indexed by IO_DirEntry::T_FileType 0 to 6; ext2FileTypeFromEntryType answers 0 for any type
// outside that range.
const uint8_t kTypeToExt2[] = {1, 2, 7, 4, 3, 5, 6};

} // namespace

uint32_t ext2DirRecordLength(uint32_t nameLength)
{
    // Rounds the header plus name up to a multiple of 4: a 4-byte name gives 15 & ~3 = 12, a
    // 5-byte name gives 16.
    return (kExt2DirHeader + nameLength + 3) & ~3u;
}

uint32_t decodeRecLen(uint16_t stored, uint32_t blockSize)
{
    // Both 0 and 0xFFFF stand for a record that spans the whole block, whatever blockSize is.
    if (stored == 0 || stored == 0xFFFF)
        return blockSize;
    // The low two bits hold bits 16-17, which works because lengths are multiples of 4: stored
    // 0x1005 decodes to 0x1004 | 0x10000 = 0x11004.
    return (uint32_t)(stored & 0xFFFC) | ((uint32_t)(stored & 3) << 16);
}

uint16_t encodeRecLen(uint32_t length, uint32_t blockSize)
{
    // A record filling a block of 64 KiB or more is written as 0xFFFF, which decodeRecLen turns
    // back into blockSize.
    if (length == blockSize && blockSize >= 0x10000)
        return 0xFFFF;
    // Lengths below 64 KiB are multiples of 4, so their low two bits are already zero and no
    // folding is needed.
    if (length < 0x10000)
        return (uint16_t)length;
    if (length == blockSize)
        return 0;
    // Folds bits 16-17 into the low bits, the inverse of decodeRecLen: 0x11004 is stored as 0x1004
    // | 1 = 0x1005.
    return (uint16_t)((length & 0xFFFC) | ((length >> 16) & 3));
}

uint8_t ext2FileTypeFromEntryType(IO_DirEntry::T_FileType type)
{
    return type >= 0 && type <= 6 ? kTypeToExt2[type] : 0;
}

bool isValidExt2Name(const char* name)
{
    size_t length = strlen(name);
    // strlen counts bytes, so the 255 limit applies to the name's bytes as given, not to
    // characters.
    return length >= 1 && length <= 255 && strchr(name, '/') == nullptr;
}

void ext2WriteDotRecords(unsigned char* block, uint32_t self, uint32_t parent, uint32_t blockSize,
                         bool fileType)
{
    // Byte 2 is the directory file type; when fileType is false both records carry 0 in their type
    // byte.
    uint8_t type = fileType ? 2 : 0;
    // "." takes bytes 0-11: inode, rec_len 12, name length 1, type, then the name byte.
    writeLe32(block, self);
    writeLe16(block + 4, 12);
    block[6] = 1;
    block[7] = type;
    block[8] = '.';
    writeLe32(block + 12, parent);
    // ".." starts at byte 12 and runs to the block's end: 4096 - 12 = 4084 for a 4 KiB block;
    // encodeRecLen folds the bits of larger blocks.
    writeLe16(block + 16, encodeRecLen(blockSize - 12, blockSize));
    block[18] = 2;
    block[19] = type;
    block[20] = '.';
    block[21] = '.';
}

// modified is stored as 0 or 1 from the bool; name is duplicated, so the caller keeps its own
// string.
Ext2_DirEntry::Ext2_DirEntry(uint64_t inodeNumber, Ext2_Driver* owner, const char* entryName,
                             uint32_t type, uint32_t blockIndex, uint32_t offset, bool changed)
    : inode(inodeNumber), driver(owner), name(duplicateString(entryName)), fileType(type),
      block(blockIndex), position(offset), modified(changed ? 1 : 0)
{
}

Ext2_DirEntry::~Ext2_DirEntry()
{
    release();
}

void Ext2_DirEntry::release()
{
    // Setting name to null after the free lets the destructor call release again without freeing
    // twice.
    free(name);
    name = nullptr;
}

char* Ext2_DirEntry::diskName(uint32_t* length) const
{
    // The buffer is sized by the escaped name; the length is counted after unescaping, so it need
    // not equal strlen(name).
    char* bytes = static_cast<char*>(allocMemory(strlen(name) + 1));
    unescapeName(name, bytes, nullptr);
    *length = (uint32_t)strlen(bytes);
    return bytes;
}

uint32_t Ext2_DirEntry::recordLength() const
{
    uint32_t length = 0;
    // Only the byte count is needed here, so the unescaped copy is freed at once.
    free(diskName(&length));
    return ext2DirRecordLength(length);
}

IO_DirEntry* Ext2_DirEntry::toDirEntry() const
{
    // The inode is read on each call, so sizes, times and rights reflect its current record on
    // disk.
    Ext2Inode* record = driver->readInode(inode);
    if (record == nullptr)
        return nullptr;
    const Ext2SuperBlock& sb = driver->superBlock;
    uint32_t owner = readLe16(record->raw + kInodeUid);
    uint32_t group = readLe16(record->raw + kInodeGid);
    // The low 12 bits keep permissions with the setuid, setgid and sticky bits; the full mode goes
    // to ext2ModeToFileType below.
    uint32_t mode = record->getMode() & 0xFFF;
    uint32_t author = 0;
    uint32_t creator = sb.getCreatorOs();
    if (creator == kCreatorLinux || creator == kCreatorHurd) {
        owner |= (uint32_t)readLe16(record->raw + kInodeUidHigh) << 16;
        group |= (uint32_t)readLe16(record->raw + kInodeGidHigh) << 16;
    }
    if (creator == kCreatorHurd) {
        // On Hurd volumes the mode's high half and the author come from those two inode slots;
        // other creators keep author 0.
        mode |= (uint32_t)readLe16(record->raw + kInodeFileAclHigh) << 16;
        author = readLe32(record->raw + kInodeChecksumLo);
    }
    IO_FileRights rights;
    rights.initUnix(mode, record->getFlags(), owner, group, author);
    IO_DirEntry* entry = new IO_DirEntry(inode, record->getSize(sb), readLe32(record->raw + kInodeMtime),
                                         ext2ModeToFileType(record->getMode()), rights, name,
                                         isValidShortName(name, false) ? 0 : 1);
    // The record is deleted once its values have been passed to the new entry.
    delete record;
    return entry;
}
