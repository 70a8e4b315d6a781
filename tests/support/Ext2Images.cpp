// Ext2Images.cpp -- mke2fs images and dumpe2fs, e2fsck, debugfs oracles.
#include "support/Ext2Images.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "filesystems/ext2/Ext2Crc.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"

// The UUID is used both as the filesystem UUID and as the directory hash seed, so repeated builds
// carry the same identifiers.
const char* const kExt2TestUuid = "01234567-89ab-cdef-0123-456789abcdef";

bool makeExt2Image(const std::string& path, uint64_t sizeKiB, const std::string& options,
                   const std::string& extended, const std::string& populate, std::string* output)
{
    std::string mke2fs = findTool("mke2fs");
    // sizeKiB × 2 sectors of 512 bytes make sizeKiB KiB: 8192 KiB becomes 16384 sectors.
    if (mke2fs.empty() || !makeSparseImage(path, sizeKiB * 2))
        return false;
    // root_owner=0:0 makes the root directory owned by uid and gid 0 whatever user runs the test.
    std::string e = std::string("root_owner=0:0,hash_seed=") + kExt2TestUuid;
    if (!extended.empty())
        e += "," + extended;
    // MKE2FS_CONFIG=/dev/null keeps a system mke2fs.conf from adding defaults, and
    // E2FSPROGS_FAKE_TIME pins the times mke2fs writes.
    std::string command = "MKE2FS_CONFIG=/dev/null E2FSPROGS_FAKE_TIME=1700000000 " + mke2fs +
                          " -q -F -U " + kExt2TestUuid + " -E " + e + " " + options;
    if (!populate.empty())
        command += " -d " + shellQuote(populate);
    command += " " + shellQuote(path) + " " + std::to_string(sizeKiB);
    bool ok = false;
    std::string text = runTool(command, &ok);
    if (output != nullptr)
        *output = text;
    return ok;
}

std::string dumpe2fsField(const std::string& path, const std::string& name)
{
    std::string text = commandOutput(findTool("dumpe2fs") + " -h " + shellQuote(path) + " 2>/dev/null");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only a line starting with the exact name and a colon matches; the value loses its
        // leading blanks, and a missing field gives "".
        if (line.compare(0, name.size() + 1, name + ":") != 0)
            continue;
        std::string value = line.substr(name.size() + 1);
        size_t start = value.find_first_not_of(" \t");
        return start == std::string::npos ? "" : value.substr(start);
    }
    return "";
}

// Reads "A" or "A-B" at the position after key; false when key is absent.
static bool readRange(const std::string& line, const std::string& key, uint64_t* first,
                      uint64_t* last)
{
    size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    const char* p = line.c_str() + at + key.size();
    // Examples: after "Inode bitmap at ", "35 (+34)" gives first = last = 35; after "Reserved GDT
    // blocks at ", "3-258" gives 3 and 258.
    char* end = nullptr;
    *first = strtoull(p, &end, 10);
    *last = *first;
    if (*end == '-')
        *last = strtoull(end + 1, nullptr, 10);
    return true;
}

std::vector<Ext2DumpGroup> dumpe2fsGroups(const std::string& path)
{
    std::vector<Ext2DumpGroup> groups;
    std::string text = commandOutput(findTool("dumpe2fs") + " " + shellQuote(path) + " 2>/dev/null");
    std::istringstream lines(text);
    std::string line;
    uint64_t unused = 0;
    while (std::getline(lines, line)) {
        // A line like "Group 3: (Blocks ...) [INODE_UNINIT]" starts a new group; its flags are
        // read from that same line.
        if (line.compare(0, 6, "Group ") == 0 && line.size() > 6 && isdigit((unsigned char)line[6])) {
            groups.emplace_back();
            groups.back().inodeUninit = line.find("INODE_UNINIT") != std::string::npos;
            groups.back().blockUninit = line.find("BLOCK_UNINIT") != std::string::npos;
            continue;
        }
        // Lines before the first group header belong to the superblock summary and are skipped.
        if (groups.empty())
            continue;
        Ext2DumpGroup& g = groups.back();
        if (line.find("superblock at") != std::string::npos)
            g.superBlock = true;
        // The plural wording comes first; the singular one is tried only when the plural is
        // absent.
        if (!readRange(line, "Group descriptors at ", &g.descriptorFirst, &g.descriptorLast))
            readRange(line, "Group descriptor at ", &g.descriptorFirst, &g.descriptorLast);
        readRange(line, "Reserved GDT blocks at ", &g.reservedFirst, &g.reservedLast);
        // Only single blocks are wanted here, so a range's end goes to unused.
        readRange(line, "Block bitmap at ", &g.blockBitmap, &unused);
        readRange(line, "Inode bitmap at ", &g.inodeBitmap, &unused);
        readRange(line, "Inode table at ", &g.inodeTable, &unused);
        // "  Free blocks: " is 15 characters; the size check requires a list after it, and the
        // first number of that list or range is taken.
        if (line.find("  Free blocks: ") == 0 && line.size() > 15)
            readRange(line, "  Free blocks: ", &g.firstFreeBlock, &unused);
        if (line.find(" free blocks, ") != std::string::npos) {
            std::istringstream counts(line);
            std::string word;
            // From "1234 free blocks, 500 free inodes, 2 directories, 490 unused inodes" this
            // reads 1234, skips two words, reads 500, skips two more and reads 2; the unused count
            // is read after "directories, ", which is 13 characters.
            counts >> g.freeBlocks >> word >> word >> g.freeInodes >> word >> word >> g.directories;
            size_t at = line.find("directories, ");
            if (at != std::string::npos)
                g.unusedInodes = strtoull(line.c_str() + at + 13, nullptr, 10);
        }
    }
    return groups;
}

