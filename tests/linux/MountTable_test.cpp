// The mount table: which devices the host has mounted, its mount
// directories, and the device that holds a path.
#include "linux/MountTable.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "linux/HostTableFiles.h"
#include "support/HostTablesGuard.h"

// Null entries appear as "(null)", so a vector comparison shows them instead of failing on a null
// pointer.
static std::vector<std::string> contents(StringArray& array)
{
    std::vector<std::string> result;
    for (size_t i = 0; i < array.getSize(); ++i)
        result.push_back(array[i] != nullptr ? array[i] : "(null)");
    return result;
}

// The returned string is heap memory that the caller frees; a null result reads as "(none)".
static std::string deviceOf(const std::string& path)
{
    char* device = findMountedDevice(path.c_str());
    std::string result = device != nullptr ? device : "(none)";
    free(device);
    return result;
}

// The rows expect a match only when the path equals the directory or continues with '/' after it,
// and when the directory is longer than the current best. For example, "/home/x/y" in "/home/x"
// beats the best "/home" because 7 characters is more than 5. On a match, best becomes the
// directory; otherwise it keeps its old value.
TEST(MountPoint, MatchesOnlyAtDirectoryBoundaryAndWhenLonger)
{
    static const struct {
        const char* path;
        const char* directory;
        const char* best;
        bool matches;
    } cases[] = {
        { "/home/x", "/home", nullptr, true },
        { "/homework", "/home", nullptr, false },   // a longer name, not a subdirectory
        { "/home", "/home", nullptr, true },        // the directory itself
        { "/home/x", "/home/", nullptr, true },     // directory ending with '/'
        { "/home/x", "/", nullptr, true },
        { "/hom", "/home", nullptr, false },
        { "/home/x", "", nullptr, false },          // empty directory
        { "/home/x", "/", "/home", false },         // shorter than the best
        { "/home/x", "/home", "/home", false },     // as long as the best
        { "/home/x/y", "/home/x", "/home", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.directory + " best " + (c.best ? c.best : "none"));
        // best is a heap string because matchMountPoint may replace it; it is freed after each
        // row.
        char* best = c.best != nullptr ? strdup(c.best) : nullptr;
        EXPECT_EQ(matchMountPoint(c.path, c.directory, &best), c.matches);
        const char* expected = c.matches ? c.directory : c.best;
        if (expected == nullptr)
            EXPECT_EQ(best, nullptr);
        else
            EXPECT_STREQ(best, expected);
        free(best);
    }
}

// A host whose mounts all lie in the scratch directory D, and "/".
class MountTableTest : public ::testing::Test
{
protected:
    // The table mixes entries the readers must skip (proc, nfs, tmpfs, swap, type "ignore",
    // LABEL=) with a duplicate mount point, a trailing '/', an octal-escaped blank ("\040") and a
    // symlinked source.
    void SetUp() override
    {
        d = host.directory();
        mkdir((d + "/home").c_str(), 0700);
        mkdir((d + "/home/x").c_str(), 0700);
        mkdir((d + "/homework").c_str(), 0700);
        mkdir((d + "/my disk").c_str(), 0700);
        ASSERT_EQ(symlink((d + "/home").c_str(), (d + "/link").c_str()), 0);
        host.write("realdev", "");
        ASSERT_EQ(symlink((d + "/realdev").c_str(), (d + "/devlink").c_str()), 0);
        host.write("mtab",
                   "/dev/rootdev / ext4 rw 0 0\n"
                   "proc /proc proc rw 0 0\n"
                   "/dev/homedev " + d + "/home/ ext4 rw 0 0\n"
                   "srv:/export " + d + "/net nfs rw 0 0\n"
                   "tmpfs " + d + "/tmp tmpfs rw 0 0\n"
                   "/dev/swapdev none swap sw 0 0\n"
                   "/dev/ign " + d + "/ign ignore rw 0 0\n"
                   "/dev/first " + d + "/stack ext4 rw 0 0\n"
                   "/dev/second " + d + "/stack ext4 rw 0 0\n"
                   "/dev/blankdev " + d + "/my\\040disk ext4 rw 0 0\n"
                   "LABEL=data " + d + "/lab ext4 rw 0 0\n"
                   "/dev/homedev " + d + "/home2 ext4 rw 0 0\n"
                   "/dev/sdz1/ " + d + "/slash ext4 rw 0 0\n"
                   + d + "/devlink " + d + "/viaLink ext4 rw 0 0\n");
    }

    HostTablesGuard host;
    std::string d;
};

