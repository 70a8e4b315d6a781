// A real loop device over an image: the kernel's own answers to the
// requests that open a disk and probe a device. The loop driver gives no
// geometry: the device is then read as a raw file of its size would be;
// the test also supplies one and lets the kernel answer the rest. Skipped
// where no loop device can be set up.
#include "imaging/supports/HostDevices.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "imaging/supports/HostDisks.h"
#include "imaging/supports/Peripherique_Dos.h"
#include "imaging/supports/RawFileRules.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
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
    EXPECT_TRUE(readDiskGeometry(DeviceHandle{ fd, 0 }, &geometry));
    EXPECT_EQ(geometry.diskSectorCount, 40960u);

    calls.supplyGeometry = true;
    ASSERT_TRUE(readDiskGeometry(DeviceHandle{ fd, 0 }, &geometry));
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

// Without a geometry from the kernel, a loop device over an image made by
// mkfs.fat (no partition) or by sfdisk (a disk) opens as a disk and as a
// device with the geometry the same image gives as a raw file.
TEST(LoopDevice, WithoutGeometryReadsAsARawFileOfItsSize)
{
    installFakeDiskLists();
    ScratchDirectory scratch;
    std::string fat = scratch.file("fat.img");
    std::string disk = scratch.file("disk.img");
    const struct {
        const char* what;
        std::string image;
        std::string make;
    } cases[] = {
        { "mkfs.fat", fat, "PATH=$PATH:/sbin:/usr/sbin mkfs.fat -C " + shellQuote(fat) +
                               " 8192 >/dev/null" },
        { "sfdisk", disk, "truncate -s 8M " + shellQuote(disk) +
                              " && printf 'label: dos\\n,4M,83\\n' | PATH=$PATH:/sbin:/usr/sbin "
                              "sfdisk -q " + shellQuote(disk) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (runCommand(c.make) != 0)
            GTEST_SKIP() << c.what << " missing";
        std::string bytes = readBytes(c.image, 0, rawImageExaminedSectors(8 * 1048576) * 512);
        T_RawImage raw;
        examineRawImage((const uint8_t*)bytes.data(), bytes.size(), 8 * 1048576, &raw);
        LoopDevice loop(c.image);
        if (loop.path().empty())
            GTEST_SKIP() << "no loop device here";

        int fd = open(loop.path().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        Disque::T_Geometry geometry;
        ASSERT_TRUE(readDiskGeometry(DeviceHandle{ fd, 0 }, &geometry));
        close(fd);
        EXPECT_EQ(geometry.diskSectorCount, 16384u);
        EXPECT_EQ(geometry.sectorsPerTrack, raw.sectorsPerTrack);
        EXPECT_EQ(geometry.lastHead + 1, raw.heads > 255 ? 256u : raw.heads);

        Support_Bloc* probed = probeBlockDevice(loop.path().c_str());
        ASSERT_NE(probed, nullptr);
        Peripherique_Dos* device = static_cast<Peripherique_Dos*>(probed);
        EXPECT_EQ(device->getSectorCount(), 16384u);
        EXPECT_EQ(device->getHeads(), raw.heads);
        EXPECT_EQ(device->getSectorsPerTrack(), raw.sectorsPerTrack);
        EXPECT_EQ(device->getFirstSector(), raw.hiddenSectors);
        EXPECT_EQ(device->getMediaDescriptor(), raw.mediaDescriptor);
        EXPECT_EQ(device->getBiosDriveNumber(), raw.biosDriveNumber);
        probed->release(0);
    }
}
