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

// Hashes the bytes fed through stdin, so the output names no file and two files with equal bytes
// give equal strings. Used to show that a save or a refused restore left an image unchanged.
std::string sha256(const std::string& path)
{
    return commandOutput("sha256sum < " + shellQuote(path));
}

// Reads the whole file into memory just to measure it. That is acceptable for the scratch images
// and backup sets used here, which are at most a few hundred MiB.
uint64_t fileSize(const std::string& path)
{
    return readWholeFile(path).size();
}

// Builds a little-endian 64-bit value from the eight bytes at `at`, starting with the highest byte
// and shifting down: the bytes 01 02 00 00 00 00 00 00 give 0x0201 = 513. The caller must supply
// at least at + 8 bytes; the 124-byte header covers offsets 104 and 112.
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
    // The same scratch path serves both the original and the restored image, so it is emptied and
    // recreated each time. Otherwise files left from the first dump would appear in the second
    // listing.
    std::string out = scratch.file("rdump");
    runCommand("rm -rf " + shellQuote(out) + " && mkdir " + shellQuote(out));
    // The debugfs output is ignored. A failed or partial dump shows up as missing lines in the
    // listing that callers compare.
    debugfsRequest(image, "rdump / " + out);
    // The three listings are sorted, so directory order in the image does not matter. Directories
    // are listed so that empty ones count too. -print0 with sort -z keeps names with spaces whole,
    // and xargs -r runs no sha256sum when there are no files.
    return commandOutput("cd " + shellQuote(out) +
                         " && find . -type f -print0 | sort -z | xargs -0 -r sha256sum" +
                         " && find . -type l -printf '%p -> %l\\n' | sort" +
                         " && find . -type d | sort");
}

// Files of 1 KiB to a few hundred KiB, random and text, in a few
// directories, with a symbolic link.
std::string makeSourceTree(const ScratchDirectory& scratch, uint64_t scale)
{
    // The twelve files are spread by i % 3: 0, 3, 6 and 9 go to docs; 1, 4, 7 and 10 to docs/deep;
    // 2, 5, 8 and 11 to bin. File11 is the one saveAndRestore looks for to confirm that mke2fs -d
    // copied the tree.
    std::string root = scratch.file("tree");
    runCommand("mkdir -p " + shellQuote(root + "/docs/deep") + " " + shellQuote(root + "/bin"));
    for (int i = 0; i < 12; ++i) {
        std::string dir = i % 3 == 0 ? "/docs" : i % 3 == 1 ? "/docs/deep" : "/bin";
        // Each file gets its own seed (31 + i). The size grows with scale and index: with scale 8
        // (an 8192 KiB volume), file11 is 1024 + 8*12*900 + 11*37 = 87831 bytes, which ends inside
        // a block.
        std::ofstream(root + dir + "/file" + std::to_string(i) + ".bin")
            << randomBytes(size_t(1024 + scale * (i + 1) * 900 + i * 37), 31 + i);
    }
    {
        std::ofstream text(root + "/docs/notes.txt");
        // The text grows with scale (300 lines per unit), so level 6 saves get repetitive input to
        // compress. A 5000 KiB case has scale 4 because 5000 / 1024 truncates to 4, so it gets
        // 1200 lines.
        for (uint64_t i = 0; i < 300 * scale; ++i)
            text << "line " << i << " of a text file that compresses well\n";
    }
    // The link target is relative and is recorded as written by find's %l. A restore must
    // therefore keep the link's target text, not only the file it leads to.
    runCommand("ln -s docs/notes.txt " + shellQuote(root + "/link"));
    return root;
}

// With automatic_naming on, the set's first file is base + ".000", which is where callers read the
// header. The level passed here is only ever 0 or 6 in these tests.
std::string writeSaveOptions(const ScratchDirectory& scratch, const std::string& image,
                             const std::string& filesystem, int level, const std::string& base)
{
    std::string options = scratch.file("save.opt");
    std::ofstream(options) << "raw_file=" << image << "\nfilesystem=" << filesystem << "\nfile="
                           << base << ".000\nautomatic_naming=yes\ndef_level=" << level
                           << "\nquit=yes\n";
    return options;
}

