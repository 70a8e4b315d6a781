// Directory changes through the driver, checked on the disk's own slots:
// end marks on removal, wanted short names, refused names, rights, and
// listings under both name modes.
#include "filesystems/fat/FAT_Repertoire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatInfoSector.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/MountedFat.h"
#include "support/TestPaths.h"

namespace {

// The first bytes of the FAT16 root's slots, from the image.
std::string rootMarks(const std::string& image, int count)
{
    std::string boot = readBytes(image, 0, 512);
    const unsigned char* b = (const unsigned char*)boot.data();
    // Finds the FAT16 root's byte offset as (reserved sectors at offset 14 + FAT count at 16 ×
    // sectors per FAT at 22) × 512, taking sectors as 512 bytes. For example, 4 reserved sectors
    // and 2 FATs of 32 sectors put the root at (4 + 64) × 512 = 34816.
    uint64_t root = (readLe16(b + 14) + (uint64_t)b[16] * readLe16(b + 22)) * 512;
    std::string slots = readBytes(image, root, (size_t)count * 32);
    std::string marks;
    // Keeps only byte 0 of each 32-byte slot. Under the FAT rules 0xE5 there marks a freed slot
    // and 0 marks the end of the directory.
    for (int i = 0; i < count; ++i)
        marks += slots[(size_t)i * 32];
    return marks;
}

}  // namespace

TEST(FAT_Repertoire, RemovalEndsTheDirectoryOnlyAtItsEnd)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    // The inner block ends the mount's scope before fsck.fat reads the image at the end of the
    // test.
    ASSERT_TRUE(makeFatImage(image, 16, 16384));
    {
        MountedFat mount(image, 16);
        ASSERT_NE(mount.get(), nullptr);
        // A name that is not a valid 8.3 name needs a long-name slot before its short slot. A name
        // of up to 13 characters fits one long-name slot, so each such file here takes two slots.
        ASSERT_TRUE(mount.write("/first file", "1"));    // slots 1-2
        ASSERT_TRUE(mount.write("/SECOND.TXT", "2"));         // slot 3
        ASSERT_TRUE(mount.write("/last file", "3"));     // slots 4-5
        // Index 5 is the slot right after the five used ones and must already hold the end mark 0.
        EXPECT_EQ(rootMarks(image, 6).substr(5), std::string(1, '\0'));
        // Removing the first file frees its two slots with 0xE5 because SECOND.TXT still follows.
        // Removing the last file leaves slot 2 as the final entry, so its slots get the end mark 0
        // instead.
        ASSERT_TRUE(mount.get()->removeFile("/first file"));
        ASSERT_TRUE(mount.get()->removeFile("/last file"));
        std::string marks = rootMarks(image, 6);
        EXPECT_EQ((uint8_t)marks[0], 0xE5);
        EXPECT_EQ((uint8_t)marks[1], 0xE5);
        EXPECT_EQ(marks[2], 'S');
        EXPECT_EQ(marks[3], '\0');
        EXPECT_EQ(marks[4], '\0');
        // The freed gap takes the next name of its size.
        ASSERT_TRUE(mount.write("/other one", "4"));
        // "/other one" also needs a long-name slot plus a short slot, so it fills the two-slot gap
        // at slots 0-1 and slot 0 is no longer 0xE5.
        EXPECT_NE((uint8_t)rootMarks(image, 1)[0], 0xE5);
        // Flushing inside the scope is asserted so that everything written reaches the image
        // before fsck.fat checks it.
        ASSERT_TRUE(mount.get()->flush());
    }
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
}

