// The three FAT kinds in the driver manager: each probe answers its own
// width, and the manager mounts a FAT image with the right driver.
#include "filesystems/fat/FatRegistration.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/ImageFileSupport.h"
#include "support/TestPaths.h"

namespace {

// Registers the FAT kinds while it lives.
class FatKinds
{
public:
    // Each register call installs one FAT width in the driver manager; all three are needed
    // because the cases below mount 12, 16 and 32 bit images through the shared manager.
    FatKinds()
    {
        registerFat12Driver();
        registerFat16Driver();
        registerFat32Driver();
    }
    // The loop writes an all-null entry into every kind code from kDriverFat12 through
    // kDriverFat32, so later code sharing the manager finds no FAT driver left behind.
    ~FatKinds()
    {
        for (int kind = kDriverFat12; kind <= kDriverFat32; ++kind)
            DriverManager::registerDriverType(kind, { nullptr, nullptr, nullptr });
    }
};

}  // namespace

TEST(FatRegistration, TheManagerMountsEachWidth)
{
    if (!haveFatTools())
        GTEST_SKIP() << "mkfs.fat or mtools missing";
    FatKinds kinds;
    // Each row gives the width, the image size, the mkfs.fat options, the driver kind the manager
    // must pick and the type byte readBootParameters must report. With "-s 1" (one sector per
    // cluster), 40960 KiB holds about 81920 clusters, which is enough for FAT32.
    static const struct { int bits; uint64_t sizeKiB; const char* options; int kind; uint8_t type; } cases[] = {
        { 12, 1440, "", kDriverFat12, 0x01 },
        { 16, 16384, "", kDriverFat16, 0x0E },
        { 32, 40960, "-s 1", kDriverFat32, 0x0C },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(DriverManager::getDetectionSectorCount(c.kind, 512), 1);
        ScratchDirectory scratch;
        std::string image = scratch.file("v.img");
        ASSERT_TRUE(makeFatImage(image, c.bits, c.sizeKiB, c.options));
        std::string boot = readBytes(image, 0, 512);
        uint8_t type = 0;
        // Only the boot sector and the volume size in bytes are passed in; the null pointers ask
        // for none of the other outputs, so only the type byte is checked.
        EXPECT_TRUE(DriverManager::readBootParameters(c.kind, (const uint8_t*)boot.data(), 512,
                                                      c.sizeKiB * 1024, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, &type));
        EXPECT_EQ(type, c.type);

        ImageFileSupport* support = new ImageFileSupport(image);
        IO_Driver* driver = DriverManager::findDriverForSupport(support, true, nullptr);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->getFilesystemType("/"), c.kind);
        EXPECT_EQ(driver->getCapabilities() & 0x040u, 0x040u);
        // The driver is released before the test drops its own reference to the support.
        DriverManager::release(driver);
        support->release(0);
    }
    bool failed = false;
    // With no support, the FAT16 factory reports failure through its flag and returns null instead
    // of a driver.
    EXPECT_EQ(createFat16Driver(nullptr, &failed, nullptr), nullptr);
    EXPECT_TRUE(failed);
}