// The key chooses the destination: new_raw_file for a file the program creates itself, or raw_file
// for an existing image that the caller made beforehand with makeSparseImage.
std::string writeRestoreOptions(const ScratchDirectory& scratch, const std::string& base,
                                const std::string& key, const std::string& target)
{
    std::string options = scratch.file("restore.opt");
    std::ofstream(options) << "file=" << base << ".000\nautomatic_naming=yes\n" << key << "="
                           << target << "\nquit=yes\n";
    return options;
}

// mke2fs reads a bare size in blocks: the size goes in KiB.
bool makeVolume(const std::string& path, uint64_t sizeKiB, const std::string& options,
                const std::string& tree, std::string* output)
{
    // The image is made first at exactly sizeKiB * 1024 bytes, counted in 512-byte sectors: 8192
    // KiB gives 16384 sectors. saveAndRestore later checks that block count times block size
    // equals this size.
    if (!makeSparseImage(path, sizeKiB * 2))
        return false;
    // MKE2FS_CONFIG=/dev/null keeps any host configuration from changing the result, so only the
    // options given shape the volume; "-O none" in each option set clears the default features.
    // The fixed UUID and fake time keep the output independent of the run. -d fills the volume
    // from the tree.
    bool ok = false;
    *output = runTool("MKE2FS_CONFIG=/dev/null E2FSPROGS_FAKE_TIME=1700000000 " + findTool("mke2fs") +
                          " -q -F -U " + std::string(kExt2TestUuid) + " " + options + " -d " +
                          shellQuote(tree) + " " + shellQuote(path) + " " +
                          std::to_string(sizeKiB) + "k",
                      &ok);
    return ok;
}

// kInGroupFour: a volume of four and a half groups; kAfterGroupEight: 60
// blocks into group 8, which starts with the bitmaps and inode tables of
// its flex group.
enum Target { kNewFile, kLarger, kSmallest, kMidGroup, kSmallerMidGroup, kInGroupFour,
              kAfterGroupEight };

// With 1 KiB blocks the first block is 1, so an 8192 KiB volume of 8192 blocks at 2048 per group
// has (8192 - 1 + 2047) / 2048 = 4 groups.
const char* const kExt2Options = "-t ext2 -b 1024 -g 2048 -I 128 -O none,sparse_super,filetype,resize_inode,dir_index,ext_attr";
const char* const kExt3Options = "-t ext3 -b 4096 -g 4096 -I 256 -O none,has_journal,sparse_super,filetype,resize_inode,dir_index,ext_attr,large_file";
// With 4 KiB blocks and 8192 per group, the 262144 KiB cases have 65536 blocks, which is 8 groups.
const char* const kExt4Options = "-t ext4 -b 4096 -g 8192 -I 256 -O none,has_journal,extent,64bit,flex_bg,metadata_csum,sparse_super,filetype,resize_inode,dir_index,ext_attr,large_file,huge_file,dir_nlink,extra_isize";

// The following sets use 1 KiB blocks in groups of 1024, so an 8192 KiB volume has (8191 + 1023) /
// 1024 = 8 groups. kFlexOptions asks for flex groups of 16, which is more than that.
const char* const kGdtCsumOptions = "-b 1024 -g 1024 -I 128 -O none,uninit_bg,sparse_super,filetype,resize_inode,dir_index,ext_attr,extent";
const char* const kMetaBgOptions = "-b 1024 -g 1024 -I 128 -O none,meta_bg,sparse_super,filetype,ext_attr";
const char* const kFlexOptions = "-b 1024 -g 1024 -G 16 -I 256 -O none,flex_bg,metadata_csum,sparse_super,filetype,resize_inode,dir_index,ext_attr,extent,64bit";
// This set has no resize_inode. DestinationsOutsideTheLimitsAreRefused uses it as the one case
// where a destination above the maximum can still be forced.
const char* const kNoResizeOptions = "-b 1024 -g 1024 -I 128 -O none,sparse_super,filetype,ext_attr";

