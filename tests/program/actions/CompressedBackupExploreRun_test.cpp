// Exploring a compressed backup as a user runs it: an ext4 image made by
// mke2fs from a host tree, saved at level 6 in several files, explored
// with -v; the files copied out of the backup, in an order that jumps back
// and forth through it, are those debugfs reads from the image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <string>

#include "support/DiskImages.h"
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
    std::string script;
    for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i) {
        std::string target = scratch.file("out" + std::to_string(i));
        ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        script += std::string("ecp /") + order[i] + " " + target + "\n";
    }
    std::string scriptPath = scratch.file("copy.script");
    writeFile(scriptPath, script);
    std::string exploreOptions = scratch.file("explore.opt");
    writeFile(exploreOptions, "file=" + set + "\nautomatic_naming=yes\nexplore_script=" + scriptPath +
                                  "\nquit=yes\n");
    ProgramRun run = runBatch({ "-v", "-f", exploreOptions });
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
