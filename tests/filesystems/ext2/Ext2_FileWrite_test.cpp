// Ext2_FileWrite_test.cpp -- writing ext2/3/4 files by inode: block maps
// grown across indirect levels, extent trees grown past the root and cut
// back, uninitialised extents, inline files and links that change form;
// judged by e2fsck, debugfs dump, stat and ex.
#include "filesystems/ext2/Ext2_File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filesystems/driver/BlockList.h"
#include "filesystems/ext2/Ext2Extent.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "filesystems/ext2/Ext2_SymLink.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2FileImage.h"
#include "support/Ext2Images.h"

namespace {

// Appends in pieces that do not fall on block boundaries.
void appendInPieces(Fichier_Driver* file, const std::string& bytes)
{
    // Starts at the current size, so the pieces always go after the existing bytes. The 1000-byte
    // pieces never line up with 1 KiB or 4 KiB blocks, so most writes straddle a block boundary
    // and some fill only part of a block.
    ASSERT_TRUE(file->seek(file->getSize()));
    for (size_t at = 0; at < bytes.size(); at += 1000) {
        // The last piece takes whatever is left: 2500 bytes are written as 1000, 1000 and 500.
        size_t n = bytes.size() - at < 1000 ? bytes.size() - at : 1000;
        ASSERT_EQ(n, file->write(bytes.data() + at, n)) << file->driver->getErrorText();
    }
}

// Reads the number that follows key in debugfs or dumpe2fs text. It gives 0 when the key is
// absent, so a missing field reads as a count of zero.
uint64_t statNumber(const std::string& text, const char* key)
{
    size_t at = text.find(key);
    // Base 0 lets strtoull take a 0x prefix, so "Flags: 0x80000" reads as 0x80000 and "Size: 60"
    // reads as decimal 60.
    return at == std::string::npos ? 0 : strtoull(text.c_str() + at + strlen(key), nullptr, 0);
}

// Fails the current test, without stopping it, when e2fsck finds any problem, and prints its
// report.
void expectClean(const std::string& path)
{
    std::string output;
    EXPECT_TRUE(e2fsckClean(path, &output)) << output;
}

// Mounts, appends to /name, closes and flushes.
void appendAndFlush(FileImage& image, const std::string& name, const std::string& bytes)
{
    // Each call uses a mount of its own, so the flush at the end puts everything on the image
    // before debugfs or e2fsck reads it.
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    Fichier_Driver* file = m.open(image.inode(name), kOpenAppend);
    ASSERT_NE(nullptr, file) << m.driver->getErrorText();
    appendInPieces(file, bytes);
    EXPECT_TRUE(m.close(file)) << m.driver->getErrorText();
    EXPECT_TRUE(m.flushAndRelease());
}

// Inode n's map loaded through a writable mount, changed by the driver's
// map operations, then stored with a new size.
struct LoadedMap
{
    // Declared first so it is built before the map members and torn down after them.
    Mount m;
    // Owned here and deleted in the destructor. It stays null when the mount or the inode read
    // fails.
    Ext2Inode* inode = nullptr;
    // Numbers of the map's own blocks (indirect blocks or extent tree nodes). Its size is what the
    // tests count as nodes.
    Ext2BlockNumbers metadata;
    Ext2NodeBuffers nodes;
    // Owned here. It stays null if any step of the constructor fails, and every user asserts it is
    // non-null before going on.
    BlockList* blocks = nullptr;

