// Ext2Inode_test.cpp -- inodes of mke2fs images: fields against debugfs,
// validation codes, checksum, and inline data judged by e2fsck.
#include "filesystems/ext2/Ext2Inode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2FileMode.h"
#include "filesystems/ext2/Ext2SuperBlock.h"
#include "imaging/io/IO_FileRights.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/TestPaths.h"

namespace {

// A metadata_csum volume with 256-byte inodes. kInlineOptions adds inline_data and drops flex_bg,
// huge_file and dir_nlink.
const char* const kExt4Options =
    "-b 1024 -g 1024 -I 256 -O none,metadata_csum,64bit,ext_attr,filetype,extent,flex_bg,"
    "sparse_super,large_file,huge_file,dir_nlink,extra_isize";
const char* const kInlineOptions =
    "-b 1024 -I 256 -O none,metadata_csum,64bit,inline_data,ext_attr,filetype,extent,"
    "sparse_super,large_file,extra_isize";

void writeFile(const std::string& path, const std::string& content)
{
    // The stream is a temporary, so the file is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << content;
}

// A directory with a small file, a larger one, a subdirectory and a link.
std::string populate(const ScratchDirectory& scratch)
{
    std::string dir = scratch.file("content");
    // -p creates both the content directory and sub in one call.
    runCommand("mkdir -p " + shellQuote(dir + "/sub"));
    // 40 bytes fits the 60-byte inline limit, while medium has 130 bytes and large 5000.
    writeFile(dir + "/small", std::string(40, 's'));
    writeFile(dir + "/medium", std::string(100, 'm') + std::string(30, 'n'));
    writeFile(dir + "/large", std::string(5000, 'L'));
    // The link target "small" is 5 bytes.
    runCommand("ln -s small " + shellQuote(dir + "/link"));
    return dir;
}

// Returns the number after "Inode: " in debugfs stat output, or 0 when it is absent; callers
// assert against 0.
uint64_t inodeOf(const std::string& image, const std::string& name)
{
    std::string text = debugfsRequest(image, "stat /" + name);
    size_t at = text.find("Inode: ");
    return at == std::string::npos ? 0 : strtoull(text.c_str() + at + 7, nullptr, 10);
}

// Pairs the parsed image metadata with its path, so inodes can be read from their slot at
// meta.inodeOffset and written back to it.
struct ImageInode
{
    Ext2ImageMetadata meta;
    std::string path;

    bool open(const std::string& image)
    {
        path = image;
        return meta.load(image);
    }
    // Makes the image of the populated directory and opens it.
    bool make(const ScratchDirectory& scratch, const char* options)
    {
        std::string image = scratch.file("image");
        // The image is only opened when mke2fs succeeds, since && stops at the first false.
        return makeExt2Image(image, 8192, options, "", populate(scratch)) && open(image);
    }
    // Reads getInodeSize bytes. The caller owns the returned inode and must delete it.
    Ext2Inode* read(uint64_t n)
    {
        std::string bytes = readBytes(path, meta.inodeOffset(n), meta.sb.getInodeSize());
        return new Ext2Inode(n, reinterpret_cast<const unsigned char*>(bytes.data()),
                             (uint32_t)bytes.size());
    }
    void write(Ext2Inode& inode)
    {
        // store serialises the inode into a buffer of rawSize bytes.
        std::vector<unsigned char> slot(inode.rawSize);
        inode.store(meta.sb, slot.data());
        // Opening with in | out rewrites only the slot; out alone would truncate the image.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((std::streamoff)meta.inodeOffset(inode.number));
        file.write(reinterpret_cast<const char*>(slot.data()), (std::streamsize)slot.size());
    }
};

// A revision-1 superblock with only what inode tests read.
Ext2SuperBlock plainSuperBlock(uint16_t inodeSize, uint32_t incompat = 0, uint32_t compat = 0)
{
    Ext2SuperBlock sb;
    // These are revision-1 settings: first ordinary inode 11 and the inode size given.
    sb.set32(kSbRevLevel, 1);
    sb.set32(kSbFirstInode, 11);
    sb.set16(kSbInodeSize, inodeSize);
    sb.set32(kSbFeatureIncompat, incompat);
    sb.set32(kSbFeatureCompat, compat);
    return sb;
}

uint64_t debugfsNumber(const std::string& text, const char* key)
{
    size_t at = text.find(key);
    // A missing key yields ~0, so it can never equal a real field value.
    return at == std::string::npos ? ~0ull : strtoull(text.c_str() + at + strlen(key), nullptr, 10);
}

}  // namespace

