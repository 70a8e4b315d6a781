// Ext2_FileMap_test.cpp -- damaged block maps and extent trees refused
// with their codes and nothing written; the freeing of a file's blocks
// when its last link goes; the bad-block list reset.
#include "filesystems/ext2/Ext2_Driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2BlockSet.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2FileImage.h"
#include "support/Ext2Images.h"
#include "support/MemorySupport.h"

namespace {

const uint64_t kImageKiB = 8192;

// Opens the file for update without truncating it, so only the given bytes change; ASSERT_NE
// returns from this void helper when the open fails, and the write goes to the byte offset inside
// the image file itself.
void patchBytes(const std::string& path, uint64_t offset, const void* bytes, size_t count)
{
    FILE* file = fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    fseek(file, (long)offset, SEEK_SET);
    fwrite(bytes, 1, count, file);
    fclose(file);
}

// Parses the number after the first occurrence of key, for example "(IND):" in stat text. Base 0
// lets strtoull read decimal, 0x-prefixed hex or leading-zero octal. It returns 0 when the key is
// absent, which callers treat as no value.
uint64_t statNumber(const std::string& text, const char* key)
{
    size_t at = text.find(key);
    return at == std::string::npos ? 0 : strtoull(text.c_str() + at + strlen(key), nullptr, 0);
}

// The image in a memory support, so that every transfer is seen.
MemorySupport* memoryCopy(const std::string& path)
{
    // 8192 KiB × 2 = 16384 sectors of 512 bytes, which is exactly the 8 MiB read on the next line,
    // so the whole image fits.
    MemorySupport* memory = new MemorySupport(kImageKiB * 2, 512);
    std::string bytes = readBytes(path, 0, kImageKiB * 1024);
    memcpy(memory->sectorData(0), bytes.data(), bytes.size());
    return memory;
}

}  // namespace

TEST(Ext2_FileMap, BlockSetFindsEveryRepeat)
{
    Ext2BlockSet set;
    // Inserts 70000 distinct multiples of 3, from 3 to 210000, so the last two probes below hit
    // the first and the last stored value.
    for (uint64_t b = 1; b <= 70000; b++)
        ASSERT_TRUE(set.insert(b * 3));
    EXPECT_EQ(70000u, set.getSize());
    EXPECT_FALSE(set.insert(3));
    EXPECT_FALSE(set.insert(210000));
    EXPECT_TRUE(set.insert(0));   // zero never counts
    EXPECT_TRUE(set.insert(0));
    // 4 is not a multiple of 3, so it is new and accepted even after zero was offered twice.
    EXPECT_TRUE(set.insert(4));
}

