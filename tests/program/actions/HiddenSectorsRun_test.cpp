// FAT and NTFS volumes restored into a GPT partition that starts past 2^32
// sectors, on a sparse disk image of more than 2 TiB: the boot sector's
// 32-bit hidden-sectors field cannot hold that start, so it says 0 ("not
// known", as the formatting tools write for a start they cannot record)
// rather than the low 32 bits, which name another sector of the disk. The
// volume read back out of the partition is clean for fsck.fat and ntfsfix
// and gives its file back.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

uint32_t le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (unsigned char)bytes[at + i];
    return value;
}

const uint64_t kVolumeSectors = 32768;   // 16 MiB

// A GPT partition 1 of kVolumeSectors from first, of a basic data type.
void addPartition(const std::string& sgdisk, const std::string& disk, uint64_t first)
{
    bool ok = false;
    std::string output = runTool(sgdisk + " -n 1:" + std::to_string(first) + ":+" +
                                     std::to_string(kVolumeSectors / 2048) + "M -t 1:0700 " +
                                     shellQuote(disk),
                                 &ok);
    ASSERT_TRUE(ok) << output;
}

}  // namespace

TEST(HiddenSectorsRun, PartitionStartPast32BitsIsNotWrapped)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string sgdisk = findTool("sgdisk");
    if (sgdisk.empty() || !haveFatTools() || !haveNtfsTools() || findTool("ntfsfix").empty())
        GTEST_SKIP() << "sgdisk, dosfstools, mtools or ntfs-3g tools missing";
    static const struct {
        const char* name;
        const char* filesystem;
        uint64_t first;
    } cases[] = {
        { "FAT16 at 2^32", "fat16", 1ull << 32 },
        { "FAT16 past 2^32", "fat16", (1ull << 32) + 2048 },
        { "NTFS past 2^32", "ntfs", (1ull << 32) + 2048 },
        { "FAT16 below 2^32", "fat16", (1ull << 32) - kVolumeSectors - 4096 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        bool ntfs = std::string(c.filesystem) == "ntfs";
        std::string image = scratch.file("volume.img");
        if (ntfs) {
            ASSERT_TRUE(makeNtfsImage(image, kVolumeSectors * 512, 512, 4096));
            std::string source = scratch.file("file");
            std::ofstream(source) << randomBytes(300000, 5);
            ASSERT_TRUE(copyIntoNtfs(image, source, "file.bin"));
        } else {
            ASSERT_TRUE(makeFatImage(image, 16, kVolumeSectors / 2));
            ASSERT_TRUE(putFatText(image, scratch.file("text"), "NOTES.TXT",
                                   std::string(50000, 'n')));
        }
        // A partition is restored from a partition: the volume goes into
        // one on a small disk, saved from there.
        std::string source = scratch.file("source.img");
        ASSERT_TRUE(makeSparseImage(source, kVolumeSectors + 4096 + 34));
        ASSERT_NO_FATAL_FAILURE(addPartition(sgdisk, source, 2048));
        ASSERT_EQ(runCommand("dd if=" + shellQuote(image) + " of=" + shellQuote(source) +
                             " bs=512 seek=2048 conv=notrunc status=none"),
                  0);
        std::string base = scratch.file("b");
        std::string options = scratch.file("save.opt");
        std::ofstream(options) << "raw_file=" << source << "\nmain_part=1\nfilesystem="
                               << c.filesystem << "\nfile=" << base
                               << ".000\nautomatic_naming=yes\nquit=yes\n";
        ProgramRun saved = runBatch({ "-s", "-f", options });
        ASSERT_EQ(saved.status, 0) << saved.output;

        std::string disk = scratch.file("disk.img");
        if (!makeSparseImage(disk, c.first + kVolumeSectors + 2048))
            GTEST_SKIP() << "no room for a sparse image of 2 TiB";
        ASSERT_NO_FATAL_FAILURE(addPartition(sgdisk, disk, c.first));
        options = scratch.file("restore.opt");
        std::ofstream(options) << "file=" << base << ".000\nautomatic_naming=yes\nraw_file=" << disk
                               << "\nmain_part=1\nquit=yes\n";
        ProgramRun back = runBatch({ "-r", "-f", options });
        ASSERT_EQ(back.status, 0) << back.output;

        std::string boot = readBytes(disk, c.first * 512, 512);
        EXPECT_EQ(le32(boot, 28), c.first <= 0xFFFFFFFFull ? c.first : 0u);
        std::string volume = scratch.file("restored.img");
        ASSERT_EQ(runCommand("dd if=" + shellQuote(disk) + " of=" + shellQuote(volume) +
                             " bs=1M iflag=skip_bytes skip=" + std::to_string(c.first * 512) +
                             " count=" + std::to_string(kVolumeSectors / 2048) + " status=none"),
                  0);
        std::string check;
        if (ntfs) {
            EXPECT_TRUE(ntfsfixClean(volume, &check)) << check;
            uint64_t record = ntfsRecordOf(volume, "file.bin");
            ASSERT_NE(record, UINT64_MAX);
            EXPECT_TRUE(ntfsCat(volume, "-i " + std::to_string(record)) == randomBytes(300000, 5));
        } else {
            EXPECT_EQ(fsckFat(volume, &check), 0) << check;
            EXPECT_TRUE(fatFileBytes(volume, "NOTES.TXT") == std::string(50000, 'n'));
        }
    }
}
