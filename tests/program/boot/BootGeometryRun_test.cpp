// Fixing the disk definition of FAT and NTFS boot sectors on images made by
// mkfs.fat and mkntfs, in batch runs and once at a terminal; fsck.fat and
// ntfsfix judge the copies afterwards.
#include <gtest/gtest.h>

#include <string>

#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

void writeText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(text.c_str(), file);
    fclose(file);
}

unsigned le16(const std::string& bytes, size_t offset)
{
    return (unsigned char)bytes[offset] | (unsigned char)bytes[offset + 1] << 8;
}

class BootGeometryRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveFatTools())
            GTEST_SKIP() << "dosfstools or mtools missing";
        options = scratch.file("fix.opt");
    }

    // Runs -a on image with the settings after its "raw_file=".
    ProgramRun fix(const std::string& image, const std::string& settings)
    {
        writeText(options, "raw_file=" + image + "\n" + settings + "quit=yes\n");
        return runBatch({ "-a", "-f", options });
    }

    ScratchDirectory scratch;
    std::string options;
};

}  // namespace

// 255/63 is written without a question on a FAT32 image, into the boot
// sector and its backup; fsck.fat sees them agree.
TEST_F(BootGeometryRun, Fat32GeometryFromTheOptionsReachesBothBootSectors)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("fat32.img");
    ASSERT_TRUE(makeFatImage(image, 32, 66 * 1024));
    ProgramRun run = fix(image, "heads_sectors=255/63\nfix_first_sector=no\nfix_disk_number=no\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string boot = readBytes(image, 0, 512);
    EXPECT_EQ(le16(boot, 0x18), 63u);
    EXPECT_EQ(le16(boot, 0x1A), 255u);
    EXPECT_EQ(readBytes(image, 6 * 512, 512), boot);
    std::string output;
    fsckFat(image, &output);
    EXPECT_EQ(output.find("differences between boot sector and its backup"), std::string::npos)
        << output;
}

// The geometry is written even when it is the current one: a backup that
// differs from the boot sector comes back in step.
TEST_F(BootGeometryRun, EqualGeometryIsStillWritten)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("fat32.img");
    ASSERT_TRUE(makeFatImage(image, 32, 66 * 1024));
    std::string boot = readBytes(image, 0, 512);
    fillBytes(image, 6 * 512 + 0x18, 2, 0x11);
    std::string geometry =
        std::to_string(le16(boot, 0x1A)) + "/" + std::to_string(le16(boot, 0x18));
    ProgramRun run = fix(image, "heads_sectors=" + geometry + "\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readBytes(image, 0, 512), boot);
    EXPECT_EQ(readBytes(image, 6 * 512, 512), boot);
}

// FAT32 keeps its disk number at 0x40, FAT16 at 0x24; the first sector
// goes to 0x1C.
TEST_F(BootGeometryRun, DiskNumberAndFirstSectorByFatKind)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    static const struct { int bits; uint64_t sizeKiB; size_t diskOffset; size_t otherOffset; } cases[] = {
        { 32, 66 * 1024, 0x40, 0x24 },
        { 16, 16 * 1024, 0x24, 0x40 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        std::string image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, c.bits, c.sizeKiB));
        std::string before = readBytes(image, 0, 512);
        ProgramRun run = fix(image, "fix_disk_number=5\nfix_first_sector=1234\n");
        ASSERT_EQ(run.status, 0) << run.output;
        std::string after = readBytes(image, 0, 512);
        EXPECT_EQ(after[c.diskOffset], 5);
        EXPECT_EQ(after[c.otherOffset], before[c.otherOffset]);
        EXPECT_EQ(after.substr(0x1C, 4), std::string("\xd2\x04\0\0", 4));
        EXPECT_EQ(after.substr(0x18, 4), before.substr(0x18, 4));
        EXPECT_EQ(fsckFat(image), 0);
    }
}

// A raw image file has no partition table to deduce a geometry from: the
// run stops before writing.
TEST_F(BootGeometryRun, MissingOriginStopsBeforeWriting)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("fat16.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16 * 1024));
    std::string before = readBytes(image, 0, 512);
    ProgramRun run = fix(image, "heads_sectors=parttable\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Origin of heads and sectors numbers requested through options file\n"
                              "cannot be found or these numbers are wrong."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes(image, 0, 512), before);
}

// ext2 has no boot sector of this kind.
TEST_F(BootGeometryRun, Ext2ElementIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("ext2.img");
    ASSERT_TRUE(makeExt2Image(image, 8192, "-b 1024 -O none,filetype,sparse_super"));
    std::string before = readBytes(image, 0, 4096);
    ProgramRun run = fix(image, "heads_sectors=255/63\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Program cannot treat this type of element for this operation."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes(image, 0, 4096), before);
}

