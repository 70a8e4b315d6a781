// Directory sectors written by mtools read back as long-name entries
// followed by their short twins; broken long names leave the short entry
// alone; slots built here read back the same way.
#include "filesystems/fat/FatSlotParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filesystems/fat/FatBootSector.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/TestPaths.h"

namespace {

// The decoded units of an escaped name.
std::u16string unitsOf(const char* name)
{
    // The buffer holds one unit per escaped byte plus one; count receives how many units were
    // decoded, and only those go into the string.
    std::vector<uint16_t> units(strlen(name) + 1);
    size_t count = 0;
    unescapeNameUtf16(name, units.data(), &count, nullptr);
    return std::u16string(units.begin(), units.begin() + (long)count);
}

// The FAT16 root of an image, parsed sector by sector.
struct ParsedRoot
{
    // Entries from every parsed sector, in slot order.
    T_FatEntries entries;
    // Volume label from the label slot, or empty when the parser found none.
    std::string label;
    // Set once parseSector reports that the directory ended, which stops the sector loop.
    bool ended = false;
};

// The FAT16 root starts right after the reserved sectors and every FAT copy. When bytes holds
// data, that data is parsed in place of the image, so a caller can pass in a damaged copy of the
// root. When bytes is given but empty, it is filled with what was read.
void parseRoot(const std::string& image, ParsedRoot* root, std::string* bytes = nullptr)
{
    std::string boot = readBytes(image, 0, 512);
    T_FatLayout l = readFatLayout((const unsigned char*)boot.data(), false);
    uint64_t first = l.reservedSectors + (uint64_t)l.numberOfFats * l.sectorsPerFat;
    std::string data = bytes != nullptr && !bytes->empty()
                           ? *bytes
                           : readBytes(image, first * 512, (size_t)l.rootDirSectors * 512);
    if (bytes != nullptr)
        *bytes = data;
    // The parser's argument ends up in the upper 32 bits of each entry key, as the later tests
    // check; here it is 0.
    FatSlotParser parser(0);
    for (uint32_t s = 0; s < l.rootDirSectors && !root->ended; ++s)
        root->ended = parser.parseSector((const unsigned char*)data.data() + s * 512, 512,
                                         first + s, &root->entries);
    // takeLabel hands over a heap string that the caller frees, or null when no label slot was
    // seen.
    char* label = parser.takeLabel();
    root->label = label != nullptr ? label : "";
    free(label);
}

}  // namespace

// Slot count, with slots numbered from 1: the label takes 1, the 39-unit name 3 long slots plus
// its short one (2-5), the 9-unit name 1+1 (6-7), and SHORT.TXT 1 (8). The seven names F0-F6 bring
// the total to 15. The 23-unit crossing name then takes slots 16-18, so its first long slot is the
// last of sector 1 and the rest lie in sector 2.
TEST(FatSlotParser, ReadsWhatMtoolsWrote)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384, "-n MYDISK"));
    // At 13 units per long slot, 39 units fill exactly three slots.
    std::string longName = "A name long enough for three slots.text";   // 39 units
    ASSERT_TRUE(putFatFile(image, scratch.file("a"), "::" + longName, 10, 1));
    // The UTF-8 bytes spell a 9-unit name, which needs one long slot plus its short twin.
    ASSERT_TRUE(putFatFile(image, scratch.file("b"), "::\xc3\x9cn\xc3\xafk\xe2\x82\xac.bin", 10, 2));
    ASSERT_TRUE(putFatFile(image, scratch.file("c"), "::SHORT.TXT", 10, 3));
    // Fill the first sector so that the next long name crosses into the
    // second one: label, 3 + 1, 1 + 1, 1 slots = 8, then 7 more names.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(putFatFile(image, scratch.file("d"), "::F" + std::to_string(i), 1, 4));
    ASSERT_TRUE(putFatFile(image, scratch.file("e"), "::Crossing the sector.txt", 10, 5));

    ParsedRoot root;
    parseRoot(image, &root);
    EXPECT_TRUE(root.ended);
    EXPECT_EQ(root.label, "MYDISK");
    // 14 entries: each of the three long names gives two (the long one and its short twin), plus
    // SHORT.TXT and the seven F names.
    ASSERT_EQ(root.entries.getSize(), 14u);

    const FAT_DirEntry* a = root.entries[0];
    EXPECT_EQ(std::string(a->name), longName);
    EXPECT_EQ(a->longName, 1);
    // firstSlot is the first long slot, and shortSlot lies after the three long ones: 2 + 3 = 5.
    EXPECT_EQ(a->firstSlot, 2u);   // after the label
    EXPECT_EQ(a->shortSlot(), 5u);
    EXPECT_EQ(a->size, 10u);
    // The short twin is listed right after its long entry, under the short name mtools generated.
    EXPECT_STREQ(root.entries[1]->name, "ANAMEL~1.TEX");
    EXPECT_EQ(root.entries[1]->longName, 0);
    // A long entry and its short twin share one key.
    EXPECT_EQ(root.entries[1]->key, a->key);

    EXPECT_EQ(unitsOf(root.entries[2]->name), std::u16string(u"\u00dcn\u00efk\u20ac.bin"));
    EXPECT_EQ(root.entries[2]->longName, 1);
    EXPECT_STREQ(root.entries[4]->name, "SHORT.TXT");
    EXPECT_EQ(root.entries[4]->longName, 0);

    const FAT_DirEntry* crossing = root.entries[12];
    EXPECT_STREQ(crossing->name, "Crossing the sector.txt");
    // Slot 16 is the last slot of the first 16-slot sector, so the long name starts there.
    EXPECT_EQ(crossing->firstSlot, 16u);
    EXPECT_EQ(crossing->shortSlot(), 18u);
    EXPECT_EQ(crossing->offset, 32u);   // short slot 18 is the 2nd of sector 2
    // sector and offset place the short slot, which lies in the sector after the one holding the
    // first entry.
    EXPECT_EQ(crossing->sector, root.entries[0]->sector + 1);
}

