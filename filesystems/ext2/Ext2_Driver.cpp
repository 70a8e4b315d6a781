// Ext2_Driver.cpp -- mount, feature policy, cluster hooks and the small
// queries of the ext2 driver.
#include "filesystems/ext2/Ext2_Driver.h"
#include "filesystems/ext2/Ext2_Repertoire.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ext2/Ext2Crc.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2Messages.h"
#include "filesystems/ext2/Ext2_DriverCreateParam.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"
#include "host/TransferLimits.h"

// getErrorText indexes the message table by errorCode - kExt2InvalidSuperBlock, so one text must
// exist for each code of that range.
static_assert(ext2MessageCount == kExt2LastError - kExt2InvalidSuperBlock + 1,
              "one text per ext2 error code, in code order");

namespace {

// The feature policy's masks over incompat | ro_compat << 32.
const uint32_t kRefusedIncompat = 0xFFFE7C29u;             // the mount refuses these
const uint64_t kNotRewritable = 0xFFFFDA80FFFE7C2Dull;     // RECOVER, unknown ro_compat, READONLY
const uint64_t kNotUnderstood = 0xFFFFCA80FFFE7C2Dull;     // outside what the driver knows
const uint64_t kNoStructureChange = 0xFFFFFB80FFFE7C2Dull; // QUOTA, READONLY, PROJECT among others
const uint64_t kNoNewEntries = 0xFFFFFB84FFFE7C2Dull;      // the same and BTREE_DIR
// Tested against the compat field alone; a set bit here blocks the full-support flag and limits
// writing to rewrites.
const uint32_t kUnknownCompat = 0xFFFFFDC0u;
// Any of these bits, or SPARSE_SUPER2 among the compat bits, makes usesExt4Features true.
const uint64_t kExt4Features = 0x37780001F7C0ull;

// Each level contains the one before it, so a caller testing one right also sees every weaker one.
const unsigned kCapabilitiesNone = kCapDirectoryIdentifiers | kCapFilesystem;   // 0x880
const unsigned kCapabilitiesRead = kCapabilitiesNone | kCapRead;                // 0x881
const unsigned kCapabilitiesRewrite = kCapabilitiesRead | kCapRewrite;          // 0x883
const unsigned kCapabilitiesModify = kCapabilitiesRewrite | kCapModify;         // 0x887
const unsigned kCapabilitiesAll = kCapabilitiesModify | kCapCreate | kCapRemove |
                                  kCapMakeDirectory;                           // 0x8BF

}  // namespace

// Steps of the mount, each leaving its error: the sector size, the
// superblock and its validation, the refused incompat bits, the
// superblock checksum (skipped when part of the volume was restored), the
// buffers, the descriptors. A volume found unclean stays unclean.
Ext2_Driver::Ext2_Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param, bool readOnly)
    : Driver(kDriverExt2, support, readOnly), descriptorBlocks(nullptr), blockBitmap(nullptr),
      blockBitmapLoaded(false), inodeBitmap(nullptr), inodeBitmapLoaded(false),
      metadataDirty(false), diskFreeBlocks(0), diskFreeInodes(0), inodeBlockNumber(0)
{
    // The walk starts at inode 2, the same identifier getRootDirectoryId answers.
    currentDirectoryId = 2;
    *failed = true;
    // Any other parameter type casts to null, leaving trusted at 0: every descriptor is then
    // checked and the superblock checksum is required.
    Ext2_DriverCreateParam* ext2Param = dynamic_cast<Ext2_DriverCreateParam*>(param);
    uint64_t trusted = ext2Param != nullptr && ext2Param->descriptorCount > 0 ? ext2Param->descriptorCount : 0;
    // A zero sector size would divide by zero in readSuperBlock and sectorsPerBlock.
    if (support == nullptr || support->getSectorSize() == 0) {
        setError(kDriverBadSectorSize);
        return;
    }
    if (!readSuperBlock())
        return;
    // Taken as the counts of the last flush, before anything changes the in-memory superblock.
    diskFreeBlocks = superBlock.getFreeBlockCount();
    diskFreeInodes = superBlock.getFreeInodeCount();
    if (!superBlock.isValid(support)) {
        setError(kExt2InvalidSuperBlock);
        return;
    }
    // Only revision 1 and later carry feature fields, so revision 0 skips the test.
    if (superBlock.isDynamic() && (superBlock.getIncompat() & kRefusedIncompat) != 0) {
        setError(kExt2UnsupportedFeature);
        return;
    }
    if (trusted == 0 && !superBlock.checkChecksum()) {
        setError(kExt2SuperBlockChecksum);
        return;
    }
    // Both buffers hold one filesystem block, aligned as the support's I/O requires.
    clusterBuffer.allocate(superBlock.getBlockSize(), ioBufferAlignment());
    inodeBlockBuffer.allocate(superBlock.getBlockSize(), ioBufferAlignment());
    // Without a trusted count, every group's descriptor is checked: with 3 groups and 128 slots
    // per block, slots 3 to 127 are zeroed in memory.
    if (!loadDescriptors(trusted != 0 ? trusted : superBlock.getGroupCount()))
        return;
    *failed = false;
    // Mounting succeeded; keepDirty then makes getCapabilities cap writing at rewrites in place.
    if (!(superBlock.getState() & kExt2StateClean)) {
        dirtyMarkSet = true;
        keepDirty = true;
    }
}