TEST(Ext2_FileMap, DamagedMapsAreRefusedWithoutWriting)
{
    // Cases 0 to 2 damage block-mapped files on an ext2 image and cases 3 to 6 damage extent
    // files. The index i selects both the image and the patch below, so reordering the table
    // breaks the test.
    static const struct { const char* what; int code; } cases[] = {
        { "indirect block listed twice", kExt2IndirectBlockReused },
        { "i_blocks too small", kExt2WrongSectorCount },
        { "i_blocks too large", kExt2WrongSectorCount },
        { "bad node magic", kExt2ExtentHeader },
        { "overlapping extents", kExt2ExtentLeaf },
        { "two index entries, one child", kExt2ExtentBlockReused },
        { "node checksum", kExt2ExtentBlockChecksum },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        FileImage image;
        bool blockMap = i < 3;
        // Only the checksum case needs an image with metadata checksums. The other extent cases
        // use one without, so their corruption is judged by structure rather than by a checksum
        // mismatch.
        const char* options = blockMap ? kExt2Blocks1K : i == 6 ? kExt4Blocks1K : kExt4NoChecksum;
        ASSERT_TRUE(image.make(options, blockMap ? kBlockMapFiles : kExtentFiles));
        std::string name = blockMap ? (i == 0 ? "f269" : "f13") : (i == 4 ? "four" : "six");
        uint64_t n = image.inode(name);
        Ext2ImageMetadata meta;
        ASSERT_TRUE(meta.load(image.path));
        // Byte offset of the inode in the image. i_block, where the extent root lives, begins 40
        // bytes into it.
        uint64_t slot = meta.inodeOffset(n);
        std::string text = image.stat(name);
        if (i == 0) {
            uint64_t single = statNumber(text, "(IND):");
            // Points the double-indirect slot at the file's own single-indirect block, so one
            // block is listed twice in the map.
            ASSERT_TRUE(image.change("sif /f269 block[DIND] " + std::to_string(single) + "\n"));
        } else if (i == 1 || i == 2) {
            // i_blocks counts 512-byte sectors, two per 1K block. One case sets it too low and the
            // other too high, and both must be refused.
            ASSERT_TRUE(image.change(std::string("sif /f13 blocks ") + (i == 1 ? "26" : "30") + "\n"));
        } else if (i == 4) {
            unsigned char zero[4] = {};
            // Offset 40 + 24 skips the 12-byte extent header and the first 12-byte entry, landing
            // on the second extent's logical start.
            patchBytes(image.path, slot + 40 + 24, zero, 4);   // extent 1 starts at block 0
        } else if (i == 5) {
            std::string root = readBytes(image.path, slot + 40, 24);
            unsigned char entries[2] = { 2, 0 };
            // Raises the root's entry count to 2 and copies the first index entry into the second
            // slot, so both entries name the same child.
            patchBytes(image.path, slot + 40 + 2, entries, 2);
            patchBytes(image.path, slot + 40 + 24, root.data() + 12, 12);
        } else {
            std::string root = readBytes(image.path, slot + 40, 24);
            // Offset 16 is the child block field of the root's first index entry: 12 header bytes
            // plus 4 bytes of logical start.
            uint64_t leaf = readLe32(reinterpret_cast<const unsigned char*>(root.data()) + 16);
            unsigned char flip = i == 3 ? 0 : 0x55;
            // Case 3 zeroes the first byte of the node's magic. Case 6 alters a byte of the first
            // entry, so only the checksum no longer matches.
            patchBytes(image.path, leaf * 1024 + (i == 3 ? 0 : 13), &flip, 1);
        }
        // The copy is taken after the patches, so the driver sees the damaged image.
        MemorySupport* memory = memoryCopy(image.path);
        memory->ensureOpen();
        bool failed = true;
        Ext2_Driver* driver = new Ext2_Driver(memory, &failed, nullptr, false);
        ASSERT_FALSE(failed);
        // Drops the transfers made while mounting, so the loop below judges only what the refused
        // open did.
        memory->transfers.clear();
        // Asks for a writable open, so a lax check would let the driver write into the damaged
        // map.
        EXPECT_EQ(nullptr, driver->openFileById(n, 0, kOpenRewrite, n, IO_DirEntry::kFileRegular));
        EXPECT_EQ(c.code, driver->errorCode) << std::hex << driver->errorCode;
        EXPECT_TRUE(driver->openFiles.getSize() == 0);
        driver->release();
        for (const MemorySupport::Transfer& t : memory->transfers)
            EXPECT_FALSE(t.write);
        memory->releaseOrClose();
        memory->release(0);
    }
}

