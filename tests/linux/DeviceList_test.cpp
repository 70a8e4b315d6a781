// The mountable-device list, built from fstab, the blkid cache and the
// automounter's maps of a scratch host.
#include "host/DeviceList.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/StringArray.h"
#include "linux/BlockDeviceHost.h"
#include "linux/BlockDeviceRules.h"
#include "linux/HostTableFiles.h"
#include "support/HostTablesGuard.h"

// The list is built once and then kept, so it is cleared before and after each test to keep one
// test's tables from leaking into the next.
class DeviceListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearDeviceList();
        d = host.directory();
        // Plain files stand for the devices: only their canonical names count.
        for (const char* name : { "devA", "devB", "devC", "devE", "devF", "devG", "devH", "devI",
                                  "devJ", "devK", "devL", "devM", "devN" })
            host.write(name, "");
        // linkToE lets the fstab case show that a device named through a symlink is listed under
        // its target, and only once.
        ASSERT_EQ(symlink("devE", host.file("linkToE").c_str()), 0);
    }

    void TearDown() override { clearDeviceList(); }

    std::vector<std::string> list()
    {
        std::vector<std::string> result;
        // listDevices builds the list if needed and returns its length; the names are then read by
        // index.
        size_t count = listDevices();
        for (size_t i = 0; i < count; ++i)
            result.push_back(deviceName(i));
        return result;
    }

    std::vector<std::string> inScratch(std::vector<std::string> names)
    {
        for (std::string& name : names)
            name = d + "/" + name;
        return names;
    }

    HostTablesGuard host;
    std::string d;
};

TEST_F(DeviceListTest, FstabGivesDevicesByPathLabelAndUuid)
{
    host.write("blkid.tab",
               "<device LABEL=\"data\" UUID=\"u-b\">" + d + "/devB</device>\n"
               "<device UUID=\"u-c\">" + d + "/devC</device>\n"
               "<device LABEL=\"twice\">" + d + "/devG</device>\n"
               "<device LABEL=\"twice\">" + d + "/devH</device>\n"
               "<device LABEL=\"my disk\">" + d + "/devF</device>\n"
               "<device LABEL=\"gone\">" + d + "/no-such-device</device>\n");
    host.write("fstab",
               "# <file system> <mount point> <type> <options> <dump> <pass>\n"
               + d + "/devA /mnt/a ext4 defaults 0 0\n"
               "LABEL=data /mnt/b ext4 rw 0 0\n"
               "UUID=u-c /mnt/c ext4 ro,noatime 0 0\n"
               "LABEL=twice /mnt/d ext4 rw 0 0\n"          // ambiguous label: skipped
               "LABEL=nosuch /mnt/e ext4 rw 0 0\n"
               "LABEL=gone /mnt/gone ext4 rw 0 0\n"        // its device does not resolve
               "LABEL=my\\134040disk /mnt/f ext4 rw 0 0\n" // octal escape in the value
               + d + "/devE /swapspace swap sw 0 0\n"
               + d + "/devE none swap defaults 0 0\n"
               + d + "/devE /ignored ext4 xx 0 0\n"
               "tmpfs /tmp tmpfs defaults 0 0\n"
               + d + "/missing /mnt/m ext4 defaults 0 0\n"
               + d + "/devE relative ext4 rw 0 0\n"
               "PARTUUID=u-b /mnt/p ext4 rw 0 0\n"
               + d + "/linkToE /mnt/g ext4 noauto,user 0 0\n");
    // The order follows fstab. devE is listed once, after devF, though five lines name it directly
    // or through linkToE; the ambiguous, unknown and unresolvable labels, tmpfs and the missing
    // path add nothing.
    EXPECT_EQ(list(), inScratch({ "devA", "devB", "devC", "devF", "devE" }));
}

TEST_F(DeviceListTest, AutomounterMapsAddTheirDeviceLocations)
{
    host.write("fstab", d + "/devA /mnt/a ext4 defaults 0 0\n");
    // Only auto.misc, auto.multi and auto.direct contribute. The executable map, the "+" includes,
    // the missing file, the yp map and the map on the continued last line add nothing.
    host.write("auto.master",
               "# master map\n"
               "/misc file:" + d + "/auto.misc --timeout=60\n"
               "/multi file,sun:" + d + "/auto.multi\n"
               "/- " + d + "/auto.direct\n"
               "/exec " + d + "/auto.exec\n"
               "+auto.master\n"
               "+/plus " + d + "/auto.plus\n"
               "/gone " + d + "/auto.missing\n"
               "/nis yp:auto.nis\n"
               "/cont " + d + "/auto.cont \\\n");
    // Entries using "&", "$DEV" or the two-slash location are not listed, and neither is the NFS
    // location; the continued "cont" entry still gives devJ.
    host.write("auto.misc",
               "cd -fstype=iso9660,ro :" + d + "/devH\n"
               "# floppy :" + d + "/devB\n"
               "\n"
               "floppy -fstype=auto :" + d + "/devI\n"
               "again :" + d + "/devA\n"                   // already listed
               "amp :" + d + "/&\n"                        // key substitution
               "var :" + d + "/$DEV\n"                     // variable
               "two :/" + d + "/devB\n"                    // two slashes
               "nfs server:/export\n"
               "cont -fstype=ext4 \\\n"
               "   :" + d + "/devJ\n"
               "absent :" + d + "/no-such-device\n");
    // One multi-mount line yields both of its device locations, devK and devL, in order.
    host.write("auto.multi", "multi -rw /a :" + d + "/devK /b -ro :" + d + "/devL /c server:/x\n");
    host.write("auto.direct", "/data :" + d + "/devM\n");
    host.write("auto.exec", "x :" + d + "/devN\n");
    chmod(host.file("auto.exec").c_str(), 0755);
    host.write("auto.plus", "x :" + d + "/devN\n");
    EXPECT_EQ(list(), inScratch({ "devA", "devH", "devI", "devJ", "devK", "devL", "devM" }));
}