// Nothing is written: the flush does that.
Ext2_Driver::~Ext2_Driver()
{
    // Kept directories are owned by the driver and are released before the rest of its state.
    forgetKeptDirectories();
    free(descriptorBlocks);
    inodeBlockBuffer.release();
    // Each bitmap is released before its object is deleted.
    if (blockBitmap != nullptr)
        blockBitmap->release();
    delete blockBitmap;
    if (inodeBitmap != nullptr)
        inodeBitmap->release();
    delete inodeBitmap;
    heldInodes.removeAll();
    descriptors.removeAll();
}

bool Ext2_Driver::setError(int code)
{
    // Returns false so a caller can write return setError(code) on its failure path.
    errorCode = code;
    return false;
}

bool Ext2_Driver::keepError(int code)
{
    if (errorCode == 0)
        errorCode = code;
    return false;
}

uint64_t Ext2_Driver::sectorsPerBlock() const
{
    // The integer quotient of block size over support sector size, used to turn block runs into
    // sector runs.
    return superBlock.sectorsPerBlock(support).quotient;
}

// Bytes 1024-2047 of the volume, whatever the sector size.
bool Ext2_Driver::readSuperBlock()
{
    uint32_t sectorSize = support->getSectorSize();
    // With 512-byte sectors: sectors 2 and 3, offset 0; with 4096-byte sectors: sector 0 alone,
    // superblock at byte 1024 in it.
    uint64_t first = 1024 / sectorSize;
    uint32_t offset = 1024 % sectorSize;
    // Rounds up so the 1024 bytes after offset are always covered, even when the sector size is
    // not a multiple of 1024.
    uint64_t count = (offset + 1024 + sectorSize - 1) / sectorSize;
    unsigned char* buffer = static_cast<unsigned char*>(allocMemory(count * sectorSize));
    bool ok = support->readSectorsChecked(first, count, buffer, nullptr);
    if (ok)
        superBlock.assignBytes(buffer + offset);
    free(buffer);
    // Answers true when the read succeeded; otherwise sets the read error and answers false.
    return ok || setError(kDriverBadSectorRead);
}