// The sparse_super2 sets pair that feature with resize_inode, flex_bg, meta_bg or ext4, so the
// backups' placement is tested next to each kind of metadata that might stand where a backup goes.
const char* const kSparse2Options = "-b 1024 -g 1024 -I 128 -O none,sparse_super2,filetype,ext_attr";
const char* const kSparse2ResizeOptions = "-b 1024 -g 1024 -I 128 -O none,sparse_super,sparse_super2,resize_inode,dir_index,filetype,ext_attr";
const char* const kSparse2FlexOptions = "-b 1024 -g 1024 -G 4 -I 256 -O none,flex_bg,metadata_csum,64bit,extent,sparse_super,sparse_super2,resize_inode,dir_index,filetype,ext_attr";
const char* const kSparse2FlexNoResizeOptions = "-b 1024 -g 1024 -G 4 -I 256 -O none,flex_bg,metadata_csum,64bit,extent,sparse_super,sparse_super2,dir_index,filetype,ext_attr";
const char* const kSparse2MetaBgOptions = "-b 1024 -g 1024 -I 128 -O none,meta_bg,sparse_super2,filetype,ext_attr";
const char* const kSparse2Ext4Options = "-t ext4 -b 4096 -g 4096 -I 256 -O none,has_journal,extent,64bit,flex_bg,metadata_csum,sparse_super,sparse_super2,filetype,dir_index,ext_attr,large_file,huge_file,dir_nlink,extra_isize";

// Only trailing spaces, tabs and newlines are cut. Text that is empty or all blank gives "", which
// matches expectedBackupGroups for a single group.
std::string trimmed(const std::string& text)
{
    size_t end = text.find_last_not_of(" \t\n");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// mke2fs puts the two backups of a sparse_super2 volume in group 1 and in
// the last group; a restored volume keeps that rule.
std::string expectedBackupGroups(uint64_t groups)
{
    // Worked examples: 16 groups give "1 15" and 6 groups give "1 5", as later tests check. Two
    // groups have only group 1 as a backup, since it is also the last group.
    if (groups <= 1)
        return "";
    if (groups == 2)
        return "1";
    return "1 " + std::to_string(groups - 1);
}

// A rounded-up division over the blocks after the first block. For 16384 blocks of 1 KiB, first
// block 1 and 1024 per group: (16383 + 1023) / 1024 = 16 groups, the last one possibly partial.
uint64_t groupCount(const std::string& image)
{
    uint64_t blocks = std::stoull(dumpe2fsField(image, "Block count"));
    uint64_t first = std::stoull(dumpe2fsField(image, "First block"));
    uint64_t perGroup = std::stoull(dumpe2fsField(image, "Blocks per group"));
    return (blocks - first + perGroup - 1) / perGroup;
}

// sizeKiB sets both the image size and the source tree's scale (sizeKiB / 1024). The level is 0 or
// 6 in every case listed.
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
    // Larger volumes get larger files: 262144 KiB gives scale 256, making file11 about 2.7 MB, so
    // the tree fills more than a few groups.
    std::string tree = makeSourceTree(scratch, c.sizeKiB / 1024);
    std::string output;
    ASSERT_TRUE(makeVolume(image, c.sizeKiB, c.options, tree, &output)) << output;
    std::string digests = ext2FileDigests(scratch, image);
    ASSERT_NE(digests.find("file11.bin"), std::string::npos) << digests;
    // Confirms that mke2fs used the whole image. Later comparisons against c.sizeKiB * 1024 then
    // measure only what the restore changed.
    ASSERT_EQ(std::stoull(dumpe2fsField(image, "Block count")) *
                  std::stoull(dumpe2fsField(image, "Block size")),
              c.sizeKiB * 1024);
    std::string before = sha256(image);
    std::string base = scratch.file("b");

    ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ext2", c.level, base) });
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_EQ(sha256(image), before);
    // The set must be smaller than the image by more than a quarter of it: for 8192 KiB it must
    // stay under 8388608 - 2097152 = 6291456 bytes. Unused blocks are left out.
    EXPECT_LT(fileSize(base + ".000") + c.sizeKiB * 1024 / 4, c.sizeKiB * 1024);

    std::string restored = scratch.file("restored.img");
    // Reads a 124-byte header. Bytes 14 and 15 are checked below, and the 64-bit values at offsets
    // 104 and 112 are handled as sector counts, since the asserts compare them with imageSectors.
    std::string header = readBytes(base + ".000", 0, 124);
    uint64_t minimum = le64(header, 104);
    uint64_t maximum = le64(header, 112);
    EXPECT_EQ((int)(unsigned char)header[15], 4);   // ext2 stream
    EXPECT_EQ((int)(unsigned char)header[14], 4);   // block header, no "mem"
    uint64_t imageSectors = c.sizeKiB * 2;
    // The original size must lie within the limits recorded in the header, because a restore of
    // the same size has to be accepted.
    ASSERT_GT(minimum, 0u);
    ASSERT_LE(minimum, imageSectors);
    ASSERT_GE(maximum, imageSectors);
    // For kNewFile, sectors stays at the original size, so the later size check compares the
    // restored volume against the original image.
    uint64_t sectors = imageSectors;
    ProgramRun back;
    if (c.target == kNewFile) {
        back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "new_raw_file", restored) });
    } else {
        // Worked sizes for a 16384-sector image: kLarger gives 40960; the default (kMidGroup)
        // gives 16384 + 5461 + 7 = 21852. For 1 KiB blocks, 1024 per group and first block 1:
        // kInGroupFour gives (1 + 4608) * 2 = 9218 sectors, and kAfterGroupEight gives (1 + 8192 +
        // 60) * 2 = 16506.
        if (c.target == kLarger)
            sectors = imageSectors * 5 / 2;
        else if (c.target == kSmallest)
            sectors = minimum;
        else if (c.target == kSmallerMidGroup)
            sectors = minimum + (imageSectors - minimum) / 2 + 7;
        else if (c.target == kInGroupFour)
            sectors = (std::stoull(dumpe2fsField(image, "First block")) +
                       std::stoull(dumpe2fsField(image, "Blocks per group")) * 9 / 2) *
                      (std::stoull(dumpe2fsField(image, "Block size")) / 512);
        else if (c.target == kAfterGroupEight)
            sectors = (std::stoull(dumpe2fsField(image, "First block")) +
                       std::stoull(dumpe2fsField(image, "Blocks per group")) * 8 + 60) *
                      (std::stoull(dumpe2fsField(image, "Block size")) / 512);
        else
            sectors = imageSectors + imageSectors / 3 + 7;
        // Only the top is capped. A target above the maximum would be refused, so it is brought
        // down to the maximum. kSmallest sits exactly at the minimum, and no case computes a size
        // below it.
        sectors = std::min(sectors, maximum);
        // raw_file writes into an existing file, so the destination of the chosen size must exist
        // before the run.
        ASSERT_TRUE(makeSparseImage(restored, sectors));
        back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
    }
    ASSERT_EQ(back.status, 0) << back.output;
    std::string check;
    EXPECT_TRUE(e2fsckClean(restored, &check)) << check;
    // Every file, link and directory read back from the restored volume must match the original
    // listing, whatever size the volume was given.
    EXPECT_EQ(ext2FileDigests(scratch, restored), digests);
    // Restored into a file of its own choosing, the program must reproduce the original image byte
    // for byte, not just an equivalent volume.
    if (c.target == kNewFile) {
        EXPECT_EQ(sha256(restored), before);
    }
    // The restored volume's size comes from its own superblock. It must fit in the destination,
    // grow for kLarger and kMidGroup, and shrink for the four smaller targets.
    uint64_t bytes = std::stoull(dumpe2fsField(restored, "Block count")) *
                     std::stoull(dumpe2fsField(restored, "Block size"));
    EXPECT_LE(bytes, sectors * 512);
    if (c.target == kLarger || c.target == kMidGroup) {
        EXPECT_GT(bytes, c.sizeKiB * 1024);
    }
    if (c.target == kSmallest || c.target == kSmallerMidGroup || c.target == kInGroupFour ||
        c.target == kAfterGroupEight) {
        EXPECT_LT(bytes, c.sizeKiB * 1024);
    }
    // Only sparse_super2 volumes are checked. Their two backups must sit in group 1 and in the new
    // last group.
    if (std::string(c.options).find("sparse_super2") != std::string::npos) {
        EXPECT_EQ(trimmed(dumpe2fsField(restored, "Backup block groups")),
                  expectedBackupGroups(groupCount(restored)));
    }
}