TEST_F(DeviceListTest, SecondMasterMapServesWhenTheFirstIsMissing)
{
    // With no auto.master written, the master map is read from autofs-auto.master instead.
    host.write("autofs-auto.master", "/misc file:" + d + "/auto.misc\n");
    host.write("auto.misc", "cd :" + d + "/devH\n");
    EXPECT_EQ(list(), inScratch({ "devH" }));
}

TEST_F(DeviceListTest, BuiltOnceUntilCleared)
{
    host.write("fstab", d + "/devA /mnt/a ext4 defaults 0 0\n");
    // deviceName returns null for any index the list does not hold, including every index before
    // the first build.
    EXPECT_EQ(deviceName(0), nullptr);                 // not built yet
    EXPECT_EQ(list(), inScratch({ "devA" }));
    host.write("fstab", d + "/devB /mnt/b ext4 defaults 0 0\n");
    // The rewritten fstab is not read again until clearDeviceList drops the list.
    EXPECT_EQ(list(), inScratch({ "devA" }));          // kept for the run
    EXPECT_EQ(deviceName(1), nullptr);
    clearDeviceList();
    EXPECT_EQ(deviceName(0), nullptr);
    EXPECT_EQ(list(), inScratch({ "devB" }));
}

TEST_F(DeviceListTest, NothingReadableGivesAnEmptyList)
{
    // With no table files written at all, the count is zero rather than a failure.
    EXPECT_EQ(listDevices(), 0u);
}

// A /dev holding a disk without partitions (sdc), a disk with one (sdd,
// sdd1); of the other paths only those named answer the geometry request.
class FixtureDevices : public BlockDeviceHost
{
public:
    // answering_ names the one path outside /dev that answers the geometry request.
    explicit FixtureDevices(std::string answering) : answering_(std::move(answering)) {}

    bool listDirectory(const char* directory, StringArray& names) override
    {
        if (std::string(directory) != "/dev")
            return false;
        for (const char* name : { "sdc", "sdd", "sdd1", "null" })
            names.add(name);
        return true;
    }

    // All three nodes share major 8; "null" gets no block number and does not appear in the list.
    bool blockDeviceNumber(const char* path, uint32_t* major, uint32_t* minor) override
    {
        static const struct { const char* path; uint32_t minor; } kNodes[] = {
            { "/dev/sdc", 32 }, { "/dev/sdd", 48 }, { "/dev/sdd1", 49 } };
        for (const auto& node : kNodes) {
            if (std::string(path) == node.path) {
                *major = 8;
                *minor = node.minor;
                return true;
            }
        }
        return false;
    }

    bool answersGeometry(const char* path) override
    {
        // Every path under /dev answers, so only entries outside /dev depend on answering_.
        return std::string(path).compare(0, 5, "/dev/") == 0 || answering_ == path;
    }

private:
    std::string answering_;
};

TEST_F(DeviceListTest, WithFuseTheMachinesPartitionsAndBareDisksJoin)
{
    host.write("fstab", d + "/devA /mnt/a ext4 defaults 0 0\n" + d + "/devB /mnt/b ext4 defaults 0 0\n");
    FixtureDevices devices(d + "/devA");
    // setBlockDeviceHost returns the host it replaces, and that host is put back at the end so
    // later tests use it again.
    BlockDeviceHost* previous = setBlockDeviceHost(&devices);

    // Any character device stands for fuse. Entries that do not answer
    // (devB) are dropped with the scan.
    hostTableFiles().fuseDevice = "/dev/null";
    // sdd is left out because its partition sdd1 is listed, while sdc, which has no partition,
    // joins as a bare disk.
    std::vector<std::string> expected = { d + "/devA", "/dev/sdd1", "/dev/sdc" };
    EXPECT_EQ(list(), expected);

    clearDeviceList();
    const std::string regularFile = host.file("devA");
    // fuseDevice keeps regularFile's character pointer, so the string must live while the list is
    // built; with a regular file, devB is kept even though it does not answer.
    hostTableFiles().fuseDevice = regularFile.c_str();         // not a character device
    EXPECT_EQ(list(), inScratch({ "devA", "devB" }));

    setBlockDeviceHost(previous);
}
