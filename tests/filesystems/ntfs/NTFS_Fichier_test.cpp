// NTFS files on an image that ntfs-3g filled: reads and named streams
// against ntfscat, writes in place, appends that move resident data out,
// truncation, hard links and the index entries that follow a change of
// size, judged by ntfsinfo, ntfscat, ntfsresize and ntfsfix.
#include "filesystems/ntfs/NTFS_Fichier.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "imaging/streams/LittleEndian.h"

namespace {

std::string catFile(const std::string& image, const std::string& path,
                    const std::string& stream = "")
{
    // -n selects a named stream, and an empty name reads the unnamed one. Because stderr is
    // discarded, a failing ntfscat gives an empty string.
    std::string options = stream.empty() ? "" : " -n " + shellQuote(stream);
    return commandOutput(findTool("ntfscat") + options + " " + shellQuote(image) + " " +
                         shellQuote(path) + " 2>/dev/null");
}

std::string readAll(IO_File* file)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        // The loop ends on the first read shorter than the buffer. A size that is a multiple of
        // 4096 costs one extra read that returns 0.
        uint64_t got = file->read(buffer, sizeof buffer);
        bytes.append(buffer, size_t(got));
        if (got < sizeof buffer)
            return bytes;
    }
}

// What ntfsinfo shows of a file's names, and of its entries in a directory.
uint64_t fileNameSize(const std::string& image, const std::string& path)
{
    // The first $FILE_NAME section wins. UINT64_MAX marks a path with none, so any size comparison
    // fails.
    for (const auto& section : ntfsInfo(image, path, false))
        if (section.kind == "$FILE_NAME")
            return section.dataSize;
    return UINT64_MAX;
}

uint64_t entrySize(const std::string& image, const std::string& directory,
                   const std::string& name)
{
    // true asks ntfsInfo for the directory's index entries, which are matched by exact name.
    for (const auto& section : ntfsInfo(image, directory, true))
        if (section.kind == "entry" && section.name == name)
            return section.dataSize;
    return UINT64_MAX;
}

// The data size of name's entry in the index records of directory, found
// in $INDEX_ALLOCATION as ntfscat gives it (ntfsinfo does not dump large
// allocations).
uint64_t allocationEntrySize(const std::string& image, const std::string& directory,
                             const std::string& name, size_t recordSize)
{
    // 160 is 0xA0, the $INDEX_ALLOCATION type; its $I30 stream comes out as raw index records.
    std::string allocation = commandOutput(findTool("ntfscat") + " -a 160 -n '$I30' " +
                                           shellQuote(image) + " " + shellQuote(directory));
    // Fixups are undone first, because each sector's last two bytes hold the sequence number
    // rather than entry bytes.
    undoFixups(reinterpret_cast<unsigned char*>(&allocation[0]), allocation.size(), recordSize);
    std::string key;
    // The key is the name in UTF-16LE, with each ASCII byte followed by a zero, so "a.txt" becomes
    // 10 bytes.
    for (char c : name) {
        key += c;
        key += '\0';
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(allocation.data());
    // Only the entries inside each record's index length count: bytes past
    // it may be left from entries that moved.
    for (size_t record = 0; record + recordSize <= allocation.size(); record += recordSize) {
        // Skipping 24 bytes passes the INDX record header and reaches the node header. Its first
        // two 32-bit fields are the entries' offset and the index length, both counted from the
        // node.
        const unsigned char* node = bytes + record + 24;
        size_t position = readLe32(node);
        size_t end = readLe32(node + 4);
        // The check end <= recordSize - 24 keeps a damaged length from walking past the record.
        while (position + 16 <= end && end <= recordSize - 24) {
            const unsigned char* entry = node + position;
            size_t length = readLe16(entry + 8);
            // Flag 2 marks the last entry, which carries no name. An entry under 82 bytes cannot
            // hold a name, so the record's scan stops there.
            if ((readLe32(entry + 12) & 2) != 0 || length < 82)
                break;
            // Byte 80 is the name length in characters (a 16-byte entry header plus 64 into
            // $FILE_NAME). The name starts at 82, and its 64-bit data size sits at 64.
            if (entry[80] == name.size() &&
                memcmp(entry + 82, key.data(), key.size()) == 0)
                return readLe64(entry + 64);
            position += length;
        }
    }
    return UINT64_MAX;
}

}  // namespace

