// The text that describes a saved element: which lines appear, and which of
// the header's two sector counts gives the size.
#include "imaging/supports/SavedElementDescription.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "foundation/MessagePair.h"
#include "imaging/supports/GptTypeNames.h"

namespace {

// 16450560 sectors at offset 58 ("8032.50 MB") and 2048000 at offset 94
// ("1000.00 MB"), so the size line shows which count was read.
EnTete::T_Header makeHeader(int support, int type)
{
    // Zeroes every field first, so partition numbers, partition type and auxiliaryByte stay 0
    // unless a row sets them.
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    header.supportType = (uint8_t)support;
    header.filesystemType = (uint8_t)type;
    // 0x81 prints as disk number 129.
    header.diskNumber = 0x81;
    header.diskDescription.diskSectorCount = 16450560;
    header.diskDescription.bytesPerSector = 512;
    // 2048000 * 512 / 1048576 = 1000.00 MB, against 16450560 * 512 / 1048576 = 8032.50 MB for the
    // disk count.
    header.partitionDescription.sectorCount = 2048000;
    return header;
}

void setGuid(EnTete::T_Header* header, const uint8_t* guid)
{
    setHeaderPartitionTypeGuid(header, guid);
}

std::string describe(const EnTete::T_Header& header, const EnTete::T_RestoreLimits* record)
{
    // The caller owns the returned text and frees it here. A null result becomes "(null)", so the
    // rows without text still compare as strings.
    char* text = describeSavedElement(header, record);
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

} // namespace

TEST(SavedElementDescription, LinesOfEachElement)
{
    // Limits are sector counts: 204800 and 4096000 print as 100.00 MB and 2000.00 MB. With a zero
    // minimum, no range line appears.
    static const EnTete::T_RestoreLimits limits = { 204800, 4096000, 0 };
    static const EnTete::T_RestoreLimits noMinimum = { 0, 4096000, 0 };
    static const struct {
        const char* label;
        int support;
        int type;
        // Runs on the built header before it is described, to set the fields a row needs; null
        // keeps makeHeader's values.
        void (*adjust)(EnTete::T_Header*);
        const EnTete::T_RestoreLimits* record;
        const char* text;
    } cases[] = {
        { "GPT partition of basic data holding NTFS", 4, 5,
          [](EnTete::T_Header* h) { h->auxiliaryByte = 7; setGuid(h, kGptBasicDataGuid); }, &limits,
          "Disk number: 129.\n"
          "GPT partition of type EBD0A0A2-B9E5-4433-87C0-68B6B72699C7.\n"
          "Element type: NTFS\n"
          "Size: 1000.00 MB.\n"
          "Potential size range: 100.00 MB - 2000.00 MB.\n" },
        { "GPT Linux swap partition", 4, 0,
          [](EnTete::T_Header* h) { setGuid(h, kGptLinuxSwapGuid); }, nullptr,
          "Disk number: 129.\n"
          "GPT partition of type 0657FD6D-A4AB-43C4-84E5-0933C84B4F4F.\n"
          "Element type: Linux swap\n"
          "Size: 1000.00 MB.\n" },
        { "boot sector of a GPT basic-data partition", 4, 9,
          [](EnTete::T_Header* h) {
              setGuid(h, kGptBasicDataGuid);
              // A boot sector of a GPT partition takes its size from the disk count: 1 sector is
              // 0.50 kB.
              h->diskDescription.diskSectorCount = 1;
          }, nullptr,
          "Disk number: 129.\n"
          "GPT partition of type EBD0A0A2-B9E5-4433-87C0-68B6B72699C7.\n"
          "Element type: boot sector (Data)\n"
          "Size: 0.50 kB.\n" },
        { "raw disk file: no disk line, size from 58", 5, 0, nullptr, nullptr,
          "Element type: raw file of a disk\n"
          "Size: 8032.50 MB.\n" },
        { "whole disk: size from 58", 1, 0, nullptr, nullptr,
          "Disk number: 129.\n"
          "Element type: disk\n"
          "Size: 8032.50 MB.\n" },
        { "MBR of the same disk: size from 94", 1, 6,
          [](EnTete::T_Header* h) { h->partitionDescription.sectorCount = 1; }, nullptr,
          "Disk number: 129.\n"
          "Element type: master boot record\n"
          "Size: 0.50 kB.\n" },
        { "GPT table of a disk", 1, 11,
          [](EnTete::T_Header* h) { h->partitionDescription.sectorCount = 34; }, nullptr,
          "Disk number: 129.\n"
          "Element type: GPT partitions table\n"
          "Size: 17.00 kB.\n" },
        { "FAT32 on a whole disk has no element name", 1, 3, nullptr, &limits,
          "Disk number: 129.\n"
          "Size: 1000.00 MB.\n"
          "Potential size range: 100.00 MB - 2000.00 MB.\n" },
        { "super block on a whole disk", 1, 10, nullptr, nullptr,
          "Disk number: 129.\n"
          "Element type: super block\n"
          "Size: 1000.00 MB.\n" },
        { "main partition", 0, 3,
          [](EnTete::T_Header* h) {
              h->partitionDescription.mainNumber = 1;
              // Main number 1 gives the "main number" line; the name comes from partition type
              // 0x0C.
              h->partitionDescription.partitionType = 0x0C;
          }, nullptr,
          "Disk number: 129.\n"
          "Partition number: main number 1.\n"
          "Element type: Win95 FAT-32 (c)\n"
          "Size: 1000.00 MB.\n" },
        { "logical partition", 0, 4,
          [](EnTete::T_Header* h) {
              // 0x80 prints as 128. Setting an extended number switches the line to the logical
              // form.
              h->diskNumber = 0x80;
              h->partitionDescription.mainNumber = 2;
              h->partitionDescription.extendedNumber = 5;
              h->partitionDescription.partitionType = 0x83;
          }, nullptr,
          "Disk number: 128.\n"
          "Partition number: number 5 of extended partition number 2.\n"
          "Element type: Linux ext2fs\n"
          "Size: 1000.00 MB.\n" },
        { "boot sector of a partition: size from 58", 0, 9,
          [](EnTete::T_Header* h) {
              // Disk 2 prints padded to three places. The 16 sectors of the disk count give 8.00
              // kB.
              h->diskNumber = 2;
              h->partitionDescription.mainNumber = 3;
              h->partitionDescription.partitionType = 0x07;
              h->diskDescription.diskSectorCount = 16;
          }, nullptr,
          "Disk number:   2.\n"
          "Partition number: main number 3.\n"
          "Element type: boot sector (NTFS,OS/2)\n"
          "Size: 8.00 kB.\n" },
        { "floppy", 2, 0,
          [](EnTete::T_Header* h) { h->diskDescription.diskSectorCount = 2880; }, nullptr,
          "Element type: floppy\n"
          "Size: 1440.00 kB.\n" },
        { "boot sector of a device: size from 94", 3, 9,
          [](EnTete::T_Header* h) { h->partitionDescription.sectorCount = 1; }, nullptr,
          "Element type: boot sector (device)\n"
          "Size: 0.50 kB.\n" },
        { "raw drive file", 6, 0, nullptr, nullptr,
          "Element type: raw file of a drive\n"
          "Size: 8032.50 MB.\n" },
        { "record with one limit 0 gives no range", 4, 1,
          [](EnTete::T_Header* h) {
              // Only the first byte is 1, and it prints as 00000001 because the first group is
              // read little-endian. An unlisted GUID is named "Unknown".
              static const uint8_t other[16] = { 1 };
              setGuid(h, other);
          }, &noMinimum,
          "Disk number: 129.\n"
          "GPT partition of type 00000001-0000-0000-0000-000000000000.\n"
          "Element type: Unknown\n"
          "Size: 1000.00 MB.\n" },
        { "nothing to say", 5, 3,
          [](EnTete::T_Header* h) { h->partitionDescription.sectorCount = 0; }, &noMinimum,
          nullptr },
        { "unknown support", 9, 0, nullptr, nullptr, nullptr },
    };
    // Whole disks, raw files, floppies and partition boot sectors take their size from the disk
    // count. Partitions, other GPT elements, device boot sectors and the MBR, GPT table and super
    // block of a disk take it from the partition count. Rows ending in null expect no text at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EnTete::T_Header header = makeHeader(c.support, c.type);
        if (c.adjust != nullptr)
            c.adjust(&header);
        EXPECT_EQ(describe(header, c.record),
                  c.text != nullptr ? c.text : "(null)");
    }
}

