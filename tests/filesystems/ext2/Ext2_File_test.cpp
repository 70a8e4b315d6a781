// Ext2_File_test.cpp -- ext2/3/4 files opened by inode over mke2fs and
// debugfs images: block maps to the triple level, extent trees, holes,
// uninitialised extents, inline files, symbolic links and special files,
// read against debugfs dump and written under e2fsck's eye.
#include "filesystems/ext2/Ext2_File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2Extent.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "filesystems/ext2/Ext2_SymLink.h"
#include "imaging/io/IoCodes.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2FileImage.h"
#include "support/Ext2Images.h"
#include "support/ImageFileSupport.h"
#include "support/MemorySupport.h"
#include "support/TestPaths.h"


TEST(Ext2_File, ReadsEveryKindOfMapAsDebugfsDumps)
{
    // ext4 volumes also run extentScript, which sets up extra files such as "un".
    static const struct { const char* name; const char* options; const char* fill; bool ext4; } volumes[] = {
        { "block maps", kExt2Blocks1K, kBlockMapFiles, false },
        { "extent trees", kExt4Blocks1K, kExtentFiles, true },
    };
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.name);
        FileImage image;
        ASSERT_TRUE(image.make(v.options, v.fill, v.ext4 ? extentScript() : ""));
        // The ext2 names are replaced by the extent-file names when the volume is ext4.
        std::vector<std::string> names = { "f12", "f13", "f269", "sparse" };
        if (v.ext4)
            names = { "plain", "six", "four", "tiny", "un" };
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            uint64_t n = image.inode(name);
            // A zero number would mean debugfs could not find the name.
            ASSERT_NE(0u, n);
            Fichier_Driver* file = m.open(n, kOpenRead);
            ASSERT_NE(nullptr, file) << m.driver->getErrorText();
            std::string expected = image.dump(name);
            // The size read from the inode must equal the number of bytes debugfs dumps, holes
            // included.
            ASSERT_EQ(expected.size(), file->getSize());
            EXPECT_TRUE(readAll(file) == expected);
            EXPECT_EQ(0, m.driver->errorCode);
            m.close(file);
        }
    }
}

TEST(Ext2_File, BlockMapMetadataIsListedInPreOrder)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, kBlockMapFiles));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    // f12 uses direct slots only. f13 needs the single-indirect block. f269 = 12 + 256 + 1 needs
    // single, double and one double child.
    static const struct { const char* name; size_t metadata; } cases[] = {
        { "f12", 0 }, { "f13", 1 }, { "f269", 3 }, { "sparse", 283 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ext2Inode* inode = m.driver->readInode(image.inode(c.name));
        ASSERT_NE(nullptr, inode);
        Ext2BlockNumbers metadata;
        // A null nodes argument lists the map blocks without keeping their buffers.
        BlockList* blocks = m.driver->loadBlockList(*inode, &metadata, nullptr);
        ASSERT_NE(nullptr, blocks) << m.driver->getErrorText();
        EXPECT_EQ(c.metadata, metadata.getSize());
        // The count follows from the block total alone, so gaps in the map still take their slots
        // in the list.
        EXPECT_EQ(m.driver->countIndirectBlocks(blocks->totalBlocks), metadata.getSize());
        delete blocks;
        delete inode;
    }
    // debugfs lists the map blocks of "sparse" in the same order; the
    // double level's first child and the triple's missing ones are 0.
    std::string text = image.stat("sparse");
    Ext2Inode* inode = m.driver->readInode(image.inode("sparse"));
    Ext2BlockNumbers metadata;
    BlockList* blocks = m.driver->loadBlockList(*inode, &metadata, nullptr);
    ASSERT_NE(nullptr, blocks);
    std::vector<uint64_t> listed;
    for (size_t at = text.find("IND):"); at != std::string::npos; at = text.find("IND):", at + 1))
        listed.push_back(strtoull(text.c_str() + at + 5, nullptr, 10));
    std::vector<uint64_t> ours;
    // The zero slots for absent blocks are skipped, since debugfs lists only blocks that exist.
    for (size_t i = 0; i < metadata.getSize(); i++)
        if (metadata[i] != 0)
            ours.push_back(metadata[i]);
    EXPECT_EQ(listed, ours);
    delete blocks;
    delete inode;
}

