// Ext2Images.h -- ext2/3/4 image files made by Debian's mke2fs with fixed
// identities, and what dumpe2fs and debugfs say about them, as oracles.
#ifndef TARVELKIT_TESTS_SUPPORT_EXT2_IMAGES_H
#define TARVELKIT_TESTS_SUPPORT_EXT2_IMAGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "filesystems/ext2/Ext2Desc.h"
#include "filesystems/ext2/Ext2SuperBlock.h"

// The UUID and hash seed of every image (checksums depend on them).
extern const char* const kExt2TestUuid;

// Makes path (sizeKiB KiB) with mke2fs and options; every feature must be
// spelt out (-O none,...): mke2fs.conf is not read. extended joins the
// fixed -E root_owner and hash_seed; populate, when not empty, is the
// directory copied in with -d. The time is fixed. False when mke2fs is
// missing or fails; its output goes to *output.
bool makeExt2Image(const std::string& path, uint64_t sizeKiB, const std::string& options,
                   const std::string& extended = "", const std::string& populate = "",
                   std::string* output = nullptr);

// The value after "name:" in dumpe2fs -h, trimmed; "" when absent.
std::string dumpe2fsField(const std::string& path, const std::string& name);

// One group as dumpe2fs lists it.
struct Ext2DumpGroup
{
    bool superBlock = false;
    uint64_t descriptorFirst = 0, descriptorLast = 0;   // 0: none
    uint64_t reservedFirst = 0, reservedLast = 0;
    uint64_t blockBitmap = 0, inodeBitmap = 0, inodeTable = 0;
    uint64_t freeBlocks = 0, freeInodes = 0, directories = 0, unusedInodes = 0;
    bool inodeUninit = false, blockUninit = false;
    uint64_t firstFreeBlock = 0;   // 0: none
};
std::vector<Ext2DumpGroup> dumpe2fsGroups(const std::string& path);

// e2fsck -fn: true when it finds nothing (exit 0); its output in *output.
bool e2fsckClean(const std::string& path, std::string* output = nullptr);

// debugfs -R "command" path: its standard output.
std::string debugfsRequest(const std::string& path, const std::string& command,
                           bool writable = false);

// An image's superblock and every descriptor block, read straight from the
// file (not through the driver), with the checksum kind the driver picks.
struct Ext2ImageMetadata
{
    Ext2SuperBlock sb;
    std::vector<unsigned char> blocks;
    int kind = kExt2DescNoChecksum;
    uint32_t seed = 0;

    bool load(const std::string& path);
    // A view into blocks.
    Ext2Desc descriptor(uint32_t group);
    // Byte offset of inode n's slot in the image.
    uint64_t inodeOffset(uint64_t n);
};

#endif
