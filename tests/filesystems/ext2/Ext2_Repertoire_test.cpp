// Ext2_Repertoire_test.cpp -- ext2/3/4 directories through the driver's
// paths: listings and lookups against debugfs, creations and removals
// judged by e2fsck and debugfs, hashed and inline directories, and
// crafted records.
#include "filesystems/ext2/Ext2_Repertoire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "filesystems/ext2/Ext2DirHash.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2FileImage.h"
#include "support/Ext2Images.h"

namespace {

// Sets of names compare equal whatever order a listing gives, which is how most checks judge a
// directory; debugfsNameList keeps order and duplicates for the places where those matter.
typedef std::set<std::string> Names;

// The names of debugfs ls -p in its order, "." and ".." left out.
std::vector<std::string> debugfsNameList(const std::string& image, const std::string& directory)
{
    std::vector<std::string> names;
    std::istringstream lines(debugfsRequest(image, "ls -p " + directory));
    std::string line;
    while (std::getline(lines, line)) {
        // /inode/mode/uid/gid/name/size/
        size_t at = 0;
        // Field 0 finds the slash that ends the inode number, so after four steps at is the slash
        // before the name: in /12/100644/0/0/file1/2/ it points just ahead of file1.
        for (int field = 0; field < 4 && at != std::string::npos; ++field)
            at = line.find('/', at + 1);
        // A free record that starts a block shows with inode 0.
        if (at == std::string::npos || line.empty() || line[0] != '/' || line.compare(0, 3, "/0/") == 0)
            continue;
        // end is the slash after the name, and substr takes what lies between the two slashes.
        size_t end = line.find('/', at + 1);
        std::string name = line.substr(at + 1, end - at - 1);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

Names debugfsNames(const std::string& image, const std::string& directory)
{
    std::vector<std::string> list = debugfsNameList(image, directory);
    return Names(list.begin(), list.end());
}

// Lists a directory through the driver's own iterator and deletes each entry it hands out. It
// fails the current test if the open or the walk set an error; on a failed open it returns an
// empty set, so the caller's comparison fails as well.
Names driverNames(Ext2_Driver* driver, const std::string& directory)
{
    Names names;
    IO_Dir* dir = driver->openDirectory(directory.c_str());
    EXPECT_NE(nullptr, dir) << driver->getErrorText();
    if (dir == nullptr)
        return names;
    IO_DirIterator* it = dir->openIterator();
    for (IO_DirEntry* e = it->next(); e != nullptr; e = it->next()) {
        if (strcmp(e->name, ".") != 0 && strcmp(e->name, "..") != 0)
            names.insert(e->name);
        delete e;
    }
    EXPECT_EQ(0, driver->errorCode) << driver->getErrorText();
    delete it;
    driver->closeDirectory(&dir);
    return names;
}

// Runs e2fsck on the image and prints its output only when the check fails; callers flush and
// release their mount first, so e2fsck reads what the driver wrote.
void expectClean(const std::string& path)
{
    std::string output;
    EXPECT_TRUE(e2fsckClean(path, &output)) << output;
}

// kOpenCreate makes the file when it is absent; the thousands test also relies on it opening an
// existing name without adding a second entry. The result is that of closeFile, so a failure on
// close counts as a failure too.
bool createFile(Ext2_Driver* driver, const std::string& path)
{
    IO_File* file = driver->openFile(path.c_str(), kOpenCreate, nullptr, nullptr);
    if (file == nullptr)
        return false;
    return driver->closeFile(&file);
}

// numbered("f", 7) gives "f7".
std::string numbered(const char* stem, int k)
{
    return stem + std::to_string(k);
}

// ext2 without index, ext3-like with dir_index, ext4 with checksums and
// inline data.
const char* const kExt2Index =
    "-b 1024 -I 128 -O none,ext_attr,filetype,sparse_super,dir_index";

// label names the case in traces and, when options is null, also decides which option string
// optionsOf returns.
struct VolumeCase
{
    const char* label;
    const char* options;
};

const VolumeCase kVolumes[] = {
    {"ext2", nullptr},
    {"ext2 dir_index", kExt2Index},
    {"ext4 csum", nullptr},
    {"ext4 no csum", nullptr},
};

// Explicit options come first. Otherwise ext2 and ext4 csum have their own strings, and any other
// label, which here is only ext4 no csum, falls to kExt4NoChecksum.
const char* optionsOf(const VolumeCase& c)
{
    if (c.options != nullptr)
        return c.options;
    if (strcmp(c.label, "ext2") == 0)
        return kExt2Blocks1K;
    if (strcmp(c.label, "ext4 csum") == 0)
        return kExt4Blocks1K;
    return kExt4NoChecksum;
}

// Fills /d with 154 names: sub, file1 to file150 (each holds its number and a newline), 'Caps
// Name', a name with byte 0xE9 between h and t, and the symbolic link link pointing at file1.
const char* const kTreeFill =
    "mkdir -p d/sub && for i in $(seq 1 150); do echo $i > d/file$i; done && "
    "echo x > 'd/Caps Name' && printf 'h\\351' > \"$(printf 'd/h\\351t')\" && ln -s file1 d/link";

} // namespace

// For each volume kind, the driver's names must match debugfs, lookups must give the right types
// and be case-sensitive, and a file must read back its content.
TEST(Ext2Repertoire, ListingsAndLookupsEqualDebugfs)
{
    for (const VolumeCase& c : kVolumes) {
        SCOPED_TRACE(c.label);
        FileImage image;
        ASSERT_TRUE(image.make(optionsOf(c), kTreeFill));
        Mount m(image.path);
        ASSERT_FALSE(m.failed) << m.driver->getErrorText();
        Names expected = debugfsNames(image.path, "/d");
        // 154 = sub + 150 files + Caps Name + the 0xE9 name + link.
        ASSERT_EQ(154u, expected.size());
        Names seen = driverNames(m.driver, "/d");
        // The name with byte 0xE9 comes escaped; the others as they are.
        EXPECT_EQ(153u, std::count_if(seen.begin(), seen.end(),
                                      [&](const std::string& n) { return expected.count(n); }));
        // The escaped name still counts once, so the driver's set is exactly as large as
        // debugfs's.
        EXPECT_EQ(154u, seen.size());
        IO_DirEntry::T_FileType type = IO_DirEntry::kFileOther;
        EXPECT_TRUE(m.driver->getFileType("/d/link", &type));
        EXPECT_EQ(IO_DirEntry::kFileSymLink, type);
        EXPECT_TRUE(m.driver->getFileType("/d/sub", &type));
        EXPECT_EQ(IO_DirEntry::kFileDirectory, type);
        // Lookup is exact: the lower-case spelling is not found, while the original spelling is.
        EXPECT_FALSE(m.driver->getFileType("/d/caps name", &type));
        EXPECT_TRUE(m.driver->getFileType("/d/Caps Name", &type));
        IO_File* file = m.driver->openFile("/d/file77", kOpenRead, nullptr, nullptr);
        ASSERT_NE(nullptr, file) << m.driver->getErrorText();
        char text[8] = {};
        // file77 holds 77 and a newline, three bytes; the zeroed buffer supplies the terminator
        // that EXPECT_STREQ needs.
        EXPECT_EQ(3u, file->read(text, sizeof text));
        EXPECT_STREQ("77\n", text);
        m.driver->closeFile(&file);
    }
}

// Builds a directory through every creation call the driver has, removes part of it and re-creates
// some names, then compares the driver's view, debugfs's view and e2fsck's verdict.
TEST(Ext2Repertoire, CreationsAndRemovalsKeepTheVolumeClean)
{
    for (const VolumeCase& c : kVolumes) {
        SCOPED_TRACE(c.label);
        FileImage image;
        ASSERT_TRUE(image.make(optionsOf(c), "mkdir d && echo a > d/old", "", 16384));
        Names expected = {"old"};
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed) << m.driver->getErrorText();
            Ext2_Driver* d = m.driver;
            // First 120 files, f0 to f119, and then 40 directories, dir0 to dir39.
            for (int k = 0; k < 120; ++k) {
                std::string name = numbered("f", k);
                ASSERT_TRUE(createFile(d, "/d/" + name)) << name << " " << d->getErrorText();
                expected.insert(name);
            }
            for (int k = 0; k < 40; ++k) {
                std::string name = numbered("dir", k);
                ASSERT_TRUE(d->makeDirectory(("/d/" + name).c_str(), nullptr)) << d->getErrorText();
                expected.insert(name);
            }
            ASSERT_TRUE(d->makeDirectory("/d/dir0/inner", nullptr)) << d->getErrorText();
            // The link's target is the two bytes f1, written through the file that openSymLink
            // returns.
            IO_File* link = d->openSymLink("/d/sym", kOpenCreate, nullptr, nullptr);
            ASSERT_NE(nullptr, link) << d->getErrorText();
            EXPECT_EQ(2u, link->write("f1", 2));
            d->closeFile(&link);
            expected.insert("sym");
            IO_File* fifo = d->openIpc("/d/pipe", kOpenCreate, IO_DirEntry::kFileFifo, nullptr, nullptr);
            ASSERT_NE(nullptr, fifo) << d->getErrorText();
            d->closeFile(&fifo);
            expected.insert("pipe");
            // Removes f0, f3, ..., f117, which is 40 files.
            for (int k = 0; k < 120; k += 3) {
                std::string name = numbered("f", k);
                ASSERT_TRUE(d->removeFile(("/d/" + name).c_str())) << d->getErrorText();
                expected.erase(name);
            }
            // Removes dir1, dir4, ..., dir37, which is 13 directories; dir0 stays because it holds
            // inner.
            for (int k = 1; k < 40; k += 3) {
                std::string name = numbered("dir", k);
                ASSERT_TRUE(d->removeDirectory(("/d/" + name).c_str())) << d->getErrorText();
                expected.erase(name);
            }
            // Re-creates f0, f3, ..., f27: ten names that were just removed, so the freed records
            // are there to be reused.
            for (int k = 0; k < 30; k += 3) {
                std::string name = numbered("f", k);
                ASSERT_TRUE(createFile(d, "/d/" + name)) << d->getErrorText();
                expected.insert(name);
            }
            // old is a file, yet makeDirectory must still refuse the name, with errno EEXIST in
            // errorCode.
            EXPECT_FALSE(d->makeDirectory("/d/old", nullptr));
            EXPECT_EQ(EEXIST, d->errorCode);
            EXPECT_EQ(driverNames(d, "/d"), expected);
            // Released inside the block, so the mount is gone before e2fsck and debugfs read the
            // image.
            EXPECT_TRUE(m.flushAndRelease());
        }
        expectClean(image.path);
        EXPECT_EQ(expected, debugfsNames(image.path, "/d"));
        EXPECT_EQ(Names{"inner"}, debugfsNames(image.path, "/d/dir0"));
        // dir0 must have three links: its entry in /d, its own "." and the ".." of inner.
        EXPECT_NE(std::string::npos, debugfsRequest(image.path, "stat /d/dir0").find("Links: 3"));
    }
}