TEST(FAT_Repertoire, NamesRefusedAndShortNamesWanted)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    // A FAT32 image of 40960 KiB; "-s 1" is passed to mkfs.fat for one sector per cluster.
    ASSERT_TRUE(makeFatImage(image, 32, 40960, "-s 1"));
    {
        MountedFat mount(image, 32);
        FAT_Driver* d = mount.get();
        ASSERT_NE(d, nullptr);
        // Each name must fail at open with kIoInvalidName: a reserved device name with or without
        // an extension, a wildcard, a trailing dot and a leading space. errorCode is read right
        // after each failed call.
        static const struct { const char* name; int code; } refused[] = {
            { "/CON", kIoInvalidName }, { "/con.txt", kIoInvalidName }, { "/a*b", kIoInvalidName },
            { "/trailing.", kIoInvalidName }, { "/ lead", kIoInvalidName },
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.name);
            IO_File* f = d->openFile(c.name, 4, nullptr, nullptr);
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(d->errorCode, c.code);
        }
        // The fifth argument is the wanted short name; the mdir listing after the mount must show
        // it as "WANTED   DOC".
        IO_File* f = d->openFile("/A long name.document", 4, nullptr, nullptr, "wanted.doc");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(d->closeFile(&f));
        // The third argument of makeDirectory is the wanted short name, so the listing must show
        // MYDIR as a directory.
        ASSERT_TRUE(d->makeDirectory("/A long directory", nullptr, "MYDIR"));
        // A wanted name already taken falls back to a made one.
        f = d->openFile("/Another long name.doc", 4, nullptr, nullptr, "WANTED.DOC");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(d->closeFile(&f));
        // Twice the same open entry.
        ASSERT_TRUE(mount.write("/readme.txt", "x"));
        // The upper-case spelling finds the entry written in lower case. While this handle is
        // open, a second open of the same entry under another spelling must fail with
        // kIoAlreadyOpen.
        IO_File* once = d->openFile("/README.TXT", 1, nullptr, nullptr);
        ASSERT_NE(once, nullptr);
        EXPECT_EQ(d->openFile("/readme.txt", 0, nullptr, nullptr), nullptr);
        EXPECT_EQ(d->errorCode, kIoAlreadyOpen);
        ASSERT_TRUE(d->closeFile(&once));
        ASSERT_TRUE(d->flush());
    }
    // mdir prints base name and extension in padded columns, hence the runs of spaces in the
    // searched strings.
    std::string listing = mtoolsRun("mdir", image, "::/");
    EXPECT_NE(listing.find("WANTED   DOC"), std::string::npos) << listing;
    EXPECT_NE(listing.find("MYDIR        <DIR>"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ANOTHE~1 DOC"), std::string::npos) << listing;
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
}

TEST(FAT_Repertoire, ListingsFollowTheNameMode)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    // A 1440 KiB FAT12 image. mtools puts both files before the driver mounts it, so their slot
    // order is the order the listings expect.
    ASSERT_TRUE(makeFatImage(image, 12, 1440));
    ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/Long name.text", 5, 1));
    ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/SHORT.TXT", 5, 2));
    MountedFat mount(image, 12);
    FAT_Driver* d = mount.get();
    ASSERT_NE(d, nullptr);
    // With long names on, the file lists by its long name; with them off, by the alias mtools
    // made. SHORT.TXT reads the same in both modes.
    EXPECT_EQ(mount.list("/"), (std::vector<std::string>{ "Long name.text", "SHORT.TXT" }));
    d->setLongNames(false);
    EXPECT_EQ(mount.list("/"), (std::vector<std::string>{ "LONGNA~1.TEX", "SHORT.TXT" }));
    // Long names are turned back on before the lookups below, which use the long name.
    d->setLongNames(true);
    // ".." of the root is the root.
    IO_DirEntry::T_FileType type = IO_DirEntry::kFileOther;
    // getFileType must resolve "/.." to a directory. The root's directory handle must also yield a
    // ".." entry, with identifier 0.
    EXPECT_TRUE(d->getFileType("/..", &type));
    EXPECT_EQ(type, IO_DirEntry::kFileDirectory);
    IO_Dir* root = d->openDirectory("/");
    ASSERT_NE(root, nullptr);
    IO_DirEntry* dotDot = root->findEntry("..");
    ASSERT_NE(dotDot, nullptr);
    EXPECT_EQ(dotDot->identifier, 0u);
    // findEntry hands back an entry the caller deletes.
    delete dotDot;
    // The lookup ignores case: "long NAME.text" must find "Long name.text".
    IO_DirEntry* entry = root->findEntry("long NAME.text");
    ASSERT_NE(entry, nullptr);
    // getShortName returns a string that the caller frees with free; here it is the 8.3 alias of
    // the long name.
    char* alias = root->getShortName(entry);
    EXPECT_STREQ(alias, "LONGNA~1.TEX");
    free(alias);
    delete entry;
    d->closeDirectory(&root);
}