// One field of the islands' depth-2 tree (root, one index node over ten
// leaves of 83 extents) changed in memory, as a crafted image has it: the
// kernel's and e2fsck's rules refuse each, with the node's own code.
TEST(Ext2_FileMap, CraftedExtentNodesAreRefused)
{
    // Indexes into at[] naming the four nodes the cases patch.
    enum { kRoot, kIndexNode, kFirstLeaf, kLastLeaf };
    enum { kSwapWithNext = 12 };                  // width: two entries swapped
    // A value no case uses directly; it is replaced by the first leaf's block number before
    // patching.
    const uint32_t kFirstLeafBlock = 0xFFFFFFFF;  // value: that leaf's number
    // Each case names a node, a byte offset within it and a width of 2 or 4 bytes. The width may
    // instead be the swap marker. The header holds magic at 0, entry count at 2, maximum at 4 and
    // depth at 6, and entries start at 12 and take 12 bytes each.
    static const struct { const char* what; int node; uint32_t offset; int width; uint32_t value;
                          int code; } cases[] = {
        { "bad magic", kFirstLeaf, 0, 2, 0xF30B, kExt2ExtentHeader },
        { "more entries than declared", kFirstLeaf, 4, 2, 82, kExt2ExtentHeader },
        { "maximum past the block", kFirstLeaf, 4, 2, 85, kExt2ExtentHeader },
        { "maximum 0", kLastLeaf, 4, 2, 0, kExt2ExtentHeader },
        { "index node without entries", kIndexNode, 2, 2, 0, kExt2ExtentHeader },
        { "root one level too deep", kRoot, 6, 2, 3, kExt2ExtentHeader },
        { "index node calling itself a leaf", kIndexNode, 6, 2, 0, kExt2ExtentHeader },
        { "root naming a leaf as its child", kRoot, 16, 4, kFirstLeafBlock, kExt2ExtentHeader },
        { "tree deeper than 5 levels", kRoot, 6, 2, 6, kExt2ExtentHeader },
        { "index entries swapped", kIndexNode, 12, kSwapWithNext, 0, kExt2ExtentIndex },
        { "index entry at its predecessor's start", kIndexNode, 24, 4, 0, kExt2ExtentIndex },
        { "index node starting before its parent's entry", kRoot, 12, 4, 5, kExt2ExtentIndex },
        { "extents swapped", kFirstLeaf, 12, kSwapWithNext, 0, kExt2ExtentLeaf },
        { "overlapping extents", kFirstLeaf, 24, 4, 0, kExt2ExtentLeaf },
        { "extent past its index entry's range", kFirstLeaf, 12 + 12 * 82 + 4, 2, 5, kExt2ExtentLeaf },
        { "extent of no block", kLastLeaf, 12 + 4, 2, 0, kExt2ExtentLeaf },
        // The kernel's rule: fewer entries may be declared than fit.
        { "maximum below the block's room", kFirstLeaf, 4, 2, 83, 0 },
    };
    FileImage image;
    ASSERT_TRUE(image.make(kExt4NoChecksum, islandFile("islands", 800)));
    uint64_t n = image.inode("islands");
    std::string expected = image.dump("islands");
    Ext2ImageMetadata meta;
    ASSERT_TRUE(meta.load(image.path));
    std::string original = readBytes(image.path, 0, kImageKiB * 1024);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(original.data());
    uint64_t at[4];
    at[kRoot] = meta.inodeOffset(n) + 40;
    at[kIndexNode] = readLe32(bytes + at[kRoot] + 16) * 1024ull;
    at[kFirstLeaf] = readLe32(bytes + at[kIndexNode] + 16) * 1024ull;
    uint32_t leaves = readLe16(bytes + at[kIndexNode] + 2);
    // The last index entry's child field lies at 12 + 12 × (leaves − 1) + 4 = 12 × leaves + 4,
    // which is 124 for ten leaves.
    at[kLastLeaf] = readLe32(bytes + at[kIndexNode] + 12 * leaves + 4) * 1024ull;
    // The layout the cases were written for.
    ASSERT_EQ(2, readLe16(bytes + at[kRoot] + 6));
    ASSERT_EQ(1, readLe16(bytes + at[kRoot] + 2));
    ASSERT_EQ(10u, leaves);
    ASSERT_EQ(83, readLe16(bytes + at[kFirstLeaf] + 2));
    // 84 is the room in a 1K node: (1024 − 12) / 12 = 84, remainder 4. This is why 85 is past the
    // block and 83 is merely below it.
    ASSERT_EQ(84, readLe16(bytes + at[kFirstLeaf] + 4));
    // The second index entry starts at logical block 166. Several cases rely on this start when
    // they move or overlap ranges.
    ASSERT_EQ(166u, readLe32(bytes + at[kIndexNode] + 24));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh memory copy, so one case's patch never reaches the next, and the
        // image file on disk stays untouched.
        MemorySupport* memory = memoryCopy(image.path);
        unsigned char* field = memory->sectorData(0) + at[c.node] + c.offset;
        // For the sentinel, the root's child pointer is redirected to the first leaf, which skips
        // the index level.
        uint32_t value = c.value == kFirstLeafBlock ? (uint32_t)(at[kFirstLeaf] / 1024) : c.value;
        if (c.width == kSwapWithNext) {
            unsigned char entry[12];
            memcpy(entry, field, 12);
            memcpy(field, field + 12, 12);
            memcpy(field + 12, entry, 12);
        } else if (c.width == 2) {
            writeLe16(field, (uint16_t)value);
        } else {
            writeLe32(field, value);
        }
        memory->ensureOpen();
        bool failed = true;
        Ext2_Driver* driver = new Ext2_Driver(memory, &failed, nullptr, false);
        ASSERT_FALSE(failed);
        // Opens for reading only. Accepted cases must then yield exactly the content dumped from
        // the undamaged image.
        Fichier_Driver* file = driver->openFileById(n, 0, kOpenRead, n, IO_DirEntry::kFileRegular);
        EXPECT_EQ(c.code, driver->errorCode) << std::hex << driver->errorCode;
        if (c.code != 0) {
            EXPECT_EQ(nullptr, file);
        } else if (file != nullptr) {
            EXPECT_TRUE(readAll(file) == expected);
            driver->closeDriverFile(&file);
        } else {
            ADD_FAILURE() << driver->getErrorText();
        }
        driver->release();
        memory->releaseOrClose();
        memory->release(0);
    }
}

