// Exploring a compressed backup as a user runs it: an ext4 image made by
// mke2fs from a host tree, saved at level 6 in several files, explored
// with -v; the files copied out of the backup, in an order that jumps back
// and forth through it, are those debugfs reads from the image. FAT12, 16
// and 32 volumes whose files' chains cross the FAT windows that the
// driver reads copy by copy out of the backup, checked, explored and
// restored from level 6, judged by mtools and fsck.fat.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/FatVolumeContents.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Explores the set with -v and a script that copies each of count files
// (volume paths without their leading '/') into a directory of its own,
// outN of scratch for the Nth, with ecp and its options.
ProgramRun copyOut(const ScratchDirectory& scratch, const std::string& set,
                   const char* const* files, size_t count, const std::string& ecp)
{
    std::string script;
    for (size_t i = 0; i < count; ++i) {
        std::string target = scratch.file("out" + std::to_string(i));
        EXPECT_EQ(mkdir(target.c_str(), 0700), 0) << target;
        script += ecp + " /" + files[i] + " " + target + "\n";
    }
    std::string scriptPath = scratch.file("copy.script");
    writeFile(scriptPath, script);
    std::string exploreOptions = scratch.file("explore.opt");
    writeFile(exploreOptions, "file=" + set + "\nautomatic_naming=yes\nexplore_script=" + scriptPath +
                                  "\nquit=yes\n");
    return runBatch({ "-v", "-f", exploreOptions });
}

// The lowest and highest cluster of the chain that mshowfat prints
// ("::/F <2-587> <1174-2345>") and its count of pieces.
void chainSpan(const std::string& shown, uint64_t* lowest, uint64_t* highest, int* pieces)
{
    *lowest = UINT64_MAX;
    *highest = 0;
    *pieces = 0;
    for (size_t at = shown.find('<'); at != std::string::npos; at = shown.find('<', at + 1)) {
        uint64_t start = std::stoull(shown.substr(at + 1));
        size_t dash = shown.find_first_of("->", at);
        uint64_t end = shown[dash] == '-' ? std::stoull(shown.substr(dash + 1)) : start;
        *lowest = std::min(*lowest, start);
        *highest = std::max(*highest, end);
        ++*pieces;
    }
}

// Blocks of zeros that carry their number: they compress about 200 times,
// so that restart points follow the output there.
std::string numberedBlocks(size_t blocks)
{
    std::string bytes(blocks * 4096, '\0');
    for (size_t block = 0; block < blocks; ++block)
        for (int k = 0; k < 4; ++k)
            bytes[block * 4096 + k] = static_cast<char>(block >> (8 * k));
    return bytes;
}

}  // namespace

TEST(CompressedBackupExploreRun, FilesCopiedOutAreThoseDebugfsReads)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string mke2fs = findTool("mke2fs"), debugfs = findTool("debugfs");
    if (mke2fs.empty() || debugfs.empty())
        GTEST_SKIP() << "mke2fs or debugfs missing";
    ScratchDirectory scratch;
    std::string tree = scratch.file("tree");
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
    static const char* const files[] = { "first.bin", "blocks.bin", "sub/middle.txt", "last.bin",
                                         "sub/small.txt" };
    writeFile(tree + "/first.bin", randomBytes(9 << 20, 1));
    writeFile(tree + "/blocks.bin", numberedBlocks(10240));
    writeFile(tree + "/sub/middle.txt", randomBytes(300000, 2));
    writeFile(tree + "/last.bin", randomBytes(7 << 20, 3));
    writeFile(tree + "/sub/small.txt", "a few bytes\n");
    std::string image = scratch.file("ext4.img");
    bool made = false;
    runTool(mke2fs + " -q -F -t ext4 -d " + tree + " " + image + " 96M", &made);
    ASSERT_TRUE(made);

    std::string set = scratch.file("ext4.000");
    std::string saveOptions = scratch.file("save.opt");
    writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=ext2\nfile=" + set +
                               "\nautomatic_naming=yes\nmax_size=4\ndef_level=6\nquit=yes\n");
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;
    struct stat status;
    ASSERT_EQ(stat(scratch.file("ext4.003").c_str(), &status), 0) << "a set of several files";

    // The last file first, then back to the start, the middle, the
    // compressible stretch, and a file read already.
    static const char* const order[] = { "last.bin", "first.bin", "sub/middle.txt", "blocks.bin",
                                         "sub/small.txt", "last.bin" };
    ProgramRun run = copyOut(scratch, set, order, sizeof(order) / sizeof(order[0]), "ecp");
    EXPECT_EQ(run.status, 0) << run.output;

    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::string dumped = scratch.file("dumped");
        bool ok = false;
        runTool(debugfs + " -R 'dump /" + file + " " + dumped + "' " + image, &ok);
        ASSERT_TRUE(ok);
        std::string expected = readWholeFile(dumped);
        EXPECT_TRUE(expected == readWholeFile(tree + "/" + file)) << "debugfs and the tree differ";
        std::string name = std::string(file).substr(std::string(file).rfind('/') + 1);
        for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i) {
            if (std::string(order[i]) != file)
                continue;
            std::string copied = scratch.file("out" + std::to_string(i)) + "/" + name;
            EXPECT_TRUE(readWholeFile(copied) == expected) << copied;
        }
    }
}

