// Reading partition tables: MBR and extended chains made by sfdisk or
// crafted with python3, GPT made by sgdisk and damaged on purpose, the
// consistency rules that empty a table, and the looping chain that must end.
#include "imaging/supports/Disque.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/GuidText.h"
#include "imaging/supports/Partition.h"
#include "imaging/supports/Partition_GPT.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/FakeDeviceCalls.h"
#include "support/ImageDisk.h"
#include "support/TestPaths.h"

namespace {

// Disk numbers above the machine's list, so that no device name is given.
const uint8_t kImageDisk = 200;

class PartitionTableTest : public ::testing::Test
{
protected:
    void SetUp() override { installFakeDiskLists(); }
    void TearDown() override
    {
        if (disk != nullptr)
            disk->release(0);
    }

    // Opens image as the test's disk.
    void open(const std::string& image)
    {
        disk = openImageDisk(image, kImageDisk);
        ASSERT_NE(disk, nullptr);
    }

    // Reads the table; the partitions are described and released.
    std::string read(bool allowGrowth = false)
    {
        Disque::T_PartitionList partitions =
            disk->readPartitionTable(&validMbr, &validTable, &isGpt, &sectors, allowGrowth);
        std::string text = describePartitions(partitions);
        releasePartitions(&partitions);
        return text;
    }

    std::string makeImage(const std::string& name, const std::string& size)
    {
        std::string image = scratch.file(name);
        EXPECT_EQ(runCommand("truncate -s " + size + " '" + image + "'"), 0);
        return image;
    }

    std::string crafted(const std::string& command)
    {
        std::string image = scratch.file(command + ".img");
        EXPECT_EQ(craftImage(command, image), 0);
        return image;
    }

    FakeDeviceCalls calls;
    ScratchDirectory scratch;
    Disque_Etendu* disk = nullptr;
    bool validMbr = false;
    bool validTable = false;
    bool isGpt = true;
    Disque::T_SectorList sectors;
};

// sfdisk's own view of an image, as "number first+count type;" per
// partition, in its order.
std::string sfdiskView(const std::string& image)
{
    std::istringstream lines(commandOutput(std::string("python3 '") + sourceDirectory() +
                                           "/tests/imaging/supports/partition_images.py' "
                                           "sfdisk-dump '" + image + "'"));
    std::string text;
    unsigned number;
    unsigned long long start, size;
    std::string type;
    while (lines >> number >> start >> size >> type)
        text += std::to_string(number) + " " + std::to_string(start) + "+" +
                std::to_string(size) + " " + type + ";";
    return text;
}

// The same fields of our partitions, in the order sfdisk lists them (by
// number).
std::string ourView(const std::string& description)
{
    std::istringstream items(description);
    std::string item;
    std::string byNumber[256];
    while (std::getline(items, item, ';')) {
        std::istringstream fields(item);
        unsigned number;
        std::string numbers, range, type;
        fields >> number >> numbers >> range >> type;
        byNumber[number] = std::to_string(number) + " " + range + " " + type + ";";
    }
    std::string text;
    for (const std::string& line : byNumber)
        text += line;
    return text;
}

}  // namespace

TEST_F(PartitionTableTest, MbrWithLogicalPartitionsAsSfdiskSeesIt)
{
    std::string image = makeImage("mbr.img", "64M");
    std::string script =
        "label: dos\nlabel-id: 0x1234abcd\n"
        "start=2048, size=8192, type=83\n"
        "start=12288, size=40960, type=5\n"
        "start=61440, size=4096, type=c\n"
        "start=14336, size=8192, type=83\n"
        "start=24576, size=8192, type=7\n";
    ASSERT_EQ(runCommand("printf '" + script + "' | sfdisk -q '" + image + "' >/dev/null"), 0);
    open(image);

    std::string description = read();
    EXPECT_TRUE(validMbr);
    EXPECT_TRUE(validTable);
    EXPECT_FALSE(isGpt);
    EXPECT_EQ(ourView(description), sfdiskView(image));
    // In disk order, the logical partitions inside extended partition 2.
    EXPECT_EQ(description, "1 1.0 2048+8192 83;2 2.0 12288+40960 5;5 2.1 14336+8192 83;"
                           "6 2.2 24576+8192 7;3 3.0 61440+4096 c;");
    ASSERT_EQ(sectors.getSize(), 3u);
    EXPECT_EQ(sectors[0], 0u);
    EXPECT_EQ(sectors[1], 12288u);   // the first extended boot record

    uint32_t signature = 0;
    EXPECT_TRUE(disk->readMbrSignature(&signature));
    EXPECT_EQ(signature, 0x1234abcdu);
}