TEST(SavedElementDescription, GptGuidLeavesExtraCylindersAlone)
{
    EnTete::T_Header header = makeHeader(4, 0);
    // Set before the GUID, so any write by setGuid over this byte shows up in the check below.
    header.auxiliaryByte = 0x5A;
    setGuid(&header, kGptLinuxLvmGuid);
    EXPECT_EQ(header.auxiliaryByte, 0x5A);
    EXPECT_EQ(describe(header, nullptr),
              "Disk number: 129.\n"
              "GPT partition of type E6D6D379-F507-44C2-A23C-238F2A3DF928.\n"
              "Element type: Linux LVM\n"
              "Size: 1000.00 MB.\n");
}

TEST(SavedElementDescription, InFrench)
{
    EnTete::T_Header disk = makeHeader(1, 0);
    EnTete::T_Header logical = makeHeader(0, 9);
    logical.partitionDescription.mainNumber = 1;
    logical.partitionDescription.extendedNumber = 6;
    logical.partitionDescription.partitionType = 0x1B;
    // 2 and 20479 sectors print as 1.00 ko and 10239.50 ko (20479 * 512 / 1024).
    EnTete::T_RestoreLimits limits = { 2, 20479, 0 };
    // The texts are taken while the global languageIndex is 1, and it is reset to 0 before
    // checking, so French does not leak into other tests.
    languageIndex = 1;
    std::string diskText = describe(disk, nullptr);
    std::string logicalText = describe(logical, &limits);
    languageIndex = 0;
    EXPECT_EQ(diskText,
              "Num\xe9ro de disque : 129.\n"
              "Type d'\xe9l\xe9ment : disque\n"
              "Taille : 8032.50 Mo.\n");
    // The logical partition's boot sector takes its size from the disk count, 8032.50 Mo, as in
    // the English rows.
    EXPECT_EQ(logicalText,
              "Num\xe9ro de disque : 129.\n"
              "Num\xe9ro de partition : num\xe9ro 6 de la partition \xe9tendue num\xe9ro 1.\n"
              "Type d'\xe9l\xe9ment : secteur d'amor\xe7" "age (W95 FAT32 cach\xe9" "e(1b))\n"
              "Taille : 8032.50 Mo.\n"
              "Plage de tailles possibles : 1.00 ko - 10239.50 ko.\n");
}
