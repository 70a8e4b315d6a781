// The end of an operation on a support that writes a device: complete
// syncs the device and gives back the system's failure with its cause, so
// a lost deferred write is never reported as success.
#include "imaging/supports/SupportDeviceSync.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/DeviceList.h"
#include "imaging/supports/Disque_Etendu.h"
#include "imaging/supports/HostDevices.h"
#include "imaging/supports/Partition_MBR.h"
#include "support/FakeDeviceCalls.h"
#include "support/HostTablesGuard.h"
#include "support/ImageDisk.h"
#include "support/TestPaths.h"

namespace {

// Takes an owned C string, frees it, and turns it into std::string, with "(null)" standing for no
// message so success can be compared as text.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// A primary entry of type 0x83; the 100..149 range used below lies inside the 1M image of 2048
// sectors.
Partition::T_PartitionEntry partitionEntry(uint64_t first, uint64_t count)
{
    Partition::T_PartitionEntry entry = {};
    entry.mainNumber = 1;
    entry.partitionType = 0x83;
    entry.firstSector = first;
    entry.sectorCount = count;
    return entry;
}

}  // namespace

// Each support writes one sector and then completes twice. First sync succeeds: no message and at
// least one sync call. Then sync fails with EIO, and that cause must come back in the message.
TEST(SupportDeviceSync, CompleteReportsWritesThatDidNotReachTheMedium)
{
    installFakeDiskLists();
    HostTablesGuard tables;
    writeTextFile(tables.file("mtab"), "");
    writeTextFile(tables.file("fstab"), "");
    clearDeviceList();
    FakeDeviceCalls calls;
    ScratchDirectory scratch;
    std::string devicePath = scratch.file("sdq1");
    std::string diskImage = scratch.file("disk.img");
    // 1M is 2048 sectors of 512 bytes, which matches the size that the fake device calls report.
    ASSERT_EQ(runCommand("truncate -s 1M '" + devicePath + "' '" + diskImage + "'"), 0);
    calls.setBlockDevice(devicePath);
    calls.answers.sizeBytes = 2048 * 512;

    Support_Bloc* device = probeBlockDevice(devicePath.c_str());
    ASSERT_NE(device, nullptr);
    Disque_Etendu* disk = openImageDisk(diskImage, 202);
    ASSERT_NE(disk, nullptr);
    // The partition reads through the disk, so it is released before the disk at the end.
    Partition_MBR* partition = new Partition_MBR(disk, 1, partitionEntry(100, 50), nullptr);

    // The disk has no host name: its failure names no device.
    const std::string ioError = "Input/output error";
    static const struct { int which; const char* name; } cases[] = {
        { 0, "device" },
        { 1, "disk" },
        { 2, "partition, through its disk" },
    };
    Support_Bloc* supports[] = { device, disk, partition };
    std::vector<unsigned char> data(512, 0x5A);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Support_Bloc* support = supports[c.which];
        ASSERT_EQ(support->ensureOpen(), nullptr);
        // The write gives complete something to flush.
        EXPECT_TRUE(support->writeSectorsAndNotify(3, 1, data.data(), nullptr));

        calls.syncError = 0;
        calls.syncCalls = 0;
        EXPECT_EQ(take(support->complete()), "(null)");
        EXPECT_GE(calls.syncCalls, 1u);

        calls.syncError = EIO;
        std::string text = take(support->complete());
        // Only the probed device carries a host path. The disk and the partition through it
        // produce an empty name after "to".
        if (support == device)
            EXPECT_EQ(text, "Error on flushing writes to " + devicePath + ": " + ioError + ".");
        else
            EXPECT_EQ(text, "Error on flushing writes to: " + ioError + ".");
        calls.syncError = 0;
        // Gives back the lock use of ensureOpen before the next support is tried.
        support->releaseOrClose();
    }
    partition->release(0);
    disk->release(0);
    device->release(0);
    clearDeviceList();
}
