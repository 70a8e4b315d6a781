// NTFS directories on an image that ntfs-3g filled: listings against
// ntfsls, lookups by name with POSIX, Win32 and DOS names, DOS aliases,
// DOS attributes judged by ntfsinfo, and indexes damaged byte by byte.
#include "filesystems/ntfs/NTFS_Repertoire.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_EntreeIndex.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_FileRights.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// The names a walk of the directory gives, "." and ".." left out.
std::vector<std::string> listNames(NTFS_Driver* driver, const std::string& path)
{
    std::vector<std::string> names;
    // On failure openDirectory returns null and leaves the reason in errorCode, which the message
    // prints.
    IO_Dir* directory = driver->openDirectory(path.c_str());
    EXPECT_NE(nullptr, directory) << path << " " << std::hex << driver->errorCode;
    if (directory == nullptr)
        return names;
    IO_DirIterator* walk = directory->openIterator();
    for (IO_DirEntry* entry = walk->next(); entry != nullptr; entry = walk->next()) {
        std::string name = entry->name;
        if (name != "." && name != "..")
            names.push_back(name);
        // Each entry returned by next() belongs to the caller.
        delete entry;
    }
    delete walk;
    driver->closeDirectory(&directory);
    // The names are sorted so that they compare equal to the sorted ntfsls list whatever the index
    // order.
    std::sort(names.begin(), names.end());
    return names;
}

uint64_t recordIn(const std::string& image, const std::string& directory, const std::string& name)
{
    // ntfsls with -i prints each entry's record number before its name, with -a it lists every
    // entry, and -p picks the directory to list.
    std::string listing = commandOutput(findTool("ntfsls") + " -i -a -p " + shellQuote(directory) +
                                        " " + shellQuote(image) + " 2>/dev/null");
    // Searching for the name framed by a space and a newline matches it only as the end of a line,
    // so "name.txt" does not match "Name.txt" or a longer name.
    size_t at = listing.find(" " + name + "\n");
    // UINT64_MAX marks a name that ntfsls did not list.
    if (at == std::string::npos)
        return UINT64_MAX;
    size_t start = listing.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    // strtoull reads the record number at the start of that line and stops at the space.
    return strtoull(listing.c_str() + start, nullptr, 10);
}

}  // namespace

TEST_F(NtfsDirectoriesVolume, ListsEveryDirectoryAsNtfslsDoes)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed) << std::hex << mount.code();
    // The lookups and listings below depend on long names being on.
    ASSERT_TRUE(mount.driver->longNames);
    for (const char* path : { "/", "/big", "/case", "/deep", "/deep/one/two/three/four/five",
                              "/links", "/links/other" }) {
        SCOPED_TRACE(path);
        std::vector<std::string> expected = ntfsList(image, path);
        // ntfsls hides the system files of the root by itself.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, listNames(mount.driver, path));
    }
    // Three hundred files and random.bin.
    EXPECT_EQ(301u, listNames(mount.driver, "/big").size());
}

TEST_F(NtfsDirectoriesVolume, StartsWithDotEntriesAndHidesSystemFiles)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    // Record 5 is the root directory in NTFS.
    Repertoire_Driver* root = mount.driver->openDirectoryById(5);
    ASSERT_NE(nullptr, root);
    uint64_t cursor = 0;
    IO_DirEntry* dot = root->getEntry(cursor);
    ASSERT_NE(nullptr, dot);
    EXPECT_STREQ(".", dot->name);
    EXPECT_EQ(5u, dot->identifier);
    EXPECT_EQ(IO_DirEntry::kFileDirectory, dot->type);
    EXPECT_NE(0u, dot->modificationTime);
    // The cursor is set explicitly before each call rather than relying on what getEntry leaves in
    // it.
    cursor = 1;
    IO_DirEntry* parent = root->getEntry(cursor);
    ASSERT_NE(nullptr, parent);
    EXPECT_STREQ("..", parent->name);
    EXPECT_EQ(5u, parent->identifier);
    // The root is its own parent: its own times, not an empty date.
    EXPECT_EQ(dot->modificationTime, parent->modificationTime);
    delete parent;
    delete dot;
    // From cursor 2 on, every entry must have a record number above 15, so none of the reserved
    // records 0 to 15 is listed.
    for (cursor = 2;; ++cursor) {
        IO_DirEntry* entry = root->getEntry(cursor);
        if (entry == nullptr)
            break;
        EXPECT_GT(entry->identifier, 15u) << entry->name;
        delete entry;
    }
    // Seven names and the DOS alias, and the two dot entries.
    EXPECT_EQ(10u, root->getEntryCount());
    EXPECT_FALSE(root->isEmpty());
    mount.driver->closeDriverDirectory(&root);
}