// sfdisk refuses a second extended partition and ignores its chain: the
// values are those the image was crafted with.
TEST_F(PartitionTableTest, TwoExtendedPartitionsShareTheLogicalNumbers)
{
    open(crafted("two-extended"));
    EXPECT_EQ(read(), "1 1.0 2048+20480 5;5 1.1 2111+8000 83;6 1.2 12351+8000 7;"
                      "2 2.0 30720+20480 f;7 2.1 32768+4000 c;8 2.2 43008+2000 83;"
                      "3 3.0 60000+10000 83;");
    EXPECT_TRUE(validTable);
    // The record at 45056 has an empty first entry: its link in entry 2 is
    // not followed, so 47104 is never read.
    EXPECT_EQ(describeSectors(sectors), "0 2048 12288 30720 40960 45056");
}

TEST_F(PartitionTableTest, InconsistentTablesGiveNoPartitions)
{
    static const struct {
        const char* image;
        bool allowGrowth;
        bool validMbr;
        bool validTable;
        const char* partitions;
        const char* sectors;
    } cases[] = {
        { "overlap", false, true, false, "", "" },           // one shared sector
        { "past-end", false, true, false, "", "" },          // one sector too long
        { "past-end", true, true, true, "1 1.0 2048+17953 83;", "0" },   // size test
        { "fits", false, true, true, "1 1.0 2048+17952 83;", "0" },
        { "no-mark", false, false, false, "", "" },
        // A logical partition that ends with its extended one, then one
        // sector past it.
        { "logical-fits", false, true, true, "1 1.0 2048+10000 5;5 1.1 2111+9937 83;", "0 2048" },
        { "logical-past", false, true, false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + (c.allowGrowth ? " growing" : ""));
        open(crafted(c.image));
        EXPECT_EQ(read(c.allowGrowth), c.partitions);
        EXPECT_EQ(validMbr, c.validMbr);
        EXPECT_EQ(validTable, c.validTable);
        EXPECT_FALSE(isGpt);
        EXPECT_EQ(describeSectors(sectors), c.sectors);
        disk->release(0);
        disk = nullptr;
    }
}

// The walk stops once the disk holds 255 partitions, the extended one
// included; the record after the last logical one has been read.
TEST_F(PartitionTableTest, AtMost255Partitions)
{
    open(crafted("many-logicals"));
    Disque::T_PartitionList partitions =
        disk->readPartitionTable(&validMbr, &validTable, &isGpt, &sectors, false);
    ASSERT_EQ(partitions.getSize(), 255u);
    EXPECT_TRUE(validTable);
    const Partition* last = partitions[254];
    EXPECT_EQ(last->getNumber(), 258u);
    EXPECT_EQ(last->getExtendedNumber(), 254u);
    EXPECT_EQ(last->getFirstSector(), 2048u + 253 * 1000 + 63);
    EXPECT_EQ(sectors.getSize(), 256u);
    EXPECT_EQ(sectors[255], 2048u + 254 * 1000);
    releasePartitions(&partitions);
}

// Two records that make no partition and point at each other: the walk
// must end at the record it has already read. Run apart, so that a walk
// that never ends fails the test instead of hanging it.
TEST_F(PartitionTableTest, LoopingExtendedChainEnds)
{
    std::string image = crafted("loop");
    ChildResult result = runInChild([&] {
        open(image);
        std::string partitions = read();
        printf("%s|%s", partitions.c_str(), describeSectors(sectors).c_str());
        fflush(stdout);
    }, nullptr, 30);
    ASSERT_TRUE(result.exitedWith(0)) << describe(result);
    EXPECT_EQ(result.out, "1 1.0 2048+20000 5;|0 2048 6144");
}

namespace {

const char* kSgdiskLayout = "sgdisk -o -n 1:2048:+20M -t 1:8300 -n 2:0:+10M -t 2:0700 "
                            "-n 3:0:+10M -t 3:8200 ";

// The type GUIDs of our partitions, in order.
std::string typeGuids(const Disque::T_PartitionList& partitions)
{
    std::string text;
    for (size_t i = 0; i < partitions.getSize(); ++i) {
        const Partition_GPT* p = dynamic_cast<const Partition_GPT*>(partitions[i]);
        if (p == nullptr)
            return "not GPT";
        char* guid = formatGuid(p->getTypeGuid());
        text += std::string(guid) + ";";
        free(guid);
    }
    return text;
}

}  // namespace

