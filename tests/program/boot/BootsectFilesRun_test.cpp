// The boot-sector copy files (placed with mcopy and ntfscp) rewritten from
// the live boot sector, and the bad sectors that mkfs.fat -l and mke2fs -l
// recorded reset; fsck.fat, ntfsfix, e2fsck and dumpe2fs judge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

void writeBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// size bytes of a seeded sequence, with the boot signature when signed.
std::string copyFile(size_t size, unsigned seed, bool withSignature)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (char)(seed >> 16);
    }
    if (withSignature && size >= 512) {
        bytes[510] = 0x55;
        bytes[511] = (char)0xAA;
    }
    return bytes;
}

// original with the bytes of the ranges taken from live.
std::string withDefinition(std::string original, const std::string& live,
                           std::initializer_list<std::pair<size_t, size_t>> ranges)
{
    for (const auto& range : ranges)
        for (size_t i = range.first; i <= range.second; ++i)
            original[i] = live[i];
    return original;
}

// The FAT entries of the first FAT that mark a bad cluster, counted by a
// script written into directory.
int badFatEntries(const std::string& directory, const std::string& image)
{
    std::string script = directory + "/bad_entries.py";
    writeBytes(script,
               "import struct, sys\n"
               "d = open(sys.argv[1], 'rb').read()\n"
               "bps = struct.unpack_from('<H', d, 11)[0]\n"
               "reserved = struct.unpack_from('<H', d, 14)[0]\n"
               "fat16 = struct.unpack_from('<H', d, 22)[0]\n"
               "size = fat16 or struct.unpack_from('<I', d, 36)[0]\n"
               "fat = d[reserved * bps:(reserved + size) * bps]\n"
               "if fat16:\n"
               "    print(sum(1 for i in range(0, len(fat), 2) if struct.unpack_from('<H', fat, i)[0] == 0xFFF7))\n"
               "else:\n"
               "    print(sum(1 for i in range(0, len(fat), 4) if struct.unpack_from('<I', fat, i)[0] & 0x0FFFFFFF == 0x0FFFFFF7))\n");
    return atoi(runTool("python3 " + script + " " + image).c_str());
}

class BootsectFilesRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveFatTools())
            GTEST_SKIP() << "dosfstools or mtools missing";
        options = scratch.file("b.opt");
    }

    ProgramRun run(const char* action, const std::string& image, const std::string& settings)
    {
        FILE* file = fopen(options.c_str(), "w");
        fputs(("raw_file=" + image + "\n" + settings + "quit=yes\n").c_str(), file);
        fclose(file);
        return runBatch({ action, "-f", options });
    }

    // Puts bytes on a FAT image as name.
    void putOnFat(const std::string& image, const std::string& name, const std::string& bytes)
    {
        std::string host = scratch.file("host.bin");
        writeBytes(host, bytes);
        bool ok = false;
        std::string output = mtoolsRun("mcopy", image, host + " ::/" + name, &ok);
        ASSERT_TRUE(ok) << output;
    }

    ScratchDirectory scratch;
    std::string options;
};

const char kBothFiles[] = "file=/BOOTSECT.DOS\nfile=/BOOTSECT.BAK\n";

}  // namespace

// A BOOTSECT.DOS one byte short is reported and BOOTSECT.BAK is still
// rewritten: on FAT32 only 0x13-0x27 and 0x40 change, boot code, label and
// serial stay.
TEST_F(BootsectFilesRun, ShortFileReportedAndTheNextOneRewritten)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("fat32.img");
    ASSERT_TRUE(makeFatImage(image, 32, 66 * 1024));
    std::string shortCopy = copyFile(511, 1, false);
    std::string copy = copyFile(1024, 2, true);
    putOnFat(image, "BOOTSECT.DOS", shortCopy);
    putOnFat(image, "BOOTSECT.BAK", copy);
    ProgramRun result = run("-b", image, kBothFiles);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("was not found on this element or has a wrong size."),
              std::string::npos)
        << result.output;
    std::string live = readBytes(image, 0, 512);
    EXPECT_EQ(fatFileBytes(image, "::/BOOTSECT.DOS"), shortCopy);
    EXPECT_EQ(fatFileBytes(image, "::/BOOTSECT.BAK"),
              withDefinition(copy, live, { { 0x13, 0x27 }, { 0x40, 0x40 } }));
    EXPECT_EQ(fsckFat(image), 0);
}

// A file without the boot signature is reported and left as it was.
TEST_F(BootsectFilesRun, BadSignatureLeavesTheFileUnchanged)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("fat16.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16 * 1024));
    std::string unsigned_ = copyFile(512, 3, false);
    std::string copy = copyFile(512, 4, true);
    putOnFat(image, "BOOTSECT.DOS", copy);
    putOnFat(image, "BOOTSECT.BAK", unsigned_);
    ProgramRun result = run("-b", image, kBothFiles);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("has an incorrect signature."), std::string::npos)
        << result.output;
    EXPECT_EQ(fatFileBytes(image, "::/BOOTSECT.BAK"), unsigned_);
    EXPECT_EQ(fatFileBytes(image, "::/BOOTSECT.DOS"),
              withDefinition(copy, readBytes(image, 0, 512), { { 0x13, 0x24 } }));
}