// A subdirectory's ".." is its parent's "." under another name: same
// record, times and attributes, never an empty date.
TEST_F(NtfsDirectoriesVolume, ParentEntryCarriesTheParentsTimes)
{
    static const struct { const char* directory; const char* parent; } cases[] = {
        { "/deep", "/" },
        { "/deep/one/two", "/deep/one" },
        { "/links/other", "/links" },
    };
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        // Both directories are opened on the same mount, so their "." and ".." entries come from
        // the same volume state.
        IO_Dir* child = mount.driver->openDirectory(c.directory);
        IO_Dir* parent = mount.driver->openDirectory(c.parent);
        ASSERT_NE(nullptr, child);
        ASSERT_NE(nullptr, parent);
        IO_DirEntry* dotDot = child->findEntry("..");
        IO_DirEntry* dot = parent->findEntry(".");
        ASSERT_NE(nullptr, dotDot);
        ASSERT_NE(nullptr, dot);
        // A subdirectory's ".." must name the same record as its parent's ".".
        EXPECT_EQ(dot->identifier, dotDot->identifier);
        EXPECT_NE(0u, dotDot->modificationTime);
        EXPECT_EQ(dot->modificationTime, dotDot->modificationTime);
        EXPECT_EQ(dot->rights.unixMode, dotDot->rights.unixMode);
        EXPECT_EQ(dot->rights.hidden, dotDot->rights.hidden);
        EXPECT_EQ(dot->rights.system, dotDot->rights.system);
        // None of these lookups may leave an error code behind.
        EXPECT_EQ(0, mount.driver->errorCode);
        delete dot;
        delete dotDot;
        mount.driver->closeDirectory(&parent);
        mount.driver->closeDirectory(&child);
    }
}

TEST_F(NtfsDirectoriesVolume, LooksNamesUpByTheirNamespaceRules)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    // The expected record numbers come from ntfsls, independently of the driver under test.
    uint64_t upper = recordIn(image, "/case", "Name.txt");
    uint64_t lower = recordIn(image, "/case", "name.txt");
    uint64_t single = recordIn(image, "/case", "Single.TXT");
    uint64_t longName = recordIn(image, "/", "LongFileName.txt");
    // The two case twins must be distinct records, or the ambiguity cases below would prove
    // nothing.
    ASSERT_NE(upper, lower);
    static const struct {
        const char* directory;
        const char* name;
        int which;   // 0 upper, 1 lower, 2 single, 3 long name, 4 root, -1 none
    } cases[] = {
        { "/case", "Name.txt", 0 },          // exact POSIX names, with a case twin
        { "/case", "name.txt", 1 },
        { "/case", "NAME.TXT", -1 },         // two POSIX candidates: ambiguous
        { "/case", "nAme.txt", -1 },
        { "/case", "single.txt", 2 },        // one POSIX candidate
        { "/case", "SINGLE.TXT", 2 },
        { "/", "longfilename.TXT", 3 },      // Win32 without case
        { "/", "LONGFI~1.TXT", 3 },          // DOS alias
        { "/", "longfi~1.txt", 3 },
        { "/", "..", 4 },                    // the root is its own parent
        { "/", "missing.txt", -1 },
        { "/case", "Name.tx", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " " + c.name);
        IO_Dir* directory = mount.driver->openDirectory(c.directory);
        ASSERT_NE(nullptr, directory);
        IO_DirEntry* entry = directory->findEntry(c.name);
        if (c.which < 0) {
            EXPECT_EQ(nullptr, entry);
            // A missing name and an ambiguous one both give null with ENOENT.
            EXPECT_EQ(ENOENT, mount.driver->errorCode);
        } else {
            ASSERT_NE(nullptr, entry);
            // The table is indexed by which; 5 stands for the root directory's record.
            const uint64_t expected[] = { upper, lower, single, longName, 5 };
            EXPECT_EQ(expected[c.which], entry->identifier);
        }
        delete entry;
        mount.driver->closeDirectory(&directory);
    }
}

