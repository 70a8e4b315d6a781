// Tests of the numbers of raw files: the size and media bytes of a new
// file from a saved header, and what an existing file's first bytes make
// of it (disk or drive image, geometry), with mkfs.fat images read by a
// python oracle of the BIOS parameter block.
#include "imaging/supports/RawFileRules.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "support/CommandOutput.h"
#include "support/FatBootParameters.h"
#include "support/TestPaths.h"

namespace {

// The geometry settings of the options; every other getter says "not set".
class GeometryOptions : public Options, public OptionsSupportBloc
{
public:
    // Makes this object the current options, so examineRawImage reads the geometry fields below.
    // Each row of the options test builds a fresh one, so no setting carries over from one row to
    // the next.
    GeometryOptions() { currentOptions = this; }
    ~GeometryOptions() override {}
    void setOfferOptionsFile() override {}
    bool getDisk(uint8_t*) override { return false; }
    void setDisk(uint8_t) override {}
    bool getFloppy(uint8_t*) override { return false; }
    void setFloppy(uint8_t) override {}
    bool getDevice(const char**) override { return false; }
    void setDevice(const char*) override {}
    bool getMainPart(uint32_t*) override { return false; }
    bool getExtPart(uint8_t*) override { return false; }
    void setMainPart(uint32_t) override {}
    void setExtPart(uint8_t) override {}
    bool getTestDiskSize(uint8_t) override { return false; }
    bool getUsePartitionDevices() override { return true; }
    bool getForce() override { return false; }
    // Always reports mode 2 with the stored heads and sectors. Only headsSectorsSet decides
    // whether the setting counts, so a row can offer a zero head count as a set value.
    bool getHeadsSectors(int* mode, uint32_t* h, uint32_t* s) override
    {
        *mode = 2;
        *h = heads;
        *s = sectors;
        return headsSectorsSet;
    }
    // Mode 0 means not set; any other mode is reported with its value. The rows show mode 2
    // applied to a drive image, while mode 1 leaves the examined geometry as it was.
    bool getFixFirstSector(int* mode, uint32_t* value) override
    {
        *mode = firstSectorMode;
        *value = firstSector;
        return firstSectorMode != 0;
    }
    // Same contract as getFixFirstSector: the setting is reported whenever diskNumberMode is
    // nonzero.
    bool getFixDiskNumber(int* mode, uint8_t* value) override
    {
        *mode = diskNumberMode;
        *value = diskNumber;
        return diskNumberMode != 0;
    }
    // No raw file is named: the out name is cleared when a pointer is given, and the setting is
    // reported absent.
    bool getRawFile(char** name, bool*) override
    {
        if (name != nullptr)
            *name = nullptr;
        return false;
    }
    void setRawFile(const char*, bool) override {}

