// Compressed saves of images made by Debian's tools, run on one processor
// and on several: the program deflates on as many workers as it may use,
// yet the sets must be the same bytes, and restore into images that fsck
// finds clean.
#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/FatVolumeContents.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// The first count processors of the test's own set; the program started
// inside inherits them.
class ProcessorLimit
{
public:
    // Saves the test's current processor mask, then keeps only the first count processors set in
    // it, in ascending number: with count 8 on a process allowed processors 0 to 3, all four are
    // kept. Pid 0 stands for the calling thread.
    explicit ProcessorLimit(int count)
    {
        sched_getaffinity(0, sizeof(saved), &saved);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof(chosen), &chosen);
    }
    // Puts back the mask saved by the constructor, so the limit lasts only as long as the object.
    // A program already started inside its scope keeps the mask it inherited.
    ~ProcessorLimit() { sched_setaffinity(0, sizeof(saved), &saved); }

private:
    // The mask in force before the constructor narrowed it.
    cpu_set_t saved;
};

std::string sha256(const std::string& path)
{
    // The file is fed on standard input, so the printed line holds no file name and files with the
    // same bytes give equal strings.
    return commandOutput("sha256sum < " + shellQuote(path));
}

// A tree of files that fill several deflate blocks and several output
// buffers: noise, text, and noise again.
std::string makeTree(const ScratchDirectory& scratch)
{
    // About 9 MB of noise, then roughly 10 MB of text, then 3 MB more noise, so both
    // incompressible and compressible stretches cross block boundaries.
    std::string root = scratch.file("tree");
    runCommand("mkdir -p " + shellQuote(root + "/docs"));
    runCommand("head -c 9000000 /dev/urandom > " + shellQuote(root + "/noise.bin"));
    std::ofstream text(root + "/docs/notes.txt");
    for (int i = 0; i < 200000; ++i)
        text << "line " << i << " of a text that deflate shrinks well\n";
    // Flushes the text before the tree is copied into an image.
    text.close();
    runCommand("head -c 3000000 /dev/urandom > " + shellQuote(root + "/docs/more.bin"));
    return root;
}

// Saves image (filesystem as the options name it) at level 6 into base.000.
ProgramRun saveAtLevel6(const ScratchDirectory& scratch, const std::string& image,
                        const std::string& filesystem, const std::string& base)
{
    std::string options = base + ".save";
    // With automatic_naming, further files of the set follow on from base.000. Each base therefore
    // gets its own set.
    std::ofstream(options) << "raw_file=" << image << "\nfilesystem=" << filesystem << "\nfile=" << base
                           << ".000\nautomatic_naming=yes\ndef_level=6\nquit=yes\n";
    return runBatch({ "-s", "-f", options });
}

ProgramRun restoreIntoNewFile(const std::string& base, const std::string& target)
{
    std::string options = base + ".restore";
    std::ofstream(options) << "file=" << base << ".000\nautomatic_naming=yes\nnew_raw_file=" << target
                           << "\nquit=yes\n";
    return runBatch({ "-r", "-f", options });
}

}  // namespace

TEST(ParallelSaveRun, OneOrManyProcessorsSaveTheSameSet)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    // The ext4 image needs mke2fs and e2fsck, and the FAT image needs the dosfstools and mtools
    // checked here.
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || !haveFatTools())
        GTEST_SKIP() << "e2fsprogs, dosfstools or mtools missing";
    ScratchDirectory scratch;
    std::string tree = makeTree(scratch);
    std::string ext4 = scratch.file("ext4.img");
    std::string output;
    ASSERT_TRUE(makeExt2Image(ext4, 65536,
                              "-t ext4 -I 256 -O none,has_journal,extent,64bit,flex_bg,"
                              "metadata_csum,sparse_super,filetype,dir_index,large_file,extra_isize",
                              "", tree, &output))
        << output;
    std::string fat = scratch.file("fat.img");
    ASSERT_TRUE(makeFatImage(fat, 32, 65536, "-s 1"));
    ASSERT_TRUE(fillFatVolume(fat, scratch.path(), false));
    ASSERT_TRUE(putFatFile(fat, scratch.file("big.bin"), "::/BIG.BIN", 12000000, 7));

    static const struct {
        const char* image;
        const char* filesystem;
    } cases[] = {
        { "ext4.img", "ext2" },
        { "fat.img", "fat32" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        std::string image = scratch.file(c.image);
        // Taken once, before any save, to check that no save changes the source and that an ext
        // restore gives the same bytes.
        std::string before = sha256(image);
        std::vector<std::string> sets;
        // The run with 8 gets fewer processors when the test's own set holds fewer.
        for (int processors : { 1, 8 }) {
            SCOPED_TRACE(testing::Message() << processors << " processors");
            std::string base = scratch.file(std::string(c.image) + "-" + std::to_string(processors));
            ProgramRun saved;
            {
                // The inner scope ends the limit before the restore, so only the save runs
                // narrowed.
                ProcessorLimit limit(processors);
                saved = saveAtLevel6(scratch, image, c.filesystem, base);
            }
            ASSERT_EQ(0, saved.status) << saved.output;
            sets.push_back(base + ".000");

            std::string restored = base + ".restored";
            ProgramRun back = restoreIntoNewFile(base, restored);
            ASSERT_EQ(0, back.status) << back.output;
            std::string check;
            // The ext image is checked by fsck and must match byte for byte. The FAT image is
            // checked by fsck and by the bytes of BIG.BIN alone.
            if (std::string(c.filesystem) == "ext2") {
                EXPECT_TRUE(e2fsckClean(restored, &check)) << check;
                EXPECT_EQ(before, sha256(restored));
            } else {
                EXPECT_EQ(0, fsckFat(restored, &check)) << check;
                EXPECT_EQ(fatFileBytes(image, "::/BIG.BIN"), fatFileBytes(restored, "::/BIG.BIN"));
            }
        }
        // Compares the first file of each set: cmp exits 0 only when the one-processor and
        // eight-processor saves wrote the same bytes.
        EXPECT_EQ(0, runCommand("cmp " + shellQuote(sets[0]) + " " + shellQuote(sets[1])));
        // Both saves together must leave the source image as it was.
        EXPECT_EQ(sha256(image), before);
    }
}