TEST(Ext2Repertoire, BadNamesAreRefused)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, "mkdir d"));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    // A record keeps the name length in a single byte, so 256 bytes must be refused while 255 fit.
    EXPECT_FALSE(createFile(m.driver, "/d/" + std::string(256, 'a')));
    EXPECT_TRUE(createFile(m.driver, "/d/" + std::string(255, 'a'))) << m.driver->getErrorText();
    // A name spelled with <2f> must be refused with kIoInvalidName specifically, not just fail.
    EXPECT_FALSE(createFile(m.driver, "/d/a<2f>b"));
    EXPECT_EQ(kIoInvalidName, m.driver->errorCode);
    EXPECT_TRUE(m.flushAndRelease());
    expectClean(image.path);
}

namespace {

// debugfs htree prints Root node dump only for a directory that has an index root.
bool hasIndex(const std::string& image, const std::string& directory)
{
    return debugfsRequest(image, "htree " + directory).find("Root node dump") != std::string::npos;
}

// A 2,000-name directory made linear by mke2fs -d, then indexed by e2fsck -D.
bool makeIndexed(FileImage& image, const char* options)
{
    if (!image.make(std::string(options) + ",dir_index",
                    "mkdir big && cd big && for i in $(seq 1 2000); do : > name$i; done", "", 32768))
        return false;
    // The output and exit status of e2fsck are discarded; whether an index was built is judged
    // only by hasIndex on /big.
    commandOutput(findTool("e2fsck") + " -fyD " + shellQuote(image.path) + " 2>&1", nullptr);
    return hasIndex(image.path, "/big");
}

// Creates count names, removes every third of them and flushes.
Names changeIndexed(FileImage& image, Names expected, int count)
{
    // expected is taken by value and returned updated. The first comparison checks that the driver
    // reads the index e2fsck built before anything changes.
    Mount m(image.path);
    EXPECT_FALSE(m.failed);
    EXPECT_EQ(expected, driverNames(m.driver, "/big"));
    for (int k = 0; k < count; ++k) {
        std::string name = numbered("a_rather_longer_newcomer_", k);
        EXPECT_TRUE(createFile(m.driver, "/big/" + name)) << m.driver->getErrorText();
        expected.insert(name);
    }
    // Removes name1, name4, ..., name1999, which is 667 of the 2000 original names.
    for (int k = 1; k < 2000; k += 3) {
        std::string name = numbered("name", k);
        EXPECT_TRUE(m.driver->removeFile(("/big/" + name).c_str())) << m.driver->getErrorText();
        expected.erase(name);
    }
    EXPECT_TRUE(m.flushAndRelease());
    return expected;
}

} // namespace

