// FAT volumes saved and restored by the program in batch mode: only the
// used clusters go into the backup, the image saved stays as it was, and
// the volume restored into a new file, a larger image or the smallest one
// the backup allows is clean for fsck.fat and gives every file back.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/FatVolumeContents.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

std::string sha256(const std::string& path)
{
    // The image is fed on standard input, so the output carries only the digest and no file name;
    // this lets two runs on the same path be compared as plain strings.
    return commandOutput("sha256sum < " + shellQuote(path));
}

uint64_t fileSize(const std::string& path)
{
    // Reads the whole file into memory just to count its bytes.
    return readWholeFile(path).size();
}

// Little-endian: byte at+7 is shifted in first and byte at ends lowest, so bytes 01 02 00 00 00 00
// 00 00 give 0x0201 = 513. The caller must supply at least at+8 bytes.
uint64_t le64(const std::string& bytes, size_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | (unsigned char)bytes[at + i];
    return value;
}

// Keeps every newline-separated line that names neither PAGEFILE.SYS nor HIBERFIL.SYS. Each kept
// line gets a '\n', so a last line without one gains it, and empty input gives an empty string.
std::string withoutSwapFiles(const std::string& digests)
{
    std::string kept;
    size_t start = 0;
    while (start < digests.size()) {
        size_t end = digests.find('\n', start);
        if (end == std::string::npos)
            end = digests.size();
        std::string line = digests.substr(start, end - start);
        if (line.find("PAGEFILE.SYS") == std::string::npos &&
            line.find("HIBERFIL.SYS") == std::string::npos)
            kept += line + "\n";
        // Stepping past the newline ends the loop once the last line has been taken, so a trailing
        // '\n' adds no empty line.
        start = end + 1;
    }
    return kept;
}

// Chooses the restore destination: a file the program creates, or a sparse image made beforehand
// at 1.5 times the original size or at the recorded minimum.
enum Target { kNewFile, kLarger, kSmallest };

}  // namespace