// The 31-unit name needs three long slots. Each row damages one byte of a fresh copy of the root,
// and the parser must then drop the whole long name but keep the short entry at slot 4. In the "21
// slots" row, 0x55 without the 0x40 bit is 0x15 = 21, more than the 20 slots a 255-unit name
// needs.
TEST(FatSlotParser, BrokenLongNamesLeaveTheShortEntry)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("v.img");
    ASSERT_TRUE(makeFatImage(image, 16, 16384));
    ASSERT_TRUE(putFatFile(image, scratch.file("a"), "::A name in three slots, long.txt", 10, 1));
    ParsedRoot sound;
    std::string bytes;
    parseRoot(image, &sound, &bytes);
    ASSERT_EQ(sound.entries.getSize(), 2u);
    // Slots 1-3 are the long name (orders 0x43, 0x02, 0x01), 4 the short.
    ASSERT_EQ((uint8_t)bytes[0], 0x43);
    ASSERT_EQ((uint8_t)bytes[32], 0x02);
    ASSERT_EQ((uint8_t)bytes[64], 0x01);
    // {byte offset, new value, why}
    static const struct { size_t offset; uint8_t value; const char* why; } cases[] = {
        { 13, 0x00, "checksum of the first slot" },
        { 32 + 13, 0x00, "checksum of a middle slot" },
        { 0, 0x03, "first slot without 0x40" },
        { 0, 0x55, "21 slots" },
        { 32, 0x03, "order out of sequence" },
        { 64, 0xE5, "deleted slot inside" },
        { 12, 0x01, "reserved byte set" },
        { 26, 0x01, "cluster word set" },
        { 32 + 1, 0x00, "unit 0 in a middle slot" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each row starts from the sound bytes, so only one byte differs.
        std::string damaged = bytes;
        damaged[c.offset] = (char)c.value;
        ParsedRoot root;
        parseRoot(image, &root, &damaged);
        ASSERT_EQ(root.entries.getSize(), 1u);
        EXPECT_EQ(root.entries[0]->longName, 0);
        // The short slot keeps its number whether or not the long slots before it were accepted.
        EXPECT_EQ(root.entries[0]->shortSlot(), 4u);
    }
}

