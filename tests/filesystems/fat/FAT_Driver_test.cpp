// Whole volumes: mkfs.fat images filled by mtools read back through the
// driver byte for byte; what the driver writes passes fsck.fat -n and
// reads back the same through mtools; damage gives its own code.
#include "filesystems/fat/FAT_Driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatInfoSector.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/MountedFat.h"
#include "support/TestPaths.h"

namespace {

// One image of each width: {bits, size in KiB, mkfs.fat options}.
const struct Width { int bits; uint64_t sizeKiB; const char* options; } kWidths[] = {
    { 12, 1440, "" }, { 16, 16384, "" }, { 32, 40960, "-s 1" },
};

// Builds size deterministic pseudo-random bytes, so the same (size, seed) pair always gives the
// same string and later checks can rebuild the expected contents, as with pattern(3000, 3) +
// pattern(9000, 4) for grown.dat.
std::string pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // The seed is multiplied and offset by one, so seed 0 still starts from a non-zero state; each
    // byte is then taken from bits 16 to 23 of a linear congruential step.
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = (char)(x >> 16);
    }
    return bytes;
}

// Compares two name lists as multisets, ignoring case and order; both are taken by value so
// upper-casing and sorting leave the caller's vectors alone, and duplicates still have to match in
// number.
bool sameWithoutCase(std::vector<std::string> a, std::vector<std::string> b)
{
    auto upper = [](std::string s) {
        for (char& c : s)
            c = (char)toupper((unsigned char)c);
        return s;
    };
    std::transform(a.begin(), a.end(), a.begin(), upper);
    std::transform(b.begin(), b.end(), b.begin(), upper);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// The long names mtools lists in a directory ("mdir -b" gives paths).
std::vector<std::string> mtoolsNames(const std::string& image, const std::string& directory)
{
    // With -b every entry comes out as a full path on its own line, so only the last path
    // component is kept, e.g. "::/Deep/er/" becomes "er".
    std::string output = mtoolsRun("mdir", image, "-b " + directory);
    std::vector<std::string> names;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        while (!line.empty() && line.back() == '/')
            line.pop_back();   // directories end with '/'
        size_t slash = line.rfind('/');
        std::string name = slash == std::string::npos ? line : line.substr(slash + 1);
        // Empty lines and the "." and ".." entries are dropped, so the count is of real entries
        // only.
        if (!name.empty() && name != "." && name != "..")
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

// Returns the second number of fsck.fat's "N/M clusters" line minus the first, or 0 when no such
// line appears.
uint64_t fsckUsedClusters(const std::string& image)
{
    std::string output;
    fsckFat(image, &output);
    std::smatch m;
    if (!std::regex_search(output, m, std::regex("(\\d+)/(\\d+) clusters")))
        return 0;
    // For output "25/40000 clusters" this gives 40000 - 25 = 39975, the figure compared with the
    // information sector's free count.
    return std::stoull(m[2]) - std::stoull(m[1]);
}

}  // namespace

TEST(FAT_Driver, ReadsWhatMtoolsWrote)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    for (const Width& w : kWidths) {
        SCOPED_TRACE(w.bits);
        ScratchDirectory scratch;
        std::string image = scratch.file("v.img");
        // Each pass builds a fresh image of one FAT width inside its own scratch directory, so the
        // widths never share state.
        ASSERT_TRUE(makeFatImage(image, w.bits, w.sizeKiB, w.options));
        mtoolsRun("mmd", image, "::/Deep ::/Deep/er ::/Deep/er/still");
        ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/A long file name.text", 7000, 1));
        // The name goes to mtools in UTF-8, while the driver is asked for the same file with the
        // single byte 0xFC.
        ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/Deep/er/still/N\xc3\xbc.bin", 3000, 2));
        ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/EMPTY", 0, 3));
        // Fragments: fill, delete every other file, then a big one fills
        // the holes.
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/F" + std::to_string(i), 1500, 10 + i));
        // Deletes F0, F2 and F4, leaving F1, F3 and F5, which is why the root listing below names
        // only those three.
        for (int i = 0; i < 6; i += 2)
            mtoolsRun("mdel", image, "::/F" + std::to_string(i));
        ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/FRAGMENT.BIN", 9000, 20));

        MountedFat mount(image, w.bits);
        ASSERT_NE(mount.get(), nullptr) << std::hex << mount.error();
        static const char* const files[] = {
            "/A long file name.text", "/Deep/er/still/N\xfc.bin", "/EMPTY", "/F1", "/FRAGMENT.BIN",
            "/deep/ER/Still/N\xfc.BIN",
        };
        // Each file is read through the driver and compared with the bytes mtools returns; the
        // last path checks that lookup ignores case.
        for (const char* path : files) {
            SCOPED_TRACE(path);
            bool ok = false;
            std::string bytes = mount.read(path, &ok);
            EXPECT_TRUE(ok) << std::hex << mount.get()->errorCode;
            std::string mtoolsPath = std::string("::") + path;
            // mtools needs the UTF-8 spelling, so any path holding the 0xFC byte is mapped back to
            // the name it was written with.
            if (mtoolsPath.find('\xfc') != std::string::npos)
                mtoolsPath = "::/Deep/er/still/N\xc3\xbc.bin";
            EXPECT_TRUE(bytes == fatFileBytes(image, mtoolsPath));
        }
        EXPECT_TRUE(sameWithoutCase(mount.list("/"),
                                    { "A long file name.text", "Deep", "EMPTY", "F1", "F3", "F5",
                                      "FRAGMENT.BIN" }));
    }
}