bool e2fsckClean(const std::string& path, std::string* output)
{
    int status = -1;
    // -f forces a full check and -n answers no to every repair, so the image is left unchanged;
    // status 0 means e2fsck found nothing.
    std::string text = commandOutput(findTool("e2fsck") + " -fn " + shellQuote(path) + " 2>&1", &status);
    if (output != nullptr)
        *output = text;
    return status == 0;
}

std::string debugfsRequest(const std::string& path, const std::string& command, bool writable)
{
    // -R runs a single request; it is quoted as one argument because it holds spaces.
    return commandOutput(findTool("debugfs") + (writable ? " -w" : "") + " -R " + shellQuote(command) +
                         " " + shellQuote(path) + " 2>/dev/null");
}

bool Ext2ImageMetadata::load(const std::string& path)
{
    // The superblock is the 1024 bytes starting at byte 1024.
    std::string bytes = readBytes(path, 1024, 1024);
    if (bytes.size() != 1024)
        return false;
    sb.assignBytes(reinterpret_cast<const unsigned char*>(bytes.data()));
    uint64_t perBlock = sb.getDescriptorsPerBlock();
    uint64_t total = sb.getDescriptorBlockCount();
    uint64_t blockSize = sb.getBlockSize();
    blocks.clear();
    // Descriptor blocks are gathered in index order: a group is used only when its descriptors
    // start exactly at the next missing index. With 32 descriptors a block and one block already
    // read, the next group used must start at index 32. The loop stops once the superblock's count
    // of blocks is reached.
    for (uint64_t g = 0; g < sb.getGroupCount() && blocks.size() < total * blockSize; g++) {
        Ext2SuperBlock::T_GroupLayout layout;
        if (!sb.getGroupLayout(g, &layout) ||
            layout.firstDescriptorIndex != blocks.size() / blockSize * perBlock)
            continue;
        std::string part = readBytes(path, layout.firstDescriptorBlock * blockSize,
                                     layout.descriptorBlockCount * blockSize);
        blocks.insert(blocks.end(), part.begin(), part.end());
    }
    // With metadata checksums, the seed comes from the superblock; with the group descriptor
    // checksum, it is a CRC-16 of the 16-byte UUID started from 0xFFFF. Otherwise kind and seed
    // keep their values.
    if (sb.hasMetadataChecksums()) {
        kind = kExt2DescMetadataCsum;
        seed = sb.checksumSeed();
    } else if (sb.hasRoCompat(kExt2RoCompatGdtCsum)) {
        kind = kExt2DescGdtCsum;
        seed = crc16Update(0xFFFF, sb.bytes + kSbUuid, 16);
    }
    // false when fewer descriptor blocks were found than the superblock counts.
    return blocks.size() == total * blockSize;
}

Ext2Desc Ext2ImageMetadata::descriptor(uint32_t group)
{
    uint32_t size = sb.getDescriptorSize();
    // Descriptors sit back to back: with 64-byte descriptors, group 3 starts at byte 192.
    return Ext2Desc(&blocks[(size_t)group * size], size, group, seed, kind);
}

uint64_t Ext2ImageMetadata::inodeOffset(uint64_t n)
{
    // Inodes are numbered from 1. With 2048 inodes a group, inode 2049 is group 1, index 0, and
    // its offset is that group's inode table block × block size + index × inode size.
    uint64_t group = (n - 1) / sb.getInodesPerGroup();
    uint64_t index = (n - 1) % sb.getInodesPerGroup();
    return descriptor((uint32_t)group).getInodeTable() * sb.getBlockSize() + index * sb.getInodeSize();
}