TEST_F(NtfsDirectoriesVolume, ReadsEveryFileAndStreamAsNtfscatGives)
{
    // The third argument makes the mount read-only, so no read here can change the image.
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed) << std::hex << mount.code();
    // Name.txt and name.txt are distinct files that differ only in case, and LONGFI~1.TXT is the
    // short name of LongFileName.txt. Each is compared with ntfscat's view of the same path.
    for (const char* path : { "/deep/one/two/three/four/five/leaf.txt", "/deep/one/note.txt",
                              "/big/file-001.txt", "/big/file-300.txt", "/big/random.bin",
                              "/case/Name.txt", "/case/name.txt", "/links/first.txt",
                              "/links/other/third.txt", "/small.txt", "/streams.txt",
                              "/LongFileName.txt", "/LONGFI~1.TXT" }) {
        SCOPED_TRACE(path);
        IO_File* file = mount.driver->openFile(path, kOpenRead, nullptr, nullptr);
        ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
        std::string expected = catFile(image, path);
        EXPECT_EQ(expected.size(), file->getSize());
        EXPECT_TRUE(expected == readAll(file));
        mount.driver->closeFile(&file);
    }
    for (const char* stream : { "x", "second" }) {
        SCOPED_TRACE(stream);
        IO_File* file = mount.driver->openFile("/streams.txt", kOpenRead, stream, nullptr);
        ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
        std::string expected = catFile(image, "/streams.txt", stream);
        // An empty result would mean ntfscat failed silently, so it is refused rather than
        // matched.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.size(), file->getSize());
        EXPECT_TRUE(expected == readAll(file));
        mount.driver->closeFile(&file);
    }
}

TEST_F(NtfsDirectoriesVolume, ListsAndSelectsStreams)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    // The file is opened for append so that a selected stream can be extended below.
    IO_File* file = mount.driver->openFile("/streams.txt", kOpenAppend, nullptr, nullptr);
    ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
    ASSERT_EQ(3u, file->getStreamCount());
    std::set<std::string> names;
    int unnamed = 0;
    for (uint64_t i = 0; i < 3; ++i) {
        char* name = file->getStreamName(i);
        std::string stream = name != nullptr ? name : "";
        // The unnamed stream reports a null name, and exactly one such stream is expected.
        unnamed += name == nullptr;
        names.insert(stream);
        EXPECT_EQ(catFile(image, "/streams.txt", stream).size(), file->getStreamSize(i)) << stream;
        free(name);
    }
    EXPECT_EQ(1, unnamed);
    EXPECT_EQ((std::set<std::string>{ "", "x", "second" }), names);
    // Index 3 is past the last stream, so the size is 0 with EINVAL.
    EXPECT_EQ(0u, file->getStreamSize(3));
    EXPECT_EQ(EINVAL, mount.driver->errorCode);

    // Mode 2 places a selected stream at its end; an unknown name keeps
    // the selection.
    uint64_t mainSize = file->getSize();
    // Append mode places the position at the end of the main stream.
    EXPECT_EQ(mainSize, file->getPosition());
    EXPECT_FALSE(file->selectStream("nope"));
    EXPECT_EQ(kIoNoSuchStream, mount.driver->errorCode);
    EXPECT_EQ(mainSize, file->getSize());
    ASSERT_TRUE(file->selectStream("x"));
    uint64_t streamSize = file->getSize();
    EXPECT_EQ(streamSize, file->getPosition());
    // The write lands at the end of x, so only that stream grows. The main stream is checked
    // unchanged after the flush.
    EXPECT_EQ(6u, file->write(" more\n", 6));
    mount.driver->closeFile(&file);
    ASSERT_TRUE(mount.driver->flush());
    EXPECT_EQ("named stream x\n more\n", catFile(image, "/streams.txt", "x"));
    EXPECT_EQ("main stream\n", catFile(image, "/streams.txt"));
    expectConsistent(image);
}