TEST(Ext2_FileMap, LastLinkFreesEveryBlockOfTheFile)
{
    static const struct { const char* options; const char* fill; bool script; const char* name; } cases[] = {
        { kExt2Blocks1K, kBlockMapFiles, false, "sparse" },
        { kExt2Blocks1K, kBlockMapFiles, false, "f269" },
        { kExt4Blocks1K, kExtentFiles, false, "six" },
        { kExt4Blocks1K, kExtentFiles, true, "long" },   // a link in a block
        { kExt4Blocks1K, kExtentFiles, true, "fast" },   // nothing to free
        { kExt4Blocks1K, kExtentFiles, true, "un" },     // uninitialised blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileImage image;
        ASSERT_TRUE(image.make(c.options, c.fill, c.script ? extentScript() : ""));
        uint64_t n = image.inode(c.name);
        // Blockcount is in 512-byte sectors, so halving it gives the 1K blocks the file holds,
        // metadata blocks included.
        uint64_t held = statNumber(image.stat(c.name), "Blockcount: ") / 2;
        // Removes only the directory entry, leaving the inode in use, so that the driver's
        // unlinkInode is what drops the last link and frees the blocks.
        ASSERT_TRUE(image.change(std::string("unlink /") + c.name + "\n"));
        // Read after the unlink so that the expected rise in free blocks is exactly the file's own
        // blocks.
        uint64_t freeBefore = strtoull(dumpe2fsField(image.path, "Free blocks").c_str(), nullptr, 10);
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed);
            // Starts as true so the test sees unlinkInode clear it for a regular file.
            bool directory = true;
            ASSERT_TRUE(m.driver->unlinkInode(n, &directory)) << m.driver->getErrorText();
            EXPECT_FALSE(directory);
            EXPECT_TRUE(m.flushAndRelease());
        }
        std::string output;
        EXPECT_TRUE(e2fsckClean(image.path, &output)) << output;
        // The free count must rise by every block the file held. For the inline "fast" link this
        // is zero.
        EXPECT_EQ(freeBefore + held,
                  strtoull(dumpe2fsField(image.path, "Free blocks").c_str(), nullptr, 10));
    }
}

