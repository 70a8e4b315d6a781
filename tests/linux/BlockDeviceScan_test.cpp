// The scan of the device directories over fixture trees, the numbered disk
// and floppy lists built from it, and the system host on a scratch tree.
#include "linux/BlockDeviceScan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/StringArray.h"
#include "host/DiskLists.h"
#include "linux/BlockDeviceHost.h"
#include "support/TestPaths.h"

namespace {

struct FixtureNode
{
    std::string directory;
    std::string name;
    bool block;          // false: a file, link or character device
    uint32_t major, minor;
    bool answers;        // opens and answers the geometry request
};

// A device tree held in a table. Paths that are not in the table do not
// answer the geometry request.
class FixtureTree : public BlockDeviceHost
{
public:
    explicit FixtureTree(std::vector<FixtureNode> nodes) : nodes_(std::move(nodes)) {}

    bool listDirectory(const char* directory, StringArray& names) override
    {
        ++listings;
        bool found = false;
        for (const FixtureNode& node : nodes_) {
            if (node.directory == directory) {
                names.add(node.name.c_str());
                found = true;
            }
        }
        return found;
    }

    bool blockDeviceNumber(const char* path, uint32_t* major, uint32_t* minor) override
    {
        const FixtureNode* node = find(path);
        if (node == nullptr || !node->block)
            return false;
        *major = node->major;
        *minor = node->minor;
        return true;
    }

    bool answersGeometry(const char* path) override
    {
        const FixtureNode* node = find(path);
        return node != nullptr && node->answers;
    }

    int listings = 0;

private:
    const FixtureNode* find(const char* path) const
    {
        for (const FixtureNode& node : nodes_)
            if (node.directory + "/" + node.name == path)
                return &node;
        return nullptr;
    }

    std::vector<FixtureNode> nodes_;
};

FixtureNode dev(const char* name, uint32_t major, uint32_t minor, bool answers = true)
{
    return { "/dev", name, true, major, minor, answers };
}

std::string scan(FixtureTree& tree, int kind, std::vector<const char*> before = {})
{
    BlockDeviceHost* previous = setBlockDeviceHost(&tree);
    StringArray list;
    for (const char* entry : before)
        list.add(entry);
    scanBlockDevices(kind, list);
    setBlockDeviceHost(previous);
    std::string text;
    for (size_t i = 0; i < list.getSize(); ++i)
        text += std::string(i ? " " : "") + (list[i] ? list[i] : "(null)");
    return text;
}

}  // namespace

TEST(BlockDeviceScan, DisksInTheOrderOfTheirNumbers)
{
    // Listed in an order unlike the numbering, as readdir may give them.
    FixtureTree tree({
        dev("sdb", 8, 16), dev("sdb1", 8, 17), dev("hdc", 22, 0), dev("hda", 3, 0), dev("hda1", 3, 1),
        dev("sr0", 11, 0), dev("fd0", 2, 0), dev("md_d0", 254, 0), dev("null", 1, 3),
        { "/dev", "disk", false, 0, 0, true },
        { "/dev/cciss", "c0d0", true, 104, 0, true },
        { "/dev/cciss", "c0d0p1", true, 104, 1, true },
        { "/dev/rd", "c0d0", true, 48, 0, false },   // does not answer: dropped
    });
    EXPECT_EQ(scan(tree, kScanDisks), "/dev/hda /dev/hdc /dev/sdb /dev/cciss/c0d0 /dev/md_d0");
}

TEST(BlockDeviceScan, FloppiesWithoutTheirFormatNodes)
{
    FixtureTree tree({
        dev("fd1", 2, 1, false), dev("fd0u1440", 2, 28), dev("fd0", 2, 0), dev("fd4", 2, 128), dev("sda", 8, 0),
    });
    // Floppy drives are listed without a geometry test (fd1 has no medium).
    EXPECT_EQ(scan(tree, kScanFloppies), "/dev/fd0 /dev/fd1 /dev/fd4");
}

TEST(BlockDeviceScan, SameNumberKeepsTheLaterDevice)
{
    FixtureTree tree({ dev("md_d0", 254, 0) , { "/dev/md", "d0", true, 254, 0, true } });
    EXPECT_EQ(scan(tree, kScanDisks), "/dev/md/d0");
}

TEST(BlockDeviceScan, MountableDevices)
{
    FixtureTree tree({
        dev("sdc", 8, 32),                       // no partitions: listed itself
        dev("sdd", 8, 48), dev("sdd1", 8, 49),   // listed by its partition only
        dev("sde", 8, 64), dev("sde2", 8, 66, false),
        dev("md_d0", 254, 0), dev("md_d0p1", 254, 1),
        dev("md0", 9, 0), dev("nvme0n1", 259, 0), dev("nvme0n1p1", 259, 1),
        dev("loop0", 7, 0), dev("fd0", 2, 0),
        { "/dev/mapper", "vg-home", true, 253, 1, true },
        { "/dev/mapper", "control", false, 10, 236, true },
    });
    std::string found = scan(tree, kScanMountable);
    // Discovery order: the directories, the entries, then the disks
    // without partitions. sde's partition does not answer: sde is still
    // not listed, as its partition was seen.
    EXPECT_EQ(found, "/dev/sdd1 /dev/md_d0p1 /dev/md0 /dev/nvme0n1 /dev/nvme0n1p1 /dev/mapper/vg-home /dev/sdc");
}

