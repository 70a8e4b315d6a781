// The clean-up of killed runs: what a killed test process made on the
// machine goes, what a live one holds stays.
#include "support/HostLeftovers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LoopDevice.h"
#include "support/TestMount.h"
#include "support/TestPaths.h"

namespace {

// A loop device and a mount made in a scratch directory of a child that is
// then killed; "" when the child could not make them, else its directory.
std::string killedRunDirectory()
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ScratchDirectory* scratch = new ScratchDirectory();
        std::string image = scratch->file("disk.img");
        mkdir(scratch->file("mnt").c_str(), 0700);
        TestMount* mount = new TestMount(scratch->file("mnt"));
        bool made = runCommand("truncate -s 1M " + image) == 0 && mount->mount("-t tmpfs tmpfs") &&
                    !(new LoopDevice(image))->path().empty();
        std::string answer = made ? scratch->path() : "";
        if (write(fds[1], (answer + "\n").data(), answer.size() + 1) < 0)
            _exit(1);
        pause();   // killed here, the objects never destroyed
        _exit(0);
    }
    close(fds[1]);
    std::string answer;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        answer += c;
    close(fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return answer;
}

bool isMountPoint(const std::string& path)
{
    return readWholeFile("/proc/self/mountinfo").find(" " + path + " ") != std::string::npos;
}

bool hasLoopOver(const std::string& file)
{
    return runCommand("losetup -j '" + file + "' | grep -q loop") == 0;
}

}  // namespace

TEST(HostLeftovers, KilledRunsAreUndoneLiveOnesKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "loop devices and mounts need root";
    ScratchDirectory live;
    std::string liveImage = live.file("disk.img");
    ASSERT_EQ(runCommand("truncate -s 1M " + liveImage), 0);
    LoopDevice liveLoop(liveImage);
    ASSERT_FALSE(liveLoop.path().empty()) << liveLoop.reason();

    std::string killed = killedRunDirectory();
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(isMountPoint(killed + "/mnt"));
    ASSERT_TRUE(hasLoopOver(killed + "/disk.img"));

    std::string report;
    EXPECT_TRUE(clearHostLeftovers(&report)) << report;
    EXPECT_FALSE(isMountPoint(killed + "/mnt")) << report;
    struct stat status;
    EXPECT_NE(lstat(killed.c_str(), &status), 0) << report;
    EXPECT_NE(report.find("detach "), std::string::npos) << report;
    EXPECT_NE(report.find("unmount " + killed + "/mnt"), std::string::npos) << report;
    EXPECT_TRUE(hasLoopOver(liveImage)) << report;
    EXPECT_EQ(lstat(live.path().c_str(), &status), 0);
}
