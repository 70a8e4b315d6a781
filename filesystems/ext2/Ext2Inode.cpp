// Ext2Inode.cpp -- inode fields, validation and checksum.
#include "filesystems/ext2/Ext2Inode.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "foundation/Allocation.h"
#include "foundation/Clock.h"
#include "imaging/io/IO_FileRights.h"
#include "imaging/streams/LittleEndian.h"

// The slot bytes are copied into the inode's own allocation. The inline-data fields start at zero
// and are filled only later, by validate.
Ext2Inode::Ext2Inode(uint64_t inodeNumber, const unsigned char* bytes, uint32_t size)
    : number(inodeNumber), raw(static_cast<unsigned char*>(allocMemory(size))), rawSize(size),
      inlineEntryOffset(0), inlineSize(0), inlineCapacity(0)
{
    memcpy(raw, bytes, size);
}

Ext2Inode::Ext2Inode(const Ext2Inode& other)
    : number(other.number), raw(static_cast<unsigned char*>(allocMemory(other.rawSize))),
      rawSize(other.rawSize), inlineEntryOffset(other.inlineEntryOffset),
      inlineSize(other.inlineSize), inlineCapacity(other.inlineCapacity)
{
    // This is a deep copy, so each object frees only its own raw bytes.
    memcpy(raw, other.raw, rawSize);
}

Ext2Inode::~Ext2Inode()
{
    release();
}

void Ext2Inode::release()
{
    // raw is set to null and rawSize to 0, so the later release call made by the destructor passes
    // a null pointer to free, which does nothing.
    free(raw);
    raw = nullptr;
    rawSize = 0;
}

uint32_t Ext2Inode::get32(unsigned offset) const { return readLe32(raw + offset); }
uint16_t Ext2Inode::get16(unsigned offset) const { return readLe16(raw + offset); }
void Ext2Inode::set32(unsigned offset, uint32_t value) { writeLe32(raw + offset, value); }
void Ext2Inode::set16(unsigned offset, uint16_t value) { writeLe16(raw + offset, value); }

uint16_t Ext2Inode::getMode() const { return get16(kInodeMode); }
void Ext2Inode::setMode(uint16_t mode) { set16(kInodeMode, mode); }
bool Ext2Inode::isDirectory() const { return (getMode() & kExt2ModeTypeMask) == kExt2ModeDirectory; }
uint16_t Ext2Inode::getLinks() const { return get16(kInodeLinks); }
void Ext2Inode::setLinks(uint16_t links) { set16(kInodeLinks, links); }
uint32_t Ext2Inode::getFlags() const { return get32(kInodeFlags); }
void Ext2Inode::setFlags(uint32_t flags) { set32(kInodeFlags, flags); }
uint32_t Ext2Inode::getDeletionTime() const { return get32(kInodeDtime); }
uint32_t Ext2Inode::getGeneration() const { return get32(kInodeGeneration); }
// A 128-byte inode has no extra area, so it reports 0 and every field past byte 128 counts as
// absent.
uint16_t Ext2Inode::getExtraSize() const { return rawSize > 128 ? get16(kInodeExtraIsize) : 0; }

bool Ext2Inode::hasChecksumHi() const
{
    // i_checksum_hi lies at bytes 130-131, so it needs a slot larger than 131 bytes and an extra
    // size of at least 4 (bytes 128 to 131).
    return rawSize > 131 && getExtraSize() >= 4;
}

bool Ext2Inode::hasCreationTime() const
{
    // The creation time is used only when the slot and the extra area both reach byte 156 (128 +
    // 28).
    return rawSize > 155 && getExtraSize() > 27;
}

// i_size_high counts for regular files with LARGE_FILE, and for every
// inode with LARGEDIR.
static bool usesSizeHigh(const Ext2SuperBlock& sb, uint16_t mode)
{
    // Inodes of a non-dynamic revision never use the high size word.
    if (!sb.isDynamic())
        return false;
    if (sb.hasIncompat(kExt2IncompatLargeDir))
        return true;
    return sb.hasRoCompat(kExt2RoCompatLargeFile) && (mode & kExt2ModeTypeMask) == kExt2ModeRegular;
}

uint64_t Ext2Inode::getSize(const Ext2SuperBlock& sb) const
{
    uint64_t size = get32(kInodeSizeLo);
    if (usesSizeHigh(sb, getMode()))
        size |= (uint64_t)get32(kInodeSizeHigh) << 32;
    return size;
}