// N is deduced from the array, so each test passes its table as is. An ASSERT inside
// saveAndRestore returns only from that call, so later cases still run. The trace shows the target
// as its enum number, from 0 for kNewFile to 6 for kAfterGroupEight.
template <size_t N>
void saveAndRestoreEach(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level) + " target " +
                     std::to_string(c.target));
        saveAndRestore(c);
    }
}

}  // namespace

TEST(Ext2StreamRun, SavedWithUsedBlocksAndRestoredIntoOtherSizes)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || findTool("debugfs").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    // The 5000 KiB flex case has 5 groups, and its last group holds only 5000 - 1 - 4096 = 903
    // blocks, so the mid-group target is tried on a volume that already ends inside a group.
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
        { "ext4", kExt4Options, 262144, 0, kSmallerMidGroup },
        { "rev 0", "-r 0 -b 1024 -g 2048 -O none", 8192, 0, kLarger },
        { "rev 0", "-r 0 -b 1024 -g 2048 -O none", 8192, 0, kSmallest },
        { "gdt_csum", kGdtCsumOptions, 8192, 0, kLarger },
        { "gdt_csum", kGdtCsumOptions, 8192, 6, kSmallest },
        { "meta_bg", kMetaBgOptions, 8192, 0, kMidGroup },
        { "meta_bg", kMetaBgOptions, 8192, 0, kSmallest },
        { "flex_bg 16, 1 KiB blocks", kFlexOptions, 8192, 0, kLarger },
        { "flex_bg 16, 1 KiB blocks", kFlexOptions, 8192, 0, kSmallest },
        { "flex_bg 16, 1 KiB blocks", kFlexOptions, 5000, 0, kMidGroup },
    };
    saveAndRestoreEach(cases);
}