TEST_F(PartitionTableTest, GptAsSfdiskAndSgdiskSeeIt)
{
    std::string image = makeImage("gpt.img", "100M");
    ASSERT_EQ(runCommand(kSgdiskLayout + ("'" + image + "' >/dev/null")), 0);
    open(image);

    Disque::T_PartitionList partitions =
        disk->readPartitionTable(&validMbr, &validTable, &isGpt, &sectors, false);
    std::string description = describePartitions(partitions);
    std::string types = typeGuids(partitions);
    releasePartitions(&partitions);

    EXPECT_TRUE(validMbr);
    EXPECT_TRUE(validTable);
    EXPECT_TRUE(isGpt);
    // sfdisk prints GPT types as GUIDs in upper case.
    EXPECT_EQ(sfdiskView(image), "1 2048+40960 0FC63DAF-8483-4772-8E79-3D69D8477DE4;"
                                 "2 43008+20480 EBD0A0A2-B9E5-4433-87C0-68B6B72699C7;"
                                 "3 63488+20480 0657FD6D-A4AB-43C4-84E5-0933C84B4F4F;");
    EXPECT_EQ(description, "1 1.0 2048+40960 0;2 2.0 43008+20480 0;3 3.0 63488+20480 0;");
    EXPECT_EQ(types, "0FC63DAF-8483-4772-8E79-3D69D8477DE4;EBD0A0A2-B9E5-4433-87C0-68B6B72699C7;"
                     "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F;");
    // Sectors 0-33 (MBR, header, 32 array sectors), then the backup array
    // and header at the end of the 204800 sectors.
    ASSERT_EQ(sectors.getSize(), 67u);
    EXPECT_EQ(sectors[33], 33u);
    EXPECT_EQ(sectors[34], 204767u);
    EXPECT_EQ(sectors[66], 204799u);

    uint8_t guid[16];
    ASSERT_TRUE(disk->readGptDiskGuid(guid));
    char* text = formatGuid(guid);
    std::string sgdisk = commandOutput("sgdisk -p '" + image + "'");
    EXPECT_NE(sgdisk.find(std::string("Disk identifier (GUID): ") + text), std::string::npos)
        << sgdisk;
    free(text);
}

TEST_F(PartitionTableTest, GptEntriesWithoutGuidOrOutsideTheUsableAreaAreLeftOut)
{
    std::string image = makeImage("gpt.img", "100M");
    ASSERT_EQ(runCommand(kSgdiskLayout + ("'" + image + "' >/dev/null")), 0);
    ASSERT_EQ(craftImage("gpt-filter", image), 0);
    open(image);
    EXPECT_EQ(read(), "1 1.0 2048+40960 0;");
    EXPECT_TRUE(isGpt);
    EXPECT_TRUE(validTable);
}

// One byte differs between the two arrays: the GPT is not taken, and the
// protective MBR's partition is all the disk shows.
TEST_F(PartitionTableTest, GptWithDifferingArraysFallsBackToTheProtectiveMbr)
{
    std::string image = makeImage("gpt.img", "100M");
    ASSERT_EQ(runCommand(kSgdiskLayout + ("'" + image + "' >/dev/null")), 0);
    ASSERT_EQ(craftImage("gpt-backup-byte", image), 0);
    open(image);
    EXPECT_EQ(read(), "1 1.0 1+204799 ee;");
    EXPECT_TRUE(validMbr);
    EXPECT_TRUE(validTable);
    EXPECT_FALSE(isGpt);
    EXPECT_EQ(describeSectors(sectors), "0");

    uint8_t guid[16];
    EXPECT_TRUE(disk->readGptDiskGuid(guid));   // the primary header alone
}

// A valid GPT whose primary array lies 4 TiB into the disk would make the
// table-sector list billions of sectors long: it is not taken as a GPT, and
// the program does not stop. Run apart, as a failure would end the process.
TEST_F(PartitionTableTest, GptWithAFarArrayIsNotTaken)
{
    std::string image = scratch.file("far.img");
    if (craftImage("gpt-far-array", image) != 0)
        GTEST_SKIP() << "no sparse file of 4 TiB here";
    ChildResult result = runInChild([&] {
        open(image);
        std::string partitions = read();
        printf("%s|%d%d", partitions.c_str(), (int)isGpt, (int)validTable);
        fflush(stdout);
    }, nullptr, 60);
    ASSERT_TRUE(result.exitedWith(0)) << describe(result);
    EXPECT_EQ(result.out, "1 1.0 1+4294967295 ee;|01");
}

// Partitions read twice are the same objects while they are held.
TEST_F(PartitionTableTest, ReadingAgainGivesTheLivePartitions)
{
    open(crafted("two-extended"));
    Disque::T_PartitionList first = disk->readPartitionTable(nullptr, nullptr, nullptr, nullptr,
                                                             false);
    Disque::T_PartitionList second = disk->readPartitionTable(nullptr, nullptr, nullptr, nullptr,
                                                              false);
    ASSERT_EQ(first.getSize(), 7u);
    ASSERT_EQ(second.getSize(), 7u);
    for (size_t i = 0; i < first.getSize(); ++i)
        EXPECT_EQ(first[i], second[i]);
    releasePartitions(&first);
    releasePartitions(&second);
}
