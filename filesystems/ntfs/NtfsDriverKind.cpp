// NtfsDriverKind.cpp -- driver kind 4: creating the driver, and knowing an
// NTFS boot sector before any driver is made.
#include "filesystems/ntfs/NTFS_Driver.h"

#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// The MBR partition type reported for NTFS volumes.
static const uint8_t kNtfsPartitionType = 7;

IO_Driver* createNtfsDriver(Support_Bloc* support, bool* failed, IO_DriverCreateParam*)
{
    // Without a support no driver is made and failed reports it.
    if (support == nullptr) {
        *failed = true;
        return nullptr;
    }
    return new NTFS_Driver(support, failed, false);
}

int ntfsBootSectorsNeeded(int sectorSize)
{
    if (sectorSize <= 0)
        return 0;
    // Sectors needed to cover 512 bytes, rounded up: 1 for 512- or 4096-byte sectors, 2 for
    // 256-byte ones.
    return (512 + sectorSize - 1) / sectorSize;
}

static bool zeroBytes(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

bool recogniseNtfsBootSector(const uint8_t* bytes, uint64_t byteCount, uint64_t deviceBytes,
                             uint16_t* bytesPerSector, uint32_t* sectorsPerTrack, uint32_t* heads,
                             uint8_t* mediaDescriptor, uint8_t* driveNumber,
                             uint32_t* hiddenSectors, uint8_t* partitionType)
{
    if (bytes == nullptr || byteCount < 512)
        return false;
    uint16_t sectorSize = readLe16(bytes + 11);
    unsigned spc = bytes[13];
    uint64_t total = readLe64(bytes + 40);
    // The power-of-two test lets 8 through (8 & 7 = 0) but not 6 (6 & 5 = 4); total may not exceed
    // the device's sectors, 2048 for 1 MiB of 512-byte sectors; bytes 64 and 68 give the MFT and
    // index record sizes and may not be zero.
    if (sectorSize == 0 || sectorSize % 512 != 0 || deviceBytes % sectorSize != 0 || spc == 0 ||
        spc > 128 || (spc & (spc - 1)) != 0 || readLe16(bytes + 14) != 0 ||
        !zeroBytes(bytes + 16, 5) || !zeroBytes(bytes + 22, 2) || !zeroBytes(bytes + 32, 4) ||
        total == 0 || total > deviceBytes / sectorSize || bytes[68] == 0 || bytes[64] == 0)
        return false;
    // Outputs are written only after every check passes, and each only when its pointer is
    // non-null.
    if (bytesPerSector != nullptr)
        *bytesPerSector = sectorSize;
    if (sectorsPerTrack != nullptr)
        *sectorsPerTrack = readLe16(bytes + 24);
    if (heads != nullptr)
        *heads = readLe16(bytes + 26);
    if (mediaDescriptor != nullptr)
        *mediaDescriptor = bytes[21];
    if (driveNumber != nullptr)
        *driveNumber = bytes[36];
    if (hiddenSectors != nullptr)
        *hiddenSectors = readLe32(bytes + 28);
    if (partitionType != nullptr)
        *partitionType = kNtfsPartitionType;
    return true;
}

void registerNtfsDriver()
{
    DriverManager::T_DriverType type = { createNtfsDriver, ntfsBootSectorsNeeded,
                                         recogniseNtfsBootSector };
    // The creator, the sector count and the recogniser are registered together under one kind.
    DriverManager::registerDriverType(kDriverNtfs, type);
}
