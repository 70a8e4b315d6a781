// Restores of the real program that stop before the element is whole:
// refused after the destination file was made, stopped midway by a damaged
// backup file, or killed outright. A raw file the run made is gone, and
// an existing destination is left in a state that no one takes for the
// element: e2fsck and the program itself refuse it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/CommandOutput.h"
#include "support/Ext2Images.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::mt19937 generator(seed);
    for (char& byte : bytes)
        byte = (char)generator();
    return bytes;
}

// Sets the 8 little-endian bytes at offset of the first header of file and
// takes its CRC again.
std::string rewriteHeaderField(const std::string& file, int offset, uint64_t value)
{
    return "python3 -c \"import sys, zlib, struct; p = sys.argv[1]; "
           "b = bytearray(open(p, 'rb').read()); o = int(sys.argv[2]); "
           "b[o:o + 8] = struct.pack('<Q', int(sys.argv[3])); b[9:13] = bytes(4); "
           "b[9:13] = struct.pack('<I', zlib.crc32(b[:104])); open(p, 'wb').write(b)\" " +
           file + " " + std::to_string(offset) + " " + std::to_string(value);
}

// The header field that holds the saved disk's sector count.
const int kDiskSectorCountOffset = 58;

class StoppedRestoreRun : public ::testing::Test
{
protected:
    void SetUp() override { SKIP_UNLESS_PROGRAM_FENCED(); }

    std::string options(const std::string& name, const std::string& lines)
    {
        std::string path = scratch.file(name);
        writeFile(path, lines + "quit=yes\n");
        return path;
    }

    // Saves image, sectors only, into base.000... of maxSize MiB each.
    void save(const std::string& image, const std::string& base, int maxSize)
    {
        ProgramRun saved = runBatch(
            { "-s", "-f",
              options("save.opt", "raw_file=" + image + "\nfilesystem=no\nfile=" + base +
                                      ".000\nautomatic_naming=yes\nmax_size=" +
                                      std::to_string(maxSize) + "\ndef_level=6\n") });
        ASSERT_EQ(saved.status, 0) << saved.output;
    }

    // A copy of the set base under name, file number damaged (-1: none).
    std::string copySet(const std::string& base, const std::string& name, int damaged)
    {
        std::string copy = scratch.file(name);
        for (int n = 0; exists(base + ".00" + std::to_string(n)); ++n) {
            std::string content = readWholeFile(base + ".00" + std::to_string(n));
            if (n == damaged)
                content[content.size() / 2] ^= 0x10;
            writeFile(copy + ".00" + std::to_string(n), content);
        }
        return copy;
    }

    ScratchDirectory scratch;
};

TEST_F(StoppedRestoreRun, ARawFileTheRunMadeIsRemovedWhenTheRestoreStops)
{
    std::string image = scratch.file("disk.img");
    writeFile(image, randomBytes(20 << 20, 1));
    std::string base = scratch.file("bk");
    save(image, base, 4);
    ASSERT_TRUE(exists(base + ".003"));
    std::string single = scratch.file("one");
    writeFile(scratch.file("small.img"), randomBytes(2 << 20, 2));
    save(scratch.file("small.img"), single, 100);
    ASSERT_FALSE(exists(single + ".001"));

    std::string oneSector = copySet(single, "one-sector", -1);
    ASSERT_EQ(runCommand(rewriteHeaderField(oneSector + ".000", kDiskSectorCountOffset, 1)), 0);
    std::string huge = copySet(single, "huge", -1);
    ASSERT_EQ(runCommand(rewriteHeaderField(huge + ".000", kDiskSectorCountOffset,
                                            (uint64_t)1 << 62)),
              0);
    std::string laterFile = copySet(base, "later-file", -1);
    ASSERT_EQ(runCommand(rewriteHeaderField(laterFile + ".000", kDiskSectorCountOffset, 1)), 0);
    std::string damaged = copySet(base, "damaged", 2);

    struct Case {
        const char* what;
        std::string set;
        const char* message;
    };
    const Case cases[] = {
        { "a one-file set whose disk has 1 sector", oneSector,
          "All data seem not to have been written on destination" },
        { "a one-file set whose disk has 2^62 sectors", huge,
          "Number of accessed sectors differs" },
        { "a later file refused against the first", laterFile, "is incorrect" },
        { "a data byte damaged in a later file", damaged, "Computed CRC is not equal to saved CRC." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string made = scratch.file("made.img");
        ProgramRun run = runBatch({ "-r", "-f",
                                    options("restore.opt", "file=" + c.set +
                                                               ".000\nautomatic_naming=yes\n"
                                                               "new_raw_file=" + made + "\n") });
        EXPECT_FALSE(run.timedOut);
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        EXPECT_FALSE(exists(made));
    }

    // A whole set still leaves the file it made, byte for byte.
    std::string made = scratch.file("whole.img");
    ProgramRun whole = runBatch(
        { "-r", "-f", options("whole.opt", "file=" + base + ".000\nautomatic_naming=yes\n"
                                                        "new_raw_file=" + made + "\n") });
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_TRUE(readWholeFile(made) == readWholeFile(image));

    // An existing file stopped midway keeps zeros in its first sector.
    std::string existing = scratch.file("existing.img");
    writeFile(existing, readWholeFile(image));
    ProgramRun midway = runBatch(
        { "-r", "-f", options("midway.opt", "file=" + damaged + ".000\nautomatic_naming=yes\n"
                                                          "raw_file=" + existing + "\n") });
    EXPECT_EQ(midway.status, 1) << midway.output;
    EXPECT_TRUE(readWholeFile(existing).substr(0, 512) == std::string(512, '\0'));
}

}  // namespace