TEST_F(NtfsDirectoriesVolume, PairsTheDosAliasWithItsLongName)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    Repertoire_Driver* root = mount.driver->openDirectoryById(5);
    ASSERT_NE(nullptr, root);
    int aliases = 0;
    IO_DirEntry* longEntry = nullptr;
    // Cursor 2 skips the "." and ".." entries.
    for (uint64_t cursor = 2;; ++cursor) {
        IO_DirEntry* entry = root->getEntry(cursor);
        if (entry == nullptr)
            break;
        if (root->isAliasEntry(cursor)) {
            ++aliases;
            EXPECT_STREQ("LONGFI~1.TXT", entry->name);
            EXPECT_EQ(0, entry->longName);
        }
        if (strcmp(entry->name, "LongFileName.txt") == 0)
            longEntry = entry->clone();
        delete entry;
    }
    EXPECT_EQ(1, aliases);
    ASSERT_NE(nullptr, longEntry);
    EXPECT_EQ(1, longEntry->longName);
    // getShortName returns a string that the caller releases with free.
    char* shortName = root->getShortName(longEntry);
    EXPECT_STREQ("LONGFI~1.TXT", shortName);
    free(shortName);
    delete longEntry;
    // A POSIX name has no DOS twin.
    IO_DirEntry* small = root->findEntry("small.txt");
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(nullptr, root->getShortName(small));
    delete small;
    mount.driver->closeDriverDirectory(&root);
}

TEST_F(NtfsDirectoriesVolume, SetsDosAttributesOfFilesAndDirectories)
{
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed) << std::hex << mount.code();
        IO_FileRights hiddenReadOnly;
        // initDos is assumed to take its flags in the order getDos returns them, so this sets
        // read-only, hidden and archive.
        hiddenReadOnly.initDos(true, true, false, true);
        ASSERT_TRUE(mount.driver->setRights("/small.txt", &hiddenReadOnly))
            << std::hex << mount.driver->errorCode;
        IO_FileRights system;
        system.initDos(false, false, true, false);
        ASSERT_TRUE(mount.driver->setRights("/deep", &system)) << std::hex
                                                               << mount.driver->errorCode;
        IO_FileRights* read = mount.driver->getRights("/small.txt");
        ASSERT_NE(nullptr, read);
        bool readOnly = false, hidden = false, isSystem = false, archive = false;
        read->getDos(&readOnly, &hidden, &isSystem, &archive);
        EXPECT_TRUE(readOnly && hidden && !isSystem);
        delete read;
        // The flush must come before the mount ends, so the external tools below see the new
        // attributes.
        ASSERT_TRUE(mount.driver->flush()) << std::hex << mount.driver->errorCode;
    }
    for (const auto& section : ntfsInfo(image, "/small.txt", false))
        if (section.kind == "$STANDARD_INFORMATION" || section.kind == "$FILE_NAME") {
            // The mask 0x27 keeps the read-only (0x01), hidden (0x02), system (0x04) and archive
            // (0x20) flags, and 0x23 is 0x01 + 0x02 + 0x20. Both $STANDARD_INFORMATION and
            // $FILE_NAME must carry them.
            EXPECT_EQ(0x23u, section.attributes & 0x27) << section.kind;
        }
    for (const auto& section : ntfsInfo(image, "/deep", false))
        if (section.kind == "$STANDARD_INFORMATION" || section.kind == "$FILE_NAME") {
            // The system attribute alone replaces the previous flags of /deep, so its archive flag
            // ends up cleared.
            EXPECT_EQ(0x04u, section.attributes & 0x27) << section.kind;
        }
    // The root's index entries follow.
    bool smallSeen = false, deepSeen = false;
    for (const auto& section : ntfsInfo(image, "/", true)) {
        if (section.kind != "entry")
            continue;
        if (section.name == "small.txt") {
            smallSeen = true;
            EXPECT_EQ(0x23u, section.attributes & 0x27);
        }
        if (section.name == "deep") {
            deepSeen = true;
            EXPECT_EQ(0x04u, section.attributes & 0x27);
            // The directory flag 0x10000000 must survive on the index entry of /deep.
            EXPECT_NE(0u, section.attributes & 0x10000000);
        }
    }
    EXPECT_TRUE(smallSeen && deepSeen);
    expectConsistent(image);
}