// The two superblock backups of a sparse_super2 volume follow a restore
// into another size: the last group holds one, room made there by moving
// the bitmaps and inode tables in the way (within the group, or out of a
// flex group) when the volume shrinks; the old last group gives its copy
// back when the volume grows.
TEST(Ext2StreamRun, SparseSuper2BackupsFollowTheNewSize)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || findTool("debugfs").empty() ||
        findTool("dumpe2fs").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    // At 1 KiB blocks, the 16384 KiB cases have 16 groups. That leaves room for kInGroupFour and
    // kAfterGroupEight to cut well inside the volume.
    static const Case cases[] = {
        { "sparse_super2", kSparse2Options, 8192, 0, kLarger },
        { "sparse_super2", kSparse2Options, 8192, 0, kSmallest },
        { "sparse_super2", kSparse2Options, 8192, 6, kSmallerMidGroup },
        { "sparse_super2, resize_inode", kSparse2ResizeOptions, 8192, 0, kLarger },
        { "sparse_super2, resize_inode", kSparse2ResizeOptions, 8192, 0, kSmallest },
        { "sparse_super2, resize_inode", kSparse2ResizeOptions, 8192, 0, kMidGroup },
        { "sparse_super2, resize_inode", kSparse2ResizeOptions, 8192, 0, kNewFile },
        { "sparse_super2, flex_bg 4", kSparse2FlexOptions, 8192, 0, kLarger },
        { "sparse_super2, flex_bg 4", kSparse2FlexOptions, 8192, 6, kSmallest },
        { "sparse_super2, flex_bg 4", kSparse2FlexOptions, 8192, 0, kSmallerMidGroup },
        { "sparse_super2, flex_bg 4", kSparse2FlexOptions, 16384, 0, kInGroupFour },
        { "sparse_super2", kSparse2Options, 16384, 0, kInGroupFour },
        // The backup's room in group 8 lies past its flex group's tables,
        // beyond 60 blocks: the volume ends with group 7 instead of
        // stopping once every block is written.
        { "sparse_super2, flex_bg 4, no resize_inode", kSparse2FlexNoResizeOptions, 16384, 0,
          kAfterGroupEight },
        { "sparse_super2, meta_bg", kSparse2MetaBgOptions, 8192, 0, kLarger },
        { "sparse_super2, meta_bg", kSparse2MetaBgOptions, 8192, 0, kSmallerMidGroup },
        { "sparse_super2, ext4", kSparse2Ext4Options, 131072, 0, kLarger },
        { "sparse_super2, ext4", kSparse2Ext4Options, 131072, 0, kSmallest },
    };
    saveAndRestoreEach(cases);
}

