// Names of MBR partition type bytes in both languages, and their families.
#include "imaging/supports/PartitionTypes.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "foundation/MessagePair.h"

// Each case sets the global languageIndex, where 0 and 1 select the two languages the cases show,
// and compares the allocated name. A type with no name falls back to "Unknown" or its
// other-language form, with the value in decimal right-aligned in three columns: 0x2A gives "(
// 42)", 0xF3 gives "(243)" and 0x0D gives "( 13)".
TEST(PartitionTypeName, NamesInBothLanguages)
{
    // The rows sample each naming form. Named types add a lower-case hex suffix with no leading
    // zero, so 0x0C gives "(c)" and 0x02 gives "(2)". Some names carry no number, such as the
    // empty type and the DOS extended type. The longest names reach 20 characters.
    static const struct { uint8_t type; int language; const char* name; } cases[] = {
        { 0x2A, 0, "Unknown ( 42)" },
        { 0x2A, 1, "Inconnue ( 42)" },
        { 0xF3, 0, "Unknown (243)" },
        { 0x0D, 0, "Unknown ( 13)" },
        { 0x0C, 0, "Win95 FAT-32 (c)" },
        { 0x0B, 1, "Win95 FAT-32 (b)" },
        { 0x1B, 0, "W95 FAT32 hidden(1b)" },
        { 0x1C, 1, "W95 FAT32 cach\xe9" "e(1c)" },
        { 0x00, 0, "empty" },
        { 0x00, 1, "vide" },
        { 0x02, 0, "XENIX (2)" },
        { 0x4E, 0, "QNX 4.x (4e)" },
        { 0x51, 0, "Novell (51)" },
        { 0x66, 0, "Unknown (102)" },
        { 0x69, 0, "Novell (69)" },
        { 0x94, 1, "Amoeba (94)" },
        { 0xB8, 0, "BSDI (b8)" },
        { 0x04, 0, "DOS FAT-16 < 32MB" },
        { 0x04, 1, "DOS FAT-16 < 32Mo" },
        { 0x05, 1, "DOS part. \xe9tendue" },
        { 0x14, 1, "FAT-16 < 32Mo cach\xe9" "e" },
        { 0x27, 1, "NTFS MS r\xe9" "cup\xe9ration" },
        { 0x0F, 0, "Win95 extended part." },   // the longest names: 20 characters
        { 0x1E, 0, "Win95 VFAT-16 hidden" },
        { 0x42, 1, "Disque dynamique,SFS" },
        { 0x85, 0, "Linux extended part." },
        { 0x83, 1, "Linux ext2fs" },
        { 0xA5, 0, "FreeBSD, BSD/386" },
        { 0xDB, 0, "CP/M,Concurrent DOS" },
        { 0xFE, 0, "LANstep,IBM PS/2" },
        { 0xFF, 0, "Xenix,BBT" },
    };
    for (const auto& c : cases) {
        // The type in hex and the language go into the trace because several types appear once per
        // language.
        SCOPED_TRACE(::testing::Message() << std::hex << (int)c.type << " language " << c.language);
        languageIndex = c.language;
        // partitionTypeName returns a heap copy that the caller frees with free.
        char* name = partitionTypeName(c.type);
        EXPECT_STREQ(name, c.name);
        free(name);
    }
    // languageIndex is process-wide, so it is put back to the first language for the tests that
    // run after this one.
    languageIndex = 0;
}

// Each row asks all six predicates, so one row fixes a type's full membership. The hidden FAT
// types 0x11, 0x1C and 0x1E are FAT but not visible FAT. 0x85 is extended but not DOS extended.
// 0x0D, 0x87, 0x82 and 0x00 belong to no family.
TEST(PartitionTypeFamilies, Membership)
{
    static const struct {
        uint8_t type;
        bool fat, visibleFat, ntfs, ext2, extended, dosExtended;
    } cases[] = {
        { 0x01, true,  true,  false, false, false, false },
        { 0x0C, true,  true,  false, false, false, false },
        { 0x0D, false, false, false, false, false, false },
        { 0x11, true,  false, false, false, false, false },   // hidden FAT
        { 0x1C, true,  false, false, false, false, false },
        { 0x1E, true,  false, false, false, false, false },
        { 0xC6, true,  true,  false, false, false, false },
        { 0x07, false, false, true,  false, false, false },
        { 0x17, false, false, true,  false, false, false },
        { 0x27, false, false, true,  false, false, false },
        { 0x87, false, false, false, false, false, false },
        { 0x83, false, false, false, true,  false, false },
        { 0x82, false, false, false, false, false, false },
        { 0x05, false, false, false, false, true,  true  },
        { 0x0F, false, false, false, false, true,  true  },
        { 0x85, false, false, false, false, true,  false },
        { 0x00, false, false, false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << (int)c.type);
        EXPECT_EQ(isFatPartitionType(c.type), c.fat);
        EXPECT_EQ(isVisibleFatPartitionType(c.type), c.visibleFat);
        EXPECT_EQ(isNtfsPartitionType(c.type), c.ntfs);
        EXPECT_EQ(isExt2PartitionType(c.type), c.ext2);
        EXPECT_EQ(isExtendedPartitionType(c.type), c.extended);
        EXPECT_EQ(isDosExtendedPartitionType(c.type), c.dosExtended);
    }
}