    // Each step runs only if the one before it worked, so a failure leaves blocks null rather than
    // throwing.
    LoadedMap(FileImage& image, uint64_t n) : m(image.path)
    {
        if (!m.failed)
            inode = m.driver->readInode(n);
        if (inode != nullptr)
            blocks = m.driver->loadBlockList(*inode, &metadata, &nodes);
    }
    // Deletes the block list before the inode that it was loaded from.
    ~LoadedMap()
    {
        delete blocks;
        delete inode;
    }
    // The size is set on the inode before storeFileMap, which is handed the same size. Because of
    // the short-circuit &&, the inode is not written and the mount is not flushed if storing the
    // map fails.
    bool store(uint64_t newSize)
    {
        inode->setSize(m.driver->superBlock, newSize);
        return m.driver->storeFileMap(*inode, newSize, blocks, &metadata, &nodes) &&
               m.driver->writeInode(*inode) && m.flushAndRelease();
    }
};

// Gives back the last drop blocks of inode n and stores newSize;
// *nodesBefore and *nodesAfter count the map's own blocks.
void cutFile(FileImage& image, uint64_t n, uint64_t drop, uint64_t newSize, size_t* nodesBefore,
             size_t* nodesAfter)
{
    // The mount is held until map goes out of scope at the end of this function, after store has
    // flushed.
    LoadedMap map(image, n);
    ASSERT_NE(nullptr, map.blocks) << map.m.driver->getErrorText();
    *nodesBefore = map.metadata.getSize();
    // Drops drop blocks from the end of the list. The map-block count is read on each side of this
    // call, so the caller can see tree nodes or indirect blocks freed.
    ASSERT_TRUE(map.m.driver->shrinkFile(drop, map.inode->getFlags(), map.inode->getBlock(),
                                         map.blocks, &map.metadata, &map.nodes));
    *nodesAfter = map.metadata.getSize();
    // The new size is the caller's choice and need not match the blocks kept. Callers pass keep ×
    // block size.
    EXPECT_TRUE(map.store(newSize));
}

}  // namespace

TEST(Ext2_FileWrite, BlockMapGrowsAcrossTheIndirectLevels)
{
    // blockCount is i_blocks as stat prints it, in 512-byte units, so each 1 KiB block counts 2.
    static const struct { const char* what; const char* fill; const char* script; const char* name;
                          size_t bytes; uint64_t blockCount; } cases[] = {
        // 312 data blocks, a single-indirect block, a double and its child.
        { "past the direct and single levels", kBlockMapFiles, "", "f12", 300 * 1024, 2 * (312 + 3) },
        // A tail hole under no indirect block: the new data needs one.
        { "after a tail hole", "head -c 2048 /dev/urandom > f", "sif /f size 20480\n", "f", 3000,
          2 * (2 + 3 + 1) },
    };
    // Each case builds a fresh image, so the cases cannot affect each other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileImage image;
        ASSERT_TRUE(image.make(kExt2Blocks1K, c.fill, c.script));
        std::string before = image.dump(c.name);
        std::string more = pattern(c.bytes, 1);
        appendAndFlush(image, c.name, more);
        expectClean(image.path);
        EXPECT_TRUE(image.dump(c.name) == before + more);
        // Case 1: f12 goes from 12 to 312 blocks. 12 are direct, the next 256 sit under the
        // single-indirect block (1 KiB holds 256 four-byte numbers), and the last 44 need the
        // double block plus one child, giving 3 map blocks. Case 2: 3000 bytes at offset 20480
        // fill blocks 20 to 22, which lie past the 12 direct slots and so need a new
        // single-indirect block.
        EXPECT_EQ(c.blockCount, statNumber(image.stat(c.name), "Blockcount: "));
    }
}

TEST(Ext2_FileWrite, ExtentTreeGrowsALevelAndShrinksBack)
{
    FileImage image;
    // The size is raised to 40 blocks without data, so the file's tail is a hole.
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, "sif /four size 40960\n"));
    std::string before = image.dump("four");
    ASSERT_EQ(40960u, before.size());
    // 1500 bytes at offset 40960 land in blocks 40 and 41.
    std::string more = pattern(1500, 3);
    uint64_t n = image.inode("four");
    appendAndFlush(image, "four", more);
    expectClean(image.path);
    EXPECT_TRUE(image.dump("four") == before + more);
    std::string tree = image.extents("four");
    // The root at depth 1 now holds one index entry pointing at a leaf that holds five extents.
    EXPECT_NE(std::string::npos, tree.find(" 0/ 1   1/  1 ")) << tree;   // a depth-1 root
    EXPECT_NE(std::string::npos, tree.find(" 1/ 1   5/  5 ")) << tree;   // five extents below

    // Cut back to the first extent's block: the leaf goes, its entry
    // comes back into the root.
    size_t nodesBefore = 0, nodesAfter = 0;
    // After the append the file covers blocks 0 to 41, 42 in all. Dropping 41 keeps block 0, and
    // the size becomes 1024.
    cutFile(image, n, 41, 1024, &nodesBefore, &nodesAfter);
    EXPECT_EQ(1u, nodesBefore);
    EXPECT_EQ(0u, nodesAfter);
    expectClean(image.path);
    EXPECT_TRUE(image.dump("four") == before.substr(0, 1024));
    tree = image.extents("four");
    // The root is back at depth 0 and holds the single remaining extent itself.
    EXPECT_NE(std::string::npos, tree.find(" 0/ 0   1/  1 ")) << tree;
}