// Adds only three names, few enough for the existing leaves, and the index must still be there
// afterwards; the plain ext2 case is skipped.
TEST(Ext2Repertoire, AnIndexedDirectoryKeepsItsIndexWhileLeavesHaveRoom)
{
    for (const VolumeCase& c : kVolumes) {
        if (strcmp(c.label, "ext2") == 0)
            continue;
        SCOPED_TRACE(c.label);
        FileImage image;
        ASSERT_TRUE(makeIndexed(image, optionsOf(c)));
        Names expected = debugfsNames(image.path, "/big");
        ASSERT_EQ(2000u, expected.size());
        expected = changeIndexed(image, expected, 3);
        expectClean(image.path);
        EXPECT_EQ(expected, debugfsNames(image.path, "/big"));
        EXPECT_TRUE(hasIndex(image.path, "/big"));
    }
}

// Full leaves are split: the index stays, in hash order.
TEST(Ext2Repertoire, FullLeavesAreSplitAndTheIndexKept)
{
    for (const VolumeCase& c : kVolumes) {
        if (strcmp(c.label, "ext2") == 0)
            continue;
        SCOPED_TRACE(c.label);
        FileImage image;
        ASSERT_TRUE(makeIndexed(image, optionsOf(c)));
        // 400 long names overflow the leaves, so the driver must split them, and the index must
        // survive with e2fsck finding no fault.
        Names expected = changeIndexed(image, debugfsNames(image.path, "/big"), 400);
        expectClean(image.path);
        EXPECT_EQ(expected, debugfsNames(image.path, "/big"));
        EXPECT_TRUE(hasIndex(image.path, "/big"));
    }
}

// A root whose limit is wrong: the directory lists linearly, and the
// index flag is cleared on disk at the first change.
TEST(Ext2Repertoire, ADamagedIndexIsDropped)
{
    FileImage image;
    ASSERT_TRUE(makeIndexed(image, kExt4NoChecksum));
    Names expected = debugfsNames(image.path, "/big");
    // bmap /big 0 prints the physical block of the directory's logical block 0, the index root;
    // strtoull reads that number and gives 0 if none can be parsed.
    std::string bmap = debugfsRequest(image.path, "bmap /big 0");
    uint64_t root = strtoull(bmap.c_str(), nullptr, 10);
    ASSERT_NE(0u, root);
    FILE* file = fopen(image.path.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    // The value 16, little-endian, is written over the root's limit field.
    unsigned char limit[2] = {0x10, 0};
    // With 1 KiB blocks the root's limit sits at byte 32: 12 bytes of the "." record, 12 of the
    // ".." header and name, then 8 bytes of root info.
    fseek(file, (long)(root * 1024 + 32), SEEK_SET);
    fwrite(limit, 1, 2, file);
    fclose(file);
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        EXPECT_EQ(expected, driverNames(m.driver, "/big"));
        EXPECT_TRUE(m.flushAndRelease());
    }
    // Listing and flushing alone leave the flags as they were made: 0x81000 still carries the
    // 0x1000 bit.
    EXPECT_NE(std::string::npos, debugfsRequest(image.path, "stat /big").find("Flags: 0x81000"));
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        ASSERT_TRUE(createFile(m.driver, "/big/after")) << m.driver->getErrorText();
        EXPECT_TRUE(m.flushAndRelease());
    }
    expected.insert("after");
    // After a creation the 0x1000 bit is gone, so 0x81000 becomes 0x80000, and the new name is
    // still listed alongside the old ones.
    EXPECT_NE(std::string::npos, debugfsRequest(image.path, "stat /big").find("Flags: 0x80000"));
    expectClean(image.path);
    EXPECT_EQ(expected, debugfsNames(image.path, "/big"));
}

// One name fits in the inode's inline data. Thirty longer names cannot, so the directory must move
// to a block and its inline data must disappear.
TEST(Ext2Repertoire, AFullInlineDirectoryMovesToABlock)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, "mkdir small && : > small/a"));
    // This is a precondition: mke2fs must have made small inline, or the test proves nothing.
    ASSERT_NE(std::string::npos, debugfsRequest(image.path, "stat /small").find("Size of inline data"));
    Names expected = {"a"};
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        for (int k = 0; k < 30; ++k) {
            std::string name = numbered("longer_name_", k);
            ASSERT_TRUE(createFile(m.driver, "/small/" + name)) << k << m.driver->getErrorText();
            expected.insert(name);
        }
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_EQ(expected, debugfsNames(image.path, "/small"));
    EXPECT_EQ(std::string::npos, debugfsRequest(image.path, "stat /small").find("Size of inline data"));
}