void Ext2Inode::setSize(const Ext2SuperBlock& sb, uint64_t size)
{
    set32(kInodeSizeLo, (uint32_t)size);
    if (usesSizeHigh(sb, getMode()))
        set32(kInodeSizeHigh, (uint32_t)(size >> 32));
}

uint64_t Ext2Inode::getSectorCount(const Ext2SuperBlock& sb) const
{
    uint64_t count = get32(kInodeBlocksLo);
    if (!sb.hasRoCompat(kExt2RoCompatHugeFile))
        return count;
    if (sb.getCreatorOs() == kExt2CreatorLinux)
        count |= (uint64_t)get16(kInodeBlocksHigh) << 32;
    if (getFlags() & kExt2InodeHugeFile)
        count *= sb.getBlockSize() / 512;
    return count;
}

void Ext2Inode::setSectorCount(const Ext2SuperBlock& sb, uint64_t count)
{
    if (!sb.hasRoCompat(kExt2RoCompatHugeFile)) {
        // Without the volume's HUGE_FILE feature only the low 32 bits are kept, and the inode flag
        // is cleared so that getSectorCount never scales the count.
        setFlags(getFlags() & ~kExt2InodeHugeFile);
        set32(kInodeBlocksLo, (uint32_t)count);
        return;
    }
    // Past 48 bits the count is kept in blocks.
    if (count > 0xFFFFFFFFFFFFull) {
        setFlags(getFlags() | kExt2InodeHugeFile);
        // For example, with 4096-byte blocks a count above 2^48 - 1 sectors is divided by 8 and
        // stored as blocks, rounded down.
        count /= sb.getBlockSize() / 512;
    } else {
        setFlags(getFlags() & ~kExt2InodeHugeFile);
    }
    set32(kInodeBlocksLo, (uint32_t)count);
    // The high word is written under the same creator test that getSectorCount reads it with, so
    // the two stay symmetrical.
    if (sb.getCreatorOs() == kExt2CreatorLinux)
        set16(kInodeBlocksHigh, (uint16_t)(count >> 32));
}

static bool usesAclHigh(const Ext2SuperBlock& sb)
{
    // On HURD, byte 118 holds the mode's high word, so the high half of the ACL block is used only
    // on 64-bit volumes that were not created by HURD.
    return sb.hasIncompat(kExt2Incompat64Bit) && sb.getCreatorOs() != kExt2CreatorHurd;
}

uint64_t Ext2Inode::getAclBlock(const Ext2SuperBlock& sb) const
{
    uint64_t block = get32(kInodeFileAclLo);
    if (usesAclHigh(sb))
        block |= (uint64_t)get16(kInodeFileAclHigh) << 32;
    return block;
}

void Ext2Inode::setAclBlock(const Ext2SuperBlock& sb, uint64_t block)
{
    set32(kInodeFileAclLo, (uint32_t)block);
    if (usesAclHigh(sb))
        set16(kInodeFileAclHigh, (uint16_t)(block >> 32));
}

void Ext2Inode::touchModified()
{
    // The clock value is cut to 32 bits, the width of the on-disk time fields.
    uint32_t now = (uint32_t)currentTime();
    set32(kInodeMtime, now);
    set32(kInodeCtime, now);
}

void Ext2Inode::touchCreated()
{
    uint32_t now = (uint32_t)currentTime();
    set32(kInodeMtime, now);
    set32(kInodeCtime, now);
    set32(kInodeAtime, now);
    // The creation time is written only when the slot and the extra area hold it.
    if (hasCreationTime())
        set32(kInodeCrtime, now);
}

void Ext2Inode::clearDeleted()
{
    // Everything is wiped, mode and link count included, before the deletion time is stamped. The
    // inline-data fields are reset as well, because the attribute area they point into is gone.
    memset(raw, 0, rawSize);
    set32(kInodeDtime, (uint32_t)currentTime());
    clearInlineFields();
}