TEST(FAT_Driver, WritesWhatFsckAndMtoolsAccept)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    for (const Width& w : kWidths) {
        SCOPED_TRACE(w.bits);
        ScratchDirectory scratch;
        std::string image = scratch.file("v.img");
        ASSERT_TRUE(makeFatImage(image, w.bits, w.sizeKiB, w.options));
        ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/OLD.BIN", 5000, 1));
        // 70000 bytes span several clusters at every width.
        std::string big = pattern(70000, 2);
        {
            MountedFat mount(image, w.bits);
            FAT_Driver* d = mount.get();
            ASSERT_NE(d, nullptr);
            // A clean, writable mount reports this mask; the dirty and read-only tests below
            // expect other values.
            EXPECT_EQ(d->getCapabilities(), 0xBFFu);
            ASSERT_TRUE(d->makeDirectory("/New directory", nullptr));
            ASSERT_TRUE(d->makeDirectory("/New directory/SUB", nullptr));
            ASSERT_TRUE(mount.write("/New directory/SUB/Big file.bin", big));
            ASSERT_TRUE(mount.write("/readme.txt", "hello"));
            ASSERT_TRUE(mount.write("/EMPTY.TXT", ""));
            // Same 8.3 stem: "~1", "~2".
            ASSERT_TRUE(mount.write("/Long name one.txt", "1"));
            ASSERT_TRUE(mount.write("/Long name two.txt", "2"));
            // Extend in two writes, across clusters.
            IO_File* f = d->openFile("/grown.dat", 4, nullptr, nullptr);
            ASSERT_NE(f, nullptr);
            std::string part1 = pattern(3000, 3), part2 = pattern(9000, 4);
            EXPECT_EQ(f->write(part1.data(), part1.size()), part1.size());
            EXPECT_EQ(f->write(part2.data(), part2.size()), part2.size());
            ASSERT_TRUE(d->closeFile(&f));
            // Truncate an existing file to 0, then rewrite it shorter.
            ASSERT_TRUE(mount.write("/OLD.BIN", "short now"));
            ASSERT_TRUE(mount.write("/gone.txt", "x"));
            ASSERT_TRUE(d->removeFile("/gone.txt"));
            // readme.txt already exists, so an upper-case directory name of the same spelling must
            // fail with EEXIST, showing that names compare without case.
            EXPECT_FALSE(d->makeDirectory("/README.TXT", nullptr));
            EXPECT_EQ(d->errorCode, EEXIST);
            ASSERT_TRUE(d->flush());
        }
        std::string output;
        EXPECT_EQ(fsckFat(image, &output), 0) << output;
        EXPECT_TRUE(sameWithoutCase(mtoolsNames(image, "::/"),
                                    { "OLD.BIN", "New directory", "readme.txt", "EMPTY.TXT",
                                      "Long name one.txt", "Long name two.txt", "grown.dat" }));
        // Without -b, mdir shows the short names, where the two long names sharing a stem must get
        // the ~1 and ~2 tails.
        std::string shortNames = mtoolsRun("mdir", image, "::/");
        EXPECT_NE(shortNames.find("LONGNA~1 TXT"), std::string::npos) << shortNames;
        EXPECT_NE(shortNames.find("LONGNA~2 TXT"), std::string::npos) << shortNames;
        EXPECT_TRUE(fatFileBytes(image, "::/New directory/SUB/Big file.bin") == big);
        EXPECT_EQ(fatFileBytes(image, "::/readme.txt"), "hello");
        EXPECT_EQ(fatFileBytes(image, "::/OLD.BIN"), "short now");
        EXPECT_TRUE(fatFileBytes(image, "::/grown.dat") == pattern(3000, 3) + pattern(9000, 4));

        // Removal of what was made, then fsck again.
        {
            MountedFat mount(image, w.bits);
            FAT_Driver* d = mount.get();
            ASSERT_NE(d, nullptr);
            // A directory that still holds SUB is refused with ENOTEMPTY; removal then has to go
            // file, SUB, then the directory itself.
            EXPECT_FALSE(d->removeDirectory("/New directory"));
            EXPECT_EQ(d->errorCode, ENOTEMPTY);
            ASSERT_TRUE(d->removeFile("/New directory/SUB/Big file.bin"));
            ASSERT_TRUE(d->removeDirectory("/New directory/SUB"));
            ASSERT_TRUE(d->removeDirectory("/New directory"));
            ASSERT_TRUE(d->flush());
        }
        EXPECT_EQ(fsckFat(image, &output), 0) << output;
        // Of the seven root names, only "New directory" is gone, leaving 6.
        EXPECT_EQ(mtoolsNames(image, "::/").size(), 6u);
    }
}