// Each file's chain runs through holes left by removed files and crosses
// FAT windows (15 sectors each, 1920 FAT32 entries; a FAT12 FAT fits in
// one). The check passes, the files copied out are those mtools reads,
// and the volume restored into a new file is clean for fsck.fat and gives
// every file back.
TEST(CompressedBackupExploreRun, FatFilesAcrossFatWindowsReadAsMtoolsReadsThem)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
    static const struct { int bits; uint64_t sizeKiB; const char* filesystem; } cases[] = {
        { 12, 2000, "fat12" },
        { 16, 16384, "fat16" },
        { 32, 40960, "fat32" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filesystem);
        ScratchDirectory scratch;
        std::string image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, c.bits, c.sizeKiB, "-s 1"));
        ASSERT_TRUE(fillFatVolume(image, scratch.path(), true));
        // Four pieces of a sixth of the volume; the second and fourth
        // removed leave the holes the crossing file runs through, after
        // the free space past the last piece where FAT32's hint starts it.
        size_t piece = c.sizeKiB * 1024 / 6;
        std::string host = scratch.file("host.bin");
        for (unsigned i = 1; i <= 4; ++i)
            ASSERT_TRUE(putFatFile(image, host, "::/S" + std::to_string(i) + ".BIN", piece, 20 + i));
        for (const char* removed : { "::/S2.BIN", "::/S4.BIN" }) {
            bool done = false;
            mtoolsRun("mdel", image, removed, &done);
            ASSERT_TRUE(done);
        }
        ASSERT_TRUE(putFatFile(image, host, "::/SUB/CROSS.BIN", 5 * piece / 2, 30));
        std::string chain = mtoolsRun("mshowfat", image, "::/SUB/CROSS.BIN");
        uint64_t lowest = 0, highest = 0;
        int pieces = 0;
        chainSpan(chain, &lowest, &highest, &pieces);
        ASSERT_GE(pieces, 2) << chain;
        uint64_t perWindow = 15 * 512 * 8 / c.bits;
        if (c.bits != 12) {
            ASSERT_GE(highest / perWindow, lowest / perWindow + 2) << chain;
        }
        std::string digests = fatFileDigests(image, scratch.path());
        ASSERT_FALSE(digests.empty());

        std::string set = scratch.file("fat.000");
        std::string saveOptions = scratch.file("save.opt");
        writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=" + c.filesystem + "\nfile=" + set +
                                   "\nautomatic_naming=yes\ndef_level=6\nquit=yes\n");
        ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
        ASSERT_EQ(saved.status, 0) << saved.output;

        std::string checkOptions = scratch.file("check.opt");
        writeFile(checkOptions, "file=" + set + "\nautomatic_naming=yes\nquit=yes\n");
        ProgramRun checked = runBatch({ "-t", "-f", checkOptions });
        EXPECT_EQ(checked.status, 0) << checked.output;

        static const char* const copied[] = { "SUB/CROSS.BIN", "END.BIN", "FRAG.BIN", "S3.BIN",
                                              "SUB/A_rather_long_file_name.data" };
        // FAT names are UTF-16: -asc copies them to the host as they are.
        ProgramRun explored =
            copyOut(scratch, set, copied, sizeof(copied) / sizeof(copied[0]), "ecp -asc");
        EXPECT_EQ(explored.status, 0) << explored.output;
        for (size_t i = 0; i < sizeof(copied) / sizeof(copied[0]); ++i) {
            SCOPED_TRACE(copied[i]);
            std::string name = std::string(copied[i]).substr(std::string(copied[i]).rfind('/') + 1);
            std::string expected = fatFileBytes(image, std::string("::/") + copied[i]);
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(readWholeFile(scratch.file("out" + std::to_string(i)) + "/" + name) ==
                        expected);
        }

        std::string restored = scratch.file("restored.img");
        std::string restoreOptions = scratch.file("restore.opt");
        writeFile(restoreOptions, "file=" + set + "\nautomatic_naming=yes\nnew_raw_file=" +
                                      restored + "\nquit=yes\n");
        ProgramRun back = runBatch({ "-r", "-f", restoreOptions });
        ASSERT_EQ(back.status, 0) << back.output;
        std::string fsck;
        EXPECT_EQ(fsckFat(restored, &fsck), 0) << fsck;
        EXPECT_EQ(fatFileDigests(restored, scratch.path()), digests);
    }
}
