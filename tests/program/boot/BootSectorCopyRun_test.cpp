// A damaged boot sector or superblock replaced by its copy, at a terminal,
// on images made by mkfs.fat, mkntfs and mke2fs; fsck.fat, ntfsfix and
// e2fsck judge the result. Then the candidates that an element's sector
// size allows, in the process.
#include <gtest/gtest.h>

#include <string>

#include "filesystems/ext2/Ext2Registration.h"
#include "filesystems/fat/FatRegistration.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "program/boot/BootSectorCopy.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/ImageFileSupport.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

const char kExt4Features[] =
    "-b 4096 -O none,filetype,sparse_super,ext_attr,resize_inode,dir_index,extent,"
    "flex_bg,huge_file,dir_nlink,extra_isize,64bit,metadata_csum";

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

class BootSectorCopyRun : public ::testing::Test
{
protected:
    void SetUp() override { options = scratch.file("k.opt"); }

    // Runs -k on image at a terminal: picks the row of description, does
    // not explore, and answers the last question. Returns the status.
    int replace(const std::string& image, const std::string& description, bool confirm,
                std::string* screen)
    {
        writeText(options, "raw_file=" + image + "\n");
        PtySession session([&] { execBatch({ "-k", "-f", options }); }, 120, 60);
        EXPECT_TRUE(session.expect("You have to choose the one you want to use.", 120000))
            << session.lines();
        EXPECT_TRUE(session.expect(": " + description + "\r\n")) << session.lines();
        std::string lines = session.lines();
        size_t row = lines.rfind(": " + description + "\n");
        size_t start = lines.rfind('\n', row) + 1;
        session.send(std::to_string(std::stoi(lines.substr(start, row - start))) + "\r");
        EXPECT_TRUE(session.expect("it allows accessing your data?")) << session.lines();
        session.send("n\r");
        EXPECT_TRUE(session.expect("Are you sure you want to update the boot sector with its copy?"))
            << session.lines();
        session.send(confirm ? "y\r" : "n\r");
        EXPECT_TRUE(session.finish(60000)) << session.lines();
        *screen = session.lines();
        return session.status();
    }

    // A FAT32 image (with a file of 3000 bytes when asked) whose boot
    // sector is zeroed; empty when the tools are missing.
    std::string damagedFat32(bool withFile)
    {
        std::string image = scratch.file("fat32.img");
        if (!haveFatTools() || !makeFatImage(image, 32, 66 * 1024))
            return std::string();
        if (withFile && !putFatFile(image, scratch.file("host.bin"), "::/KEEPME.TXT", 3000, 7))
            return std::string();
        fillBytes(image, 0, 512, 0);
        return image;
    }

    ScratchDirectory scratch;
    std::string options;
};

}  // namespace

// FAT32 with its boot sector zeroed: the copy of sector 6 is offered and
// written; fsck.fat finds the volume and its backup in step.
TEST_F(BootSectorCopyRun, Fat32BootSectorFromSector6)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = damagedFat32(false);
    if (image.empty())
        GTEST_SKIP() << "dosfstools or mtools missing";
    std::string screen;
    EXPECT_EQ(replace(image, "FAT32", true, &screen), 0) << screen;
    EXPECT_EQ(readBytes(image, 0, 512), readBytes(image, 6 * 512, 512));
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
}

// NTFS with its boot sector zeroed: the copy in the last sector.
TEST_F(BootSectorCopyRun, NtfsBootSectorFromTheLastSector)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools())
        GTEST_SKIP() << "ntfs-3g tools missing";
    std::string image = scratch.file("ntfs.img");
    ASSERT_TRUE(makeNtfsImage(image, 16 << 20, 512, 4096));
    std::string boot = readBytes(image, 0, 512);
    fillBytes(image, 0, 512, 0);
    std::string screen;
    EXPECT_EQ(replace(image, "NTFS (>= NT 4)", true, &screen), 0) << screen;
    EXPECT_EQ(readBytes(image, 0, 512), boot);
    EXPECT_EQ(ntfsLastSector(image), boot);
    std::string output;
    EXPECT_TRUE(ntfsfixClean(image, &output)) << output;
}

// ext4 with its superblock zeroed: group 1's copy becomes group 0's, not
// cleanly unmounted, with a checksum e2fsck accepts without looking for a
// backup itself.
TEST_F(BootSectorCopyRun, Ext4SuperblockFromGroup1)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = scratch.file("ext4.img");
    std::string output;
    ASSERT_TRUE(makeExt2Image(image, 160 * 1024, kExt4Features, "", "", &output)) << output;
    fillBytes(image, 1024, 1024, 0);
    std::string screen;
    EXPECT_EQ(replace(image, "Ext2/Ext3/Ext4 (4096 bytes blocks)", true, &screen), 0) << screen;
    std::string superblock = readBytes(image, 1024, 1024);
    EXPECT_EQ(le16(superblock, 0x5A), 0u);
    EXPECT_EQ(le16(superblock, 0x3A) & 1, 0u);
    // The copy itself is not touched.
    EXPECT_EQ(le16(readBytes(image, 32768ull * 4096, 1024), 0x5A), 1u);
    EXPECT_TRUE(e2fsckClean(image, &output)) << output;
    EXPECT_EQ(output.find("trying backup blocks"), std::string::npos) << output;
}