TEST(Ext2_FileWrite, DataIntoAnUninitialisedExtentInitialisesIt)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    // Makes sure the extent of "un" starts out marked uninitialised, so the test below has
    // something to turn into initialised.
    ASSERT_NE(std::string::npos, image.extents("un").find("Uninit"));
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        Fichier_Driver* file = m.open(image.inode("un"), kOpenRewrite);
        ASSERT_NE(nullptr, file);
        // An all-zero write over an uninitialised extent still reports its full length, 100, as
        // written (the inline comment says nothing is written).
        char zeros[100] = {};
        ASSERT_TRUE(file->seek(1000));
        EXPECT_EQ(100u, file->writeInPlace(zeros, sizeof(zeros)));   // zeros: nothing written
        // 50 × 1024 + 7 = 51207 falls in block 50, inside the uninitialised range.
        ASSERT_TRUE(file->seek(50 * 1024 + 7));
        EXPECT_EQ(1u, file->writeInPlace("\x01", 1));
        EXPECT_EQ(0, m.driver->errorCode);
        EXPECT_TRUE(m.close(file));
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    // The file has 100 blocks (102400 bytes). Everything outside the one written byte must still
    // read as zeros after the extent stops being uninitialised.
    std::string expected(102400, '\0');
    expected[50 * 1024 + 7] = 1;
    EXPECT_TRUE(image.dump("un") == expected);
    // No extent of "un" may keep the Uninit mark, including the parts around the written byte.
    EXPECT_EQ(std::string::npos, image.extents("un").find("Uninit")) << image.extents("un");
}

TEST(Ext2_FileWrite, CutInsideAnUninitialisedExtentKeepsItUninitialised)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    size_t nodesBefore = 0, nodesAfter = 0;
    // 100 blocks minus 40 dropped leaves 60, and the size is set to match.
    cutFile(image, image.inode("un"), 40, 60 * 1024, &nodesBefore, &nodesAfter);
    expectClean(image.path);
    std::string tree = image.extents("un");
    EXPECT_NE(std::string::npos, tree.find("     60 Uninit")) << tree;
    // 2 × 60 means the 60 data blocks alone, with no tree block left counted.
    EXPECT_EQ(2u * 60, statNumber(image.stat("un"), "Blockcount: "));
}

TEST(Ext2_FileWrite, TruncatedBlockMappedFileComesBackWithExtents)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, kBlockMapFiles));
    // Turns the extent feature on over the existing block-mapped files, so f269 still has an
    // indirect map when it is opened.
    ASSERT_EQ(0, runCommand(findTool("tune2fs") + " -O extent " + shellQuote(image.path) +
                            " >/dev/null 2>&1"));
    std::string data = pattern(20000, 4);
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        // kOpenEmpty with truncate frees the old map. The 20000 bytes written next (20 blocks)
        // must then be mapped afresh.
        Fichier_Driver* file = m.open(image.inode("f269"), kOpenEmpty);
        ASSERT_NE(nullptr, file);
        ASSERT_TRUE(file->truncate());
        EXPECT_EQ(data.size(), file->write(data.data(), data.size()));
        EXPECT_TRUE(m.close(file));
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_TRUE(image.dump("f269") == data);
    // 0x80000 is the EXTENTS inode flag: once the map is rebuilt, it is an extent tree and no
    // longer indirect blocks.
    EXPECT_EQ(0x80000u, statNumber(image.stat("f269"), "Flags: "));
}