    // Each row fills these before examineRawImage; the defaults mean no geometry setting.
    bool headsSectorsSet = false;
    uint32_t heads = 0, sectors = 0;
    int firstSectorMode = 0;
    uint32_t firstSector = 0;
    int diskNumberMode = 0;
    uint8_t diskNumber = 0;
};

// Builds a saved header with 512-byte sectors. diskSectors and elementSectors land in the disk
// count and the partition count, the two values newRawFileShape chooses between.
EnTete::T_Header header(int supportType, int filesystemType, uint64_t diskSectors,
                        uint64_t elementSectors, uint64_t firstSector = 0, uint8_t type = 0)
{
    EnTete::T_Header h;
    // Zeroing first leaves every field not set below at 0, the disk number included.
    memset(&h, 0, sizeof h);
    h.supportType = (uint8_t)supportType;
    h.filesystemType = (uint8_t)filesystemType;
    h.diskDescription.diskSectorCount = diskSectors;
    h.diskDescription.bytesPerSector = 512;
    h.partitionDescription.sectorCount = elementSectors;
    h.partitionDescription.firstSector = firstSector;
    h.partitionDescription.partitionType = type;
    return h;
}

// For each saved element kind, checks the element size, the file size, the carried partition type,
// the FAT media byte, the BIOS drive number and the disk-image flag of the new file.
TEST(NewRawFile, SizeAndMediaBytesFromTheSavedHeader)
{
    // A whole disk takes both sizes from the disk count (100000) and ignores the element count of
    // 7. An MBR or first-sectors save still spans 100000 sectors, but its file holds only the
    // element count, 1 or 63. A partition boot sector spans its 4000 sectors while its file holds
    // the disk count, 1.
    static const struct {
        const char* name;
        EnTete::T_Header saved;
        uint64_t element, file;
        // Floppies get BIOS drive 0 and a media byte chosen by size: 2880 gives 0xF0, 1440 gives
        // 0xF9 and 720 gives 0xFD. A device switches from 0xF0/0 to 0xF8/0x80 once its first
        // sector is nonzero (63).
        uint8_t type, media, bios;
        bool disk;
    } cases[] = {
        { "whole disk", header(1, 0, 100000, 7), 100000, 100000, 0, 0xF8, 0x80, true },
        { "disk raw file, partition table", header(5, 8, 100000, 1), 100000, 100000, 0, 0xF8, 0x80, true },
        { "MBR of a disk: one sector", header(1, 6, 100000, 1), 100000, 1, 0, 0xF8, 0x80, true },
        { "first sectors of a disk", header(1, 7, 100000, 63), 100000, 63, 0, 0xF8, 0x80, true },
        { "FAT16 partition", header(0, 2, 100000, 4000, 63, 0x06), 4000, 4000, 0x06, 0xF8, 0x80, false },
        { "boot sector of a partition", header(0, 9, 1, 4000, 63, 0x06), 4000, 1, 0x06, 0xF8, 0x80, false },
        { "superblock of a GPT partition", header(4, 10, 4, 9000, 2048, 0x83), 9000, 4, 0, 0xF8, 0x80, false },
        { "1440 KiB floppy", header(2, 1, 2880, 2880), 2880, 2880, 0, 0xF0, 0, false },
        { "720 KiB floppy", header(2, 0, 1440, 1440), 1440, 1440, 0, 0xF9, 0, false },
        { "boot sector of a floppy", header(2, 9, 720, 1), 720, 1, 0, 0xFD, 0, false },
        { "whole device", header(3, 3, 1000, 1000), 1000, 1000, 0, 0xF0, 0, false },
        { "device on a disk", header(3, 3, 1000, 1000, 63), 1000, 1000, 0, 0xF8, 0x80, false },
        { "drive raw file of a floppy", header(6, 1, 2400, 2400, 0, 0x01), 2400, 2400, 0x01, 0xF9, 0, false },
        { "drive raw file of a partition", header(6, 2, 4000, 4000, 63, 0x06), 4000, 4000, 0x06, 0xF8, 0x80, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shape per row, so a field left over from the previous row cannot pass a check.
        T_NewRawFile shape;
        newRawFileShape(c.saved, &shape);
        EXPECT_EQ(c.element, shape.elementSectors);
        EXPECT_EQ(c.file, shape.fileSectors);
        // The type is carried for partitions and drive files (0x06, 0x01), but the GPT row expects
        // 0 although its header holds 0x83.
        EXPECT_EQ(c.type, shape.partitionType);
        EXPECT_EQ(c.media, shape.mediaDescriptor);
        EXPECT_EQ(c.bios, shape.biosDriveNumber);
        EXPECT_EQ(c.disk, shape.diskImage);
    }
}

// The boot mark in the last two bytes is all that separates the "mark only" rows from the
// "nothing" rows.
std::vector<uint8_t> firstSector(bool mark)
{
    std::vector<uint8_t> sector(512, 0);
    if (mark) {
        sector[510] = 0x55;
        sector[511] = 0xAA;
    }
    return sector;
}

// A FAT16 boot sector with its own geometry.
std::vector<uint8_t> fat16BootSector()
{
    // Starts from a marked sector, then writes the BIOS parameter block fields that are expected
    // to win over any guess from the file size.
    std::vector<uint8_t> s = firstSector(true);
    s[11] = 0x00; s[12] = 0x02;            // 512 bytes per sector
    // Media descriptor at offset 21, the same byte the python oracle reads as b[21].
    s[21] = 0xF8;
    s[24] = 32;                            // sectors per track
    s[26] = 64;                            // heads
    s[28] = 0x00; s[29] = 0x08;            // 2048 hidden sectors
    // Drive number at offset 36, expected back as biosDriveNumber 0x80.
    s[36] = 0x80;
    // File system label at offset 54; rows holding this sector expect partition type 0x0E.
    memcpy(&s[54], "FAT16   ", 8);
    return s;
}

// Expected cylinders round up over hidden sectors plus image sectors. 100 MiB is 204800 sectors
// over 63 * 256 = 16128 per cylinder, 12.7, so 13. The 64 MiB FAT16 image gives (131072 + 2048) /
// (32 * 64) = 65 exactly.
TEST(RawImage, DiskOrDriveAndGeometryFromTheFirstBytes)
{
    FatBootParameters fat;
    // A marked sector of a floppy size gets that floppy's geometry and media byte. Marked at any
    // other size, the image is a disk at 63 sectors and 256 heads. Unmarked, it keeps 63/256 but
    // has no media byte, no drive and no disk flag, even at a floppy size. A FAT16 boot sector
    // overrides the floppy size.
    static const struct {
        const char* name;
        uint64_t size;
        int content;               // 0 nothing, 1 the mark only, 2 a FAT16 boot sector
        bool disk;
        uint32_t sectorsPerTrack, heads;
        uint8_t media, bios, type;
        uint32_t hidden;
        uint64_t cylinders;
    } cases[] = {
        { "1440 KiB with the mark only", 1474560, 1, false, 18, 2, 0xF0, 0, 0, 0, 80 },
        { "720 KiB with the mark only", 737280, 1, false, 9, 2, 0xF9, 0, 0, 0, 80 },
        { "160 KiB with the mark only", 163840, 1, false, 8, 1, 0xFE, 0, 0, 0, 40 },
        { "100 MiB with the mark", 104857600, 1, true, 63, 256, 0xF8, 0x80, 0, 0, 13 },
        { "no mark, no boot sector", 1048576, 0, false, 63, 256, 0, 0, 0, 0, 1 },
        { "a floppy size without the mark", 1474560, 0, false, 63, 256, 0, 0, 0, 0, 1 },
        { "FAT16 boot sector", 67108864, 2, false, 32, 64, 0xF8, 0x80, 0x0E, 2048, 65 },
        { "FAT16 boot sector of a floppy size", 1474560, 2, false, 32, 64, 0xF8, 0x80, 0x0E, 2048, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Content 2 builds the FAT16 sector; otherwise a plain sector, marked only when content is
        // 1.
        std::vector<uint8_t> bytes = c.content == 2 ? fat16BootSector() : firstSector(c.content == 1);
        // One sector is examined for every size listed.
        EXPECT_EQ(1u, rawImageExaminedSectors(c.size));
        T_RawImage image;
        examineRawImage(bytes.data(), bytes.size(), c.size, &image);
        EXPECT_EQ(c.disk, image.diskImage);
        EXPECT_EQ(512u, image.sectorSize);
        // The sector count comes from the size alone in every row, for example 1474560 / 512 =
        // 2880, whatever the boot sector holds.
        EXPECT_EQ(c.size / 512, image.sectorCount);
        EXPECT_EQ(c.sectorsPerTrack, image.sectorsPerTrack);
        EXPECT_EQ(c.heads, image.heads);
        EXPECT_EQ(c.media, image.mediaDescriptor);
        EXPECT_EQ(c.bios, image.biosDriveNumber);
        EXPECT_EQ(c.type, image.partitionType);
        EXPECT_EQ(c.hidden, image.hiddenSectors);
        EXPECT_EQ(c.cylinders, image.cylinders);
    }
}

// A real FAT12 floppy image: its BIOS parameter block, as python reads
// it, gives the geometry.
TEST(RawImage, Fat12FloppyImageKeepsItsBootSectorGeometry)
{
    FatBootParameters fat;
    ScratchDirectory scratch;
    std::string image = scratch.file("floppy.img");
    // mkfs.fat -C creates the file with 1440 KiB of blocks. A nonzero exit status stops the test
    // before anything is read.
    ASSERT_EQ(0, runCommand("/sbin/mkfs.fat -C " + shellQuote(image) + " 1440 >/dev/null 2>&1"));
    // The script unpacks little-endian fields: bytes per sector at 11, then sectors per track,
    // heads and hidden sectors from 24. It prints them with b[21] and b[36] in the same order as
    // the string built below.
    std::string oracle = commandOutput(
        "python3 -c " + shellQuote("import struct,sys\n"
                                   "b = open(sys.argv[1], 'rb').read(512)\n"
                                   "bps, = struct.unpack_from('<H', b, 11)\n"
                                   "spt, heads, hidden = struct.unpack_from('<HHI', b, 24)\n"
                                   "print(bps, spt, heads, b[21], b[36], hidden)\n")
        + " " + shellQuote(image));

    FILE* in = fopen(image.c_str(), "rb");
    ASSERT_NE(nullptr, in);
    std::vector<uint8_t> bytes(512);
    ASSERT_EQ(512u, fread(bytes.data(), 1, 512, in));
    fclose(in);
    T_RawImage result;
    examineRawImage(bytes.data(), bytes.size(), 1474560, &result);
    EXPECT_FALSE(result.diskImage);
    // A FAT12 boot sector is expected as a drive image of partition type 0x01.
    EXPECT_EQ(0x01, result.partitionType);
    // Same spacing and trailing newline as python's print, so any single field that differs fails
    // the whole comparison.
    EXPECT_EQ(oracle, std::to_string(result.sectorSize) + " " + std::to_string(result.sectorsPerTrack) + " "
                          + std::to_string(result.heads) + " " + std::to_string(result.mediaDescriptor) + " "
                          + std::to_string(result.biosDriveNumber) + " "
                          + std::to_string(result.hiddenSectors) + "\n");
}

// Options act on the result of the first-sector examination. heads_sectors overrides a disk
// image's geometry, while the first-sector and disk-number fixes take effect only on a drive image
// in mode 2.
TEST(RawImage, OptionsGeometrySettingsApplyLast)
{
    // A zero head count leaves the examined 256 heads. On the disk image the fixes leave hidden 0
    // and drive 0x80. In mode 1 the drive image keeps hidden 0 and drive 0.
    static const struct {
        const char* name;
        bool mark;
        uint64_t size;
        bool headsSectors;
        uint32_t heads, sectors;
        int firstMode;
        uint32_t first;
        int diskMode;
        uint8_t disk;
        uint32_t wantHeads, wantSectors, wantHidden;
        uint8_t wantBios;
        uint64_t wantCylinders;
    } cases[] = {
        { "heads_sectors on a disk image", true, 104857600, true, 255, 63, 0, 0, 0, 0, 255, 63, 0, 0x80, 13 },
        { "heads_sectors with a zero is ignored", true, 104857600, true, 0, 63, 0, 0, 0, 0, 256, 63, 0, 0x80, 13 },
        { "fix settings do not touch a disk image", true, 104857600, false, 0, 0, 2, 63, 2, 0x81, 256, 63, 0, 0x80, 13 },
        { "fix settings on a drive image", false, 1048576, false, 0, 0, 2, 16065, 2, 0x81, 256, 63, 16065, 0x81, 2 },
        { "fix settings in another mode", false, 1048576, false, 0, 0, 1, 16065, 1, 0x81, 256, 63, 0, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryOptions options;
        options.headsSectorsSet = c.headsSectors;
        options.heads = c.heads;
        options.sectors = c.sectors;
        options.firstSectorMode = c.firstMode;
        options.firstSector = c.first;
        options.diskNumberMode = c.diskMode;
        options.diskNumber = c.disk;
        std::vector<uint8_t> bytes = firstSector(c.mark);
        T_RawImage image;
        // Worked row: the unmarked 1 MiB image with first sector 16065 has 2048 + 16065 = 18113
        // sectors over 256 * 63 = 16128, so 2 cylinders. With 255 heads, 100 MiB gives 204800 /
        // 16065 = 12.7, so 13.
        examineRawImage(bytes.data(), bytes.size(), c.size, &image);
        EXPECT_EQ(c.wantHeads, image.heads);
        EXPECT_EQ(c.wantSectors, image.sectorsPerTrack);
        EXPECT_EQ(c.wantHidden, image.hiddenSectors);
        EXPECT_EQ(c.wantBios, image.biosDriveNumber);
        EXPECT_EQ(c.wantCylinders, image.cylinders);
    }
}

}  // namespace