// 27 units need three slots of 13 units each. The slot written first holds order 3 with the 0x40
// last flag, and it carries only unit 27. That unit sits at bytes 1-2, a 0 terminator follows at
// bytes 3-4, and 0xFFFF fills the slot through byte 31.
TEST(FatSlotParser, BuiltSlotsReadBack)
{
    // 27 units: three slots 0x43, 0x02, 0x01.
    std::u16string name = u"abcdefghijklmnopqrstuvwxyz\u20ac";
    ASSERT_EQ(name.size(), 27u);
    unsigned char short11[11];
    fatPackShortName("ABCDEF~1", short11);
    uint8_t sum = lfnChecksum(short11);
    unsigned count = fatLongSlotCount(name.size());
    ASSERT_EQ(count, 3u);
    unsigned char sector[512] = {};
    for (unsigned i = 0; i < count; ++i)
        buildFatLongSlot(sector + i * 32, (const uint16_t*)name.data(), name.size(), count - i,
                         i == 0, sum);
    // The short slot goes at byte 96, the fourth slot, with attributes 0x20, identifier 7 and size
    // 1234.
    buildFatShortSlot(sector + 96, short11, 0x20, 7, 1234, 0x5A21, 0x6000);
    EXPECT_EQ(sector[0], 0x43);
    EXPECT_EQ(sector[32], 0x02);
    EXPECT_EQ(sector[64], 0x01);
    // After the 27th unit (the first of slot 3): 0, then 0xFFFF.
    EXPECT_EQ(sector[3], 0);
    EXPECT_EQ(sector[4], 0);
    EXPECT_EQ(sector[5], 0xFF);
    EXPECT_EQ(sector[31], 0xFF);

    T_FatEntries entries;
    FatSlotParser parser(5);
    // The zeroed slot after the short one marks the directory end, so parseSector returns true.
    EXPECT_TRUE(parser.parseSector(sector, 512, 100, &entries));
    ASSERT_EQ(entries.getSize(), 2u);
    EXPECT_EQ(unitsOf(entries[0]->name), name);
    EXPECT_STREQ(entries[1]->name, "ABCDEF~1");
    EXPECT_EQ(entries[1]->identifier, 7u);
    EXPECT_EQ(entries[1]->size, 1234u);
    // Parser argument 5 in the upper half and the short entry's slot number 4 in the lower half.
    EXPECT_EQ(entries[1]->key, (5ull << 32) | 4);
    EXPECT_EQ(entries[1]->sector, 100u);
    EXPECT_EQ(entries[1]->offset, 96u);
    // The count is 5 for these four filled slots followed by a zero slot.
    EXPECT_EQ(parser.getSlotCount(), 5u);
}

// Each row builds one short slot and then overwrites byte 12 with the case flags. The parser
// returns names in escaped form, so the expected name goes through escapeName before it is
// compared. A first byte of 0x05 reads back as 0xE5.
TEST(FatSlotParser, ShortNamesAndLabels)
{
    // flags: byte 12, whose 0x08 and 0x10 keep a lower-case base and
    // extension; only A-Z are lowered.
    static const struct {
        const char* raw11;
        uint8_t attributes;
        uint8_t flags;
        const char* name;
    } cases[] = {
        { "README  TXT", 0x20, 0x00, "README.TXT" },
        { "NOEXT      ", 0x00, 0x00, "NOEXT" },
        { "\x05" "ABC    TXT", 0x00, 0x00, "\xe5" "ABC.TXT" },
        { ".          ", 0x10, 0x00, "." },
        { "..         ", 0x10, 0x00, ".." },
        { "README  TXT", 0x20, 0x18, "readme.txt" },
        { "README  TXT", 0x20, 0x08, "readme.TXT" },
        { "README  TXT", 0x20, 0x10, "README.txt" },
        { "DOCS       ", 0x10, 0x18, "docs" },
        { "NOEXT      ", 0x00, 0x10, "NOEXT" },
        { "\x05" "ABC    TXT", 0x00, 0x08, "\xe5" "abc.TXT" },
        { "A1$\x80_Z~ B-C", 0x00, 0x18, "a1$\x80_z~.b-c" },
        { "README  TXT", 0x20, 0xE7, "README.TXT" },   // other bits say nothing of case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char sector[512] = {};
        // Identifier 9 is the cluster that ".." rows must show in their key.
        buildFatShortSlot(sector, (const unsigned char*)c.raw11, c.attributes, 9, 0, 0, 0);
        sector[12] = c.flags;
        T_FatEntries entries;
        FatSlotParser parser(3);
        parser.parseSector(sector, 512, 0, &entries);
        ASSERT_EQ(entries.getSize(), 1u);
        // escapedNameSize gives a buffer large enough for the escaped form of the plain name.
        std::vector<char> expected(escapedNameSize(strlen(c.name)));
        escapeName(c.name, false, false, expected.data(), expected.size());
        EXPECT_STREQ(entries[0]->name, expected.data());
        EXPECT_EQ(entries[0]->type, (c.attributes & 0x10) ? IO_DirEntry::kFileDirectory
                                                          : IO_DirEntry::kFileRegular);
        // ".." names its own first cluster in the key.
        EXPECT_EQ(entries[0]->key >> 32, strcmp(c.name, "..") == 0 ? 9u : 3u);
    }
    // A label slot, an all-blank label, and label + directory.
    unsigned char sector[512] = {};
    // Attribute 0x08 marks a label. The second slot is an all-blank label, and the third combines
    // label and directory bits.
    buildFatShortSlot(sector, (const unsigned char*)"MY LABEL   ", 0x08, 0, 0, 0, 0);
    buildFatShortSlot(sector + 32, (const unsigned char*)"           ", 0x08, 0, 0, 0, 0);
    buildFatShortSlot(sector + 64, (const unsigned char*)"ODD        ", 0x18, 0, 0, 0, 0);
    T_FatEntries entries;
    FatSlotParser parser(0);
    parser.parseSector(sector, 512, 0, &entries);
    // None of the three slots becomes an entry, and neither the blank label nor the 0x18 slot
    // replaces the first label.
    EXPECT_EQ(entries.getSize(), 0u);
    char* label = parser.takeLabel();
    EXPECT_STREQ(label, "MY LABEL");
    // The label slot is numbered from 1, like the short slots above.
    EXPECT_EQ(parser.getLabelSlot(), 1u);
    free(label);
}

