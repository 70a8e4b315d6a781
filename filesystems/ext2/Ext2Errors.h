// Ext2Errors.h -- the error codes of the ext2 driver (0x50000 up).
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_ERRORS_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_ERRORS_H

// Code 0x50000 + n has text n of Ext2Messages.def.
enum Ext2ErrorCode {
    // The codes run from 0x50000 with no gaps, because a code's offset from 0x50000 picks its
    // message text; a new code goes right after the last one, and kExt2LastError must then move
    // with it.
    kExt2InvalidSuperBlock = 0x50000,
    kExt2SuperBlockChecksum = 0x50001,
    kExt2UnsupportedFeature = 0x50002,
    kExt2InvalidBlockNumber = 0x50003,
    kExt2EntryOnTwoBlocks = 0x50004,
    kExt2InvalidInodeNumber = 0x50005,
    kExt2EmptyInode = 0x50006,
    kExt2InodeFragments = 0x50007,
    kExt2InvalidSize = 0x50008,
    kExt2TooManyBlocks = 0x50009,
    kExt2WrongSectorCount = 0x5000A,
    kExt2NoFreeInode = 0x5000B,
    kExt2IndirectBlockReused = 0x5000C,
    kExt2ExtentBlockReused = 0x5000D,
    kExt2AclNotSupported = 0x5000E,
    kExt2UnsupportedFlags = 0x5000F,
    kExt2HurdInode = 0x50010,
    kExt2InvalidGroup = 0x50011,
    kExt2DescriptorBlockCount = 0x50012,
    kExt2UnexpectedDescriptors = 0x50013,
    kExt2DescriptorChecksum = 0x50014,
    kExt2ExtentHeader = 0x50015,
    kExt2ExtentIndex = 0x50016,
    kExt2ExtentLeaf = 0x50017,
    kExt2InodeBitmapChecksum = 0x50018,
    kExt2BlockBitmapChecksum = 0x50019,
    kExt2InodeChecksum = 0x5001A,
    kExt2AttributeDefinition = 0x5001B,
    kExt2AclBlockChecksum = 0x5001C,
    kExt2ExtentBlockChecksum = 0x5001D,
    kExt2DirectoryBlockChecksum = 0x5001E,
    // kExt2LastError equals the final code rather than one past it, so a range test on these codes
    // is 0x50000 <= code <= kExt2LastError, both ends included.
    kExt2LastError = 0x5001E
};

#endif