TEST_F(NtfsDirectoriesVolume, RefusesWhatIsNotADirectory)
{
    NtfsMount mount(image, 512, true);
    ASSERT_FALSE(mount.failed);
    uint64_t file = recordIn(image, "/", "small.txt");
    // A file's record and a path to the same file are both refused with ENOTDIR.
    EXPECT_EQ(nullptr, mount.driver->openDirectoryById(file));
    EXPECT_EQ(ENOTDIR, mount.driver->errorCode);
    EXPECT_EQ(nullptr, mount.driver->openDirectory("/small.txt"));
    EXPECT_EQ(ENOTDIR, mount.driver->errorCode);
}

// Index entries are parsed from untrusted bytes: each damage of the table
// gives its code and reads nothing past the entry.
TEST(NtfsIndexEntries, CheckEveryEntryBound)
{
    // The lambda builds an index entry: the record reference 77 in bytes 0 to 7, the entry length
    // at 8, the flags at 12 when there is room, the name length at byte 80, and the name's UTF-16
    // low bytes set to 'a' from offset 82.
    auto entry = [](size_t length, uint32_t flags, uint8_t nameLength) {
        std::string bytes(length, '\0');
        unsigned char* p = reinterpret_cast<unsigned char*>(&bytes[0]);
        writeLe64(p, 77);
        writeLe16(p + 8, uint16_t(length));
        if (length >= 16)
            writeLe32(p + 12, flags);
        if (length > 80)
            p[80] = nameLength;
        for (size_t i = 82; i + 1 < length; i += 2)
            p[i] = 'a';
        return bytes;
    };
    // The 16-byte entry with flag 0x02 is the last entry that closes the table.
    const std::string last = entry(16, 0x02, 0);
    static const struct {
        const char* what;
        size_t length;
        uint8_t nameLength;
        bool extraLast;
        bool ok;
    } cases[] = {
        { "usable entry", 96, 3, true, true },
        { "name up to the end", 88, 3, true, true },
        { "name past the end", 88, 4, true, false },
        { "longest name past a short entry", 96, 255, true, false },
        { "entry under 82 bytes", 80, 0, true, false },
        { "no last entry", 88, 3, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = entry(c.length, 0, c.nameLength);
        // The length is rounded up to a multiple of 8, for example 90 to 96; every length in the
        // table is already one, so only the padding rule is kept.
        bytes.resize((bytes.size() + 7) & ~size_t(7), '\0');
        if (c.extraLast)
            bytes += last;
        NTFS_Driver* driver = nullptr;
        NTFS_EntreeIndex::T_Entries entries;
        // The driver is only told the code: a bare object over no support.
        bool failed = false;
        // The driver is built over null support with the third argument true; its only use here is
        // to receive errorCode.
        driver = new NTFS_Driver(nullptr, &failed, true);
        driver->errorCode = 0;
        bool ok = NTFS_EntreeIndex::readEntries(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), driver, entries);
        EXPECT_EQ(c.ok, ok);
        if (ok) {
            ASSERT_EQ(2u, entries.getSize());
            EXPECT_EQ(77u, entries[0]->getRecordNumber());
            EXPECT_STREQ("aaa", entries[0]->getName());
            EXPECT_TRUE(entries[1]->isLast());
        } else {
            EXPECT_EQ(kNtfsBadIndexEntry, driver->errorCode);
        }
        delete driver;
    }
    // A last entry may be as short as its header.
    NTFS_EntreeIndex shortLast(reinterpret_cast<const unsigned char*>(last.data()), 16, nullptr);
    EXPECT_FALSE(shortLast.isUsable());
    EXPECT_EQ(nullptr, shortLast.getName());
}