TEST(Ext2Inode, FieldsAgreeWithDebugfs)
{
    ScratchDirectory scratch;
    ImageInode reader;
    ASSERT_TRUE(reader.make(scratch, kExt4Options));
    const std::string& image = reader.path;
    // The empty name requests "stat /", the root directory.
    static const struct { const char* name; IO_DirEntry::T_FileType type; } cases[] = {
        { "small", IO_DirEntry::kFileRegular }, { "large", IO_DirEntry::kFileRegular },
        { "sub", IO_DirEntry::kFileDirectory }, { "link", IO_DirEntry::kFileSymLink },
        { "", IO_DirEntry::kFileDirectory },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t n = inodeOf(image, c.name);
        ASSERT_NE(0u, n);
        Ext2Inode* inode = reader.read(n);
        // Each inode must validate with code 0, pass its checksum and have a type matching its
        // mode. Size, Blockcount (compared with getSectorCount), Links and Generation must equal
        // debugfs.
        EXPECT_EQ(0, inode->validate(reader.meta.sb));
        EXPECT_TRUE(inode->checksum(reader.meta.sb, true));
        EXPECT_EQ(c.type, ext2ModeToFileType(inode->getMode()));
        std::string stat = debugfsRequest(image, std::string("stat /") + c.name);
        EXPECT_EQ(debugfsNumber(stat, "Size: "), inode->getSize(reader.meta.sb));
        EXPECT_EQ(debugfsNumber(stat, "Blockcount: "), inode->getSectorCount(reader.meta.sb));
        EXPECT_EQ(debugfsNumber(stat, "Links: "), inode->getLinks());
        EXPECT_EQ(debugfsNumber(stat, "Generation: "), inode->getGeneration());
        delete inode;
    }
}

// After the rights of "large" are rewritten, e2fsck must accept the image and debugfs must show
// the new mode, owner and group.
TEST(Ext2Inode, StoredChecksumPassesE2fsck)
{
    ScratchDirectory scratch;
    ImageInode reader;
    ASSERT_TRUE(reader.make(scratch, kExt4Options));
    const std::string& image = reader.path;
    Ext2Inode* inode = reader.read(inodeOf(image, "large"));
    ASSERT_EQ(0, inode->validate(reader.meta.sb));
    IO_FileRights rights;
    // NODUMP may change on a file; IMMUTABLE may not.
    rights.initUnix(0600, 0x40 | 0x10, 1234, 5678, 0);
    inode->setRights(reader.meta.sb, rights);
    reader.write(*inode);
    delete inode;
    std::string output;
    EXPECT_TRUE(e2fsckClean(image, &output)) << output;
    std::string stat = debugfsRequest(image, "stat /large");
    EXPECT_NE(std::string::npos, stat.find("Mode:  0600")) << stat;
    EXPECT_NE(std::string::npos, stat.find("User:  1234")) << stat;
    EXPECT_NE(std::string::npos, stat.find("Group:  5678")) << stat;
    // The expected flags 0x80040 contain 0x40 but not 0x10, so only one of the two requested bits
    // reaches the inode.
    EXPECT_NE(std::string::npos, stat.find("Flags: 0x80040")) << stat;
}

TEST(Ext2Inode, OneFlippedByteFailsTheChecksum)
{
    ScratchDirectory scratch;
    ImageInode reader;
    ASSERT_TRUE(reader.make(scratch, kExt4Options));
    const std::string& image = reader.path;
    Ext2Inode* good = reader.read(inodeOf(image, "large"));
    // Every 7th byte is flipped in a copy of the inode. Any nonzero code counts as a refusal.
    for (uint32_t offset = 0; offset < good->rawSize; offset += 7) {
        if (offset == kInodeFaddr || offset == kInodeOsd1 || offset == kInodeFlags)
            continue;
        SCOPED_TRACE(offset);
        Ext2Inode copy(*good);
        copy.raw[offset] ^= 0x01;
        int code = copy.validate(reader.meta.sb);
        EXPECT_NE(0, code);
    }
    delete good;
}