// A sparse_super2 volume cannot end in a group whose first blocks hold
// data: the backup would have no room there. The smallest restore keeps
// the next group, which takes the backup.
TEST(Ext2StreamRun, SparseSuper2SmallestKeepsTheGroupAfterDataAtAGroupStart)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || findTool("debugfs").empty() ||
        findTool("dumpe2fs").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    ScratchDirectory scratch;
    std::string tree = scratch.file("tree");
    runCommand("mkdir -p " + shellQuote(tree));
    // 3900000 bytes fill about 3809 one-KiB blocks, which carries the file's data across several
    // groups up into group 4.
    std::ofstream(tree + "/big.bin") << randomBytes(3900000, 77);
    std::string image = scratch.file("ext.img");
    std::string output;
    ASSERT_TRUE(makeVolume(image, 8192, kSparse2ResizeOptions, tree, &output)) << output;
    // Groups of 1024 blocks from block 1: group 4 starts at 4097, and its
    // backup would need 257 blocks from there; data stands at 4400.
    ASSERT_NE(debugfsRequest(image, "testb 4400").find("marked in use"), std::string::npos);
    // Group 5 covers blocks 5121 to 6144. Block 5200 being free means group 5 still has room for
    // the last backup.
    ASSERT_NE(debugfsRequest(image, "testb 5200").find("not in use"), std::string::npos);
    std::string digests = ext2FileDigests(scratch, image);
    std::string base = scratch.file("b");
    ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ext2", 0, base) });
    ASSERT_EQ(saved.status, 0) << saved.output;
    uint64_t minimum = le64(readBytes(base + ".000", 0, 124), 104);
    // Each 1 KiB block is two sectors. The minimum must end after group 5 starts (block 5121) and
    // before group 6 starts (block 6145), so the smallest volume keeps group 5.
    EXPECT_GT(minimum, 5121u * 2);
    EXPECT_LT(minimum, 6145u * 2);
    std::string restored = scratch.file("restored.img");
    ASSERT_TRUE(makeSparseImage(restored, minimum));
    ProgramRun back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
    ASSERT_EQ(back.status, 0) << back.output;
    std::string check;
    EXPECT_TRUE(e2fsckClean(restored, &check)) << check;
    EXPECT_EQ(ext2FileDigests(scratch, restored), digests);
    // A volume ending in group 5 has six groups, so its backups are in groups 1 and 5.
    EXPECT_EQ(trimmed(dumpe2fsField(restored, "Backup block groups")), "1 5");
}

// Blocks listed in inode 1 hold nothing worth keeping: the backup leaves
// them out, a restore onto a file of the same size gives the list back
// unchanged, and one into another size starts with an empty list.
TEST(Ext2StreamRun, BadBlocksAreLeftOutAndTheirListIsEmptiedElsewhere)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || findTool("dumpe2fs").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    const std::string kPattern = "BAD BLOCK BAD BLOCK BAD BLOCK ";
    for (Target target : { kNewFile, kLarger, kSmallest }) {
        SCOPED_TRACE(target);
        ScratchDirectory scratch;
        std::string image = scratch.file("ext.img");
        std::string list = scratch.file("bad.txt");
        // Block numbers are given one per line for mke2fs -l. Three of them are adjacent and one
        // is far away, so both a run and a single block are covered.
        std::ofstream(list) << "3000\n3001\n3002\n5100\n";
        std::string tree = makeSourceTree(scratch, 4);
        std::string output;
        ASSERT_TRUE(makeVolume(image, 8192, std::string(kExt2Options) + " -l " + shellQuote(list),
                               tree, &output))
            << output;
        // The phrase is repeated until it reaches at least 1024 bytes, then cut to exactly one 1
        // KiB block before writing.
        std::string pattern;
        while (pattern.size() < 1024)
            pattern += kPattern;
        // dd counts seek in 1024-byte units, so each listed block is overwritten in place, and
        // conv=notrunc keeps the image's size.
        for (uint64_t block : { 3000, 3001, 3002, 5100 })
            ASSERT_EQ(runCommand("printf '%s' " + shellQuote(pattern.substr(0, 1024)) +
                                 " | dd of=" + shellQuote(image) + " bs=1024 seek=" +
                                 std::to_string(block) + " conv=notrunc status=none"),
                      0);
        // dumpe2fs -b prints the bad block list. This confirms the list was recorded exactly as
        // given before the save.
        ASSERT_EQ(commandOutput(findTool("dumpe2fs") + " -b " + shellQuote(image) + " 2>/dev/null"),
                  "3000\n3001\n3002\n5100\n");
        std::string digests = ext2FileDigests(scratch, image);
        std::string base = scratch.file("b");
        ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ext2", 0, base) });
        ASSERT_EQ(saved.status, 0) << saved.output;
        // The phrase must appear nowhere in the set. Since the listed blocks hold it, finding it
        // would mean their contents were saved.
        EXPECT_EQ(readWholeFile(base + ".000").find(kPattern), std::string::npos);

        std::string restored = scratch.file("restored.img");
        std::string header = readBytes(base + ".000", 0, 124);
        ProgramRun back;
        if (target == kNewFile) {
            back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "new_raw_file", restored) });
        } else {
            // The larger target is three times the 8192 KiB image (24576 sectors), capped at the
            // recorded maximum. The smaller one is the recorded minimum.
            uint64_t sectors = target == kLarger ? std::min<uint64_t>(8192 * 3, le64(header, 112))
                                                 : le64(header, 104);
            ASSERT_TRUE(makeSparseImage(restored, sectors));
            back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
        }
        ASSERT_EQ(back.status, 0) << back.output;
        std::string check;
        EXPECT_TRUE(e2fsckClean(restored, &check)) << check;
        EXPECT_EQ(ext2FileDigests(scratch, restored), digests);
        std::string listed =
            commandOutput(findTool("dumpe2fs") + " -b " + shellQuote(restored) + " 2>/dev/null");
        // Only a restore onto a file of the same size keeps the list. Any other size must end with
        // dumpe2fs printing nothing.
        EXPECT_EQ(listed, target == kNewFile ? "3000\n3001\n3002\n5100\n" : "");
    }
}