TEST(FatStreamRun, SavedWithUsedClustersAndRestoredIntoOtherSizes)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
    // bits and sizeKiB go to makeFatImage, level becomes def_level, and a "swap" in filesystem
    // turns on the swap handling.
    static const struct {
        int bits;
        uint64_t sizeKiB;
        const char* options;
        const char* filesystem;
        int level;
        Target target;
    } cases[] = {
        { 12, 1440, "", "fat12", 0, kNewFile },
        { 16, 16384, "", "fat16", 0, kLarger },
        { 16, 16384, "", "fat16swap", 6, kSmallest },
        { 32, 40960, "-s 1", "fat32swap", 0, kSmallest },
        { 32, 40960, "-s 1", "fat32", 6, kLarger },
    };
    for (const auto& c : cases) {
        // The target is printed as its enum number, 0 to 2.
        SCOPED_TRACE(std::string(c.filesystem) + " level " + std::to_string(c.level) + " target " +
                     std::to_string(c.target));
        ScratchDirectory scratch;
        std::string image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, c.bits, c.sizeKiB, c.options));
        ASSERT_TRUE(fillFatVolume(image, scratch.path(), false));
        // Swap cases set swap_dir=/SUB and pass --swap to the oracle. Their files are dropped from
        // both digest lists before the comparison.
        bool swap = std::string(c.filesystem).find("swap") != std::string::npos;
        std::string digests = fatFileDigests(image, scratch.path());
        if (swap)
            digests = withoutSwapFiles(digests);
        std::string before = sha256(image);
        // The backup gets its own directory, and base names the set without its ".000" suffix.
        ASSERT_EQ(runCommand("mkdir " + shellQuote(scratch.file("bk"))), 0);
        std::string base = scratch.file("bk/b");

        std::string saveOptions = scratch.file("save.opt");
        std::ofstream(saveOptions) << "raw_file=" << image << "\nfilesystem=" << c.filesystem
                                   << "\nfile=" << base << ".000\nautomatic_naming=yes\ndef_level="
                                   << c.level << "\n" << (swap ? "swap_dir=/SUB\n" : "")
                                   << "quit=yes\n";
        ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
        ASSERT_EQ(saved.status, 0) << saved.output;
        // Saving reads the volume only; any byte changed in the image fails here.
        EXPECT_EQ(sha256(image), before);
        // Free clusters are not in the backup.
        EXPECT_LT(fileSize(base + ".000") + 64 * 1024, fileSize(image));

        // Only uncompressed sets are checked stream against image; level-6 cases skip this and
        // rely on the restore alone.
        if (c.level == 0) {
            std::string data = scratch.file("data.bin");
            std::string check = commandOutput(
                "python3 " + shellQuote(std::string(sourceDirectory()) + "/tests/imaging/backup/backup_set.py") +
                " check " + shellQuote(base) + " - --data-out " + shellQuote(data) + " 2>&1");
            // Takes the last line of the output: rfind from size-2 skips the final newline, and
            // with no earlier newline npos+1 wraps to 0, so the whole output is compared.
            EXPECT_EQ(check.substr(check.rfind('\n', check.size() - 2) + 1), "ok\n") << check;
            std::string oracle = commandOutput(
                "python3 " + shellQuote(std::string(sourceDirectory()) + "/tests/filesystems/fat/fat_stream_oracle.py") +
                " " + shellQuote(data) + " " + shellQuote(image) + (swap ? " --swap" : "") + " 2>&1");
            EXPECT_EQ(oracle, "ok\n");
        }

        std::string restored = scratch.file("restored.img");
        std::string header = readBytes(base + ".000", 0, 124);
        // The two values are used as sector counts for the restore image, the minimum as its size
        // for kSmallest and the maximum as a cap.
        uint64_t minimum = le64(header, 104);
        uint64_t maximum = le64(header, 112);
        std::string restoreOptions = scratch.file("restore.opt");
        if (c.target == kNewFile) {
            std::ofstream(restoreOptions) << "file=" << base << ".000\nautomatic_naming=yes\nnew_raw_file="
                                          << restored << "\nquit=yes\n";
        } else {
            // At 512-byte sectors, sizeKiB*2 would be the original size, so *3 is half again
            // larger: 16384 KiB gives 49152 sectors against 32768.
            uint64_t sectors = c.target == kSmallest ? minimum : c.sizeKiB * 3;
            if (sectors > maximum)
                sectors = maximum;
            ASSERT_TRUE(makeSparseImage(restored, sectors));
            std::ofstream(restoreOptions) << "file=" << base << ".000\nautomatic_naming=yes\nraw_file="
                                          << restored << "\nquit=yes\n";
        }
        ProgramRun back = runBatch({ "-r", "-f", restoreOptions });
        ASSERT_EQ(back.status, 0) << back.output;
        std::string fsck;
        EXPECT_EQ(fsckFat(restored, &fsck), 0) << fsck;
        std::string restoredDigests = fatFileDigests(restored, scratch.path());
        // Swap files are filtered from the restored list the same way as from the saved one.
        EXPECT_EQ(swap ? withoutSwapFiles(restoredDigests) : restoredDigests, digests);
    }
}