TEST(FAT_Driver, DirectoriesGrowAndTheFixedRootFills)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    // -r 32 fixes the FAT16 root directory at 32 entries.
    ASSERT_TRUE(makeFatImage(image, 16, 16384, "-r 32"));
    {
        MountedFat mount(image, 16);
        FAT_Driver* d = mount.get();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->makeDirectory("/D", nullptr));
        // 300 long names in one directory: several clusters.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(mount.write("/D/A file with a long name " + std::to_string(i), "x"))
                << i << " " << std::hex << d->errorCode;
        // The root holds what the boot sector says: "D" took one slot.
        std::string boot = readBytes(image, 0, 512);
        // Offset 17 of the boot sector is the root entry count; with -r 32 that is 32, so 31 more
        // empty files fit after "D".
        int rootSlots = readLe16((const unsigned char*)boot.data() + 17);
        int made = 0;
        // Writes empty files until one fails; the fixed FAT16 root cannot grow, so the failure
        // must be ENOSPC at exactly rootSlots - 1 files.
        while (mount.write("/F" + std::to_string(made), ""))
            ++made;
        EXPECT_EQ(made, rootSlots - 1);
        EXPECT_EQ(d->errorCode, ENOSPC);
        ASSERT_TRUE(d->flush());
    }
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
    EXPECT_EQ(mtoolsNames(image, "::/D").size(), 300u);
    // The FAT32 root grows too, and its chain is written.
    std::string image32 = scratch.file("v32.img");
    // On FAT32 the root is a cluster chain; with one sector per cluster, 40 long names need
    // several clusters, so the root must grow and its chain be written for fsck to accept it.
    ASSERT_TRUE(makeFatImage(image32, 32, 40960, "-s 1"));
    {
        MountedFat mount(image32, 32);
        ASSERT_NE(mount.get(), nullptr);
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(mount.write("/Root file with a long name " + std::to_string(i), "y"));
        ASSERT_TRUE(mount.get()->flush());
    }
    EXPECT_EQ(fsckFat(image32, &output), 0) << output;
    EXPECT_EQ(mtoolsNames(image32, "::/").size(), 40u);
}