TEST(Ext2_FileWrite, TruncatedFilesGiveTheirBlocksBack)
{
    static const struct { const char* options; const char* fill; const char* name; } cases[] = {
        { kExt2Blocks1K, kBlockMapFiles, "sparse" },
        { kExt4Blocks1K, kExtentFiles, "six" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileImage image;
        ASSERT_TRUE(image.make(c.options, c.fill));
        // Free-block count before the truncate, from the dumpe2fs superblock line.
        uint64_t freeBefore = strtoull(dumpe2fsField(image.path, "Free blocks").c_str(), nullptr, 10);
        // Halving i_blocks gives 1 KiB blocks, counting the map's own blocks as well as data, so
        // the check below wants both freed.
        uint64_t held = statNumber(image.stat(c.name), "Blockcount: ") / 2;
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed);
            Fichier_Driver* file = m.open(image.inode(c.name), kOpenEmpty);
            ASSERT_NE(nullptr, file);
            ASSERT_TRUE(file->truncate()) << m.driver->getErrorText();
            EXPECT_TRUE(m.close(file));
            EXPECT_TRUE(m.flushAndRelease());
        }
        expectClean(image.path);
        // Every block the file held, whether data, indirect blocks or tree nodes, must be back in
        // the free count.
        EXPECT_EQ(freeBefore + held,
                  strtoull(dumpe2fsField(image.path, "Free blocks").c_str(), nullptr, 10));
        EXPECT_EQ(0u, statNumber(image.stat(c.name), "Blockcount: "));
    }
}

TEST(Ext2_FileWrite, FastLinkBecomesABlockLinkPast59Bytes)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    uint64_t n = image.inode("fast");
    // 50 + 10 = 60 bytes. A fast link keeps its target in the 60-byte i_block area, and the test
    // title puts the limit at 59 bytes.
    std::string target = fiftyByteLink() + "0123456789";
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        Fichier_Driver* link = m.open(n, kOpenAppend, IO_DirEntry::kFileSymLink);
        ASSERT_NE(nullptr, link);
        // Before the write, the target is still held in the inode.
        EXPECT_TRUE(dynamic_cast<Ext2_SymLink*>(link)->fastLink);
        // Seeking to the current end, 50, so the ten bytes extend the target.
        ASSERT_TRUE(link->seek(50));
        EXPECT_EQ(10u, link->write("0123456789", 10));
        EXPECT_EQ(60u, link->getSize());
        EXPECT_TRUE(m.close(link));
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    std::string text = image.stat("fast");
    // Once the target no longer fits in the inode, stat stops printing the inline target.
    EXPECT_EQ(std::string::npos, text.find("Fast link dest")) << text;
    EXPECT_EQ(60u, statNumber(text, "Size: "));
    // 2 sectors, which is one 1 KiB block now holding the 60-byte target.
    EXPECT_EQ(2u, statNumber(text, "Blockcount: "));
    Mount m(image.path);
    Fichier_Driver* link = m.open(n, kOpenRead, IO_DirEntry::kFileSymLink);
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(target, readAll(link));
    m.close(link);
}

TEST(Ext2_FileWrite, InlineFileMovesToBlocksWhenItOutgrowsTheInode)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles));
    // 0x10000000 is the INLINE_DATA flag: tiny's bytes live in the inode, not in data blocks.
    ASSERT_EQ(0x10000000u, statNumber(image.stat("tiny"), "Flags: "));
    std::string before = image.dump("tiny");
    std::string small = pattern(10, 5);
    std::string large = pattern(200, 6);
    appendAndFlush(image, "tiny", small);
    expectClean(image.path);
    EXPECT_TRUE(image.dump("tiny") == before + small);
    // Ten more bytes still fit in the inode, so the flag is unchanged.
    EXPECT_EQ(0x10000000u, statNumber(image.stat("tiny"), "Flags: "));
    appendAndFlush(image, "tiny", large);
    expectClean(image.path);
    EXPECT_TRUE(image.dump("tiny") == before + small + large);
    // 200 more bytes no longer fit, so the data moves to blocks mapped by extents and the inline
    // flag goes.
    EXPECT_EQ(0x80000u, statNumber(image.stat("tiny"), "Flags: "));
}

