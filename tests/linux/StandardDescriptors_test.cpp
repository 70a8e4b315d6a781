// Standard descriptors closed at start are reopened on /dev/null, so that
// no file the program opens takes their place.
#include "linux/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ChildProcess.h"

TEST(StandardDescriptors, ClosedOnesAreReopenedOnDevNull)
{
    ChildResult result = runInChild([] {
        close(0);
        reserveStandardDescriptors();
        struct stat zero;
        struct stat null;
        if (fstat(0, &zero) != 0 || stat("/dev/null", &null) != 0)
            _exit(10);
        if (zero.st_rdev != null.st_rdev)
            _exit(11);
        // A file opened now does not become descriptor 0.
        int fd = open("/dev/zero", O_RDONLY);
        _exit(fd > 2 ? 0 : 12);
    });
    EXPECT_TRUE(result.exitedWith(0)) << describe(result);
}

TEST(StandardDescriptors, OpenOnesAreLeftAlone)
{
    ChildResult result = runInChild([] {
        struct stat before;
        fstat(1, &before);
        reserveStandardDescriptors();
        struct stat after;
        fstat(1, &after);
        _exit(before.st_ino == after.st_ino && before.st_dev == after.st_dev ? 0 : 1);
    });
    EXPECT_TRUE(result.exitedWith(0)) << describe(result);
}
