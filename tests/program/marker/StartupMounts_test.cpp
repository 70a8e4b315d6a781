// The "mount=" lines of the options, mounted at start-up over disk 0 of the
// machine (an image with two partitions that sfdisk made): each failure is
// shown, its line leaves the options, and the run goes on.
#include "program/marker/StartupMounts.h"

#include <cstdio>
#include <string>

#include "imaging/io/IO_Wrapper.h"
#include "tests/program/marker/MarkerDiskSetup.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class StartupMountsTest : public MarkerDiskTest
{
};

}  // namespace

TEST_F(StartupMountsTest, FailedMountsAreShownAndDropped)
{
    // Partition 2 holds no filesystem.
    fillBytes(image, kFirstSectors[1] * 512, 64 * 512, 0);
    ChildResult run = start({ "-cui", "-s" }, [](OptionsFull& options) {
        std::string error = applyText(options, "mount=3:0/1\n"     // mounted
                                               "mount=4:5/1\n"     // no disk 5
                                               "mount=5:0/3\n"     // no partition 3
                                               "mount=6:0/2\n"     // no filesystem
                                               "mount=7:0/1\n");   // already mounted as 3
        printf("[options %s]\n", error.c_str());
        currentUserInterface->setRunSettings(false, false, 1);
        mountFromOptions();
        // Once per run.
        mountFromOptions();
        const DeleteArray<OptionsFull::T_MountEntry>& mounts = options.getMountList();
        for (size_t i = 0; i < mounts.getSize(); ++i)
            printf("[kept %d]\n", mounts[i]->mountNumber);
        IO_Driver* driver = IO_Wrapper::getMountedDriver(3);
        printf("[//3 %s]\n", driver != nullptr ? "mounted" : "absent");
        printf("[on]\n");
    });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    const std::string& out = run.out;
    EXPECT_TRUE(contains(out, "[options ]")) << out;
    for (const char* message : { "Disk to mount //4 does not exist.",
                                 "Partition to mount //5 does not exist.",
                                 "Filesystem to mount //6 is not recognized.",
                                 "Partition to mount as //7\nis already mounted as //3." }) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(contains(out, message)) << out;
    }
    EXPECT_TRUE(contains(out, "[kept 3]\n[//3 mounted]\n[on]")) << out;
}

// The mounts are not made where the interface offers none (the actions
// that create files for later runs).
TEST_F(StartupMountsTest, NothingMountedWithoutTheMountOffer)
{
    ChildResult run = start({ "-cui", "-s" }, [](OptionsFull& options) {
        applyText(options, "mount=3:0/1\n");
        currentUserInterface->setRunSettings(false, true, 1);
        mountFromOptions();
        printf("[mounts %zu kept %zu]\n", IO_Wrapper::getMountCount(),
               options.getMountList().getSize());
    });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[mounts 0 kept 1]")) << run.out;
}