// The inode flags that rights may change, by file type: the user-settable
// attributes, JOURNAL_DATA only on a journalled volume.
static uint32_t rightsFlagMask(const Ext2SuperBlock& sb, uint16_t mode)
{
    uint32_t mask = 0x180FB;
    // The two masks differ only by 0x4000, kExt2InodeJournalData, so that flag can be changed only
    // on a journalled volume.
    if (sb.hasCompat(kExt2CompatHasJournal))
        mask = 0x1C0FB;
    switch (mode & kExt2ModeTypeMask) {
    case kExt2ModeDirectory:
        return mask & 0x2001C4CF;
    case kExt2ModeRegular:
        return mask & 0x2000C4CF;
    case kExt2ModeBlockDevice:
    case kExt2ModeCharDevice:
    case kExt2ModeFifo:
    case kExt2ModeSocket:
    case kExt2ModeSymLink:
        // Devices, FIFOs, sockets and symbolic links get a fixed 0xC0 whatever the journal state,
        // and an unknown type keeps the whole mask.
        return 0xC0;
    default:
        return mask;
    }
}

void Ext2Inode::setRights(const Ext2SuperBlock& sb, const IO_FileRights& rights)
{
    uint32_t creator = sb.getCreatorOs();
    bool linux = creator == kExt2CreatorLinux;
    bool hurd = creator == kExt2CreatorHurd;
    uint16_t oldMode = getMode();
    uint32_t mode = oldMode;
    uint32_t flags = getFlags();
    uint32_t owner = get16(kInodeUid);
    uint32_t group = get16(kInodeGid);
    uint32_t author = 0;
    // Owner and group are assembled as 32-bit values from both halves on Linux and HURD; other
    // creators keep 16-bit ids.
    if (linux || hurd) {
        owner |= (uint32_t)get16(kInodeUidHigh) << 16;
        group |= (uint32_t)get16(kInodeGidHigh) << 16;
    }
    if (hurd) {
        mode |= (uint32_t)get16(kInodeFileAclHigh) << 16;
        author = get32(kInodeChecksumLo);
    }
    // getUnix receives pointers to the current mode, flags, ids and author, and the results are
    // written back below.
    rights.getUnix(&mode, &flags, &owner, &group, &author);

    // The file-type nibble always comes from the old mode, so changing rights can never turn the
    // inode into a different type; only the low 12 bits are taken from the new mode.
    setMode((uint16_t)((oldMode & kExt2ModeTypeMask) | (mode & 0xFFF)));
    uint32_t mask = rightsFlagMask(sb, oldMode);
    // Flags outside the type's mask keep their old values.
    setFlags((getFlags() & ~mask) | (flags & mask));
    set16(kInodeUid, (uint16_t)owner);
    set16(kInodeGid, (uint16_t)group);
    if (linux || hurd) {
        set16(kInodeUidHigh, (uint16_t)(owner >> 16));
        set16(kInodeGidHigh, (uint16_t)(group >> 16));
    }
    if (hurd) {
        set16(kInodeFileAclHigh, (uint16_t)(mode >> 16));
        set32(kInodeChecksumLo, author);
    }
}

uint32_t Ext2Inode::checksumSeed(const Ext2SuperBlock& sb) const
{
    unsigned char value[4];
    // The seed is the CRC32C of the volume seed, run first over the inode number's low 32 bits and
    // then over the generation, each as 4 little-endian bytes.
    writeLe32(value, (uint32_t)number);
    uint32_t crc = crc32cUpdate(sb.checksumSeed(), value, 4);
    writeLe32(value, getGeneration());
    return crc32cUpdate(crc, value, 4);
}

bool Ext2Inode::checksum(const Ext2SuperBlock& sb, bool verify)
{
    bool hi = hasChecksumHi();
    uint16_t savedLo = get16(kInodeChecksumLo);
    uint16_t savedHi = hi ? get16(kInodeChecksumHi) : 0;
    // The checksum fields lie inside raw, so they are zeroed while the CRC runs; otherwise their
    // old value would become part of the sum.
    set16(kInodeChecksumLo, 0);
    if (hi)
        set16(kInodeChecksumHi, 0);
    uint32_t crc = crc32cUpdate(checksumSeed(sb), raw, rawSize);
    if (!verify) {
        // For example, a CRC of 0xAABBCCDD stores 0xCCDD at byte 124 and 0xAABB at byte 130;
        // without the high field only 0xCCDD is kept.
        set16(kInodeChecksumLo, (uint16_t)crc);
        if (hi)
            set16(kInodeChecksumHi, (uint16_t)(crc >> 16));
        return true;
    }
    // When verifying, the stored fields are restored first, so that a check leaves the inode bytes
    // unchanged.
    set16(kInodeChecksumLo, savedLo);
    if (hi)
        set16(kInodeChecksumHi, savedHi);
    if (savedLo != (uint16_t)crc)
        return false;
    return !hi || savedHi == (uint16_t)(crc >> 16);
}