TEST(Ext2Inode, ValidationCodesInOrder)
{
    Ext2SuperBlock sb = plainSuperBlock(256, kExt2IncompatExtents);
    unsigned char bytes[256] = { 0 };
    Ext2Inode base(12, bytes, 256);
    base.setMode(kExt2ModeRegular | 0644);
    base.setLinks(1);
    // Each case writes a 32-bit little-endian value at one offset in a copy of a regular file
    // (mode 0644, one link). The volume has extents but not ext_attr.
    static const struct { const char* why; unsigned offset; uint32_t value; int code; } cases[] = {
        { "fragments", kInodeFaddr, 1, kExt2InodeFragments },
        { "ACL block without ext_attr", kInodeFileAclLo, 5, kExt2AclNotSupported },
        { "compression flag", kInodeFlags, 0x4, kExt2UnsupportedFlags },
        { "encryption flag", kInodeFlags, 0x800, kExt2UnsupportedFlags },
        { "extents with inline data", kInodeFlags, 0x10080000, kExt2UnsupportedFlags },
        { "unknown high flag", kInodeFlags, 0x80000000u, kExt2UnsupportedFlags },
        { "no link and a deletion time", kInodeDtime, 1, 0 },
        { "usable", kInodeAtime, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Ext2Inode inode(base);
        inode.raw[c.offset] = (unsigned char)c.value;
        inode.raw[c.offset + 1] = (unsigned char)(c.value >> 8);
        inode.raw[c.offset + 2] = (unsigned char)(c.value >> 16);
        inode.raw[c.offset + 3] = (unsigned char)(c.value >> 24);
        EXPECT_EQ(c.code, inode.validate(sb));
    }
    // Fragments come before the flags.
    Ext2Inode both(base);
    // With both a fragment address and the compression flag set, the fragment code must come
    // first, which pins the order of the checks.
    both.setFlags(0x4);
    both.raw[kInodeFaddr] = 1;
    EXPECT_EQ(kExt2InodeFragments, both.validate(sb));
}

TEST(Ext2Inode, InodesWithoutLinks)
{
    Ext2SuperBlock sb = plainSuperBlock(128);
    unsigned char bytes[128] = { 0 };
    // Every case has a link count of 0. Numbers below the first inode 11 are accepted even when
    // empty, and 11 itself is not. A mode with no deletion time is accepted, while mode 0 or a set
    // dtime means empty.
    static const struct { uint64_t number; uint16_t mode; uint32_t dtime; int code; } cases[] = {
        { 12, 0, 0, kExt2EmptyInode },                          // never used
        { 12, kExt2ModeRegular, 1700000000, kExt2EmptyInode },   // deleted
        { 12, kExt2ModeRegular, 0, 0 },                         // open orphan
        { 7, 0, 0, 0 },                                         // reserved inode
        { 11, 0, 0, kExt2EmptyInode },                          // first ordinary inode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Ext2Inode inode(c.number, bytes, 128);
        inode.setMode(c.mode);
        inode.raw[kInodeDtime] = (unsigned char)c.dtime;
        // Only bytes 0 and 3 are written. 1700000000 = 0x6553F100, so its top byte 0x65 alone
        // makes dtime nonzero.
        inode.raw[kInodeDtime + 3] = (unsigned char)(c.dtime >> 24);
        EXPECT_EQ(c.code, inode.validate(sb));
    }
}

TEST(Ext2Inode, ExtentsOnlyOnFilesDirectoriesAndLinksOfExtentVolumes)
{
    Ext2SuperBlock sb = plainSuperBlock(128);
    unsigned char bytes[128] = { 0 };
    Ext2Inode inode(12, bytes, 128);
    inode.setLinks(1);
    // The extents flag is refused until the volume has the extents feature. After that a FIFO is
    // still refused and a symlink is accepted.
    inode.setFlags(kExt2InodeExtents);
    inode.setMode(kExt2ModeRegular);
    EXPECT_EQ(kExt2UnsupportedFlags, inode.validate(sb));
    sb.set32(kSbFeatureIncompat, kExt2IncompatExtents);
    EXPECT_EQ(0, inode.validate(sb));
    inode.setMode(kExt2ModeFifo);
    EXPECT_EQ(kExt2UnsupportedFlags, inode.validate(sb));
    inode.setMode(kExt2ModeSymLink);
    EXPECT_EQ(0, inode.validate(sb));
}

TEST(Ext2Inode, HurdInodesAndAclBlocks)
{
    Ext2SuperBlock sb = plainSuperBlock(128, 0, kExt2CompatExtAttr);
    unsigned char bytes[128] = { 0 };
    Ext2Inode inode(12, bytes, 128);
    inode.setMode(kExt2ModeRegular);
    inode.setLinks(1);
    // A nonzero osd1 word is accepted for other creators but refused when the creator is HURD.
    inode.raw[kInodeOsd1] = 1;
    EXPECT_EQ(0, inode.validate(sb));
    sb.set32(kSbCreatorOs, kExt2CreatorHurd);
    EXPECT_EQ(kExt2HurdInode, inode.validate(sb));
    inode.raw[kInodeOsd1] = 0;
    // An ACL block must be counted in i_blocks, which then leaves it out.
    inode.setAclBlock(sb, 77);
    // With 1 KiB blocks the ACL block costs 2 sectors, so 1 is too few. 8 is stored,
    // getSectorCount reports the remaining 6, and store writes 8 back.
    inode.setSectorCount(sb, 1);
    EXPECT_EQ(kExt2InvalidSize, inode.validate(sb));
    inode.setSectorCount(sb, 2 + 6);
    EXPECT_EQ(0, inode.validate(sb));
    EXPECT_EQ(6u, inode.getSectorCount(sb));
    unsigned char slot[128];
    inode.store(sb, slot);
    EXPECT_EQ(8, slot[kInodeBlocksLo]);
    EXPECT_EQ(6u, inode.getSectorCount(sb));
}

TEST(Ext2Inode, HugeFileCountsInBlocksPast48Bits)
{
    Ext2SuperBlock sb;
    sb.set32(kSbRevLevel, 1);
    sb.set32(kSbLogBlockSize, 2);   // 4 KiB: 8 sectors a block
    unsigned char bytes[128] = { 0 };
    Ext2Inode inode(12, bytes, 128);
    // 2^32 sectors keep only their low 32 bits without huge_file and read back 0. With huge_file,
    // the 48-bit field holds the count without the flag.
    inode.setSectorCount(sb, 0x100000000ull);
    EXPECT_EQ(0u, inode.getSectorCount(sb));   // without HUGE_FILE: 32 bits
    sb.set32(kSbFeatureRoCompat, kExt2RoCompatHugeFile);
    inode.setSectorCount(sb, 0x100000000ull);
    EXPECT_EQ(0x100000000ull, inode.getSectorCount(sb));
    EXPECT_FALSE(inode.getFlags() & kExt2InodeHugeFile);
    // 2^48 sectors no longer fits 48 bits, so the HUGE_FILE flag is set; the getter reports the
    // same sector count.
    inode.setSectorCount(sb, 0x1000000000000ull);
    EXPECT_TRUE(inode.getFlags() & kExt2InodeHugeFile);
    EXPECT_EQ(0x1000000000000ull, inode.getSectorCount(sb));
    sb.set32(kSbFeatureRoCompat, 0);
    // Once the feature is cleared, storing 5 sectors also clears the flag.
    inode.setSectorCount(sb, 5);
    EXPECT_FALSE(inode.getFlags() & kExt2InodeHugeFile);
}

TEST(Ext2Inode, SizeHighCountsForRegularFilesWithLargeFile)
{
    Ext2SuperBlock sb;
    sb.set32(kSbRevLevel, 1);
    sb.set32(kSbFeatureRoCompat, kExt2RoCompatLargeFile);
    unsigned char bytes[128] = { 0 };
    Ext2Inode inode(12, bytes, 128);
    inode.setMode(kExt2ModeRegular);
    // With large_file the high size word counts for regular files. A directory reads only the low
    // word, 1, until large_dir is set.
    inode.setSize(sb, 0x100000001ull);
    EXPECT_EQ(0x100000001ull, inode.getSize(sb));
    inode.setMode(kExt2ModeDirectory);
    EXPECT_EQ(1u, inode.getSize(sb));
    sb.set32(kSbFeatureIncompat, kExt2IncompatLargeDir);
    EXPECT_EQ(0x100000001ull, inode.getSize(sb));
}

// mke2fs stores files of up to 60 bytes inline, with an empty "data"
// attribute; longer data goes into that attribute.
TEST(Ext2Inode, InlineDataReadsAndRewritesAsE2fsckExpects)
{
    ScratchDirectory scratch;
    ImageInode reader;
    ASSERT_TRUE(reader.make(scratch, kInlineOptions));
    const std::string& image = reader.path;
    uint64_t n = inodeOf(image, "small");
    Ext2Inode* small = reader.read(n);
    ASSERT_EQ(0, small->validate(reader.meta.sb));
    // The 40-byte file reports inlineSize 60, the whole i_block. Reading 61 bytes is refused.
    ASSERT_NE(0, small->inlineEntryOffset);
    EXPECT_EQ(60, small->inlineSize);
    std::vector<char> data(200);
    ASSERT_TRUE(small->readInlineData(data.data(), 40));
    EXPECT_EQ(std::string(40, 's'), std::string(data.data(), 40));
    EXPECT_FALSE(small->readInlineData(data.data(), 61));
    // Grow into the attribute.
    std::string grown;
    for (int i = 0; i < 90; i++)
        grown += (char)('a' + i % 26);
    // 90 bytes puts 60 in i_block and 30 in the attribute. The size field is set apart from the
    // data, before writing back.
    ASSERT_TRUE(small->writeInlineData(grown.data(), 90));
    EXPECT_EQ(90, small->inlineSize);
    small->setSize(reader.meta.sb, 90);
    reader.write(*small);
    delete small;
    std::string output;
    EXPECT_TRUE(e2fsckClean(image, &output)) << output;
    EXPECT_EQ(grown, debugfsRequest(image, "cat /small"));
    // Read back, then shrink below 60 bytes.
    Ext2Inode* again = reader.read(n);
    ASSERT_EQ(0, again->validate(reader.meta.sb));
    EXPECT_EQ(90, again->inlineSize);
    ASSERT_TRUE(again->readInlineData(data.data(), 90));
    EXPECT_EQ(grown, std::string(data.data(), 90));
    uint32_t capacity = again->inlineCapacity;
    ASSERT_TRUE(again->writeInlineData("short", 5));
    // Shrinking to 5 bytes leaves the attribute's capacity as it was.
    EXPECT_EQ(capacity, again->inlineCapacity);
    again->setSize(reader.meta.sb, 5);
    reader.write(*again);
    delete again;
    EXPECT_TRUE(e2fsckClean(image, &output)) << output;
    // debugfs prints all of i_block for short inline files.
    EXPECT_EQ(std::string("short") + std::string(55, '\0'), debugfsRequest(image, "cat /small"));
}

TEST(Ext2Inode, InlineDataBeyondCapacityIsRemoved)
{
    ScratchDirectory scratch;
    ImageInode reader;
    ASSERT_TRUE(reader.make(scratch, kInlineOptions));
    const std::string& image = reader.path;
    Ext2Inode* inode = reader.read(inodeOf(image, "small"));
    ASSERT_EQ(0, inode->validate(reader.meta.sb));
    ASSERT_NE(0, inode->inlineEntryOffset);
    // One byte more than the capacity makes writeInlineData fail and remove inline data entirely:
    // entry, capacity, flag and all of i_block are cleared.
    std::string tooLong(inode->inlineCapacity + 1, 'x');
    EXPECT_FALSE(inode->writeInlineData(tooLong.data(), (uint32_t)tooLong.size()));
    EXPECT_EQ(0, inode->inlineEntryOffset);
    EXPECT_EQ(0u, inode->inlineCapacity);
    EXPECT_FALSE(inode->getFlags() & kExt2InodeInlineData);
    for (int i = 0; i < kExt2InodeBlockSize; i++)
        EXPECT_EQ(0, inode->getBlock()[i]);
    // No entry left: the area's magic goes too.
    uint32_t area = 128 + inode->getExtraSize();
    EXPECT_EQ(0, inode->raw[area] | inode->raw[area + 1] | inode->raw[area + 2] | inode->raw[area + 3]);
    delete inode;
}

TEST(Ext2Inode, DamagedAttributeAreaIsRefused)
{
    ScratchDirectory scratch;
    ImageInode reader;
    ASSERT_TRUE(reader.make(scratch, kInlineOptions));
    const std::string& image = reader.path;
    Ext2Inode* good = reader.read(inodeOf(image, "small"));
    ASSERT_EQ(0, good->validate(reader.meta.sb));
    // After growing to 80 bytes the attribute holds 20 bytes, so the entry being damaged exists.
    ASSERT_TRUE(good->writeInlineData(std::string(80, 'v').data(), 80));
    Ext2SuperBlock sb;
    sb.assign(reader.meta.sb);
    // Checksums aside, to reach the walk.
    sb.set32(kSbFeatureRoCompat, sb.getRoCompat() & ~kExt2RoCompatMetadataCsum);
    ASSERT_EQ(0, good->validate(sb));
    uint32_t entry = good->inlineEntryOffset;
    static const struct { const char* why; uint32_t offset; unsigned char value; } cases[] = {
        { "name running past the inode", 0, 0xFF },
        { "value in another inode", 4, 1 },
        { "value offset past the end", 3, 0xFF },
        { "value size past the end", 10, 0x10 },
        { "list running into the values", 2, 0x00 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Ext2Inode copy(*good);
        // One byte at the entry offset plus c.offset is changed. Every case must give
        // kExt2AttributeDefinition and drop the inline entry.
        copy.raw[entry + c.offset] = c.value;
        EXPECT_EQ(kExt2AttributeDefinition, copy.validate(sb));
        EXPECT_EQ(0, copy.inlineEntryOffset);
    }
    delete good;
}