// Two one-letter names fit in the empty inline directory, so they must be added in place, and
// e2fsck must accept the result.
TEST(Ext2Repertoire, AnInlineDirectoryGainsEntriesInPlace)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, "mkdir small"));
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        ASSERT_TRUE(createFile(m.driver, "/small/x")) << m.driver->getErrorText();
        ASSERT_TRUE(createFile(m.driver, "/small/y")) << m.driver->getErrorText();
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_EQ((Names{"x", "y"}), debugfsNames(image.path, "/small"));
}

// A record whose name runs past its record length, and a used record
// with no name, are refused before the name is read.
TEST(Ext2Repertoire, CraftedRecordsAreRefused)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt2Blocks1K, "mkdir d"));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    Repertoire_Driver* root = m.driver->openDirectoryById(2);
    ASSERT_NE(nullptr, root);
    Ext2_Repertoire* dir = static_cast<Ext2_Repertoire*>(root);
    // Each case is one record at offset 0 of a zeroed 1 KiB block. A record needs 8 header bytes
    // plus its name: {12,5} needs 13 and {16,9} needs 17, so both fail, while {16,8} fits exactly.
    // {1028,1} runs past the block, {4,1} is shorter than its own header, and {1024,0} is used but
    // nameless; {1024,0,0} is a free record and passes.
    struct Case
    {
        uint16_t recLen;
        uint8_t nameLength;
        uint32_t inode;
        bool ok;
    } cases[] = {{1024, 4, 12, true}, {12, 5, 12, false}, {16, 8, 12, true},
                 {1024, 255, 12, true}, {16, 9, 12, false}, {1024, 0, 12, false},
                 {1024, 0, 0, true}, {1028, 1, 12, false}, {4, 1, 12, false}};
    for (const Case& t : cases) {
        unsigned char block[1024] = {};
        // Header layout: inode at bytes 0-3 (only the low byte set here), record length at 4-5
        // little-endian, name length at 6, type at 7 left zero, name from byte 8.
        block[0] = (uint8_t)t.inode;
        block[4] = (uint8_t)t.recLen;
        block[5] = (uint8_t)(t.recLen >> 8);
        block[6] = t.nameLength;
        memset(block + 8, 'n', t.nameLength);
        // A short first record would leave the rest of the block unaccounted for, so a record with
        // inode 0 spans it; for recLen 12 its length is 1012.
        if (t.recLen == 16 || t.recLen == 12) {
            // the rest of the block as one free record
            uint32_t rest = 1024 - t.recLen;
            block[t.recLen + 4] = (uint8_t)rest;
            block[t.recLen + 5] = (uint8_t)(rest >> 8);
        }
        // Entries that parseBlock appends to dir are removed after each case, so every case starts
        // from the list as opened, and the list is left that way.
        size_t before = dir->entries.getSize();
        bool tail = false;
        // The error is cleared first, so that the error code checked below comes from this case
        // alone.
        m.driver->clearError();
        bool ok = Ext2_Repertoire::parseBlock(dir, block, 1024, 0, m.driver, &tail);
        EXPECT_EQ(t.ok, ok) << t.recLen << " " << (int)t.nameLength;
        if (!ok) {
            EXPECT_EQ(kExt2EntryOnTwoBlocks, m.driver->errorCode);
        }
        while (dir->entries.getSize() > before)
            dir->entries.remove(dir->entries.getSize() - 1);
    }
    m.driver->closeDriverDirectory(&root);
}

TEST(Ext2Repertoire, RecordLengthsOf64KiBBlocks)
{
    // Record lengths are 16 bits and cannot hold 65536, so 0xFFFF and 0 both mean a whole 64 KiB
    // block. The low two bits carry bits 16 and 17: 0x000D is 0x000C plus 1<<16, that is 0x1000C,
    // and encoding reverses this.
    EXPECT_EQ(65536u, decodeRecLen(0xFFFF, 65536));
    EXPECT_EQ(65536u, decodeRecLen(0, 65536));
    EXPECT_EQ(0x1000Cu, decodeRecLen(0x000D, 65536));
    EXPECT_EQ(0xFFFF, encodeRecLen(65536, 65536));
    EXPECT_EQ(4096, encodeRecLen(4096, 4096));
    EXPECT_EQ(0x000D, encodeRecLen(0x1000C, 65536));
    // A name's record length is 8 plus the name, rounded up to 4: lengths 1 and 4 give 12, and 5
    // gives 16.
    EXPECT_EQ(12u, ext2DirRecordLength(1));
    EXPECT_EQ(12u, ext2DirRecordLength(4));
    EXPECT_EQ(16u, ext2DirRecordLength(5));
}

TEST(Ext2Repertoire, AWalkDuringChangesReturnsEachLastingEntryOnce)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, "mkdir d && cd d && for i in $(seq 1 100); do : > e$i; done"));
    Mount m(image.path);
    ASSERT_FALSE(m.failed);
    IO_Dir* dir = m.driver->openDirectory("/d");
    ASSERT_NE(nullptr, dir);
    IO_DirIterator* it = dir->openIterator();
    std::vector<std::string> returned;
    // Half of the 100 names are read before the directory changes.
    for (int k = 0; k < 50; ++k) {
        IO_DirEntry* e = it->next();
        ASSERT_NE(nullptr, e);
        returned.push_back(e->name);
        delete e;
    }
    Names removed;
    for (int k = 0; k < 20; ++k)
        ASSERT_TRUE(createFile(m.driver, "/d/" + numbered("new", k))) << m.driver->getErrorText();
    // Removes e1, e8, ..., e99, which is 15 names, some of which may already have been returned.
    for (int k = 1; k <= 100; k += 7) {
        ASSERT_TRUE(m.driver->removeFile(("/d/" + numbered("e", k)).c_str())) << m.driver->getErrorText();
        removed.insert(numbered("e", k));
    }
    // The rest of the walk runs over the changed directory with the same iterator.
    for (IO_DirEntry* e = it->next(); e != nullptr; e = it->next()) {
        returned.push_back(e->name);
        delete e;
    }
    delete it;
    m.driver->closeDirectory(&dir);
    Names once(returned.begin(), returned.end());
    // If the set is as large as the list, no name came twice. New names may or may not appear, and
    // a removed name may have come before its removal.
    EXPECT_EQ(once.size(), returned.size());
    // Every original name that was not removed must have come exactly once.
    for (int k = 1; k <= 100; ++k) {
        if (removed.count(numbered("e", k)) == 0) {
            EXPECT_EQ(1u, once.count(numbered("e", k))) << k;
        }
    }
    EXPECT_TRUE(m.flushAndRelease());
    expectClean(image.path);
}