// A refused last question leaves the damaged sector as it was.
TEST_F(BootSectorCopyRun, RefusedReplacementWritesNothing)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = damagedFat32(false);
    if (image.empty())
        GTEST_SKIP() << "dosfstools or mtools missing";
    std::string screen;
    EXPECT_EQ(replace(image, "FAT32", false, &screen), 2) << screen;
    EXPECT_EQ(readBytes(image, 0, 512), std::string(512, '\0'));
}

// A sound boot sector with an identical copy: asked first, then refused
// as equal.
TEST_F(BootSectorCopyRun, IdenticalCopyIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveFatTools())
        GTEST_SKIP() << "dosfstools or mtools missing";
    std::string image = scratch.file("fat32.img");
    ASSERT_TRUE(makeFatImage(image, 32, 66 * 1024));
    std::string before = readBytes(image, 0, 4096);
    writeText(options, "raw_file=" + image + "\n");
    PtySession session([&] { execBatch({ "-k", "-f", options }); }, 120, 60);
    ASSERT_TRUE(session.expect("Do you want to try to use copy of this boot sector?"))
        << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("  0: FAT32", 120000)) << session.lines();
    session.send("0\r");
    ASSERT_TRUE(session.expect("Boot sector and its copy are equal, there is no need to update it."))
        << session.lines();
    ASSERT_TRUE(session.expect("Press Return")) << session.lines();
    session.send("\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_EQ(session.status(), 1);
    EXPECT_EQ(readBytes(image, 0, 4096), before);
}

// With 4096-byte sectors the superblock's place is inside sector 0: no
// ext2 copy is looked for. The same bytes in 512-byte sectors offer it.
TEST(BootSectorCopies, Ext2CopiesNeedSectorsThatDivideTheSuperblockPlace)
{
    registerFat32Driver();
    registerNtfsDriver();
    registerExt2Driver();
    ScratchDirectory scratch;
    std::string image = scratch.file("ext4.img");
    std::string output;
    ASSERT_TRUE(makeExt2Image(image, 160 * 1024, kExt4Features, "", "", &output)) << output;
    fillBytes(image, 1024, 1024, 0);
    static const struct { uint16_t sectorSize; const char* found; } cases[] = {
        { 512, "Ext2/Ext3/Ext4 (4096 bytes blocks)" },
        { 4096, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectorSize);
        ImageFileSupport* support = openImageSupport(image, c.sectorSize);
        ASSERT_TRUE(support->isOpen());
        support->setWritable(false);
        T_BootSectorCopies copies;
        StringArray descriptions;
        findBootSectorCopies(support, &copies, &descriptions);
        std::string found;
        for (size_t i = 0; i < descriptions.getSize(); ++i)
            found += descriptions[i];
        EXPECT_EQ(found, c.found);
        if (copies.getSize() == 1) {
            EXPECT_EQ(copies[0].primarySector, 2u);
            EXPECT_EQ(copies[0].copySector, 262144u);
            EXPECT_EQ(copies[0].sectorCount, 2u);
        }
        closeImageSupport(support);
    }
}

// Exploring through the copy reaches the files of the volume, then the
// copy is written.
TEST_F(BootSectorCopyRun, ExplorationThroughTheCopyReachesTheFiles)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string image = damagedFat32(true);
    if (image.empty())
        GTEST_SKIP() << "dosfstools or mtools missing";
    writeText(options, "raw_file=" + image + "\n");
    PtySession session([&] { execBatch({ "-k", "-f", options }); }, 120, 60);
    ASSERT_TRUE(session.expect("  0: FAT32", 120000)) << session.lines();
    session.send("0\r");
    ASSERT_TRUE(session.expect("it allows accessing your data?")) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("> ")) << session.lines();
    session.send("ecp /KEEPME.TXT " + scratch.file("out.txt") + "\r");
    ASSERT_TRUE(session.expect("Do you confirm you want to copy files?")) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.expect("> ")) << session.lines();
    session.send("exit\r");
    ASSERT_TRUE(session.expect("Are you sure you want to update the boot sector with its copy?"))
        << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_EQ(session.status(), 0) << session.lines();
    EXPECT_EQ(readBytes(image, 0, 512), readBytes(image, 6 * 512, 512));
    EXPECT_EQ(fsckFat(image), 0);
    EXPECT_EQ(readWholeFile(scratch.file("out.txt")), readWholeFile(scratch.file("host.bin")));
}
