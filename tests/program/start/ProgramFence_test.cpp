// The fence around the tests' runs of the program: what a process started
// through the launcher finds of the machine's block devices.
#include <gtest/gtest.h>

#include <string>

#include "support/LoopDevice.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// Every block device a fenced shell finds: in /dev, /sys/block and
// /proc/partitions, one name a line, after a tag of its source.
ProgramRun fencedListing()
{
    return runCommandLine({ "/bin/sh", "-c",
                            "for d in /dev/* /dev/*/*; do [ -b \"$d\" ] && echo \"dev $d\"; done; "
                            "for d in /sys/block/*; do [ -e \"$d\" ] && echo \"sys ${d##*/}\"; done; "
                            "tail -n +3 /proc/partitions | while read a b c n; do echo \"part $n\"; done; "
                            "echo end" },
                          60);
}

}  // namespace

TEST(ProgramFence, NoBlockDeviceButTheTestsOwnLoopDevices)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ProgramRun bare = fencedListing();
    EXPECT_EQ(bare.status, 0) << bare.output;
    EXPECT_EQ(bare.output, "end\n");

    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    ASSERT_EQ(runCommand("truncate -s 8M " + image + " && printf 'label: dos\\n,4M\\n' | sfdisk -q " + image +
                         " >/dev/null 2>&1"),
              0);
    LoopDevice loop(image, true);
    if (loop.path().empty())
        GTEST_SKIP() << loop.reason();
    ASSERT_FALSE(loop.partition(1).empty());
    std::string name = loop.path().substr(5);
    ProgramRun seen = fencedListing();
    EXPECT_EQ(seen.status, 0) << seen.output;
    EXPECT_EQ(seen.output, "dev /dev/" + name + "\ndev /dev/" + name + "p1\nsys " + name + "\npart " + name +
                               "\npart " + name + "p1\nend\n");
}

TEST(ProgramFence, TerminalAndNullDevicesStayUsable)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ProgramRun run = runCommandLine({ "/bin/sh", "-c", "echo gone > /dev/null && head -c 3 /dev/zero | wc -c" }, 60);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "3\n");
}