TEST(FAT_Driver, AVolumeLeftDirtyStaysDirty)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384));
    std::string boot = readBytes(image, 0, 512);
    // Offset 14 is the reserved sector count and offset 22 the sectors per FAT, both times 512,
    // giving the byte offsets of the first and second FAT.
    uint64_t fat0 = readLe16((const unsigned char*)boot.data() + 14) * 512ull;
    uint64_t fat1 = fat0 + readLe16((const unsigned char*)boot.data() + 22) * 512ull;
    // Byte 3 is the high byte of FAT16 entry 1, whose top bit is the clean-shutdown flag; 0x7F
    // clears it in both copies, marking the volume dirty.
    fillBytes(image, fat0 + 3, 1, 0x7F);
    fillBytes(image, fat1 + 3, 1, 0x7F);
    {
        MountedFat mount(image, 16);
        ASSERT_NE(mount.get(), nullptr);
        // A dirty volume mounts with a narrower mask than the clean one's 0xBFF.
        EXPECT_EQ(mount.get()->getCapabilities(), 0xBC3u);
        EXPECT_TRUE(mount.get()->flush());
    }
    // After a successful flush the flag must still be clear, and fsck.fat -n reports the dirty
    // volume with exit code 1.
    EXPECT_EQ((uint8_t)readBytes(image, fat0 + 3, 1)[0], 0x7F);
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 1) << output;
}

TEST(FAT_Driver, InformationSectorCountsWhatFsckCounts)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 32, 40960, "-s 1"));
    {
        MountedFat mount(image, 32);
        ASSERT_NE(mount.get(), nullptr);
        ASSERT_TRUE(mount.write("/data.bin", pattern(100000, 5)));
        ASSERT_TRUE(mount.get()->makeDirectory("/dir", nullptr));
        ASSERT_TRUE(mount.get()->flush());
    }
    std::string boot = readBytes(image, 0, 512);
    // Offset 48 is the information sector number and offset 50 the backup boot sector; the copy
    // lies at the same distance past the backup, e.g. info 1 and backup 6 give sector 7.
    uint16_t info = readLe16((const unsigned char*)boot.data() + 48);
    uint16_t backup = readLe16((const unsigned char*)boot.data() + 50);
    std::string sector = readBytes(image, info * 512ull, 512);
    std::string copy = readBytes(image, (backup + info) * 512ull, 512);
    EXPECT_EQ(sector, copy);
    const unsigned char* s = (const unsigned char*)sector.data();
    ASSERT_TRUE(fatInfoSignaturesMatch(s));
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
    // The driver's free count after writing 100000 bytes and a directory must equal what fsck.fat
    // derives from the FAT itself.
    EXPECT_EQ(fatInfoFreeCount(s), fsckUsedClusters(image));
}