TEST_F(NtfsDirectoriesVolume, WritesInPlaceWithoutTouchingTimesOrEntries)
{
    std::vector<NtfsInfoSection> before = ntfsInfo(image, "/big/file-150.txt", false);
    std::string original = catFile(image, "/big/file-150.txt");
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        IO_File* file = mount.driver->openFile("/big/file-150.txt", kOpenRewrite, nullptr,
                                               nullptr);
        ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
        // writeInPlace overwrites the first 4 bytes without changing the size.
        EXPECT_EQ(4u, file->writeInPlace("FILE", 4));
        // Mode 1 never grows the file.
        EXPECT_EQ(0u, file->write("more", 4));
        EXPECT_EQ(kIoInvalidOpenMode, mount.driver->errorCode);
        // Nor does a write in place that would pass its end.
        ASSERT_TRUE(file->seek(original.size() - 2));
        // From size-2 only two bytes fit, so fewer than 3 are written and kIoModifyAfterEnd is
        // set.
        EXPECT_GT(3u, file->writeInPlace("xyz", 3));
        EXPECT_EQ(kIoModifyAfterEnd, mount.driver->errorCode);
        ASSERT_TRUE(file->seek(original.size() - 2));
        EXPECT_EQ(2u, file->writeInPlace("xy", 2));
        // Seeking to size+1 is refused with kIoSeekAfterEnd.
        EXPECT_FALSE(file->seek(original.size() + 1));
        EXPECT_EQ(kIoSeekAfterEnd, mount.driver->errorCode);
        EXPECT_EQ(original.size(), file->getSize());
        ASSERT_TRUE(mount.driver->closeFile(&file));
        ASSERT_TRUE(mount.driver->flush());
    }
    std::string expected = original;
    expected.replace(0, 4, "FILE");
    expected.replace(expected.size() - 2, 2, "xy");
    EXPECT_EQ(expected, catFile(image, "/big/file-150.txt"));
    std::vector<NtfsInfoSection> after = ntfsInfo(image, "/big/file-150.txt", false);
    ASSERT_EQ(before.size(), after.size());
    // Each section's altered time and data size must be identical before and after.
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].alteredTime, after[i].alteredTime) << before[i].kind;
        EXPECT_EQ(before[i].dataSize, after[i].dataSize) << before[i].kind;
    }
    expectConsistent(image);
}

// The root has index records, /links a resident index with two links of
// one file, and /links/other a third link.
TEST_F(NtfsDirectoriesVolume, AppendsUntilResidentDataMovesOut)
{
    std::string added = randomBytes(3000, 7);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        IO_File* file = mount.driver->openFile("/small.txt", kOpenAppend, nullptr, nullptr);
        ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
        // Append mode opens at 5, the length of "hello".
        EXPECT_EQ(5u, file->getPosition());
        EXPECT_EQ(10u, file->write("0123456789", 10));
        EXPECT_EQ(15u, file->getSize());
        ASSERT_TRUE(file->flush()) << std::hex << mount.driver->errorCode;
        mount.driver->closeFile(&file);
        ASSERT_TRUE(mount.driver->flush());
    }
    EXPECT_EQ("hello0123456789", catFile(image, "/small.txt"));
    // The new size reaches both the file's $FILE_NAME and its entry in the root's index.
    EXPECT_EQ(15u, fileNameSize(image, "/small.txt"));
    EXPECT_EQ(15u, entrySize(image, "/", "small.txt"));
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        IO_File* file = mount.driver->openFile("/small.txt", kOpenAppend, nullptr, nullptr);
        ASSERT_NE(nullptr, file);
        // The 3000 random bytes bring the size to 5+10+3000 = 3015.
        EXPECT_EQ(added.size(), file->write(added.data(), added.size()));
        mount.driver->closeFile(&file);
        file = mount.driver->openFile("/links/other/third.txt", kOpenAppend, nullptr, nullptr);
        ASSERT_NE(nullptr, file);
        // third.txt is a link of the same file as first.txt and second.txt. Its size becomes 7
        // bytes of "linked\n" plus 3000, which is 3007, and every entry in /links and /links/other
        // must show it.
        EXPECT_EQ(added.size(), file->write(added.data(), added.size()));
        mount.driver->closeFile(&file);
        ASSERT_TRUE(mount.driver->flush()) << std::hex << mount.driver->errorCode;
    }
    EXPECT_TRUE("hello0123456789" + added == catFile(image, "/small.txt"));
    EXPECT_EQ(3015u, fileNameSize(image, "/small.txt"));
    EXPECT_EQ(3015u, entrySize(image, "/", "small.txt"));
    EXPECT_TRUE("linked\n" + added == catFile(image, "/links/second.txt"));
    EXPECT_EQ(3007u, entrySize(image, "/links", "first.txt"));
    EXPECT_EQ(3007u, entrySize(image, "/links", "second.txt"));
    EXPECT_EQ(3007u, entrySize(image, "/links/other", "third.txt"));
    expectConsistent(image);
}