namespace {

std::string u16(uint16_t v)
{
    // The two bytes are written little-endian, low byte first: 0xBEEF gives EF then BE.
    return std::string{ char(v), char(v >> 8) };
}

std::string u32(uint32_t v)
{
    return u16(uint16_t(v)) + u16(uint16_t(v >> 16));
}

// Where the first index record of a directory lies in the image: the
// first run of its $INDEX_ALLOCATION, read by the driver.
uint64_t firstIndexRecordOffset(const std::string& image, uint64_t record)
{
    NtfsMount mount(image, 512, true);
    if (mount.failed)
        return 0;
    bool failed = false;
    // Any failure along the way gives 0, which callers reject with ASSERT_NE.
    NTFS_MFT* directory = NTFS_MFT::open(record, mount.driver, &failed);
    if (directory == nullptr)
        return 0;
    // 0xA0 is the $INDEX_ALLOCATION attribute type.
    NTFS_DataRunList* runs = directory->getAttributeRuns(0xA0, kIndexNameI30, 8);
    uint64_t offset = 0;
    if (runs != nullptr && runs->getSize() != 0)
        offset = uint64_t((*runs)[0].lcn) * mount.driver->getClusterSize();
    delete runs;
    directory->release();
    return offset;
}

// The content of a resident attribute of a record in the first run of
// $MFT.
uint64_t residentValueOffset(const std::string& image, uint64_t record, uint32_t type)
{
    uint64_t attribute = attributeOffset(image, record, type);
    if (attribute == 0)
        return 0;
    std::string header = readBytes(image, attribute, 24);
    // Offset 20 of a resident attribute header holds the offset of its value from the attribute's
    // start.
    return attribute + readLe16(reinterpret_cast<const unsigned char*>(header.data()) + 20);
}

}  // namespace

TEST_F(NtfsDirectoriesVolume, RefusesDamagedIndexes)
{
    uint64_t big = recordIn(image, "/", "big");
    uint64_t links = recordIn(image, "/", "links");
    uint64_t indexRecord = firstIndexRecordOffset(image, big);
    // 0x90 is the $INDEX_ROOT attribute type.
    uint64_t root = residentValueOffset(image, links, 0x90);
    ASSERT_NE(0u, indexRecord);
    ASSERT_NE(0u, root);
    ASSERT_EQ("INDX", readBytes(image, indexRecord, 4));
    std::string header = readBytes(image, indexRecord, 64);
    // The node header of an INDX record starts at 24, and its first field gives the first entry's
    // offset relative to that header.
    uint32_t firstEntry =
        24 + readLe32(reinterpret_cast<const unsigned char*>(header.data()) + 24);
    std::string rootHeader = readBytes(image, root, 32);
    // The root's node header starts after its 16 bytes of root header, so the same relative offset
    // is added to 16.
    uint32_t firstRootEntry =
        16 + readLe32(reinterpret_cast<const unsigned char*>(rootHeader.data()) + 16);

    static const struct {
        const char* what;
        bool inRoot;
        uint32_t offset;   // from the record or the root; entry: from its first entry
        bool inEntry;
        std::string bytes;
        int code;
    } cases[] = {
        { "record magic", false, 0, false, "INDY", kNtfsBadIndexHeader },
        { "allocated size", false, 32, false, u32(4080), kNtfsBadIndexHeader },
        { "update sequence count", false, 6, false, u16(4), kNtfsBadIndexHeader },
        { "entries past the index length", false, 24, false, u32(0x7000), kNtfsBadIndexHeader },
        { "update sequence number", false, 510, false, u16(0xBEEF), kNtfsBadFixup },
        { "entry longer than its record", false, 8, true, u16(0xFFF0), kNtfsBadIndexEntry },
        { "entry name past its entry", false, 80, true, std::string(1, char(255)),
          kNtfsBadIndexEntry },
        { "root index length", true, 20, false, u32(0xFFFF), kNtfsBadIndexRoot },
        { "root entries past its length", true, 16, false, u32(0x400), kNtfsBadIndexRoot },
        { "root entry name past its entry", true, 80, true, std::string(1, char(200)),
          kNtfsBadIndexEntry },
        { "root of another index", true, 0, false, u32(0x10), ENOTDIR },
    };
    std::string pristine = fileBytes(image);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(image, std::ios::binary) << pristine; }
        // Entry cases add the first entry's offset, so offset 8 reaches the entry length and 80
        // its name length.
        uint64_t at = (c.inRoot ? root : indexRecord) + c.offset +
                      (c.inEntry ? (c.inRoot ? firstRootEntry : firstEntry) : 0);
        writeBytes(image, at, c.bytes);
        NtfsMount mount(image, 512, true);
        ASSERT_FALSE(mount.failed);
        const char* path = c.inRoot ? "/links" : "/big";
        EXPECT_EQ(nullptr, mount.driver->openDirectory(path));
        EXPECT_EQ(c.code, mount.driver->errorCode) << std::hex << mount.driver->errorCode;
        // The rest of the volume still lists.
        EXPECT_EQ(ntfsList(image, "/deep").size(), listNames(mount.driver, "/deep").size());
    }
}