TEST(Ext2_File, OpeningChecksTheInode)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    uint64_t plain = image.inode("plain");
    // Inode 2 is the root directory. An inode of 0 in the table stands for the FIFO except in the
    // "inode 0" case.
    static const struct { const char* what; uint64_t inode; IO_DirEntry::T_FileType type; int code; } cases[] = {
        { "a directory as a file", 2, IO_DirEntry::kFileDirectory, EINVAL },
        { "a FIFO as a regular file", 0, IO_DirEntry::kFileRegular, kIoNotSameType },
        { "type other", 0, IO_DirEntry::kFileOther, kIoTypeNotSupported },
        { "inode 0", 0, IO_DirEntry::kFileSymLink, kExt2InvalidInodeNumber },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t n = c.inode;
        if (n == 0 && c.code != kExt2InvalidInodeNumber)
            n = image.inode("fifo");
        EXPECT_EQ(nullptr, m.driver->openFileById(n, 0, kOpenRead, 1000 + n, c.type));
        EXPECT_EQ(c.code, m.driver->errorCode);
    }
    Fichier_Driver* file = m.open(plain, kOpenRead);
    ASSERT_NE(nullptr, file);
    // A second open of the same inode while the first is still open is refused.
    EXPECT_EQ(nullptr, m.open(plain, kOpenRead));
    EXPECT_EQ(kIoAlreadyOpen, m.driver->errorCode);
    m.close(file);
}

TEST(Ext2_File, SizeHighNeedsLargeFile)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, "head -c 100 /dev/urandom > f", "sif /f size_hi 1\n"));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    // The volume lacks large_file, so a nonzero high size word makes the inode invalid.
    EXPECT_EQ(nullptr, m.open(image.inode("f"), kOpenRead));
    EXPECT_EQ(kExt2InvalidSize, m.driver->errorCode);
}

TEST(Ext2_File, SpecialFilesHoldTheirInodeBytes)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        Fichier_Driver* device = m.open(image.inode("dev"), kOpenCreate, IO_DirEntry::kFileCharDevice);
        ASSERT_NE(nullptr, device) << m.driver->getErrorText();
        // The old form takes one 16-bit word: byte 0 is the minor (3) and byte 1 is the major (1).
        EXPECT_EQ(2u, device->getSize());   // the old 16-bit form: minor, major
        EXPECT_EQ(std::string("\x03\x01", 2), readAll(device));
        // Seeking is allowed only up to the size, so 3 is past the end of these 2 bytes.
        EXPECT_FALSE(device->seek(3));
        EXPECT_EQ(kIoSeekAfterEnd, m.driver->errorCode);
        ASSERT_TRUE(device->truncate());
        unsigned char thirteen[13] = { 0, 0, 0, 0, 0x07, 0x05, 0, 0, 0, 0, 0, 0, 9 };
        // Only 12 of the 13 bytes are taken before EFBIG.
        EXPECT_EQ(12u, device->write(thirteen, sizeof(thirteen)));
        EXPECT_EQ(EFBIG, m.driver->errorCode);
        EXPECT_TRUE(m.close(device));
        Fichier_Driver* fifo = m.open(image.inode("fifo"), kOpenCreate, IO_DirEntry::kFileFifo);
        ASSERT_NE(nullptr, fifo);
        EXPECT_EQ(0u, fifo->getSize());
        // A FIFO holds no bytes, so a write takes nothing.
        EXPECT_EQ(0u, fifo->write("x", 1));
        EXPECT_EQ(EFBIG, m.driver->errorCode);
        m.close(fifo);
        EXPECT_TRUE(m.flushAndRelease());
    }
    std::string output;
    EXPECT_TRUE(e2fsckClean(image.path, &output)) << output;
    // Word 0 is now 0: the new form, major 5 and minor 7 in word 1.
    EXPECT_NE(std::string::npos, image.stat("dev").find("Device major/minor number: 05:07"))
        << image.stat("dev");
}

TEST(Ext2_File, LinksReadTheirTargets)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    static const struct { const char* name; bool fast; } cases[] = {
        { "fast", true }, { "long", false },
    };
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The long target is 101 bytes, too long for the inode, so it is held in a block.
        std::string target = c.fast ? fiftyByteLink() : "/" + std::string(100, 'b');
        Fichier_Driver* link = m.open(image.inode(c.name), kOpenRead, IO_DirEntry::kFileSymLink);
        ASSERT_NE(nullptr, link) << m.driver->getErrorText();
        // fastLink must match where the target is kept: in the inode or in a block.
        EXPECT_EQ(c.fast, dynamic_cast<Ext2_SymLink*>(link)->fastLink);
        EXPECT_EQ(target, readAll(link));
        m.close(link);
    }
}