TEST(FAT_Driver, DamageGivesItsCodeAndWritesNothing)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384));
    // A file of 3 clusters at cluster 2, then its chain damaged.
    std::string boot = readBytes(image, 0, 512);
    const unsigned char* b = (const unsigned char*)boot.data();
    // Bytes per sector (offset 11) times sectors per cluster (offset 13); the file of three
    // clusters then takes the chain 2, 3, 4 on the fresh volume.
    uint32_t clusterSize = readLe16(b + 11) * b[13];
    ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/A.BIN", clusterSize * 3, 1));
    uint64_t fat0 = readLe16(b + 14) * 512ull;
    uint64_t fat1 = fat0 + readLe16(b + 22) * 512ull;
    // The first MiB, which holds the boot sector and both FATs, is saved so each case starts from
    // the undamaged image instead of stacking damage.
    std::string pristine = readBytes(image, 0, 1 << 20);
    // {FAT entry, value, both copies, code on open or read, why}
    static const struct { uint32_t entry; uint16_t value; bool both; int code; const char* why; } cases[] = {
        { 3, 2, true, kFatLoopInChain, "loop back to the first cluster" },
        { 3, 0xFFF7, true, kFatBadClusterInChain, "bad cluster in the chain" },
        { 3, 0xFFFF, true, kFatInvalidChain, "chain shorter than the size" },
        { 4, 5, true, kFatInvalidChain, "chain longer than the size" },
        { 3, 0xFFF0, true, kFatInvalidCluster, "value past the last cluster" },
        { 3, 9, false, kFatUnequalFats, "copies differ" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            FILE* f = fopen(image.c_str(), "r+b");
            // Writing from offset 0 over the existing file puts the saved MiB back without
            // truncating the rest.
            fwrite(pristine.data(), 1, pristine.size(), f);
            fclose(f);
        }
        unsigned char value[2] = { (unsigned char)c.value, (unsigned char)(c.value >> 8) };
        for (uint64_t fat : { fat0, fat1 }) {
            // For the unequal case only the first FAT is changed, so the two copies differ.
            if (fat == fat1 && !c.both)
                break;
            FILE* f = fopen(image.c_str(), "r+b");
            // FAT16 entries are two bytes each, little-endian, so entry n lies at fat + 2n.
            fseek(f, (long)(fat + 2 * c.entry), SEEK_SET);
            fwrite(value, 1, 2, f);
            if (c.entry == 4) {   // the former end of chain becomes a link
                fseek(f, (long)(fat + 2 * 5), SEEK_SET);
                unsigned char end[2] = { 0xFF, 0xFF };
                fwrite(end, 1, 2, f);
            }
            fclose(f);
        }
        // Snapshot after the damage, so the final check shows the driver wrote nothing, even on
        // flush.
        std::string before = readBytes(image, 0, 1 << 20);
        {
            MountedFat mount(image, 16);
            // Unequal copies stop the mount itself, so there is no file to read; continue skips
            // the byte comparison after the block.
            if (c.code == kFatUnequalFats) {
                // The first window holds the clean bit: the mount itself
                // stops there.
                EXPECT_EQ(mount.get(), nullptr);
                EXPECT_EQ(mount.error(), c.code);
                continue;
            }
            ASSERT_NE(mount.get(), nullptr);
            bool ok = true;
            // Following the damaged chain must fail, leaving the case's code on the driver.
            mount.read("/A.BIN", &ok);
            EXPECT_FALSE(ok);
            EXPECT_EQ(mount.get()->errorCode, c.code) << std::hex << mount.get()->errorCode;
            EXPECT_TRUE(mount.get()->flush());
        }
        EXPECT_TRUE(readBytes(image, 0, 1 << 20) == before);
    }
}

TEST(FAT_Driver, MountRefusesWhatIsNoFatOfItsWidth)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384, "-n LABEL16"));
    {
        // A FAT16 boot sector must be refused both as FAT32 and as FAT12, each with the invalid
        // boot sector code.
        MountedFat wrong(image, 32);
        EXPECT_EQ(wrong.get(), nullptr);
        EXPECT_EQ(wrong.error(), kFatInvalidBootSector);
        MountedFat wrong12(image, 12);
        EXPECT_EQ(wrong12.get(), nullptr);
        EXPECT_EQ(wrong12.error(), kFatInvalidBootSector);
    }
    {
        MountedFat mount(image, 16);
        ASSERT_NE(mount.get(), nullptr);
        char* name = mount.get()->getVolumeName("/");
        EXPECT_STREQ(name, "LABEL16");
        free(name);
    }
    {
        // The third argument gives a read-only mount, whose mask differs again from the writable
        // one.
        MountedFat readOnly(image, 16, true);
        ASSERT_NE(readOnly.get(), nullptr);
        EXPECT_EQ(readOnly.get()->getCapabilities(), 0xBC1u);
    }
    // Offset 21 is the boot sector's media descriptor; 0xF5 is not one of the values FAT allows
    // there, so mounting must fail.
    fillBytes(image, 21, 1, 0xF5);   // no media byte of FAT
    MountedFat badMedia(image, 16);
    EXPECT_EQ(badMedia.get(), nullptr);
    EXPECT_EQ(badMedia.error(), kFatInvalidBootSector);
}