// Records past byte 60 go to the attribute part; removals shrink it again.
TEST(Ext2Repertoire, AnInlineDirectoryUsesItsAttributePart)
{
    FileImage image;
    ASSERT_TRUE(image.make(kExt4Blocks1K, "mkdir small"));
    Names expected;
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        for (int k = 0; k < 4; ++k) {
            std::string name = numbered("twenty_character_n_", k);
            ASSERT_TRUE(createFile(m.driver, "/small/" + name)) << m.driver->getErrorText();
            expected.insert(name);
        }
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_EQ(expected, debugfsNames(image.path, "/small"));
    std::string stat = debugfsRequest(image.path, "stat /small");
    // Each name is 20 bytes, so its record is 8 + 20 = 28. With 4 bytes ahead of the records, the
    // 60-byte inode part holds two records and the attribute part holds the rest: 4 + 4 × 28 =
    // 116.
    EXPECT_NE(std::string::npos, stat.find("Size of inline data: 116")) << stat;
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        for (int k = 0; k < 4; k += 2) {
            std::string name = numbered("twenty_character_n_", k);
            ASSERT_TRUE(m.driver->removeFile(("/small/" + name).c_str())) << m.driver->getErrorText();
            expected.erase(name);
        }
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_EQ(expected, debugfsNames(image.path, "/small"));
    stat = debugfsRequest(image.path, "stat /small");
    // With two names removed, 4 + 2 × 28 = 60 fits in the inode part alone, so the attribute part
    // must shrink to nothing.
    EXPECT_NE(std::string::npos, stat.find("Size of inline data: 60")) << stat;
}

namespace {

// The hash a volume gives names: version, signedness and seed from its
// superblock, the hash computed by the program's own functions (checked
// against debugfs dx_hash elsewhere).
struct VolumeHash
{
    // The superblock's default hash version, plus kExt2HashUnsignedShift when the unsigned flag is
    // set.
    uint32_t version = 0;
    // The four 32-bit hash seed words from the superblock.
    uint32_t seed[4] = {};

    explicit VolumeHash(const std::string& image)
    {
        unsigned char sb[1024] = {};
        FILE* file = fopen(image.c_str(), "rb");
        if (file != nullptr) {
            // The superblock starts at byte 1024 of the image and is read whole.
            if (fseek(file, 1024, SEEK_SET) != 0 || fread(sb, 1, sizeof sb, file) != sizeof sb)
                ADD_FAILURE() << "superblock of " << image;
            fclose(file);
        }
        // The seed words sit at bytes 236-251 and the default hash version at byte 252. The bit of
        // value 2 in byte 352 selects the unsigned variant; that is the bit the hash cases set
        // with ssv flags 2.
        for (int k = 0; k < 4; ++k)
            seed[k] = readLe32(sb + 236 + 4 * k);
        version = sb[252] + ((sb[352] & 2) ? (uint32_t)kExt2HashUnsignedShift : 0u);
    }
    uint32_t operator()(const std::string& name) const
    {
        // The name's bytes go in as unsigned characters, with its length given explicitly rather
        // than found by a terminator.
        return ext2NameHash(version, seed, reinterpret_cast<const unsigned char*>(name.data()),
                            name.size());
    }
};

// count names whose hashes have their top four bits in a few buckets,
// plus pairs of long names of exactly equal hash.
std::vector<std::string> bucketNames(const VolumeHash& hash, size_t count, size_t pairs)
{
    std::vector<std::string> names;
    // Keeps names whose hash has 0x3 or 0xA as its top four bits, two of sixteen buckets. About
    // one candidate in eight passes, and the kept names crowd into two narrow hash ranges.
    for (uint32_t k = 0; names.size() < count; ++k) {
        std::string name = "n" + std::to_string(k) + "_bucketed";
        uint32_t top = hash(name) >> 28;
        if (top == 0x3 || top == 0xA)
            names.push_back(name);
    }
    // The search for equal hashes goes through hundreds of thousands of
    // long names: it keeps only their numbers, in one table sized once,
    // and makes each name in the same buffer.
    const size_t kStem = 200;
    std::unordered_map<uint32_t, uint32_t> seen;
    seen.reserve(1 << 20);
    std::string name(kStem, 'c');
    for (uint32_t k = 0; pairs > 0; ++k) {
        // resize cuts the buffer back to its 200 'c' bytes before the next number is appended.
        name.resize(kStem);
        name += std::to_string(k);
        // emplace fails when this hash is already held; the held number and the current one then
        // form a pair.
        auto found = seen.emplace(hash(name), k);
        if (found.second)
            continue;
        // The earlier name is rebuilt from its stored number rather than kept as a string.
        names.push_back(std::string(kStem, 'c') + std::to_string(found.first->second));
        names.push_back(name);
        // The matched hash is erased, so a third name with that hash starts a new pair instead of
        // pairing again with the first.
        seen.erase(found.first);
        --pairs;
    }
    return names;
}

struct HashCase
{
    const char* label;
    const char* options;
    const char* script;   // debugfs -w lines after mke2fs
};

// The script lines run under debugfs -w after mke2fs; ssv flags 2 sets the flag bit that
// VolumeHash reads from byte 352.
const HashCase kHashCases[] = {
    {"ext4 csum, half-MD4 signed", kExt4Blocks1K, ""},
    {"ext2 dir_index, legacy unsigned", kExt2Index, "ssv def_hash_version legacy\nssv flags 2\n"},
    {"ext4, TEA", kExt4NoChecksum, "ssv def_hash_version tea\n"},
};

} // namespace