TEST_F(NtfsDirectoriesVolume, TruncatesAndRegrowsInADirectoryWithIndexRecords)
{
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        // kOpenEmpty opens the file at size 0, so "new" becomes its whole content.
        IO_File* file = mount.driver->openFile("/big/random.bin", kOpenEmpty, nullptr, nullptr);
        ASSERT_NE(nullptr, file) << std::hex << mount.driver->errorCode;
        EXPECT_EQ(0u, file->getSize());
        EXPECT_EQ(3u, file->write("new", 3));
        mount.driver->closeFile(&file);
        file = mount.driver->openFile("/big/file-200.txt", kOpenAppend, nullptr, nullptr);
        ASSERT_NE(nullptr, file);
        std::string block = randomBytes(9000, 3);
        EXPECT_EQ(block.size(), file->write(block.data(), block.size()));
        // After the 9000-byte append, truncate leaves the position at 0, and only the next write,
        // "tiny", remains.
        ASSERT_TRUE(file->truncate());
        EXPECT_EQ(0u, file->getPosition());
        EXPECT_EQ(4u, file->write("tiny", 4));
        mount.driver->closeFile(&file);
        ASSERT_TRUE(mount.driver->flush()) << std::hex << mount.driver->errorCode;
    }
    EXPECT_EQ("new", catFile(image, "/big/random.bin"));
    EXPECT_EQ("tiny", catFile(image, "/big/file-200.txt"));
    EXPECT_EQ(3u, fileNameSize(image, "/big/random.bin"));
    EXPECT_EQ(4u, fileNameSize(image, "/big/file-200.txt"));
    // /big uses 4096-byte index records; this size drives both undoing the fixups and the record
    // scan.
    EXPECT_EQ(3u, allocationEntrySize(image, "/big", "random.bin", 4096));
    EXPECT_EQ(4u, allocationEntrySize(image, "/big", "file-200.txt", 4096));
    expectConsistent(image);
}

TEST_F(NtfsDirectoriesVolume, RefusesModesTheDriverCannotServe)
{
    NtfsMount mount(image, 512);
    ASSERT_FALSE(mount.failed);
    // kOpenCreate is refused with kIoInvalidOpenMode even on an existing file. Creating files,
    // making directories and removing files all fail as well.
    EXPECT_EQ(nullptr, mount.driver->openFile("/small.txt", kOpenCreate, nullptr, nullptr));
    EXPECT_EQ(kIoInvalidOpenMode, mount.driver->errorCode);
    EXPECT_EQ(nullptr, mount.driver->openFile("/new.txt", kOpenCreate, nullptr, nullptr));
    EXPECT_FALSE(mount.driver->makeDirectory("/made", nullptr));
    EXPECT_FALSE(mount.driver->removeFile("/small.txt"));
    // A directory does not open as a file.
    EXPECT_EQ(nullptr, mount.driver->openFile("/deep", kOpenRead, nullptr, nullptr));
    EXPECT_EQ(nullptr, mount.driver->openFileById(15, 0, kOpenRead, 15, IO_DirEntry::kFileRegular));
    EXPECT_EQ(kNtfsSystemRecord, mount.driver->errorCode);
    // A file is opened once.
    IO_File* file = mount.driver->openFile("/small.txt", kOpenRead, nullptr, nullptr);
    ASSERT_NE(nullptr, file);
    // A second open of the same file while the first is still open fails with kIoAlreadyOpen.
    EXPECT_EQ(nullptr, mount.driver->openFile("/small.txt", kOpenRead, nullptr, nullptr));
    EXPECT_EQ(kIoAlreadyOpen, mount.driver->errorCode);
    // A file opened for reading refuses writeInPlace with kIoInvalidOpenMode.
    EXPECT_EQ(0u, file->writeInPlace("x", 1));
    EXPECT_EQ(kIoInvalidOpenMode, mount.driver->errorCode);
    mount.driver->closeFile(&file);
}
