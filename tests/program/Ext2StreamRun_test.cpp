// ext2, ext3 and ext4 volumes saved and restored by the program in batch
// mode: only used blocks go into the backup, the image saved stays as it
// was, and the volume restored into a new file, a larger image or the
// smallest one the backup allows is clean for e2fsck and gives every file
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/NtfsVolumeFixture.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// Feeding the file through stdin keeps its path out of sha256sum's output, so the digests of two
// different files compare equal exactly when their bytes do.
std::string sha256(const std::string& path)
{
    return commandOutput("sha256sum < " + shellQuote(path));
}

uint64_t fileSize(const std::string& path)
{
    return readWholeFile(path).size();
}

// Builds the value from the highest byte (at + 7) down to the lowest, so the bytes 01 00 00 00 00
// 00 00 00 read as 1; the caller must supply at least at + 8 bytes.
uint64_t le64(const std::string& bytes, size_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | (unsigned char)bytes[at + i];
    return value;
}

// "sha256  ./path" of every regular file and "-> target" of every link
// that debugfs rdump copies out of the image.
std::string ext2FileDigests(const ScratchDirectory& scratch, const std::string& image)
{
    std::string out = scratch.file("rdump");
    // Emptying the directory first keeps one image's files from mixing into the next call's
    // listing, since the original and the restored image reuse the same path.
    runCommand("rm -rf " + shellQuote(out) + " && mkdir " + shellQuote(out));
    debugfsRequest(image, "rdump / " + out);
    // Each listing is sorted, so the result depends only on what rdump wrote and not on the order
    // it wrote it in, and the strings of two images compare directly.
    return commandOutput("cd " + shellQuote(out) +
                         " && find . -type f -print0 | sort -z | xargs -0 -r sha256sum" +
                         " && find . -type l -printf '%p -> %l\\n' | sort" +
                         " && find . -type d | sort");
}

// Files of 1 KiB to a few hundred KiB, random and text, in a few
// directories, with a symbolic link.
std::string makeSourceTree(const ScratchDirectory& scratch, uint64_t scale)
{
    // With scale 8 (the ext2 case), file11 is 1024 + 8*12*900 + 11*37 = 87831 bytes; i % 3 puts
    // files 0, 3, 6 and 9 in docs, 1, 4, 7 and 10 in docs/deep, and the rest in bin.
    std::string root = scratch.file("tree");
    runCommand("mkdir -p " + shellQuote(root + "/docs/deep") + " " + shellQuote(root + "/bin"));
    for (int i = 0; i < 12; ++i) {
        std::string dir = i % 3 == 0 ? "/docs" : i % 3 == 1 ? "/docs/deep" : "/bin";
        std::ofstream(root + dir + "/file" + std::to_string(i) + ".bin")
            << randomBytes(size_t(1024 + scale * (i + 1) * 900 + i * 37), 31 + i);
    }
    {
        // The inner scope closes this stream before the link is made and the tree is handed to
        // mke2fs, so the text is flushed to disk by then.
        std::ofstream text(root + "/docs/notes.txt");
        for (uint64_t i = 0; i < 300 * scale; ++i)
            text << "line " << i << " of a text file that compresses well\n";
    }
    // The link's relative target is what the digest listing shows as "-> docs/notes.txt".
    runCommand("ln -s docs/notes.txt " + shellQuote(root + "/link"));
    return root;
}

std::string writeSaveOptions(const ScratchDirectory& scratch, const std::string& image,
                             const std::string& filesystem, int level, const std::string& base)
{
    std::string options = scratch.file("save.opt");
    // Every case saves with filesystem=ext2, including the ext3 and ext4 ones; quit=yes ends the
    // batch run when the work is done.
    std::ofstream(options) << "raw_file=" << image << "\nfilesystem=" << filesystem << "\nfile="
                           << base << ".000\nautomatic_naming=yes\ndef_level=" << level
                           << "\nquit=yes\n";
    return options;
}

std::string writeRestoreOptions(const ScratchDirectory& scratch, const std::string& base,
                                const std::string& key, const std::string& target,
                                bool force = false)
{
    std::string options = scratch.file("restore.opt");
    std::ofstream(options) << "file=" << base << ".000\nautomatic_naming=yes\n" << key << "="
                           << target << "\nquit=yes\n";
    if (force)
        std::ofstream(options, std::ios::app) << "force=yes\n";
    return options;
}

// mke2fs reads a bare size in blocks: the size goes in KiB.
bool makeVolume(const std::string& path, uint64_t sizeKiB, const std::string& options,
                const std::string& tree, std::string* output)
{
    // makeSparseImage counts 512-byte sectors, so sizeKiB * 2 sectors matches the "k" size given
    // to mke2fs.
    if (!makeSparseImage(path, sizeKiB * 2))
        return false;
    bool ok = false;
    *output = runTool("MKE2FS_CONFIG=/dev/null E2FSPROGS_FAKE_TIME=1700000000 " + findTool("mke2fs") +
                          " -q -F -U " + std::string(kExt2TestUuid) + " " + options + " -d " +
                          shellQuote(tree) + " " + shellQuote(path) + " " +
                          std::to_string(sizeKiB) + "k",
                      &ok);
    return ok;
}

enum Target { kNewFile, kLarger, kSmallest, kMidGroup };

// 8192 KiB in 1 KiB blocks is 8192 blocks, which makes 4 groups of 2048.
const char* const kExt2Options = "-t ext2 -b 1024 -g 2048 -I 128 -O none,sparse_super,filetype,resize_inode,dir_index,ext_attr";
// 65536 KiB in 4 KiB blocks is 16384 blocks, which makes 4 groups of 4096.
const char* const kExt3Options = "-t ext3 -b 4096 -g 4096 -I 256 -O none,has_journal,sparse_super,filetype,resize_inode,dir_index,ext_attr,large_file";
// 262144 KiB in 4 KiB blocks is 65536 blocks, which makes 8 groups of 8192.
const char* const kExt4Options = "-t ext4 -b 4096 -g 8192 -I 256 -O none,has_journal,extent,64bit,flex_bg,metadata_csum,sparse_super,filetype,resize_inode,dir_index,ext_attr,large_file,huge_file,dir_nlink,extra_isize";