// Leaves split again and again in a narrow hash range, index blocks split
// and a level is added; equal hashes stay in hash order. Then every kind
// of entry, removals and re-creations; e2fsck judges the tree.
TEST(Ext2Repertoire, ManyNamesInFewHashBucketsKeepASoundIndex)
{
    for (const HashCase& c : kHashCases) {
        SCOPED_TRACE(c.label);
        FileImage image;
        // The hash is set by the script before any name exists, so the VolumeHash read just after
        // sees the final settings.
        ASSERT_TRUE(image.make(std::string(c.options) + ",dir_index", "mkdir big", c.script, 65536));
        VolumeHash hash(image.path);
        // 5000 bucketed names plus 12 pairs of equal hashes, 5024 names in all.
        std::vector<std::string> names = bucketNames(hash, 5000, 12);
        Names expected;
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed) << m.driver->getErrorText();
            Ext2_Driver* d = m.driver;
            for (const std::string& name : names) {
                ASSERT_TRUE(createFile(d, "/big/" + name)) << name << " " << d->getErrorText();
                expected.insert(name);
            }
            for (int k = 0; k < 200; ++k) {
                std::string name = numbered("subdirectory", k);
                ASSERT_TRUE(d->makeDirectory(("/big/" + name).c_str(), nullptr)) << d->getErrorText();
                expected.insert(name);
            }
            for (int k = 0; k < 30; ++k) {
                std::string link = numbered("link", k);
                IO_File* file = d->openSymLink(("/big/" + link).c_str(), kOpenCreate, nullptr, nullptr);
                ASSERT_NE(nullptr, file) << d->getErrorText();
                // Each link's target is one of the bucketed names, written through the returned
                // file.
                EXPECT_EQ(names[k].size(), file->write(names[k].data(), names[k].size()));
                d->closeFile(&file);
                std::string fifo = numbered("fifo", k);
                file = d->openIpc(("/big/" + fifo).c_str(), kOpenCreate, IO_DirEntry::kFileFifo,
                                  nullptr, nullptr);
                ASSERT_NE(nullptr, file) << d->getErrorText();
                d->closeFile(&file);
                std::string device = numbered("device", k);
                file = d->openDevice(("/big/" + device).c_str(), kOpenCreate,
                                     IO_DirEntry::kFileCharDevice, nullptr, nullptr);
                ASSERT_NE(nullptr, file) << d->getErrorText();
                d->closeFile(&file);
                // 30 each of links, fifos and character devices are added.
                expected.insert({link, fifo, device});
            }
            // Removes every third bucketed name: indices 0, 3, 6, .... The step-6 loop below
            // re-creates indices 0, 6, 12, ..., all of them among those removed.
            for (size_t k = 0; k < names.size(); k += 3) {
                ASSERT_TRUE(d->removeFile(("/big/" + names[k]).c_str())) << d->getErrorText();
                expected.erase(names[k]);
            }
            // Removes subdirectory0, subdirectory3, ..., subdirectory198, which is 67 directories.
            for (int k = 0; k < 200; k += 3) {
                std::string name = numbered("subdirectory", k);
                ASSERT_TRUE(d->removeDirectory(("/big/" + name).c_str())) << d->getErrorText();
                expected.erase(name);
            }
            for (size_t k = 0; k < names.size(); k += 6) {
                ASSERT_TRUE(createFile(d, "/big/" + names[k])) << d->getErrorText();
                expected.insert(names[k]);
            }
            EXPECT_EQ(expected, driverNames(d, "/big"));
            EXPECT_TRUE(m.flushAndRelease());
        }
        expectClean(image.path);
        EXPECT_EQ(expected, debugfsNames(image.path, "/big"));
        std::string tree = debugfsRequest(image.path, "htree /big");
        // With this many names the tree must have gained one level of index blocks under the root.
        EXPECT_NE(std::string::npos, tree.find("Indirect levels: 1")) << tree.substr(0, 400);
        // The tree is read back by the program too.
        Mount again(image.path);
        ASSERT_FALSE(again.failed);
        EXPECT_EQ(expected, driverNames(again.driver, "/big"));
        ASSERT_TRUE(createFile(again.driver, "/big/one_more"));
        expected.insert("one_more");
        EXPECT_TRUE(again.flushAndRelease());
        expectClean(image.path);
        EXPECT_EQ(expected, debugfsNames(image.path, "/big"));
    }
}

// A one-block directory that fills up becomes indexed: block 0 the root,
// the entries in block 1; without the index feature it grows linearly.
TEST(Ext2Repertoire, AFullOneBlockDirectoryBecomesIndexed)
{
    const VolumeCase cases[] = {
        {"ext2 dir_index", kExt2Index},
        {"ext4 csum", nullptr},
        {"ext2", nullptr},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the plain ext2 case goes without dir_index and must grow linearly.
        bool indexing = strcmp(c.label, "ext2") != 0;
        FileImage image;
        ASSERT_TRUE(image.make(std::string(optionsOf(c)) + (indexing ? ",dir_index" : ""),
                               "mkdir d && for i in $(seq 1 30); do : > d/first_names_$i; done"));
        Names expected = debugfsNames(image.path, "/d");
        // The 30 names must start in one block: the directory must not already be 2048 bytes, two
        // 1 KiB blocks, before the driver adds names.
        ASSERT_EQ(std::string::npos, debugfsRequest(image.path, "stat /d").find("Size: 2048"));
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed);
            for (int k = 0; k < 20; ++k) {
                std::string name = numbered("later_name_", k);
                ASSERT_TRUE(createFile(m.driver, "/d/" + name)) << m.driver->getErrorText();
                expected.insert(name);
            }
            EXPECT_TRUE(m.flushAndRelease());
        }
        expectClean(image.path);
        EXPECT_EQ(expected, debugfsNames(image.path, "/d"));
        std::string tree = debugfsRequest(image.path, "htree /d");
        if (indexing) {
            // Root entry 0 covers hashes from 0 and points to block 1: block 0 became the root,
            // and the names moved to block 1.
            EXPECT_NE(std::string::npos, tree.find("Entry #0: Hash 0x00000000, block 1")) << tree;
            std::string stat = debugfsRequest(image.path, "stat /d");
            size_t at = stat.find("Flags: 0x");
            ASSERT_NE(std::string::npos, at);
            // at + 7 skips "Flags: " to the 0x number, which strtoul in base 16 accepts. The
            // 0x1000 bit must be set; it is the bit ADamagedIndexIsDropped sees cleared.
            EXPECT_NE(0u, strtoul(stat.c_str() + at + 7, nullptr, 16) & 0x1000) << stat;
        } else {
            EXPECT_FALSE(hasIndex(image.path, "/d"));
        }
    }
}

