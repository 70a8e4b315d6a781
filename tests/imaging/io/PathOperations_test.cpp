// Splitting paths, roots, absolute paths and the same-file test over the
// mount table.
#include "imaging/io/IO_Wrapper.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/MountTableFixture.h"

namespace {

// Copies a heap string returned by the wrapper into a std::string and frees it, so every call
// takes ownership and the pointer must not be used afterwards; a null result becomes the text
// "<null>" so null and non-null results can be compared with the same EXPECT_EQ.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "<null>";
    free(text);
    return copy;
}

}  // namespace

// Adds nothing to MountTableFixture; the tests use its makeHost, makeDriver, mountDriver,
// hostSystem and resetMountTable.
class PathOperations : public MountTableFixture
{
};

// splitPath returns the directory part as an allocated string and writes the last name and whether
// a trailing '/' was dropped through its out-parameters.
TEST_F(PathOperations, SplitPathTable)
{
    makeHost();
    mountDriver(makeDriver());

    static const struct {
        const char* path;
        const char* directory;
        const char* name;
        bool trailingSlash;
    } cases[] = {
        { "/usr/bin/ls", "/usr/bin", "ls", false },
        { "/ls", "/", "ls", false },
        { "/a/", "/", "a", true },
        { "/a//", "/", "a", true },
        { "/a//b", "/a", "b", false },
        { "//a", "/", "a", false },   // no mount syntax: the host's
        { "///x", "/", "x", false },
        { "//0/a/b", "//0/a", "b", false },
        { "//0/a", "//0/", "a", false },
        { "//0", "//0", "", false },
        { "//0/", "//0/", "", false },
        { "//0/a/", "//0/", "a", true },
        { "a/b", "a", "b", false },
        { "a//b/", "a", "b", true },
        { "file.txt", ".", "file.txt", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char* name = nullptr;
        // Starts as the opposite of the expected flag, so a match proves splitPath wrote the flag
        // rather than leaving it untouched.
        bool trailingSlash = !c.trailingSlash;
        EXPECT_EQ(take(IO_Wrapper::splitPath(c.path, &name, &trailingSlash)), c.directory);
        EXPECT_EQ(take(name), c.name);
        EXPECT_EQ(trailingSlash, c.trailingSlash);
    }

    // Not asked for, the final '/' stays.
    char* name = nullptr;
    // With no trailingSlash pointer the final '/' is not stripped, so "/a/" splits at that last
    // slash into directory "/a" and an empty name.
    EXPECT_EQ(take(IO_Wrapper::splitPath("/a/", &name, nullptr)), "/a");
    EXPECT_EQ(take(name), "");
    // A null name pointer is accepted and only the directory comes back.
    EXPECT_EQ(take(IO_Wrapper::splitPath("//0/a/b", nullptr, nullptr)), "//0/a");

    bool trailingSlash = true;
    name = (char*)"untouched";
    // For a null path the result is null, name is overwritten with null (it was preset to a
    // literal to show the write) and the flag is cleared.
    EXPECT_EQ(IO_Wrapper::splitPath(nullptr, &name, &trailingSlash), nullptr);
    EXPECT_EQ(name, nullptr);
    EXPECT_FALSE(trailingSlash);
}

TEST_F(PathOperations, RootOfAPathEndsAtAMountDirectoryBoundary)
{
    makeHost();
    mountDriver(makeDriver());
    // Nested host mounts ("/mnt/usb" and "/mnt/usb/inner") show that the longest matching mount
    // directory wins. "/mnt/usbx/f" falls back to "/" because a match must end at a '/' boundary.
    hostSystem.addMount("/", "/dev/sda1");
    hostSystem.addMount("/mnt/usb", "/dev/sdb1");
    hostSystem.addMount("/mnt/usb/inner", "/dev/sdc1");
    // The link resolves to "/mnt/usb/f", so the root of "/link/f" is taken from its canonical
    // form, not its text.
    hostSystem.setCanonical("/link/f", "/mnt/usb/f");

    static const struct {
        const char* path;
        const char* root;
        const char* canonical;
    } cases[] = {
        { "/mnt/usb/f", "/mnt/usb", "/mnt/usb/f" },
        { "/mnt/usbx/f", "/", "/mnt/usbx/f" },
        { "/mnt/usb", "/mnt/usb", "/mnt/usb" },
        { "/mnt/usb/inner/x", "/mnt/usb/inner", "/mnt/usb/inner/x" },
        { "/mnt/usb/innerx", "/mnt/usb", "/mnt/usb/innerx" },
        { "/link/f", "/mnt/usb", "/mnt/usb/f" },
        { "//0/a/b", "//0", "//0/a/b" },
        { "///0/a", "///0", "///0/a" },
        { "//0", "//0", "//0" },
        { "relative/x", "<null>", "<null>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Preset to a literal so each case proves getRootOf overwrites it, with null for the
        // relative path.
        char* canonical = (char*)"untouched";
        EXPECT_EQ(take(IO_Wrapper::getRootOf(c.path, &canonical)), c.root);
        EXPECT_EQ(take(canonical), c.canonical);
    }
}

// With no host driver, getRootOf gives null for both the root and the canonical path. Once a host
// exists with no mounts added, the root is "/" and the canonical path equals the input.
TEST_F(PathOperations, RootWithoutHostMountTableOrHostDriver)
{
    char* canonical = (char*)"untouched";
    EXPECT_EQ(IO_Wrapper::getRootOf("/x/y", &canonical), nullptr);
    EXPECT_EQ(canonical, nullptr);

    makeHost();
    EXPECT_EQ(take(IO_Wrapper::getRootOf("/x/y", &canonical)), "/");
    EXPECT_EQ(take(canonical), "/x/y");
}

// A path is a root when it names "/", a host mount directory, or a program mount "//N", with any
// number of trailing slashes. "/mnt", the parent of a mount, is not a root, and neither are empty
// or null paths.
TEST_F(PathOperations, RootPaths)
{
    makeHost();
    mountDriver(makeDriver());
    hostSystem.addMount("/", "/dev/sda1");
    hostSystem.addMount("/mnt/usb", "/dev/sdb1");

    static const struct {
        const char* path;
        bool root;
    } cases[] = {
        { "/", true },
        { "//0", true },
        { "//0/", true },
        { "//0//", true },
        { "/mnt/usb", true },
        { "/mnt/usb/", true },
        { "//0/a", false },
        { "/mnt/usb/a", false },
        { "/mnt", false },
        { "a", false },
        { "", false },
        { nullptr, false },
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE cannot take a null C string, so null is traced as text.
        SCOPED_TRACE(c.path != nullptr ? c.path : "null");
        EXPECT_EQ(IO_Wrapper::isRootPath(c.path), c.root);
    }
}

TEST_F(PathOperations, CurrentRootAndRootOfAPathMadeAbsolute)
{
    MemoryDriver* host = makeHost();
    MemoryDriver* mounted = makeDriver();
    hostSystem.addMount("/", "/dev/sda1");
    hostSystem.addMount("/mnt/usb", "/dev/sdb1");
    // The directory must exist on each driver so both changeDirectory calls succeed.
    host->addDirectory("/mnt/usb/d");
    mounted->addDirectory("/d");
    // A null result (shown as "<null>") means success; the driver becomes mount number 1, reached
    // as "//1".
    ASSERT_EQ(take(IO_Wrapper::mountAs(mounted, 1)), "<null>");

    // The current root follows the working directory: the host mount that contains it, or the
    // program mount it lies in.
    EXPECT_EQ(take(IO_Wrapper::getCurrentRoot()), "/");
    ASSERT_TRUE(IO_Wrapper::changeDirectory("/mnt/usb/d"));
    EXPECT_EQ(take(IO_Wrapper::getCurrentRoot()), "/mnt/usb");
    ASSERT_TRUE(IO_Wrapper::changeDirectory("//1/d"));
    EXPECT_EQ(take(IO_Wrapper::getCurrentRoot()), "//1");
}

TEST_F(PathOperations, MakeAbsolutePath)
{
    MemoryDriver* host = makeHost();
    MemoryDriver* mounted = makeDriver();
    host->addDirectory("/home");
    mounted->addDirectory("/d");
    ASSERT_EQ(take(IO_Wrapper::mountAs(mounted, 1)), "<null>");
    // Makes the relative "link" and the absolute "/home/link" both resolve to the same target.
    hostSystem.setCanonical("/home/link", "/real/target");

    static const struct {
        const char* current;
        const char* path;
        const char* absolute;
    } cases[] = {
        { "//1/d", "x", "//1/d/x" },
        { "//1/d", "//1/y", "//1/y" },
        { "//1/d", "/etc/z", "/etc/z" },
        { "/home", "x", "/home/x" },
        { "/home", "link", "/real/target" },   // the host's canonical form
        { "/home", "/home/link", "/real/target" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.path);
        // Relative inputs are resolved against the current directory, so it is set again for each
        // case.
        ASSERT_TRUE(IO_Wrapper::changeDirectory(c.current));
        // makeAbsolutePath takes a char** and the result is freed by take, so the input has to
        // live on the heap.
        char* path = strdup(c.path);
        IO_Wrapper::makeAbsolutePath(&path);
        EXPECT_EQ(take(path), c.absolute);
    }

    // Both a null string and a null pointer-to-pointer report kWrapperInvalidArgument. The error
    // is cleared in between, so the second check cannot pass on the leftover code.
    char* none = nullptr;
    IO_Wrapper::makeAbsolutePath(&none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperInvalidArgument);
    IO_Wrapper::clearError();
    IO_Wrapper::makeAbsolutePath(nullptr);
    EXPECT_EQ(IO_Wrapper::getErrorCode(), IO_Wrapper::kWrapperInvalidArgument);
}

TEST_F(PathOperations, SamePathFollowsTheDriversCaseRule)
{
    MemoryDriver* host = makeHost();
    host->addDirectory("/home");
    ASSERT_TRUE(IO_Wrapper::changeDirectory("/home"));
    hostSystem.setCanonical("/home/./f", "/home/f");

    static const struct {
        int kind;
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        { 3, "//0/A/B", "//0/a/b", true },    // FAT: names without case
        { 4, "//0/A/B", "//0/a/b", true },    // NTFS too
        { 5, "//0/A/B", "//0/a/b", false },   // ext2 keeps case
        { 5, "//0/a/b", "///0/a/b", false },  // two writings of the root differ as text
        { 3, "//0/a", "/home/a", false },     // the host has no device under the mount
        { 5, "/home/f", "f", true },          // made absolute first
        { 5, "/home/./f", "/home/f", true },  // the host's canonical form
        { 5, "/HOME/f", "/home/f", false },   // the host keeps case
        { 5, "/home/f", nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + (c.second != nullptr ? c.second : "null"));
        // Each case starts from an empty table, so the single driver of the case's kind is always
        // mounted as "//0". The host and working directory are set up again for that reason.
        resetMountTable();
        IO_Wrapper::setHostDriver(host);
        ASSERT_TRUE(IO_Wrapper::changeDirectory("/home"));
        mountDriver(makeDriver(c.kind));
        EXPECT_EQ(IO_Wrapper::isSamePath(c.first, c.second), c.same);
        // Each pair is checked both ways, so isSamePath must be symmetric.
        EXPECT_EQ(IO_Wrapper::isSamePath(c.second, c.first), c.same);
    }
}

TEST_F(PathOperations, SamePathThroughTheHostAndThroughAMount)
{
    MemoryDriver* host = makeHost();
    host->addDirectory("/home");
    static const struct {
        const char* name;
        int kind;
        const char* device;        // of the mounted support
        const char* hostMount;     // where the host has that device
        const char* mountPath;
        const char* hostPath;
        bool same;
    } cases[] = {
        { "same file", 5, "/dev/sdb1", "/mnt/disk", "//0/dir/f", "/mnt/disk/dir/f", true },
        { "other file", 5, "/dev/sdb1", "/mnt/disk", "//0/dir/g", "/mnt/disk/dir/f", false },
        { "case kept by ext2", 5, "/dev/sdb1", "/mnt/disk", "//0/DIR/f", "/mnt/disk/dir/f", false },
        { "case ignored by FAT", 3, "/dev/sdb1", "/mnt/disk", "//0/DIR/F", "/mnt/disk/dir/f", true },
        { "host path on another device", 5, "/dev/sdb1", "/mnt/disk", "//0/dir/f", "/home/dir/f", false },
        { "device mounted on the host's root", 5, "/dev/sda1", "/", "//0/etc/x", "/etc/x", true },
        { "mount root and host mount directory", 5, "/dev/sdb1", "/mnt/disk", "//0", "/mnt/disk", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetMountTable();
        IO_Wrapper::setHostDriver(host);
        // The host's mount table is rebuilt for each case, pairing the program mount's device with
        // a host mount directory.
        FakeHostPaths& system = hostSystem;
        system.clearMounts();
        // The driver carries a support with the given device, which lets isSamePath link "//0" to
        // the host directory where that device is mounted. kNotMounted signals a failed mount.
        ASSERT_NE(IO_Wrapper::mount(makeDriver(c.kind, MemoryDriver::kDefaultCapabilities,
                                               makeSupport(c.device)), false),
                  IO_Wrapper::kNotMounted);
        // The host mounts the device once the program has.
        if (strcmp(c.hostMount, "/") != 0)
            system.addMount("/", "/dev/sda1");
        // When hostMount is "/", this single entry is the host root itself. Otherwise "/" was
        // given another device just above.
        system.addMount(c.hostMount, c.device);
        EXPECT_EQ(IO_Wrapper::isSamePath(c.mountPath, c.hostPath), c.same);
        EXPECT_EQ(IO_Wrapper::isSamePath(c.hostPath, c.mountPath), c.same);
    }
}