// Reserved device names are refused with or without an extension, while COM10 is not one of them.
// Leading or trailing spaces, a trailing dot, the empty name, "." and wildcards are refused; ';'
// is accepted.
TEST(FatSlots, LongNamesTheDriverAccepts)
{
    static const struct { const char* name; bool ok; } cases[] = {
        { "README.TXT", true }, { "readme.txt", true }, { "A long name.txt", true },
        { "CON", false }, { "con.txt", false }, { "COM10", true },
        { " lead", false }, { "trail ", false }, { "dot.", false }, { "a.b.", false }, { "", false },
        { "a*b", false }, { "a?b", false }, { "semi;colon", true }, { ".", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidLongName(c.name), c.ok);
    }
    // 255 characters is the longest name accepted; 256 is refused.
    EXPECT_TRUE(isValidLongName(std::string(255, 'a').c_str()));
    EXPECT_FALSE(isValidLongName(std::string(256, 'a').c_str()));
    // A surrogate pair counts as valid, a lone high surrogate does not, and '*' is refused in
    // UTF-16 as in the byte form.
    const uint16_t good[] = { 'a', 0x20AC, 0xD83D, 0xDE00 };
    const uint16_t lone[] = { 'a', 0xD83D, 'b' };
    const uint16_t star[] = { 'a', '*', 0x20AC };
    EXPECT_TRUE(isValidLongNameUtf16(good, 4));
    EXPECT_FALSE(isValidLongNameUtf16(lone, 3));
    EXPECT_FALSE(isValidLongNameUtf16(star, 3));
}

TEST(FatSlots, ChecksumAndShortNamePacking)
{
    unsigned char name[11];
    // Packing uppercases, pads the base to 8 and the extension to 3 with spaces, and drops the
    // dot.
    fatPackShortName("readme.txt", name);
    EXPECT_EQ(std::string((char*)name, 11), "README  TXT");
    // A real leading 0xE5 is stored as 0x05, so it is not taken for a deleted slot.
    fatPackShortName("\xe5" "X", name);
    EXPECT_EQ(std::string((char*)name, 11), "\x05X         ");
    fatPackShortName("..", name);
    EXPECT_EQ(std::string((char*)name, 11), "..         ");
    // Known value: the checksum mtools and every system give "README  TXT".
    uint8_t sum = 0;
    // The reference checksum rotates the sum right by one bit and adds each of the 11 packed
    // bytes.
    for (char c : std::string("README  TXT"))
        sum = (uint8_t)(((sum & 1) << 7) + (sum >> 1) + (uint8_t)c);
    fatPackShortName("README.TXT", name);
    EXPECT_EQ(lfnChecksum(name), sum);
}