// The descriptor blocks are gathered from the groups that hold them: the
// classic blocks after group 0's superblock, then one block per meta
// group. Slots from trusted on are zeroed in memory; only the trusted
// ones must pass their checksum.
bool Ext2_Driver::loadDescriptors(uint64_t trusted)
{
    int kind = kExt2DescNoChecksum;
    uint32_t seed = 0;
    // metadata_csum uses the superblock's own seed; GDT_CSUM seeds CRC-16 with the volume UUID;
    // without either no checksum is kept.
    if (superBlock.hasMetadataChecksums()) {
        kind = kExt2DescMetadataCsum;
        seed = superBlock.checksumSeed();
    } else if (superBlock.hasRoCompat(kExt2RoCompatGdtCsum)) {
        kind = kExt2DescGdtCsum;
        seed = crc16Update(0xFFFF, superBlock.bytes + kSbUuid, 16);
    }
    uint64_t blockSize = superBlock.getBlockSize();
    uint64_t totalBlocks = superBlock.getDescriptorBlockCount();
    uint64_t perBlock = superBlock.getDescriptorsPerBlock();
    uint64_t groups = superBlock.getGroupCount();
    // One buffer for every descriptor block; each Ext2Desc built below points into it at its
    // slot's offset.
    descriptorBlocks = static_cast<unsigned char*>(allocMemory(totalBlocks * blockSize));
    uint64_t filled = 0;
    int error = 0;
    // g jumps past each group's descriptor span, so groups that hold no descriptor copy are never
    // read.
    for (uint64_t g = 0; filled < totalBlocks && error == 0;) {
        // The groups ran out before every descriptor block was found.
        if (g >= groups) {
            error = kExt2DescriptorBlockCount;
            break;
        }
        Ext2SuperBlock::T_GroupLayout layout;
        if (!superBlock.getGroupLayout(g, &layout)) {
            error = kExt2UnexpectedDescriptors;
            break;
        }
        // Compared first with totalBlocks so that totalBlocks - filled is checked without relying
        // on filled alone.
        if (layout.descriptorBlockCount > totalBlocks || layout.descriptorBlockCount > totalBlocks - filled) {
            error = kExt2DescriptorBlockCount;
            break;
        }
        // A failed read keeps the error readClusters set; the loop then stops on error != 0.
        if (!readClusters(layout.firstDescriptorBlock, layout.descriptorBlockCount,
                          descriptorBlocks + filled * blockSize))
            error = errorCode;
        filled += layout.descriptorBlockCount;
        g = layout.lastDescriptorIndex + 1;
    }
    if (error == 0 && filled != totalBlocks)
        error = kExt2DescriptorBlockCount;
    if (error == 0) {
        uint32_t size = superBlock.getDescriptorSize();
        // All slots of the loaded blocks get an object, even past the group count, so indexing by
        // slot never leaves the list.
        uint64_t slots = totalBlocks * perBlock;
        for (uint64_t slot = 0; slot < slots; slot++) {
            descriptors.add(new Ext2Desc(descriptorBlocks + slot * size, size, (uint32_t)slot, seed, kind));
            // Zeroed in memory only; nothing is written here.
            if (slot >= trusted)
                descriptors[slot]->clear();
        }
        // Clamped so that only slots of real groups must pass their checksum.
        if (trusted > groups)
            trusted = groups;
        for (uint64_t g = 0; g < trusted && error == 0; g++)
            if (!descriptors[g]->checkChecksum())
                error = kExt2DescriptorChecksum;
    }
    if (error == 0)
        return true;
    // On any failure the driver keeps no partial descriptors: objects and buffer both go, then the
    // error is set.
    descriptors.removeAll();
    free(descriptorBlocks);
    descriptorBlocks = nullptr;
    return setError(error);
}

// Steps in order (R: rev >= 1; F: incompat | ro_compat << 32):
//  1 a refused incompat bit: nothing (the mount refused it anyway);
//  2 a support or driver that may not be written: read;
//  3 rev 0: everything, less what an unclean volume forbids;
//  4 RECOVER, READONLY or an unknown ro_compat bit: read;
//  5 an unclean volume (or a failure since the mount): rewrite in place;
//  6 an unknown compat bit, 7 QUOTA, READONLY, PROJECT: the same;
//  8 BTREE_DIR: modify, but no new entries;
//  9 everything.
// Fully understood volumes add 0x040, which the save streams ask for.
unsigned Ext2_Driver::getCapabilities()
{
    bool dynamic = superBlock.isDynamic();
    uint64_t features = superBlock.getFeatures64();
    uint32_t compat = superBlock.getCompat();
    // Revision 0 counts as fully understood; later revisions need no unknown compat bit and no bit
    // outside what the driver knows.
    bool understood = !dynamic || ((compat & kUnknownCompat) == 0 && (features & kNotUnderstood) == 0);
    unsigned full = understood ? (unsigned)kCapFullSupport : 0u;
    // Writing needs a support that accepts writes and a driver not opened read-only.
    bool writable = support != nullptr && support->isWritable() && !readOnly;
    // features holds incompat in its low 32 bits, and the 32-bit mask tests only those.
    if (dynamic && (features & kRefusedIncompat) != 0)
        return kCapabilitiesNone | full;
    if (!writable)
        return kCapabilitiesRead | full;
    // Revision 0 has no feature bits, so only an unclean volume limits it.
    if (!dynamic)
        return (keepDirty ? kCapabilitiesRewrite : kCapabilitiesAll) | full;
    if (features & kNotRewritable)
        return kCapabilitiesRead | full;
    if (keepDirty || (compat & kUnknownCompat) != 0 || (features & kNoStructureChange) != 0)
        return kCapabilitiesRewrite | full;
    if (features & kNoNewEntries)
        return kCapabilitiesModify | full;
    return kCapabilitiesAll | full;
}