struct Case
{
    const char* name;
    const char* options;
    uint64_t sizeKiB;
    int level;
    Target target;
};

void saveAndRestore(const Case& c)
{
    ScratchDirectory scratch;
    std::string image = scratch.file("ext.img");
    std::string tree = makeSourceTree(scratch, c.sizeKiB / 1024);
    std::string output;
    ASSERT_TRUE(makeVolume(image, c.sizeKiB, c.options, tree, &output)) << output;
    std::string digests = ext2FileDigests(scratch, image);
    ASSERT_NE(digests.find("file11.bin"), std::string::npos) << digests;
    // The volume must fill the image exactly, so that the later size checks against sizeKiB * 1024
    // measure real growth or shrinking.
    ASSERT_EQ(std::stoull(dumpe2fsField(image, "Block count")) *
                  std::stoull(dumpe2fsField(image, "Block size")),
              c.sizeKiB * 1024);
    std::string before = sha256(image);
    std::string base = scratch.file("b");

    ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ext2", c.level, base) });
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_EQ(sha256(image), before);
    // The backup must be under three quarters of the image even at level 0, so for ext2 it must be
    // under 6 MiB of the 8 MiB image.
    EXPECT_LT(fileSize(base + ".000") + c.sizeKiB * 1024 / 4, c.sizeKiB * 1024);

    std::string restored = scratch.file("restored.img");
    std::string header = readBytes(base + ".000", 0, 124);
    // The minimum and maximum sector counts the backup allows are read from the header, and they
    // bound every target size chosen below.
    uint64_t minimum = le64(header, 104);
    uint64_t maximum = le64(header, 112);
    EXPECT_EQ((int)(unsigned char)header[15], 4);   // ext2 stream
    EXPECT_EQ((int)(unsigned char)header[14], 4);   // block header, no "mem"
    uint64_t imageSectors = c.sizeKiB * 2;
    ASSERT_GT(minimum, 0u);
    ASSERT_LE(minimum, imageSectors);
    ASSERT_GE(maximum, imageSectors);
    uint64_t sectors = imageSectors;
    ProgramRun back;
    if (c.target == kNewFile) {
        back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "new_raw_file", restored) });
    } else {
        // For the ext2 image of 16384 sectors, kLarger gives 40960 sectors. kMidGroup gives 16384
        // + 5461 + 7 = 21852 sectors, which is 10926 one-KiB blocks, or about 5.3 groups of 2048,
        // so the volume ends partway through a group.
        if (c.target == kLarger)
            sectors = imageSectors * 5 / 2;
        else if (c.target == kSmallest)
            sectors = minimum;
        else
            sectors = imageSectors + imageSectors / 3 + 7;
        // The capping keeps the target within the header's maximum; the earlier check that maximum
        // is at least imageSectors keeps the original size reachable.
        sectors = std::min(sectors, maximum);
        ASSERT_TRUE(makeSparseImage(restored, sectors));
        back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
    }
    ASSERT_EQ(back.status, 0) << back.output;
    std::string check;
    EXPECT_TRUE(e2fsckClean(restored, &check)) << check;
    EXPECT_EQ(ext2FileDigests(scratch, restored), digests);
    if (c.target == kNewFile) {
        // Only a restore into a new file is expected to give back the saved image byte for byte.
        EXPECT_EQ(sha256(restored), before);
    }
    uint64_t bytes = std::stoull(dumpe2fsField(restored, "Block count")) *
                     std::stoull(dumpe2fsField(restored, "Block size"));
    // Whatever the target, the restored volume must fit inside the file it was written into.
    EXPECT_LE(bytes, sectors * 512);
    if (c.target == kLarger || c.target == kMidGroup) {
        EXPECT_GT(bytes, c.sizeKiB * 1024);
    }
    if (c.target == kSmallest) {
        EXPECT_LT(bytes, c.sizeKiB * 1024);
    }
}

}  // namespace

TEST(Ext2StreamRun, SavedWithUsedBlocksAndRestoredIntoOtherSizes)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || findTool("debugfs").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    // Each filesystem is restored into a new file, a larger image and the smallest allowed image;
    // ext2 and ext4 are also restored into a size that ends partway through a group.
    static const Case cases[] = {
        { "ext2", kExt2Options, 8192, 0, kNewFile },
        { "ext2", kExt2Options, 8192, 6, kLarger },
        { "ext2", kExt2Options, 8192, 0, kSmallest },
        { "ext2", kExt2Options, 8192, 0, kMidGroup },
        { "ext3", kExt3Options, 65536, 0, kNewFile },
        { "ext3", kExt3Options, 65536, 6, kLarger },
        { "ext3", kExt3Options, 65536, 0, kSmallest },
        { "ext4", kExt4Options, 262144, 0, kNewFile },
        { "ext4", kExt4Options, 262144, 0, kLarger },
        { "ext4", kExt4Options, 262144, 6, kSmallest },
        { "ext4", kExt4Options, 262144, 0, kMidGroup },
    };
    for (const Case& c : cases) {
        // The trace prints the target as its enum number, so 0 is kNewFile through 3 is kMidGroup.
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level) + " target " +
                     std::to_string(c.target));
        // A failed ASSERT inside saveAndRestore returns only from that call, so the loop still
        // runs the remaining cases.
        saveAndRestore(c);
    }
}
