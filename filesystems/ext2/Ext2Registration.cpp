// Ext2Registration.cpp -- the ext2 entry of the driver-kind table and the
// superblock-restore hook of the first-sectors stream.
#include "filesystems/ext2/Ext2Registration.h"

#include "filesystems/ext2/Ext2SuperBlock.h"
#include "filesystems/ext2/Ext2_Driver.h"
#include "filesystems/ext2/Ext2_DriverCreateParam.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// After a superblock restore the volume is marked modified: its driver is
// made trusting one descriptor (the rest of the volume was not restored
// with it) and released at once.
// The stream wrote through its own window: the driver's writes need the
// support open for the time of the call.
void markRestoredSuperBlock(Support_Bloc* support)
{
    if (support->ensureOpen() == nullptr) {
        Ext2_DriverCreateParam param(1);
        IO_Driver* driver = DriverManager::getDriver(kDriverExt2, support, false, nullptr, &param);
        Ext2_Driver* ext2 = dynamic_cast<Ext2_Driver*>(driver);
        if (ext2 != nullptr)
            ext2->markModified();
        if (driver != nullptr)
            DriverManager::release(driver);
    }
    support->releaseOrClose();
}

}  // namespace

void registerExt2Driver()
{
    DriverManager::T_DriverType type = { createExt2Driver, ext2SectorsToProbe, probeExt2 };
    DriverManager::registerDriverType(kDriverExt2, type);
    FluxCreators::superBlockRestored = markRestoredSuperBlock;
}

IO_Driver* createExt2Driver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param)
{
    if (support == nullptr) {
        *failed = true;
        return nullptr;
    }
    return new Ext2_Driver(support, failed, param, false);
}

int ext2SectorsToProbe(int sectorSize)
{
    if (sectorSize <= 0)
        return 0;
    return (2048 + sectorSize - 1) / sectorSize;
}

// The geometry tests of a mount, on the bytes alone: no revision or
// feature test.
bool probeExt2(const uint8_t* bytes, uint64_t byteCount, uint64_t supportByteCount,
               uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
               uint8_t* mediaByte, uint8_t* driveNumber, uint32_t* hiddenSectors,
               uint8_t* partitionType)
{
    if (bytes == nullptr || byteCount < 2048)
        return false;
    Ext2SuperBlock sb;
    sb.assignBytes(bytes + 1024);
    if (!sb.isValidGeometry(512))
        return false;
    uint32_t blockSize = sb.getBlockSize();
    uint32_t descriptorSize = sb.getDescriptorSize();
    if (descriptorSize == 0 || blockSize % descriptorSize != 0)
        return false;
    if (sb.getBlockCount() > supportByteCount / blockSize)
        return false;
    if (partitionType != nullptr)
        *partitionType = 0x83;
    return true;
}