// mtools stores a lower-case name that fits 8.3 as a short entry with
// case flags, as Windows does: the names read as mdir shows them, are
// found under either case, and keep their flags when written into.
TEST(FAT_Repertoire, LowerCaseShortNamesReadAsMtoolsShowsThem)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 12, 1440));
    bool made = false;
    // mmd reports success through made. docs is made before any file, so it lists first in the
    // root.
    mtoolsRun("mmd", image, "::/docs", &made);
    ASSERT_TRUE(made);
    static const char* const kNames[] = { "readme.txt", "LOWEXT.txt", "lowbase.TXT",
                                          "MixedCase.txt", "docs/notes.md" };
    // Each file's text is its own name, so a later read shows which entry a lookup reached.
    for (const char* name : kNames)
        ASSERT_TRUE(putFatText(image, scratch.file("f"), std::string("::/") + name, name));
    // mdir -b: "::/readme.txt", "::/docs/" ...
    auto mtoolsNames = [&](const std::string& directory) {
        std::vector<std::string> names;
        std::string listing = mtoolsRun("mdir", image, "-b ::" + directory);
        std::string prefix = "::" + directory + (directory == "/" ? "" : "/");
        size_t at = 0;
        while (at < listing.size()) {
            size_t end = listing.find('\n', at);
            // The last line may have no newline; end is then npos and substr takes the rest of the
            // text.
            std::string line = listing.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? listing.size() : end + 1;
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            line = line.substr(prefix.size());
            if (!line.empty() && line.back() == '/')
                line.pop_back();
            if (!line.empty() && line.find('/') == std::string::npos)
                names.push_back(line);
        }
        return names;
    };
    std::vector<std::string> root = mtoolsNames("/");
    ASSERT_EQ(root, (std::vector<std::string>{ "docs", "readme.txt", "LOWEXT.txt", "lowbase.TXT",
                                               "MixedCase.txt" }));
    {
        MountedFat mount(image, 12);
        FAT_Driver* d = mount.get();
        ASSERT_NE(d, nullptr);
        // The driver must list the same names in the same order as mtools, in the root and in
        // docs.
        EXPECT_EQ(mount.list("/"), root);
        EXPECT_EQ(mount.list("/docs"), mtoolsNames("/docs"));
        d->setLongNames(false);
        // In short-name mode only MixedCase.txt turns into its alias. The other names are short
        // entries whose case flags read as one case per base or extension, which cannot hold a mix
        // within one part.
        EXPECT_EQ(mount.list("/"), (std::vector<std::string>{ "docs", "readme.txt", "LOWEXT.txt",
                                                              "lowbase.TXT", "MIXEDC~1.TXT" }));
        d->setLongNames(true);
        // Each path must read the file whose text is given. The file must be reached under any
        // case of its stored name, including through a directory spelled DOCS.
        static const struct { const char* path; const char* content; } lookups[] = {
            { "/readme.txt", "readme.txt" }, { "/README.TXT", "readme.txt" },
            { "/lowext.TXT", "LOWEXT.txt" }, { "/DOCS/notes.md", "docs/notes.md" },
        };
        for (const auto& c : lookups) {
            SCOPED_TRACE(c.path);
            bool ok = false;
            EXPECT_EQ(mount.read(c.path, &ok), c.content);
            EXPECT_TRUE(ok);
        }
        // Written into, renamed by nothing: the rewritten entry keeps its
        // flags; new names are made as ever.
        ASSERT_TRUE(mount.write("/docs/notes.md", "rewritten"));
        // added.txt and ADDED2.TXT are new names made by the driver, and mtools must list them
        // back as spelled.
        ASSERT_TRUE(mount.write("/docs/added.txt", "added"));
        ASSERT_TRUE(mount.write("/docs/ADDED2.TXT", "added2"));
        // Removing readme.txt moves LOWEXT.txt to index 1 of the root listing, right after docs.
        ASSERT_TRUE(d->removeFile("/readme.txt"));
        ASSERT_TRUE(d->flush());
    }
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
    // notes.md must keep its place and its lower case after the rewrite, followed by the two new
    // names in creation order.
    EXPECT_EQ(mtoolsNames("/docs"),
              (std::vector<std::string>{ "notes.md", "added.txt", "ADDED2.TXT" }));
    EXPECT_EQ(fatFileBytes(image, "::/docs/notes.md"), "rewritten");
    EXPECT_EQ(mtoolsNames("/")[1], "LOWEXT.txt");
}