const char* Ext2_Driver::getLineSeparator()
{
    return "\n";
}

// Code 0x50000 + n is text n of the table.
const char* Ext2_Driver::getErrorText()
{
    // Codes outside the ext2 range, such as errno values or the base driver's codes, get their
    // text from Driver.
    if (errorCode >= kExt2InvalidSuperBlock && errorCode <= kExt2LastError)
        return messageText(static_cast<Ext2Message>(errorCode - kExt2InvalidSuperBlock));
    return Driver::getErrorText();
}

char* Ext2_Driver::getVolumeName(const char* path)
{
    clearError();
    // Revision 0 has no label; a label whose first byte is 0 counts as absent, so both answer
    // null.
    if (!superBlock.isDynamic() || superBlock.bytes[kSbVolumeName] == 0)
        return nullptr;
    // The label field is 16 bytes with no terminator when full, so a 17th byte adds one; the
    // caller owns the copy.
    char* name = static_cast<char*>(allocMemory(17));
    memcpy(name, superBlock.bytes + kSbVolumeName, 16);
    name[16] = 0;
    return name;
}

// What one block-mapped file could still receive, less 3 blocks.
uint64_t Ext2_Driver::getFreeSize(const char* path)
{
    uint64_t free = superBlock.getFreeBlockCount();
    uint64_t reserved = superBlock.getReservedBlockCount();
    uint64_t blocks = free > reserved ? free - reserved : 0;
    // Blocks above the 32-bit range are capped before counting. Example: 1000 free, 50 reserved, 1
    // KiB blocks: 950 blocks, overhead 5 + 3, answer 942 * 1024.
    uint64_t overhead = countIndirectBlocks(blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : blocks) + 3;
    if (blocks <= overhead)
        return 0;
    return (blocks - overhead) * superBlock.getBlockSize();
}

uint32_t Ext2_Driver::countIndirectBlocks(uint64_t n) const
{
    // The 12 direct pointers of the inode need no indirect block.
    if (n <= 12)
        return 0;
    uint64_t perBlock = superBlock.getBlockSize() / 4;
    uint64_t remaining = n - 12;
    uint64_t sum = 0;
    uint64_t chunks;
    do {
        // Each pass counts the blocks of one level: ceil(remaining / perBlock).
        chunks = (remaining + perBlock - 1) / perBlock;
        sum += chunks;
        // The minus one accounts for the top block of that level, which the inode points to. With
        // 256 words per block, 269 blocks: 257 left, 2 chunks, then 1 chunk, sum 3.
        remaining = chunks - 1;
    } while (chunks > 1);
    return (uint32_t)sum;
}

bool Ext2_Driver::useLargeFiles(bool set)
{
    if (!superBlock.isDynamic())
        return false;
    // Unset or already on, the flag's current state is answered unchanged.
    if (!set || superBlock.hasRoCompat(kExt2RoCompatLargeFile))
        return superBlock.hasRoCompat(kExt2RoCompatLargeFile);
    // Only the in-memory superblock changes; metadataDirty makes the next flush write it.
    superBlock.set32(kSbFeatureRoCompat, superBlock.getRoCompat() | kExt2RoCompatLargeFile);
    metadataDirty = true;
    return true;
}

bool Ext2_Driver::usesExt4Features() const
{
    return superBlock.isDynamic() &&
           (superBlock.hasCompat(kExt2CompatSparseSuper2) || (superBlock.getFeatures64() & kExt4Features) != 0);
}

uint32_t Ext2_Driver::getFirstInode() const
{
    return superBlock.getFirstInode();
}

uint64_t Ext2_Driver::getInodeGroup(uint64_t n) const
{
    // Inode numbers start at 1; an out-of-range number answers group 0, as any inode of the first
    // group does. With 8192 per group, inode 8193 is in group 1.
    if (n < 1 || n > superBlock.getInodeCount())
        return 0;
    return (n - 1) / superBlock.getInodesPerGroup();
}

bool Ext2_Driver::incrementUsedDirs(uint64_t group)
{
    // The descriptor list holds every slot of its blocks, so both the group count and the list
    // size bound the index.
    if (group >= superBlock.getGroupCount() || group >= descriptors.getSize())
        return setError(kExt2InvalidGroup);
    descriptors[group]->addUsedDirs(1);
    // The descriptor changes only in memory; metadataDirty makes the next flush write it.
    metadataDirty = true;
    return true;
}