void Ext2Inode::store(const Ext2SuperBlock& sb, unsigned char* slot)
{
    uint64_t acl = getAclBlock(sb);
    uint64_t sectorsPerBlock = sb.getBlockSize() / 512;
    // The ACL block is put back into i_blocks before the checksum, so the checksum covers the
    // count as it stands on disk. The count is taken out again after the copy so that memory keeps
    // the rule that the ACL block is left out.
    if (acl != 0)
        setSectorCount(sb, getSectorCount(sb) + sectorsPerBlock);
    if (sb.hasMetadataChecksums())
        checksum(sb, false);
    memcpy(slot, raw, rawSize);
    if (acl != 0)
        setSectorCount(sb, getSectorCount(sb) - sectorsPerBlock);
}

// Only three types may carry EXTENTS, and only on a volume that has them.
static bool mayHaveExtents(const Ext2SuperBlock& sb, uint16_t mode)
{
    if (!sb.hasIncompat(kExt2IncompatExtents))
        return false;
    uint16_t type = mode & kExt2ModeTypeMask;
    return type == kExt2ModeRegular || type == kExt2ModeDirectory || type == kExt2ModeSymLink;
}

// In this order, the first failure decides:
//  1 fragments (i_faddr); 2 an ACL block without EXT_ATTR; 3 HURD's osd1;
//  4 EXTENTS where it may not be; 5 refused flags, or EXTENTS with
//  INLINE_DATA; 6 a non-reserved inode with no link that is not a live
//  orphan (mode 0 or deletion time set); 7 an ACL block not counted in
//  i_blocks; 8 the checksum; then the ACL block leaves i_blocks and the
//  inline data is looked up (the attribute walk may still fail).
int Ext2Inode::validate(const Ext2SuperBlock& sb)
{
    // The inline fields are cleared first, so an inode that fails any test carries no inline data.
    clearInlineFields();
    uint64_t acl = getAclBlock(sb);
    uint32_t flags = getFlags();
    uint64_t sectorsPerBlock = sb.getBlockSize() / 512;
    if (get32(kInodeFaddr) != 0)
        return kExt2InodeFragments;
    if (acl != 0 && !sb.hasCompat(kExt2CompatExtAttr))
        return kExt2AclNotSupported;
    if (get32(kInodeOsd1) != 0 && sb.getCreatorOs() == kExt2CreatorHurd)
        return kExt2HurdInode;
    if ((flags & kExt2InodeExtents) && !mayHaveExtents(sb, getMode()))
        return kExt2UnsupportedFlags;
    if ((flags & kExt2InodeRefusedFlags) ||
        ((flags & kExt2InodeExtents) && (flags & kExt2InodeInlineData)))
        return kExt2UnsupportedFlags;
    // Reserved inodes below the first inode are exempt. A link-less inode that still has a mode
    // and no deletion time passes this test as a live orphan.
    if (getLinks() == 0 && number >= sb.getFirstInode() &&
        (getMode() == 0 || getDeletionTime() != 0))
        return kExt2EmptyInode;
    // The named ACL block must already be counted, so i_blocks must hold at least one block's
    // worth of sectors before one block is taken off.
    if (acl != 0 && getSectorCount(sb) < sectorsPerBlock)
        return kExt2InvalidSize;
    // The checksum is checked before the ACL block leaves i_blocks, because it was computed over
    // the count stored on disk.
    if (sb.hasMetadataChecksums() && !checksum(sb, true))
        return kExt2InodeChecksum;
    if (acl != 0)
        setSectorCount(sb, getSectorCount(sb) - sectorsPerBlock);
    // A failure while looking up the inline data clears the inline fields, yet the inode keeps its
    // corrected i_blocks.
    int error = findInlineData(sb);
    if (error != 0)
        clearInlineFields();
    return error;
}

void Ext2Inode::clearInlineFields()
{
    inlineEntryOffset = 0;
    inlineSize = 0;
    inlineCapacity = 0;
}
