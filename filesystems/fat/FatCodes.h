// FatCodes.h -- the error codes of the FAT driver's own range.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_CODES_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_CODES_H

enum FatErrorCode {
    kFatInvalidBootSector = 0x30000,
    kFatInvalidChain = 0x30001,
    kFatInvalidCluster = 0x30002,
    kFatBadClusterInChain = 0x30003,
    kFatLoopInChain = 0x30004,
    kFatUnequalFats = 0x30005,
    kFatBadSectorAllFats = 0x30006,
    kFatInvalidInfoSector = 0x30007
};

// The generic driver's codes that the FAT layers below the driver raise.
enum FatDriverCode {
    kFatSectorReadFailed = 0x20000,
    kFatSectorWriteFailed = 0x20001,
    kFatSparseDirectory = 0x20006,
    kFatUninitialisedDirectory = 0x20007,
    kFatReadOnlyDriver = 0x20009
};

#endif