TEST_F(MountTableTest, MountedDevicesAreHostSourcesOfStorageMounts)
{
    // The array starts with a stale entry that the expected list lacks, so listMountedDevices must
    // clear it.
    StringArray devices;
    devices.add("left over");
    // Only sources beginning with '/' on storage mounts appear. The repeated /dev/homedev is kept,
    // the trailing '/' of /dev/sdz1/ is dropped, and devlink resolves to realdev.
    std::vector<std::string> expected = {
        "/dev/rootdev", "/dev/homedev", "/dev/first", "/dev/second", "/dev/blankdev",
        "/dev/homedev", "/dev/sdz1", d + "/realdev" };
    EXPECT_EQ(contents(listMountedDevices(devices)), expected);
}

TEST_F(MountTableTest, MountDirectoriesAreDistinctWithRootFirst)
{
    StringArray directories;
    // Directories appear once each, with "/home/" trimmed to "/home" and "\040" decoded to a
    // blank. /proc, tmpfs, swap and ignored entries are left out, while the nfs directory is kept.
    std::vector<std::string> expected = {
        "/", d + "/home", d + "/net", d + "/stack", d + "/my disk", d + "/lab",
        d + "/home2", d + "/slash", d + "/viaLink" };
    EXPECT_EQ(contents(listMountDirectories(directories)), expected);
}

TEST_F(MountTableTest, RootKeepsItsPlaceWhenListed)
{
    // Here "/" comes second in the table and is expected to stay second.
    host.write("mtab", "/dev/a " + d + "/home ext4 rw 0 0\n/dev/b / ext4 rw 0 0\n");
    StringArray directories;
    std::vector<std::string> expected = { d + "/home", "/" };
    EXPECT_EQ(contents(listMountDirectories(directories)), expected);
}

TEST_F(MountTableTest, DeviceOfPathIsTheLongestMountHoldingIt)
{
    // The expected device comes from the longest mount directory holding the resolved path.
    // Between equal directories the later row wins. nfs and tmpfs mounts hold the path but have no
    // device, and ignored rows are skipped, so "/" holds their paths.
    static const struct {
        const char* path;     // below D
        const char* device;
    } cases[] = {
        { "/home/x", "/dev/homedev" },
        { "/home/x/missing/file", "/dev/homedev" },
        { "/home", "/dev/homedev" },
        { "/homework", "/dev/rootdev" },       // not under /home
        { "/link/x", "/dev/homedev" },         // a link into /home
        { "/net/a", "(none)" },                // nfs: no device
        { "/tmp/a", "(none)" },                // tmpfs: no device
        { "/ign/a", "/dev/rootdev" },          // ignored entries hold nothing
        { "/stack/a", "/dev/second" },         // the later mount covers the earlier
        { "/my disk/a", "/dev/blankdev" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(deviceOf(d + c.path), c.device);
    }
    // A path outside D falls to "/"; a null path gives null.
    EXPECT_EQ(deviceOf("/somewhere/else"), "/dev/rootdev");
    EXPECT_EQ(findMountedDevice(nullptr), nullptr);
}

TEST_F(MountTableTest, DeviceSourceIsCanonical)
{
    EXPECT_EQ(deviceOf(d + "/viaLink/f"), d + "/realdev");
}

TEST_F(MountTableTest, LaterTablesServeWhenEarlierAreMissing)
{
    // With mtab gone, the "mounts" table is expected to be read instead.
    unlink(host.file("mtab").c_str());
    host.write("mounts", "/dev/other / ext4 rw 0 0\n");
    EXPECT_EQ(deviceOf("/x"), "/dev/other");
    StringArray devices;
    EXPECT_EQ(contents(listMountedDevices(devices)), std::vector<std::string>{ "/dev/other" });
}

TEST_F(MountTableTest, NoMountTableGivesNothing)
{
    // With no table at all, every query is empty.
    unlink(host.file("mtab").c_str());
    EXPECT_EQ(openMountTable(), nullptr);
    StringArray devices, directories;
    EXPECT_EQ(listMountedDevices(devices).getSize(), 0u);
    EXPECT_EQ(listMountDirectories(directories).getSize(), 0u);
    EXPECT_EQ(deviceOf("/x"), "(none)");
}

// The device of a path is asked for every file a copy touches, so the
// table's canonical rows are kept between calls: a mount or an unmount must
// still be seen by the very next call.
TEST_F(MountTableTest, DeviceOfPathFollowsTheTableBetweenCalls)
{
    EXPECT_EQ(deviceOf(d + "/homework/a"), "/dev/rootdev");
    host.write("mtab", "/dev/rootdev / ext4 rw 0 0\n/dev/workdev " + d + "/homework ext4 rw 0 0\n");
    EXPECT_EQ(deviceOf(d + "/homework/a"), "/dev/workdev");
    EXPECT_EQ(deviceOf(d + "/homework/b"), "/dev/workdev");
    host.write("mtab", "/dev/rootdev / ext4 rw 0 0\n");
    EXPECT_EQ(deviceOf(d + "/homework/a"), "/dev/rootdev");
}
