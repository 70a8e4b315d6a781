// A real loop device over an image: the kernel's own answers to the
// requests that open a disk and probe a device. The loop driver gives no
// geometry, which alone refuses it; the test supplies one and lets the
// kernel answer the rest. Skipped where no loop device can be set up.
#include "imaging/supports/HostDevices.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "imaging/supports/HostDisks.h"
#include "imaging/supports/Peripherique_Dos.h"
#include "support/CommandOutput.h"
#include "linux/HostDeviceCalls.h"
#include "support/FakeDeviceCalls.h"
#include "support/LoopDevice.h"
#include "support/TestPaths.h"

namespace {

// The running system's calls, except a geometry for a device that has none.
class LoopGeometry : public HostDeviceCalls
{
public:
    LoopGeometry() { previous = setHostDeviceCalls(this); }
    ~LoopGeometry() override { setHostDeviceCalls(previous); }
    int control(int descriptor, unsigned long request, void* argument) override
    {
        if (request != HDIO_GETGEO || !supplyGeometry)
            return HostDeviceCalls::control(descriptor, request, argument);
        struct hd_geometry none = { 0, 0, 0, 0 };
        *static_cast<struct hd_geometry*>(argument) = none;
        return 0;
    }

    bool supplyGeometry = false;

private:
    HostDeviceCalls* previous;
};

}  // namespace

TEST(LoopDevice, KernelAnswersOpenADiskAndProbeADevice)
{
    installFakeDiskLists();
    ScratchDirectory scratch;
    std::string image = scratch.file("loop.img");
    ASSERT_EQ(runCommand("truncate -s 20M " + shellQuote(image)), 0);
    LoopDevice loop(image);
    if (loop.path().empty())
        GTEST_SKIP() << loop.reason();

    LoopGeometry calls;
    int fd = open(loop.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Disque::T_Geometry geometry;
    EXPECT_FALSE(readDiskGeometry(fd, &geometry));
    EXPECT_EQ(probeBlockDevice(loop.path().c_str()), nullptr);

    calls.supplyGeometry = true;
    ASSERT_TRUE(readDiskGeometry(fd, &geometry));
    close(fd);
    EXPECT_EQ(geometry.bytesPerSector, 512);
    EXPECT_EQ(geometry.diskSectorCount, 40960u);
    EXPECT_EQ(geometry.lastHead, 255u);

    Support_Bloc* device = probeBlockDevice(loop.path().c_str());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getSectorCount(), 40960u);
    EXPECT_EQ(device->getFirstSector(), 0u);
    EXPECT_EQ(device->getBiosDriveNumber(), 0);
    EXPECT_EQ(device->getMediaDescriptor(), 0xF0);
    EXPECT_TRUE(device->isWritable());
    device->release(0);
}