TEST(BlockDeviceScan, MountableScanKeepsAndChecksWhatTheListHeld)
{
    FixtureTree tree({ dev("sda", 8, 0), dev("sda1", 8, 1), dev("sdb", 8, 16),
                       { "/dev/mapper", "gone", true, 253, 0, false } });
    // sda1 already listed (from fstab) is not added twice; a held entry
    // that does not answer goes; a held whole disk keeps sdb from being
    // added again.
    EXPECT_EQ(scan(tree, kScanMountable, { "/dev/sda1", "/dev/mapper/gone", "/dev/sdb" }),
              "/dev/sda1 /dev/sdb");
}

namespace {

std::vector<FixtureNode> manyDisks(size_t count)
{
    std::vector<FixtureNode> nodes;
    for (uint32_t major : { 8u, 65u, 66u, 67u, 68u, 69u, 70u, 71u, 128u, 129u, 130u, 131u, 132u, 133u, 134u, 135u })
        for (uint32_t minor = 0; minor < 256 && nodes.size() < count; minor += 16)
            nodes.push_back(dev(("sd" + std::to_string(major) + "_" + std::to_string(minor)).c_str(), major, minor));
    for (uint32_t minor = 0; minor < 256 && nodes.size() < count; minor += 8)
        nodes.push_back({ "/dev/rd", "c" + std::to_string(minor), true, 48, minor, true });
    for (uint32_t minor = 0; minor < 256 && nodes.size() < count; minor += 8)
        nodes.push_back({ "/dev/rd", "d" + std::to_string(minor), true, 49, minor, true });
    return nodes;
}

}  // namespace

TEST(DiskLists, NumberedOnceAndCappedAt255)
{
    static const struct { size_t disks; uint8_t count; } cases[] = {
        { 0, 0 }, { 3, 3 }, { 255, 255 }, { 256, 255 }, { 300, 255 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disks);
        FixtureTree tree(manyDisks(c.disks));
        BlockDeviceHost* previous = setBlockDeviceHost(&tree);
        initDiskLists();
        EXPECT_EQ(diskCount(), c.count);
        int listings = tree.listings;
        EXPECT_EQ(diskCount(), c.count);
        EXPECT_EQ(tree.listings, listings);   // kept, not rescanned
        if (c.count > 0) {
            EXPECT_STREQ(diskDeviceName(0), "/dev/sd8_0");
            EXPECT_NE(diskDeviceName((uint8_t)(c.count - 1)), nullptr);
        }
        if (c.count < 255) {
            EXPECT_EQ(diskDeviceName(c.count), nullptr);
        }
        setBlockDeviceHost(previous);
    }
}

TEST(DiskLists, DisksAndFloppiesByNumber)
{
    FixtureTree tree({ dev("hda", 3, 0), dev("hdc", 22, 0), dev("sdb", 8, 16), dev("fd0", 2, 0), dev("fd0u1440", 2, 28) });
    BlockDeviceHost* previous = setBlockDeviceHost(&tree);
    initDiskLists();
    EXPECT_EQ(diskDeviceName(0), nullptr);   // nothing before the count is asked
    EXPECT_EQ(diskCount(), 3);
    EXPECT_STREQ(diskDeviceName(0), "/dev/hda");
    EXPECT_STREQ(diskDeviceName(1), "/dev/hdc");
    EXPECT_STREQ(diskDeviceName(2), "/dev/sdb");
    EXPECT_EQ(diskDeviceName(3), nullptr);
    EXPECT_EQ(floppyCount(), 1);
    EXPECT_STREQ(floppyDeviceName(0), "/dev/fd0");
    EXPECT_EQ(floppyDeviceName(1), nullptr);

    initDiskLists();   // emptied: the next count scans again
    EXPECT_EQ(diskDeviceName(0), nullptr);
    setBlockDeviceHost(previous);
}

TEST(BlockDeviceHost, SystemHostOnAScratchTree)
{
    ScratchDirectory scratch;
    int file = open(scratch.file("disk.img").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "x", 1), 1);
    close(file);
    ASSERT_EQ(symlink("/dev/null", scratch.file("link").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.file("fifo").c_str(), 0600), 0);

    BlockDeviceHost* system = setBlockDeviceHost(nullptr);
    setBlockDeviceHost(system);
    system = currentBlockDeviceHost();
    StringArray names;
    ASSERT_TRUE(system->listDirectory(scratch.path().c_str(), names));
    EXPECT_EQ(names.getSize(), 3u);
    EXPECT_EQ(names.find(".", 0), names.getSize());
    EXPECT_LT(names.find("fifo", 0), names.getSize());
    EXPECT_FALSE(system->listDirectory(scratch.file("missing").c_str(), names));

    uint32_t major = 99, minor = 99;
    for (const char* name : { "disk.img", "link", "fifo", "missing" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(system->blockDeviceNumber(scratch.file(name).c_str(), &major, &minor));
    }
    // A regular file opens but does not answer the geometry request.
    EXPECT_FALSE(system->answersGeometry(scratch.file("disk.img").c_str()));
    EXPECT_FALSE(system->answersGeometry(scratch.file("missing").c_str()));
}