// One sector below the recorded minimum no element agrees: the run ends
// with status 1 and the image is not touched.
TEST(FatStreamRun, OneSectorBelowTheMinimumIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("fat.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384, ""));
    ASSERT_TRUE(fillFatVolume(image, scratch.path(), false));
    std::string base = scratch.file("b");
    std::string saveOptions = scratch.file("save.opt");
    std::ofstream(saveOptions) << "raw_file=" << image << "\nfilesystem=fat16\nfile=" << base
                               << ".000\nautomatic_naming=yes\ndef_level=6\nquit=yes\n";
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;

    // The same header field as the minimum read in the first test, taken from the first backup
    // file.
    uint64_t minimum = le64(readBytes(base + ".000", 0, 124), 104);
    std::string small = scratch.file("small.img");
    // One sector short of the recorded minimum.
    ASSERT_TRUE(makeSparseImage(small, minimum - 1));
    std::string before = sha256(small);
    std::string restoreOptions = scratch.file("restore.opt");
    std::ofstream(restoreOptions) << "file=" << base << ".000\nautomatic_naming=yes\nraw_file=" << small
                                  << "\nquit=yes\n";
    ProgramRun back = runBatch({ "-r", "-f", restoreOptions });
    EXPECT_EQ(back.status, 1) << back.output;
    EXPECT_NE(back.output.find("No element agrees with given options"), std::string::npos)
        << back.output;
    // A refused restore must leave the destination byte-identical.
    EXPECT_EQ(sha256(small), before);
}

// Saved onto itself: the backup file is written on the volume being
// saved, and the clusters it takes are free in the map taken before; the
// volume restored from it keeps the dirty mark, and fsck.fat finds nothing
// else.
TEST(FatStreamRun, SavedOntoItselfAndRestored)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
    // Both names lead to a backup written inside the saved volume; the second also takes the FAT32
    // and swap paths.
    for (const char* filesystem : { "fat16mem", "fat32memswap" }) {
        SCOPED_TRACE(filesystem);
        // Only a "fat32" prefix selects the 40960 KiB FAT32 image with "-s 1".
        bool fat32 = std::string(filesystem).find("fat32") == 0;
        ScratchDirectory scratch;
        std::string image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, fat32 ? 32 : 16, fat32 ? 40960 : 16384, fat32 ? "-s 1" : ""));
        ASSERT_TRUE(fillFatVolume(image, scratch.path(), false));
        // Filtering is harmless for the name without "swap", so both cases share one path.
        std::string digests = withoutSwapFiles(fatFileDigests(image, scratch.path()));
        std::string saveOptions = scratch.file("save.opt");
        // The file= path //0/BK.000 puts the backup on the volume being saved, and swap_dir=/
        // points the swap handling at its root.
        std::ofstream(saveOptions) << "raw_file=" << image << "\nfilesystem=" << filesystem
                                   << "\nfile=//0/BK.000\nautomatic_naming=yes\nmax_size=1\ndef_level=6\nswap_dir=/\nquit=yes\n";
        ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
        ASSERT_EQ(saved.status, 0) << saved.output;
        bool copied = false;
        // The backup exists only inside the image, so mtools copies it out before the restore can
        // read it.
        mtoolsRun("mcopy", image, "::/BK.000 " + shellQuote(scratch.file("bk.000")), &copied);
        ASSERT_TRUE(copied);

        std::string restored = scratch.file("restored.img");
        std::string restoreOptions = scratch.file("restore.opt");
        std::ofstream(restoreOptions) << "file=" << scratch.file("bk.000")
                                      << "\nautomatic_naming=yes\nnew_raw_file=" << restored << "\nquit=yes\n";
        ProgramRun back = runBatch({ "-r", "-f", restoreOptions });
        ASSERT_EQ(back.status, 0) << back.output;
        std::string fsck;
        // A nonzero status is expected because of the dirty mark. The two searches below make sure
        // fsck reported no lost or mismatched clusters besides it.
        EXPECT_NE(fsckFat(restored, &fsck), 0);
        EXPECT_NE(fsck.find("Dirty bit is set"), std::string::npos) << fsck;
        EXPECT_EQ(fsck.find("Reclaimed"), std::string::npos) << fsck;
        EXPECT_EQ(fsck.find("Free cluster"), std::string::npos) << fsck;
        // The backup file was empty when the system area was taken.
        std::string restoredDigests = withoutSwapFiles(fatFileDigests(restored, scratch.path()));
        const std::string emptyBackup =
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  ./BK.000\n";
        // The original digests were taken before BK.000 existed, so its empty entry is removed
        // from the restored list before the comparison.
        size_t at = restoredDigests.find(emptyBackup);
        ASSERT_NE(at, std::string::npos) << restoredDigests;
        restoredDigests.erase(at, emptyBackup.size());
        EXPECT_EQ(restoredDigests, digests);
    }
}