TEST(Ext2_FileWrite, WritingPast4GiBSwitchesLargeFileOn)
{
    // The tail of a 4 GiB - 1 KiB sparse file lies under missing triple
    // level blocks; a rev-1 volume without LARGE_FILE gets it.
    FileImage image;
    // 4294966272 = 2^32 − 1024, so the file holds 4194303 blocks, nearly all of them hole, and
    // only block 0 holds data.
    ASSERT_TRUE(image.make(kExt2Blocks1K, "head -c 1024 /dev/urandom > big",
                           "sif /big size 4294966272\n"));
    // The volume starts without large_file. The check at the end asserts that the write turns it
    // on.
    ASSERT_EQ(std::string::npos, dumpe2fsField(image.path, "Filesystem features").find("large_file"));
    std::string more = pattern(2048, 7);
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        Fichier_Driver* file = m.open(image.inode("big"), kOpenAppend);
        ASSERT_NE(nullptr, file);
        // Seeks to the current end. The 2048 bytes fill blocks 4194303 and 4194304, both beyond
        // the 12 + 256 + 65536 blocks that the lower levels reach, so both lie under the
        // triple-indirect level.
        ASSERT_TRUE(file->seek(4294966272ull));
        EXPECT_EQ(more.size(), file->write(more.data(), more.size())) << m.driver->getErrorText();
        // 2^32 + 1024, which does not fit in 32 bits.
        EXPECT_EQ(4294968320ull, file->getSize());
        EXPECT_TRUE(m.close(file));
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_NE(std::string::npos, dumpe2fsField(image.path, "Filesystem features").find("large_file"));
    std::string text = image.stat("big");
    EXPECT_EQ(4294968320ull, statNumber(text, "Size: "));
    // The first block, two new ones, and the triple, double and single
    // blocks above them.
    EXPECT_EQ(2u * (1 + 2 + 3), statNumber(text, "Blockcount: "));
}

TEST(Ext2_FileWrite, ExtentTreeBuildsNewLevelsAndFoldsBack)
{
    // Single blocks two apart never touch: each is an extent of its own.
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, kExtentFiles, extentScript()));
    uint64_t n = image.inode("un");
    // Frees every block of "un" and sets its size to 0, so growFile below starts from an empty
    // tree.
    ASSERT_TRUE(image.change("punch /un 0\nsif /un size 0\n"));
    // 400 extents are more than the root's 4 plus four leaves of 84 (340 in all) can hold, so a
    // second level of index is needed.
    const uint32_t count = 400;
    {
        LoadedMap map(image, n);
        ASSERT_NE(nullptr, map.blocks) << map.m.driver->getErrorText();
        // Each call asks for 1 block with goal 4000 + 2i and must get exactly 1. The gaps keep any
        // two new blocks from merging into one extent.
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(1u, map.m.driver->growFile(4000 + 2 * i, 1, map.inode->getFlags(),
                                                 map.inode->getBlock(), map.blocks, &map.metadata,
                                                 &map.nodes));
        // 4 in the root, then 84 a leaf: four full leaves fill the root,
        // which moves into an index node over a fifth leaf.
        EXPECT_EQ(6u, map.metadata.getSize());
        // 400 blocks give a size of 400 × 1024, with the tree stored from the nodes built above.
        EXPECT_TRUE(map.store(count * 1024));
    }
    expectClean(image.path);
    std::string tree = image.extents("un");
    EXPECT_NE(std::string::npos, tree.find(" 0/ 2   1/  1 ")) << tree;
    EXPECT_NE(std::string::npos, tree.find(" 1/ 2   5/  5 ")) << tree;
    // 400 data blocks plus the 6 node blocks (five leaves and one index node), 2 sectors each.
    EXPECT_EQ(2u * (count + 6), statNumber(image.stat("un"), "Blockcount: "));

    // Each cut keeps the first keep blocks. nodes is the count of map blocks left, and rootLine is
    // the debugfs line expected for the root.
    static const struct { uint64_t keep; size_t nodes; const char* rootLine; } cuts[] = {
        { 10, 1, " 0/ 1   1/  1 " },   // four leaves pruned, the index node folded
        { 3, 0, " 0/ 0   1/  3 " },    // the last leaf folds into the root
    };
    uint64_t length = count;
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.keep);
        size_t before = 0, after = 0;
        // length tracks the blocks left before this cut: 400 − 10 for the first, then 10 − 3.
        cutFile(image, n, length - c.keep, c.keep * 1024, &before, &after);
        length = c.keep;
        EXPECT_EQ(c.nodes, after);
        expectClean(image.path);
        tree = image.extents("un");
        EXPECT_NE(std::string::npos, tree.find(c.rootLine)) << tree;
        // What i_blocks counts is the kept data plus the nodes left, so the tree blocks that were
        // freed must not be counted.
        EXPECT_EQ(2u * (c.keep + c.nodes), statNumber(image.stat("un"), "Blockcount: "));
    }
}