// A record that $BITMAP marks free is neither parsed nor changed.
TEST_F(NtfsDirectoriesVolume, KeepsIndexRecordsNotInUseAsTheyWere)
{
    uint64_t big = recordIn(image, "/", "big");
    // 0xB0 is the $BITMAP attribute type; its resident value marks which index records of /big are
    // in use.
    uint64_t bitmap = residentValueOffset(image, big, 0xB0);
    ASSERT_NE(0u, bitmap);
    std::string bits = readBytes(image, bitmap, 1);
    // Bit 1 marks the second index record in use; clearing it marks that record free while its
    // bytes stay in place.
    ASSERT_EQ(2, bits[0] & 2);
    writeBytes(image, bitmap, std::string(1, char(bits[0] & ~2)));
    // ntfscat with -a 160 (0xA0) and -n '$I30' dumps the whole index allocation stream, in use or
    // not.
    std::string allocationBefore = commandOutput(findTool("ntfscat") + " -a 160 -n '$I30' " +
                                                 shellQuote(image) + " /big");
    ASSERT_GT(allocationBefore.size(), 2u * 4096);
    {
        NtfsMount mount(image, 512);
        ASSERT_FALSE(mount.failed);
        std::vector<std::string> names = listNames(mount.driver, "/big");
        // Entries held in the freed record are no longer reached, so fewer than 301 names appear,
        // but the other records still list.
        EXPECT_LT(names.size(), 301u);
        EXPECT_GT(names.size(), 0u);
        Repertoire_Driver* directory = mount.driver->openDirectoryById(big);
        ASSERT_NE(nullptr, directory);
        NTFS_Repertoire* index = static_cast<NTFS_Repertoire*>(directory);
        uint64_t first = index->entryList[0]->getRecordNumber();
        ASSERT_TRUE(index->updateEntry(first, true, 1234, 4096, false, 0, false, 0));
        // Record 3 has no entry in /big, so updating it fails with kNtfsPresenceMismatch.
        EXPECT_FALSE(index->updateEntry(3, true, 1, 1, false, 0, false, 0));
        EXPECT_EQ(kNtfsPresenceMismatch, mount.driver->errorCode);
        ASSERT_TRUE(mount.driver->closeDriverDirectory(&directory));
        ASSERT_TRUE(mount.driver->flush());
    }
    std::string allocationAfter = commandOutput(findTool("ntfscat") + " -a 160 -n '$I30' " +
                                                shellQuote(image) + " /big");
    ASSERT_EQ(allocationBefore.size(), allocationAfter.size());
    // The freed second index record (bytes 4096 to 8191) must be unchanged, while the update of
    // the first entry changed something elsewhere in the stream.
    EXPECT_TRUE(allocationBefore.substr(4096, 4096) == allocationAfter.substr(4096, 4096));
    EXPECT_FALSE(allocationBefore == allocationAfter);
}