// NTFS: the copy in the last sector follows; ntfsfix compares them.
TEST_F(BootGeometryRun, NtfsCopyFollowsTheBootSector)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools())
        GTEST_SKIP() << "ntfs-3g tools missing";
    std::string image = scratch.file("ntfs.img");
    ASSERT_TRUE(makeNtfsImage(image, 16 << 20, 512, 4096));
    ProgramRun run = fix(image, "heads_sectors=255/63\nfix_disk_number=129\n");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string boot = readBytes(image, 0, 512);
    EXPECT_EQ(le16(boot, 0x18), 63u);
    EXPECT_EQ(le16(boot, 0x1A), 255u);
    EXPECT_EQ((unsigned char)boot[0x24], 129u);
    EXPECT_EQ(ntfsLastSector(image), boot);
    std::string output;
    EXPECT_TRUE(ntfsfixClean(image, &output)) << output;
}

// At a terminal, on a partition of 1,028,160 sectors from sector 63: the
// numbers typed in give a summary with the cylinder note, and a no writes
// nothing.
TEST_F(BootGeometryRun, SummaryNotesAPartitionThatIsNotWholeCylinders)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string sfdisk = findTool("sfdisk");
    if (sfdisk.empty())
        GTEST_SKIP() << "sfdisk missing";
    std::string disk = scratch.file("disk.img");
    ASSERT_TRUE(makeSparseImage(disk, 63 + 1028160 + 2048));
    bool ok = false;
    std::string output = runTool("printf 'label: dos\\nstart=63, size=1028160, type=6\\n' | " +
                                     sfdisk + " -q " + disk,
                                 &ok);
    ASSERT_TRUE(ok) << output;
    output = runTool(findTool("mkfs.fat") + " -F 16 --invariant -h 63 --offset 63 " + disk +
                         " 514080",
                     &ok);
    ASSERT_TRUE(ok) << output;
    std::string before = readBytes(disk, 63 * 512, 512);
    writeText(options, "raw_file=" + disk + "\nmain_part=1\n");
    PtySession session([&] { execBatch({ "-a", "-f", options }); }, 120, 60);
    ASSERT_TRUE(session.expect("Which values do you want it uses:")) << session.lines();
    ASSERT_TRUE(session.expect("Keep current values")) << session.lines();
    std::string lines = session.lines();
    size_t row = lines.rfind("Numbers you enter");
    ASSERT_NE(row, std::string::npos);
    std::string number = lines.substr(lines.rfind('\n', row) + 1, row - lines.rfind('\n', row) - 1);
    session.send(std::to_string(std::stoi(number)) + "\r");
    ASSERT_TRUE(session.expect("Please give number of heads per cylinder.")) << session.lines();
    session.send("255\r");
    ASSERT_TRUE(session.expect("Please give number of sectors per track.")) << session.lines();
    session.send("63\r");
    ASSERT_TRUE(session.expect("Do you confirm this change?")) << session.lines();
    EXPECT_NE(session.lines().find(" (please notice\n   that these values do that partition size"),
              std::string::npos)
        << session.lines();
    session.send("n\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_EQ(session.status(), 2) << session.lines();
    EXPECT_EQ(readBytes(disk, 63 * 512, 512), before);
}

// A partition that starts past 2^32 sectors: the boot sector cannot hold
// its first sector, so the run stops before writing instead of storing the
// low 32 bits.
TEST_F(BootGeometryRun, FirstSectorPast32BitsIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string sgdisk = findTool("sgdisk");
    if (sgdisk.empty())
        GTEST_SKIP() << "sgdisk missing";
    const uint64_t first = (1ull << 32) + 2048;
    std::string disk = scratch.file("huge.img");
    if (!makeSparseImage(disk, first + 40960))
        GTEST_SKIP() << "no room for a sparse image of 2 TiB";
    bool ok = false;
    std::string output = runTool(sgdisk + " -n 1:" + std::to_string(first) + ":+16M -t 1:0700 " +
                                     disk,
                                 &ok);
    ASSERT_TRUE(ok) << output;
    output = runTool(findTool("mkfs.fat") + " -F 16 --invariant --offset " +
                         std::to_string(first) + " " + disk + " 16384",
                     &ok);
    ASSERT_TRUE(ok) << output;
    std::string before = readBytes(disk, first * 512, 512);
    writeText(options, "raw_file=" + disk + "\nmain_part=1\nfix_first_sector=yes\nquit=yes\n");
    ProgramRun run = runBatch({ "-a", "-f", options });
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot be stored into boot sector"), std::string::npos)
        << run.output;
    EXPECT_EQ(readBytes(disk, first * 512, 512), before);
}