// Trees made by mke2fs and debugfs: read as debugfs reads them, grown by
// single blocks apart from each other (new leaves, a root that moves
// down), appended to through the file and cut back, with e2fsck judging
// every step. "four" starts with a hole, which the index made when its
// root moves down must not claim.
TEST(Ext2_FileWrite, ToolMadeExtentTreesGrowAndShrinkClean)
{
    static const struct { const char* what; const char* options; bool bigBlocks; unsigned islands;
                          const char* name; const char* script; uint32_t added;
                          const char* toolTree; } cases[] = {
        { "depth 2, leaves split by fallocate", kExt4Blocks1K, false, 800, "islands",
          "fallocate /islands 1 1\nfallocate /islands 3 3\nfallocate /islands 1001 1001\n", 100,
          " 0/ 2   1/  1 " },
        { "depth 1 without checksums", kExt4NoChecksum, false, 200, "islands", "", 100,
          " 0/ 1   1/  3 " },
        { "depth 1 in 4 KiB blocks", kExt4Blocks1K, true, 800, "islands", "", 300,
          " 0/ 1   1/  3 " },
        { "root leaf after a hole", kExt4Blocks1K, false, 0, "four", "punch /four 0 0\n", 100,
          " 0/ 0   1/  3 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string options = c.options;
        // Only the 4 KiB case changes the block size. All the later sizes and offsets are in units
        // of blockSize.
        unsigned blockSize = c.bigBlocks ? 4096 : 1024;
        if (c.bigBlocks)
            options.replace(options.find("-b 1024"), 7, "-b 4096");
        FileImage image;
        // Cases with islands use islandFile's script. The one without uses the usual extent files,
        // with the case's script run on top.
        ASSERT_TRUE(image.make(options, c.islands ? islandFile(c.name, c.islands, blockSize)
                                                  : std::string(kExtentFiles), c.script));
        // Confirms the tools built the tree shape that the case is named for before the driver
        // touches it.
        ASSERT_NE(std::string::npos, image.extents(c.name).find(c.toolTree)) << image.extents(c.name);
        uint64_t n = image.inode(c.name);
        std::string before = image.dump(c.name);
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed);
            Fichier_Driver* file = m.open(n, kOpenRead);
            ASSERT_NE(nullptr, file) << m.driver->getErrorText();
            EXPECT_TRUE(readAll(file) == before);
            m.close(file);
        }
        uint64_t length = 0;
        {
            LoadedMap map(image, n);
            ASSERT_NE(nullptr, map.blocks) << map.m.driver->getErrorText();
            size_t nodes = map.metadata.getSize();
            // Goals near the end of the volume, two blocks apart, leaving 50 clusters to spare
            // beyond the last one.
            uint64_t goal = map.m.driver->getClusterCount() - 2 * c.added - 50;
            for (uint32_t i = 0; i < c.added; i++)
                ASSERT_EQ(1u, map.m.driver->growFile(goal + 2 * i, 1, map.inode->getFlags(),
                                                     map.inode->getBlock(), map.blocks,
                                                     &map.metadata, &map.nodes));
            EXPECT_GT(map.metadata.getSize(), nodes);
            // The block count after growing, which also sets the size stored below: whole blocks,
            // with no partial tail.
            length = map.blocks->totalBlocks;
            EXPECT_TRUE(map.store(length * blockSize));
        }
        expectClean(image.path);
        std::string grown = image.dump(c.name);
        // Only the old bytes are compared. The grown blocks' contents are not checked here.
        EXPECT_TRUE(grown.compare(0, before.size(), before) == 0);
        std::string more = pattern(5000, 12);
        appendAndFlush(image, c.name, more);
        expectClean(image.path);
        EXPECT_TRUE(image.dump(c.name) == grown + more);

        // Keeps just over half of the original blocks: with 10 blocks, keep is 6.
        uint64_t keep = (before.size() / blockSize) / 2 + 1;
        size_t nodesBefore = 0, nodesAfter = 0;
        // Blocks present now: the grown length plus the appended bytes rounded up (5000 bytes is 5
        // blocks at 1 KiB, 2 at 4 KiB). Dropping all but keep of them.
        cutFile(image, n, length + (more.size() + blockSize - 1) / blockSize - keep, keep * blockSize,
                &nodesBefore, &nodesAfter);
        // The cut must free at least one of the map's own blocks.
        EXPECT_LT(nodesAfter, nodesBefore);
        expectClean(image.path);
        EXPECT_TRUE(image.dump(c.name) == before.substr(0, keep * blockSize));
    }
}