// On NTFS the copied bytes are those of the NTFS disk definition.
TEST_F(BootsectFilesRun, NtfsFileGetsTheNtfsDefinition)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools())
        GTEST_SKIP() << "ntfs-3g tools missing";
    std::string image = scratch.file("ntfs.img");
    ASSERT_TRUE(makeNtfsImage(image, 16 << 20, 512, 4096));
    std::string copy = copyFile(512, 5, true);
    std::string host = scratch.file("bootsect.bin");
    writeBytes(host, copy);
    ASSERT_TRUE(copyIntoNtfs(image, host, "BOOTSECT.DOS"));
    ProgramRun result = run("-b", image, "file=/BOOTSECT.DOS\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(ntfsCat(image, "-i " + std::to_string(ntfsRecordOf(image, "BOOTSECT.DOS"))),
              withDefinition(copy, readBytes(image, 0, 512),
                             { { 0x15, 0x15 }, { 0x18, 0x1F }, { 0x24, 0x24 }, { 0x28, 0x2F } }));
    std::string output;
    EXPECT_TRUE(ntfsfixClean(image, &output)) << output;
}

TEST_F(BootsectFilesRun, Ext2ElementIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("ext2.img");
    ASSERT_TRUE(makeExt2Image(image, 8192, "-b 1024 -O none,filetype,sparse_super"));
    ProgramRun result = run("-b", image, kBothFiles);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("Program cannot treat this type of element for this operation."),
              std::string::npos)
        << result.output;
}

// Bad clusters that mkfs.fat -l recorded are gone without a question when
// the options chose the element; fsck.fat finds the volume clean.
TEST_F(BootsectFilesRun, FatBadClustersReset)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct { int bits; uint64_t sizeKiB; } cases[] = { { 16, 16 * 1024 }, { 32, 66 * 1024 } };
    std::string list = scratch.file("bad.txt");
    writeBytes(list, "3000\n3001\n5000\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, c.bits, c.sizeKiB, "-l " + list));
        ASSERT_GT(badFatEntries(scratch.path(), image), 0);
        ProgramRun result = run("-z", image, "");
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output.find("Resetting bad sectors does not correct them."),
                  std::string::npos);
        EXPECT_EQ(badFatEntries(scratch.path(), image), 0);
        std::string output;
        EXPECT_EQ(fsckFat(image, &output), 0) << output;
    }
}

// The same for the bad blocks of mke2fs -l: dumpe2fs -b lists none after.
TEST_F(BootsectFilesRun, Ext2BadBlocksReset)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string list = scratch.file("bad.txt");
    writeBytes(list, "3000\n3001\n5000\n");
    std::string image = scratch.file("ext2.img");
    std::string output;
    ASSERT_TRUE(makeExt2Image(image, 8192, "-b 1024 -l " + list +
                                               " -O none,filetype,sparse_super,ext_attr,resize_inode",
                              "", "", &output))
        << output;
    std::string dumpe2fs = findTool("dumpe2fs");
    ASSERT_NE(runTool(dumpe2fs + " -b " + image + " 2>/dev/null"), "");
    ProgramRun result = run("-z", image, "");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(runTool(dumpe2fs + " -b " + image + " 2>/dev/null"), "");
    EXPECT_TRUE(e2fsckClean(image, &output)) << output;
}

// Without "file=" the two usual files are tried, each rewritten only once
// the user agrees; a missing one is reported.
TEST_F(BootsectFilesRun, UsualFilesAskedOneByOne)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("fat12.img");
    ASSERT_TRUE(makeFatImage(image, 12, 1440));
    std::string copy = copyFile(512, 6, true);
    putOnFat(image, "BOOTSECT.DOS", copy);
    FILE* file = fopen(options.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(("raw_file=" + image + "\n").c_str(), file);
    fclose(file);
    PtySession session([&] { execBatch({ "-b", "-f", options }); }, 120, 40);
    ASSERT_TRUE(session.expect("Do you really want to modify file\r\n/BOOTSECT.DOS ?"))
        << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("/BOOTSECT.BAK\r\nwas not found on this element or has a wrong size."))
        << session.lines();
    session.send("\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_EQ(session.status(), 0) << session.lines();
    EXPECT_EQ(fatFileBytes(image, "::/BOOTSECT.DOS"),
              withDefinition(copy, readBytes(image, 0, 512), { { 0x13, 0x24 } }));
    EXPECT_EQ(fsckFat(image), 0);
}