TEST(Ext2_FileMap, BadBlockResetEmptiesInodeOne)
{
    FileImage image;
    std::string list = image.scratch.file("bad");
    FILE* file = fopen(list.c_str(), "w");
    ASSERT_NE(nullptr, file);
    // Twenty consecutive bad blocks, 5000 to 5019, passed to the image maker with -l.
    for (int b = 5000; b < 5020; b++)
        fprintf(file, "%d\n", b);
    fclose(file);
    ASSERT_TRUE(image.make(std::string(kExt2Blocks1K) + " -l " + shellQuote(list), "true"));
    // dumpe2fs -b lists the bad blocks, so finding 5019 shows that the list reached inode 1.
    ASSERT_NE(std::string::npos, commandOutput(findTool("dumpe2fs") + " -b " +
                                               shellQuote(image.path) + " 2>/dev/null")
                                     .find("5019"));
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        Ext2Inode* inode = nullptr;
        Ext2BlockNumbers metadata;
        Ext2NodeBuffers nodes;
        BlockList* blocks = m.driver->loadBadBlocks(&inode, &metadata, &nodes);
        ASSERT_NE(nullptr, blocks) << m.driver->getErrorText();
        EXPECT_EQ(20u, blocks->totalBlocks);
        // Twenty entries exceed the 12 direct slots, and one extra block is consistent with a
        // single-indirect block holding the remaining eight.
        EXPECT_EQ(1u, metadata.getSize());
        // The caller owns the returned list and the inode and must delete both.
        delete blocks;
        delete inode;
        ASSERT_TRUE(m.driver->resetBadClusters()) << m.driver->getErrorText();
        EXPECT_TRUE(m.flushAndRelease());
    }
    std::string output;
    EXPECT_TRUE(e2fsckClean(image.path, &output)) << output;
    EXPECT_EQ("", commandOutput(findTool("dumpe2fs") + " -b " + shellQuote(image.path) +
                                " 2>/dev/null"));
    Mount m(image.path);
    Ext2Inode* inode = nullptr;
    // An empty list gives nullptr with error code 0, so an empty list is not treated as a failure.
    // Null output pointers are accepted here.
    EXPECT_EQ(nullptr, m.driver->loadBadBlocks(&inode, nullptr, nullptr));
    EXPECT_EQ(0, m.driver->errorCode);
    delete inode;
}

TEST(Ext2_FileMap, DeviceFailuresReachTheCaller)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, kBlockMapFiles));
    uint64_t n = image.inode("f269");
    uint64_t single = statNumber(image.stat("f269"), "(IND):");
    ASSERT_NE(0u, single);
    {
        // An unreadable indirect block: the open fails with the read error.
        MemorySupport* memory = memoryCopy(image.path);
        memory->ensureOpen();
        // Block numbers are doubled to get the first sector, since each 1K block spans two
        // 512-byte sectors.
        memory->failRead(single * 2);
        bool failed = true;
        Ext2_Driver* driver = new Ext2_Driver(memory, &failed, nullptr, false);
        ASSERT_FALSE(failed);
        EXPECT_EQ(nullptr, driver->openFileById(n, 0, kOpenRead, n, IO_DirEntry::kFileRegular));
        EXPECT_EQ(kDriverBadSectorRead, driver->errorCode);
        driver->release();
        memory->releaseOrClose();
        memory->release(0);
    }
    // The new single-indirect block of f12 cannot be written: the flush
    // fails and the volume stays marked not clean.
    MemorySupport* memory = memoryCopy(image.path);
    memory->ensureOpen();
    bool failed = true;
    Ext2_Driver* driver = new Ext2_Driver(memory, &failed, nullptr, false);
    ASSERT_FALSE(failed);
    uint64_t f12 = image.inode("f12");
    Fichier_Driver* file = driver->openFileById(f12, 0, kOpenAppend, f12, IO_DirEntry::kFileRegular);
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(file->seek(file->getSize()));
    std::string more(4096, 'x');
    // 4096 more bytes push the file past its direct slots, so the write has to allocate one
    // single-indirect block, as checked next.
    ASSERT_EQ(more.size(), file->write(more.data(), more.size()));
    Ext2_File* ext2File = static_cast<Ext2_File*>(file);
    ASSERT_EQ(1u, ext2File->metadata->getSize());
    // Makes the new indirect block's first sector fail on write, so the failure shows up only when
    // the file is closed and written back.
    memory->failWrite((*ext2File->metadata)[0] * 2);
    EXPECT_FALSE(driver->closeDriverFile(&file));
    EXPECT_EQ(kDriverBadSectorWrite, driver->errorCode);
    driver->flush();
    // Sector 2 is byte 1024, where the superblock starts, and offset 58 in it is s_state. Bit 0
    // clear means the volume is not marked cleanly unmounted.
    uint16_t state = readLe16(memory->sectorData(2) + 58);
    EXPECT_EQ(0, state & 1);
    driver->release();
    memory->releaseOrClose();
    memory->release(0);
}