bool Ext2_Driver::decrementUsedDirs(uint64_t group)
{
    if (group >= superBlock.getGroupCount() || group >= descriptors.getSize())
        return setError(kExt2InvalidGroup);
    descriptors[group]->subUsedDirs(1);
    metadataDirty = true;
    return true;
}

uint64_t Ext2_Driver::getRootDirectoryId()
{
    // ext2's root directory is inode 2.
    return 2;
}

uint32_t Ext2_Driver::getClusterSize()
{
    // A cluster of this driver is one filesystem block, so cluster counts and numbers are block
    // counts and numbers.
    return superBlock.getBlockSize();
}

uint64_t Ext2_Driver::getClusterCount()
{
    return superBlock.getBlockCount();
}

// Directories are not read yet: files open by inode number only.
Repertoire_Driver* Ext2_Driver::openDirectoryById(uint64_t identifier)
{
    clearError();
    // A directory already open is shared before any kept or fresh copy is looked at.
    Repertoire_Driver* shared = findOpenDirectory(identifier, true);
    if (shared != nullptr)
        return shared;
    // A kept directory goes back into the open table instead of being read and parsed again.
    Ext2_Repertoire* kept = takeKeptDirectory(identifier);
    if (kept != nullptr) {
        addOpenDirectory(identifier, kept);
        return kept;
    }
    Ext2Inode* inode = readInode(identifier);
    if (inode == nullptr)
        return nullptr;
    Ext2_Repertoire* directory = nullptr;
    if (!inode->isDirectory()) {
        // An errno value, so getErrorText hands its text to the base driver.
        setError(ENOTDIR);
    } else {
        Ext2BlockNumbers* metadata = new Ext2BlockNumbers;
        // Node buffers are made only for extent-mapped inodes; block-mapped ones pass null.
        Ext2NodeBuffers* nodes =
            (inode->getFlags() & kExt2InodeExtents) ? new Ext2NodeBuffers : nullptr;
        BlockList* blocks = nullptr;
        // An inline directory has no block list, so blocks stays null and the directory is built
        // from the inode alone.
        bool inlineDirectory = (inode->getFlags() & kExt2InodeInlineData) && inode->inlineEntryOffset != 0;
        if (!inlineDirectory)
            blocks = loadBlockList(*inode, metadata, nodes);
        // Loading the list failed and no directory takes the side arrays, so they are deleted
        // here.
        if (!inlineDirectory && blocks == nullptr) {
            delete metadata;
            delete nodes;
        } else {
            bool failed = false;
            // From here the directory object holds blocks, metadata and nodes: a failure deletes
            // only the directory.
            directory = new Ext2_Repertoire(this, *inode, blocks, metadata, nodes, &failed);
            if (failed) {
                delete directory;
                directory = nullptr;
            }
        }
    }
    // The inode record is deleted on every path, once the directory has been built from it.
    delete inode;
    if (directory != nullptr)
        addOpenDirectory(identifier, directory);
    return directory;
}

bool Ext2_Driver::readClusters(uint64_t first, uint64_t count, void* buffer)
{
    uint64_t blocks = superBlock.getBlockCount();
    // count is compared with blocks - first so the range check cannot overflow: with 1000 blocks,
    // first 998 and count 3, 3 > 2 fails.
    if (first < superBlock.getFirstDataBlock() || first >= blocks || count > blocks - first)
        return setError(kExt2InvalidBlockNumber);
    uint64_t perBlock = sectorsPerBlock();
    // Blocks become sectors by multiplying both first and count by sectorsPerBlock.
    if (!support->readSectorsChecked(first * perBlock, count * perBlock, buffer, nullptr))
        return setError(kDriverBadSectorRead);
    return true;
}

bool Ext2_Driver::writeClusters(uint64_t first, uint64_t count, const void* buffer)
{
    // Refused before the range check, so a read-only driver reports read-only whatever the run.
    if (readOnly)
        return setError(kDriverReadOnly);
    uint64_t blocks = superBlock.getBlockCount();
    if (first < superBlock.getFirstDataBlock() || first >= blocks || count > blocks - first)
        return setError(kExt2InvalidBlockNumber);
    // Kept directories over the run are forgotten before the write, so they are dropped even when
    // the write then fails.
    forgetKeptDirectoriesOver(first, count);
    uint64_t perBlock = sectorsPerBlock();
    if (!support->writeSectorsAndNotify(first * perBlock, count * perBlock, buffer, nullptr))
        return setError(kDriverBadSectorWrite);
    return true;
}