// A leaf that declares 83 entries where 84 fit has its checksum right after
// the 83rd (e2fsck puts it there); the driver reads it, fills it to its
// declared maximum and keeps the checksum in that place.
TEST(Ext2_FileWrite, LeafDeclaringFewerEntriesKeepsItsTailAfterThem)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, islandFile("islands", 200)));
    uint64_t n = image.inode("islands");
    Ext2ImageMetadata meta;
    ASSERT_TRUE(meta.load(image.path));
    // The inode's i_block area sits at byte 40 and is 60 bytes long, and it holds the extent root.
    std::string root = readBytes(image.path, meta.inodeOffset(n) + 40, 60);
    const unsigned char* rootBytes = reinterpret_cast<const unsigned char*>(root.data());
    // Bytes 2 and 6 of an extent header hold its entry count and depth.
    uint32_t leaves = readLe16(rootBytes + 2);
    ASSERT_EQ(1, readLe16(rootBytes + 6));
    // After the 12-byte header, index entries take 12 bytes each, so the last one starts at 12 ×
    // leaves. Its leaf block number is at +4, and multiplying by 1024 gives the byte offset at
    // this block size.
    uint64_t leaf = readLe32(rootBytes + 12 * leaves + 4) * 1024ull;
    uint32_t entries = readLe16(reinterpret_cast<const unsigned char*>(
        readBytes(image.path, leaf + 2, 2).data()));
    // The leaf must have spare room, so the test has entries to add before it reaches 83.
    ASSERT_LT(entries, 80u);
    // Changes the leaf's header field at byte 4, the declared maximum, to 83.
    fillBytes(image.path, leaf + 4, 1, 83);
    std::string output;
    // The mismatch must be seen before e2fsck repairs it, or the repair below would prove nothing.
    EXPECT_FALSE(e2fsckClean(image.path, &output));   // the tail is not where the maximum puts it
    // The exit code is not checked. The clean run on the next line is what counts.
    runTool(findTool("e2fsck") + " -fy " + shellQuote(image.path));
    ASSERT_TRUE(e2fsckClean(image.path, &output)) << output;
    {
        LoadedMap map(image, n);
        ASSERT_NE(nullptr, map.blocks) << map.m.driver->getErrorText();
        uint64_t goal = map.m.driver->getClusterCount() - 400;
        // Enough single blocks to fill the leaf to its declared 83 and spill 5 more into a new
        // leaf.
        for (uint32_t i = 0; i < 83 - entries + 5; i++)
            ASSERT_EQ(1u, map.m.driver->growFile(goal + 2 * i, 1, map.inode->getFlags(),
                                                 map.inode->getBlock(), map.blocks, &map.metadata,
                                                 &map.nodes));
        EXPECT_TRUE(map.store(map.blocks->totalBlocks * 1024));
    }
    EXPECT_TRUE(e2fsckClean(image.path, &output)) << output;
    std::string header = readBytes(image.path, leaf, 6);
    const unsigned char* h = reinterpret_cast<const unsigned char*>(header.data());
    EXPECT_EQ(83, readLe16(h + 2));
    // The old leaf ends full at its declared 83 of 83, and it was not widened to the 84 that fit.
    EXPECT_EQ(83, readLe16(h + 4));
    // The spill made one more leaf, so the root now indexes four.
    EXPECT_NE(std::string::npos, image.extents("islands").find(" 0/ 1   4/  4 "));
}

TEST(Ext2_FileWrite, FileWithAnAttributeBlockKeepsItCounted)
{
    // 128-byte inodes have no room for the attribute: it takes a block,
    // which i_blocks counts beside the data.
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, kBlockMapFiles, "ea_set /f13 user.x value\n"));
    // A nonzero File ACL means the attribute lives in a block of its own.
    ASSERT_NE(0u, statNumber(image.stat("f13"), "File ACL: "));
    std::string before = image.dump("f13");
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        Fichier_Driver* file = m.open(image.inode("f13"), kOpenRead);
        ASSERT_NE(nullptr, file) << m.driver->getErrorText();
        EXPECT_TRUE(readAll(file) == before);
        m.close(file);
    }
    std::string more = pattern(2000, 8);
    appendAndFlush(image, "f13", more);
    expectClean(image.path);
    EXPECT_TRUE(image.dump("f13") == before + more);
    // 15 data blocks, the single-indirect block, the attribute block.
    EXPECT_EQ(2u * (15 + 1 + 1), statNumber(image.stat("f13"), "Blockcount: "));
}