TEST(FAT_Repertoire, RightsReachTheAttributes)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384));
    {
        MountedFat mount(image, 16);
        FAT_Driver* d = mount.get();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(mount.write("/file.txt", "x"));
        ASSERT_TRUE(d->makeDirectory("/dir", nullptr));
        IO_FileRights rights;
        // The arguments are read-only, hidden, system and archive, in the order getDos returns
        // them. Here read-only and hidden are set; system and archive are cleared.
        rights.initDos(true, true, false, false);
        ASSERT_TRUE(d->setRights("/file.txt", &rights));
        // The change must land on dir's slot in the root, which mattrib checks below.
        ASSERT_TRUE(d->setRights("/dir/.", &rights));   // the parent's entry of dir
        IO_FileRights* back = d->getRights("/file.txt");
        ASSERT_NE(back, nullptr);
        // Each flag starts at the opposite of its expected value, so only a value written by
        // getDos can pass.
        bool readOnly = false, hidden = false, system = true, archive = true;
        back->getDos(&readOnly, &hidden, &system, &archive);
        EXPECT_TRUE(readOnly && hidden && !system && !archive);
        // getRights returns an object the caller deletes.
        delete back;
        ASSERT_TRUE(d->flush());
    }
    // mattrib shows the attributes as columns "A S H R" before the name.
    std::string attributes = mtoolsRun("mattrib", image, "::/file.txt ::/dir");
    // The file must show only H and R. The directory, given the same rights, must show H alone.
    EXPECT_NE(attributes.find("      HR     ::/file.txt"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("      H      ::/dir"), std::string::npos) << attributes;
    std::string output;
    EXPECT_EQ(fsckFat(image, &output), 0) << output;
}

TEST(FAT_Repertoire, BrokenInformationSectorKeepsTheVolumeDirty)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 32, 40960, "-s 1"));
    // Zeroing this byte makes the information sector fail validation, while the rest of the volume
    // stays sound.
    fillBytes(image, 512, 1, 0x00);   // the information sector's lead signature
    {
        MountedFat mount(image, 32);
        ASSERT_NE(mount.get(), nullptr);
        ASSERT_TRUE(mount.write("/a.txt", "a"));
        // The write itself succeeds; only the flush fails, and it must report
        // kFatInvalidInfoSector.
        EXPECT_FALSE(mount.get()->flush());
        EXPECT_EQ(mount.get()->errorCode, kFatInvalidInfoSector);
        // The driver's capability mask must still equal this exact value after the failed flush.
        EXPECT_EQ(mount.get()->getCapabilities(), 0xBC3u);
    }
    std::string boot = readBytes(image, 0, 512);
    // The first FAT starts after the reserved sectors (offset 14) of 512 bytes each. Byte 7 is the
    // top byte of FAT32 entry 1, and its 0x08 bit is the clean-shutdown flag, so it must stay
    // clear after the failed flush.
    uint64_t fat0 = readLe16((const unsigned char*)boot.data() + 14) * 512ull;
    EXPECT_EQ((uint8_t)readBytes(image, fat0 + 7, 1)[0] & 0x08, 0);   // clean bit still clear
}

TEST(FAT_Repertoire, CrossLinkedChainsDoNotCrash)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    // One 512-byte sector per cluster, so each 1024-byte file takes two clusters: A gets 2-3 and B
    // gets 4-5, as noted.
    ASSERT_TRUE(makeFatImage(image, 16, 16384, "-s 1"));
    ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/A.BIN", 1024, 1));   // 2-3
    ASSERT_TRUE(putFatFile(image, scratch.file("f"), "::/B.BIN", 1024, 2));   // 4-5
    std::string boot = readBytes(image, 0, 512);
    const unsigned char* b = (const unsigned char*)boot.data();
    uint64_t fat0 = readLe16(b + 14) * 512ull;
    // The second FAT follows the first, one FAT size (offset 22) in sectors later.
    uint64_t fat1 = fat0 + readLe16(b + 22) * 512ull;
    // FAT16 entries are two little-endian bytes, so entry 2 sits at bytes 4-5. Writing 5 and 0
    // turns A's chain into 2 -> 5, joining B's chain. Both copies are patched, so no intact copy
    // remains to fall back on.
    for (uint64_t fat : { fat0, fat1 }) {   // A: 2 -> 5, shared with B
        fillBytes(image, fat + 4, 1, 5);
        fillBytes(image, fat + 5, 1, 0);
    }
    MountedFat mount(image, 16);
    ASSERT_NE(mount.get(), nullptr);
    bool ok = false;
    // Only the success of the reads is checked. Their data and the results of the removals and the
    // flush are left unchecked, since the test asks only that nothing crashes.
    mount.read("/A.BIN", &ok);
    EXPECT_TRUE(ok);
    mount.read("/B.BIN", &ok);
    EXPECT_TRUE(ok);
    mount.get()->removeFile("/A.BIN");
    mount.get()->removeFile("/B.BIN");
    mount.get()->flush();
}