namespace {

// Four 255-byte names of one legacy hash (unsigned characters): together
// longer than a 1 KiB block, so that a split must separate them. Found by
// a birthday search over six-letter tails of one prefix, keeping only the
// hashes below 2^21; each name is checked with the program's hash.
std::vector<std::string> legacyQuadruple(const VolumeHash& hash)
{
    // The recurrence runs over the 249-byte prefix once; only the six tail letters vary, which
    // makes 255-byte names.
    const std::string prefix(249, 'x');
    uint32_t first = 0x12A3FE2D;
    uint32_t second = 0x37ABE8F9;
    // One step of a recurrence over one byte. Its results only propose candidates; each one is
    // confirmed by hash(name) before it is kept.
    auto step = [](uint32_t& a, uint32_t& b, unsigned char c) {
        uint32_t next = b + (a ^ (c * 7152373u));
        if (next & 0x80000000u)
            next -= 0x7FFFFFFF;
        b = a;
        a = next;
    };
    for (unsigned char c : prefix)
        step(first, second, c);
    std::map<uint32_t, std::vector<std::string>> kept;
    char tail[7] = {};
    // a[i] and b[i] hold the state after i tail letters, so a change at position i recomputes only
    // positions i to 5.
    uint32_t a[7];
    uint32_t b[7];
    a[0] = first;
    b[0] = second;
    int digits[6] = {};
    int changed = 0;   // the first tail letter whose state must be recomputed
    for (;;) {
        for (int i = changed; i < 6; ++i) {
            tail[i] = (char)('a' + digits[i]);
            a[i + 1] = a[i];
            b[i + 1] = b[i];
            step(a[i + 1], b[i + 1], (unsigned char)tail[i]);
        }
        // The candidate is the state shifted left once, so it is always even. Keeping only values
        // below 2^21 bounds the map while equal values still turn up among them.
        uint32_t h = a[6] << 1;
        if (h < (1u << 21)) {
            std::vector<std::string>& names = kept[h];
            std::string name = prefix + tail;
            if (hash(name) == h)
                names.push_back(name);
            if (names.size() == 4)
                return names;
        }
        // Advances the letters like an odometer from the last one: 'z' wraps to 'a' and carries
        // left. After all 26^6 tails it gives up and returns an empty list.
        int i = 5;
        while (i >= 0 && ++digits[i] == 26)
            digits[i--] = 0;
        if (i < 0)
            return {};
        // The leftmost letter that moved is where recomputation restarts.
        changed = i;
    }
}

// The hashes of the index entries debugfs htree shows.
std::vector<uint32_t> htreeHashes(const std::string& image, const std::string& directory)
{
    std::vector<uint32_t> hashes;
    std::string tree = debugfsRequest(image, "htree " + directory);
    // Each Entry # line is searched for Hash 0x before the line ends; h + 5 points at the 0x,
    // which strtoul in base 16 accepts.
    for (size_t at = tree.find("Entry #"); at != std::string::npos; at = tree.find("Entry #", at + 1)) {
        size_t h = tree.find("Hash 0x", at);
        if (h != std::string::npos && h < tree.find('\n', at))
            hashes.push_back((uint32_t)strtoul(tree.c_str() + h + 5, nullptr, 16));
    }
    return hashes;
}

} // namespace

// Names of one hash that do not fit in one block are split apart: the
// index entry of the second block has its low bit set (the hash goes on).
TEST(Ext2Repertoire, EqualHashesLongerThanABlockSetTheContinuationBit)
{
    // With the legacy unsigned hash set on a dir_index volume, four records of 8 + 255 bytes take
    // 264 each, 1056 in all. That is more than a 1 KiB block, so one hash must span two leaves.
    FileImage image;
    ASSERT_TRUE(image.make(std::string(kExt2Index) + ",dir_index",
                           "mkdir d && for i in $(seq 1 30); do : > d/short_name_$i; done",
                           "ssv def_hash_version legacy\nssv flags 2\n"));
    VolumeHash hash(image.path);
    std::vector<std::string> colliding = legacyQuadruple(hash);
    ASSERT_EQ(4u, colliding.size());
    Names expected = debugfsNames(image.path, "/d");
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        for (const std::string& name : colliding) {
            ASSERT_TRUE(createFile(m.driver, "/d/" + name)) << m.driver->getErrorText();
            expected.insert(name);
        }
        EXPECT_TRUE(m.flushAndRelease());
    }
    expectClean(image.path);
    EXPECT_EQ(expected, debugfsNames(image.path, "/d"));
    std::vector<uint32_t> hashes = htreeHashes(image.path, "/d");
    // The hash is even, so hash | 1 is the same hash with the continuation bit set, as the second
    // leaf's index entry must carry it.
    EXPECT_NE(hashes.end(), std::find(hashes.begin(), hashes.end(), hash(colliding[0]) | 1))
        << debugfsRequest(image.path, "htree /d");
}