TEST(Ext2_FileWrite, FullVolumeEndsTheWriteShortAndConsistent)
{
    static const struct { const char* options; const char* fill; const char* name; } cases[] = {
        { kExt2Blocks1K, kBlockMapFiles, "f13" },
        { kExt4Blocks1K, kExtentFiles, "plain" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileImage image;
        // The extra argument makes a small volume, so the 4 MiB write below cannot fit.
        ASSERT_TRUE(image.make(c.options, c.fill, "", 2048));
        std::string before = image.dump(c.name);
        std::string more = pattern(4 * 1024 * 1024, 9);
        uint64_t written = 0;
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed);
            Fichier_Driver* file = m.open(image.inode(c.name), kOpenAppend);
            ASSERT_NE(nullptr, file);
            ASSERT_TRUE(file->seek(file->getSize()));
            written = file->write(more.data(), more.size());
            // The write must stop short but not at zero, must leave ENOSPC, and the size must grow
            // by exactly the bytes it reports.
            EXPECT_LT(written, more.size());
            EXPECT_GT(written, 0u);
            EXPECT_EQ(ENOSPC, m.driver->errorCode);
            EXPECT_EQ(before.size() + written, file->getSize());
            EXPECT_TRUE(m.close(file));
            EXPECT_TRUE(m.flushAndRelease());
        }
        expectClean(image.path);
        // The bytes written before space ran out must be on disk in order, with nothing past them.
        EXPECT_TRUE(image.dump(c.name) == before + more.substr(0, written));
    }
}

TEST(Ext2_FileWrite, AppendingRightAfterTheLastExtentLengthensIt)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, "head -c 40960 /dev/urandom > plain"));
    // 40 blocks in one extent, held in the root.
    ASSERT_NE(std::string::npos, image.extents("plain").find(" 0/ 0   1/  1 "));
    std::string before = image.dump("plain");
    std::string more = pattern(20 * 1024, 10);
    appendAndFlush(image, "plain", more);
    expectClean(image.path);
    EXPECT_TRUE(image.dump("plain") == before + more);
    std::string tree = image.extents("plain");
    // The 20 new blocks extend that extent to 0–59 rather than adding a second one.
    EXPECT_NE(std::string::npos, tree.find(" 0/ 0   1/  1     0 -    59 ")) << tree;
    // 60 data blocks and no leaf block.
    EXPECT_EQ(2u * 60, statNumber(image.stat("plain"), "Blockcount: "));
}

TEST(Ext2_FileWrite, Revision0StopsAt4GiBLessOneByte)
{
    FileImage image;
    // Revision 0 with no features has only the 32-bit size field.
    ASSERT_TRUE(image.make("-r 0 -b 1024 -O none", "head -c 1024 /dev/urandom > big",
                           "sif /big size 4294966272\n"));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    Fichier_Driver* file = m.open(image.inode("big"), kOpenAppend);
    ASSERT_NE(nullptr, file);
    ASSERT_TRUE(file->seek(4294966272ull));
    std::string more = pattern(2048, 11);
    // The highest byte the 32-bit size allows is at 2^32 − 2, so from offset 4294966272 only 1023
    // bytes fit, giving 0xFFFFFFFF as the new size.
    EXPECT_EQ(1023u, file->write(more.data(), more.size()));
    EXPECT_EQ(EFBIG, m.driver->errorCode);
    EXPECT_EQ(0xFFFFFFFFull, file->getSize());
    // At the limit, a further write gets nothing and repeats EFBIG.
    EXPECT_EQ(0u, file->write(more.data(), 1));
    EXPECT_EQ(EFBIG, m.driver->errorCode);
    EXPECT_TRUE(m.close(file));
    EXPECT_TRUE(m.flushAndRelease());
    EXPECT_EQ(0xFFFFFFFFull, statNumber(image.stat("big"), "Size: "));
}