// Below the recorded minimum, or above the maximum, no element agrees: the
// run ends with status 1 and the image is not touched. Above the maximum
// (descriptor blocks are never added without resize_inode) -force takes
// the image with the volume capped at the maximum. A volume with
// sparse_super2 backups is restored into a larger image.
TEST(Ext2StreamRun, DestinationsOutsideTheLimitsAreRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    // belowMinimum picks the refused destination: one sector under the minimum, or 2048 sectors
    // over the maximum. restoredLarger first runs a successful restore into an image four times
    // the original size.
    static const struct {
        const char* options;
        bool belowMinimum;
        bool restoredLarger;
    } cases[] = {
        { kExt2Options, true, false },
        { kFlexOptions, true, false },
        { kNoResizeOptions, false, false },
        { kSparse2Options, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ScratchDirectory scratch;
        std::string image = scratch.file("ext.img");
        std::string tree = makeSourceTree(scratch, 4);
        std::string output;
        ASSERT_TRUE(makeVolume(image, 8192, c.options, tree, &output)) << output;
        std::string digests = ext2FileDigests(scratch, image);
        std::string base = scratch.file("b");
        ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ext2", 6, base) });
        ASSERT_EQ(saved.status, 0) << saved.output;
        std::string header = readBytes(base + ".000", 0, 124);
        uint64_t minimum = le64(header, 104);
        uint64_t maximum = le64(header, 112);
        if (c.restoredLarger) {
            // The sparse_super2 volume must be able to shrink at all, or the larger restore below
            // would show nothing about moved backups.
            EXPECT_LT(minimum, 8192u * 2);
            std::string larger = scratch.file("larger.img");
            // 8192 * 4 sectors is 16 MiB, or 16384 blocks of 1 KiB, which is 16 groups. Hence the
            // expected count and backups "1 15".
            ASSERT_TRUE(makeSparseImage(larger, 8192 * 4));
            ProgramRun back =
                runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", larger) });
            ASSERT_EQ(back.status, 0) << back.output;
            std::string check;
            EXPECT_TRUE(e2fsckClean(larger, &check)) << check;
            EXPECT_EQ(ext2FileDigests(scratch, larger), digests);
            EXPECT_EQ(dumpe2fsField(larger, "Block count"), "16384");
            EXPECT_EQ(trimmed(dumpe2fsField(larger, "Backup block groups")), "1 15");
        }
        std::string other = scratch.file("other.img");
        // The destination is created first; its hash is taken next to show that the refused run
        // does not write to it.
        ASSERT_TRUE(makeSparseImage(other, c.belowMinimum ? minimum - 1 : maximum + 2048));
        std::string before = sha256(other);
        ProgramRun back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", other) });
        EXPECT_EQ(back.status, 1) << back.output;
        EXPECT_NE(back.output.find("No element agrees with given options or it does not agree "
                                   "with source."),
                  std::string::npos)
            << back.output;
        EXPECT_EQ(sha256(other), before);
        // Only the case above the maximum goes on to -force. A destination below the minimum is
        // never forced.
        if (c.belowMinimum)
            continue;
        back = runBatch({ "-force", "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", other) });
        ASSERT_EQ(back.status, 0) << back.output;
        std::string check;
        EXPECT_TRUE(e2fsckClean(other, &check)) << check;
        EXPECT_EQ(ext2FileDigests(scratch, other), digests);
        // The maximum is in sectors and these volumes use 1 KiB blocks, so the forced volume's
        // block count is half of it: a maximum of 16384 sectors gives 8192 blocks.
        EXPECT_EQ(std::stoull(dumpe2fsField(other, "Block count")), maximum / 2);
    }
}