namespace {

struct GrowthCase
{
    const char* label;
    const char* options;
    int count;
    const char* levels;   // as debugfs htree shows them
};

// 4 KiB blocks: many leaf splits under the root. 1 KiB blocks: more
// leaves than the root holds, so a level of index blocks is added.
const GrowthCase kGrowthCases[] = {
    {"ext4 4 KiB blocks", "-t ext4 -b 4096 -O dir_index,metadata_csum", 10000, "Indirect levels: 0"},
    {"ext4 1 KiB blocks", "-t ext4 -b 1024 -O dir_index,metadata_csum", 4000, "Indirect levels: 1"},
};

} // namespace

// Each creation goes by its path, as a copy into the directory does; the
// directory is held loaded between them, and the names on disk are judged
// by e2fsck and debugfs. A name already there is not made twice, while
// loaded and after a new mount.
TEST(Ext2Repertoire, ThousandsOfCreationsByPathInOneDirectoryStaySound)
{
    for (const GrowthCase& c : kGrowthCases) {
        SCOPED_TRACE(c.label);
        FileImage image;
        ASSERT_TRUE(image.make(c.options, "mkdir d", "", 131072));
        std::vector<std::string> expected;
        {
            Mount m(image.path);
            ASSERT_FALSE(m.failed) << m.driver->getErrorText();
            for (int k = 0; k < c.count; ++k) {
                // Names such as file-with-a-longer-name-0.txt, made one by one through their
                // paths.
                std::string name = numbered("file-with-a-longer-name-", k) + ".txt";
                ASSERT_TRUE(createFile(m.driver, "/d/" + name)) << name << " " << m.driver->getErrorText();
                expected.push_back(name);
            }
            // An existing file is opened, not made twice.
            EXPECT_TRUE(createFile(m.driver, "/d/" + expected[c.count / 2])) << m.driver->getErrorText();
            // The name exists as a file, so makeDirectory must fail with EEXIST.
            EXPECT_FALSE(m.driver->makeDirectory(("/d/" + expected[0]).c_str(), nullptr));
            EXPECT_EQ(EEXIST, m.driver->errorCode);
            // Names differ by case.
            ASSERT_TRUE(createFile(m.driver, "/d/FILE-WITH-A-LONGER-NAME-0.txt")) << m.driver->getErrorText();
            expected.push_back("FILE-WITH-A-LONGER-NAME-0.txt");
            EXPECT_TRUE(m.flushAndRelease());
        }
        expectClean(image.path);
        // The ordered list is used rather than a set, so a name appearing twice on disk makes the
        // comparison fail.
        std::vector<std::string> listed = debugfsNameList(image.path, "/d");
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(listed == expected) << listed.size() << " names listed, " << expected.size() << " made";
        std::string tree = debugfsRequest(image.path, "htree /d");
        // 4 KiB blocks must keep a root with no index level; 1 KiB blocks must have added one, as
        // each case's levels string states.
        EXPECT_NE(std::string::npos, tree.find(c.levels)) << tree.substr(0, 400);
        Mount again(image.path);
        ASSERT_FALSE(again.failed);
        // After a fresh mount, the last name made (the upper-case one) must still be found as
        // existing.
        EXPECT_FALSE(again.driver->makeDirectory(("/d/" + expected.back()).c_str(), nullptr));
        EXPECT_EQ(EEXIST, again.driver->errorCode);
    }
}

namespace {

// Gives /d the blocks of /e, by one of two other roads than /d's own
// directory object: its block rewritten with /e's, or its inode with /e's.
void blockOfEOverD(Ext2_Driver* driver, uint64_t d, uint64_t e)
{
    // The first 32-bit word of each inode's block area is read as its first data block. e's block
    // is copied over d's through the cluster calls, which bypass the directory objects; the inodes
    // readInode returns are deleted here.
    std::vector<unsigned char> block(driver->getClusterSize());
    Ext2Inode* from = driver->readInode(e);
    Ext2Inode* to = driver->readInode(d);
    ASSERT_TRUE(from != nullptr && to != nullptr);
    uint32_t source = readLe32(from->getBlock());
    uint32_t target = readLe32(to->getBlock());
    EXPECT_TRUE(driver->readClusters(source, 1, block.data()));
    EXPECT_TRUE(driver->writeClusters(target, 1, block.data()));
    delete from;
    delete to;
}

void inodeOfEOverD(Ext2_Driver* driver, uint64_t d, uint64_t e)
{
    Ext2Inode* from = driver->readInode(e);
    ASSERT_NE(nullptr, from);
    // A new inode object with d's number and e's raw bytes; writing it makes d's inode point at
    // e's blocks.
    Ext2Inode copy(d, from->raw, driver->superBlock.getInodeSize());
    EXPECT_TRUE(driver->writeInode(copy));
    delete from;
}

} // namespace

// A directory stays loaded after its last close; what another road writes
// over its block or its inode is what the next open shows.
TEST(Ext2Repertoire, ADirectoryWrittenByAnotherRoadIsReadAgain)
{
    // Each case changes d behind its loaded directory object. Listing and getFileType load d
    // first; after the change, the next open must show beta and no longer find alpha.
    struct Case
    {
        const char* label;
        void (*change)(Ext2_Driver*, uint64_t, uint64_t);
    } cases[] = {{"block", blockOfEOverD}, {"inode", inodeOfEOverD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileImage image;
        ASSERT_TRUE(image.make(kExt2Blocks1K, "mkdir d e && : > d/alpha && : > e/beta"));
        uint64_t d = image.inode("d");
        uint64_t e = image.inode("e");
        ASSERT_TRUE(d != 0 && e != 0);
        Mount m(image.path);
        ASSERT_FALSE(m.failed);
        EXPECT_EQ(Names{"alpha"}, driverNames(m.driver, "/d"));
        IO_DirEntry::T_FileType type = IO_DirEntry::kFileOther;
        EXPECT_TRUE(m.driver->getFileType("/d/alpha", &type));
        // The change is made while d's directory object is still loaded from the listing and
        // lookup above.
        c.change(m.driver, d, e);
        EXPECT_EQ(Names{"beta"}, driverNames(m.driver, "/d"));
        EXPECT_FALSE(m.driver->getFileType("/d/alpha", &type));
    }
}