// "ext2mem" writes the backup into a file it creates on the volume being
// saved. The save leaves the volume clean; the set read back out of it is
// whole, and restored into a new file it gives every other file back, the
// volume marked for checking since the backup file was growing while it
// was read.
TEST(Ext2StreamRun, SavedOntoItselfIntoANewFileAndRestored)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (findTool("mke2fs").empty() || findTool("e2fsck").empty() || findTool("debugfs").empty())
        GTEST_SKIP() << "e2fsprogs missing";
    static const struct {
        const char* name;
        const char* options;
        uint64_t sizeKiB;
        int level;
    } cases[] = {
        { "ext2", kExt2Options, 16384, 0 },
        { "ext4", kExt4Options, 65536, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level));
        ScratchDirectory scratch;
        std::string image = scratch.file("ext.img");
        std::string tree = makeSourceTree(scratch, 4);
        std::string output;
        ASSERT_TRUE(makeVolume(image, c.sizeKiB, c.options, tree, &output)) << output;
        std::string saveOptions = scratch.file("save.opt");
        // The set is written as BK.000 onto the very volume named by raw_file. The test later
        // copies it out from /BK.000 with debugfs.
        std::ofstream(saveOptions) << "raw_file=" << image
                                   << "\nfilesystem=ext2mem\nfile=//0/BK.000\nautomatic_naming=yes"
                                      "\nmax_size=5\ndef_level="
                                   << c.level << "\nquit=yes\n";

        // The listing is taken before the save, so it holds no BK.000. The lambda below removes
        // that entry from both listings before they are compared.
        std::string digests = ext2FileDigests(scratch, image);
        ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
        ASSERT_EQ(saved.status, 0) << saved.output;
        std::string check;
        EXPECT_TRUE(e2fsckClean(image, &check)) << check;
        EXPECT_EQ(dumpe2fsField(image, "Filesystem state"), "clean");

        std::string bk = scratch.file("bk.000");
        // Copied out as bk.000 so that the base scratch.file("bk") plus ".000", as
        // automatic_naming expects, finds it for both the checker and the restore.
        debugfsRequest(image, "dump /BK.000 " + bk);
        ASSERT_GT(fileSize(bk), 124u);
        // The checker gets the base and "-", and --zlib only when the level is not 0, so a level 6
        // set is checked as compressed.
        check = commandOutput("python3 " +
                              shellQuote(std::string(sourceDirectory()) +
                                         "/tests/imaging/backup/backup_set.py") +
                              " check " + shellQuote(scratch.file("bk")) + " -" +
                              (c.level != 0 ? " --zlib" : "") + " 2>&1");
        // Starting the search at size - 2 skips the final newline, so the substring is the
        // output's last line, which must be "ok".
        EXPECT_EQ(check.substr(check.rfind('\n', check.size() - 2) + 1), "ok\n") << check;

        std::string restored = scratch.file("restored.img");
        ProgramRun back = runBatch(
            { "-r", "-f", writeRestoreOptions(scratch, scratch.file("bk"), "new_raw_file", restored) });
        ASSERT_EQ(back.status, 0) << back.output;
        // A new file restored from this set takes the original image's full size.
        EXPECT_EQ(fileSize(restored), c.sizeKiB * 1024);
        EXPECT_TRUE(e2fsckClean(restored, &check)) << check;
        EXPECT_EQ(dumpe2fsField(restored, "Filesystem state"), "not clean");
        // The backup file was being written while the volume was read.
        auto withoutBackup = [](std::string listing) {
            // Each line ending in "./BK.000\n" is erased from the start of that line through the
            // nine characters of that ending. For example, "<hash>  ./BK.000\n" disappears
            // entirely. The backup file's digest differs between the saved volume and the restored
            // one, so it is dropped from both listings before comparing.
            size_t line;
            while ((line = listing.find("./BK.000\n")) != std::string::npos) {
                size_t start = listing.rfind('\n', line);
                start = start == std::string::npos ? 0 : start + 1;
                listing.erase(start, line + 9 - start);
            }
            return listing;
        };
        EXPECT_EQ(withoutBackup(ext2FileDigests(scratch, restored)), withoutBackup(digests));
    }
}
