// IoCodes.h -- the numbers that cross the filesystem interface: driver
// kinds, open modes, access and capability bits, common error codes.
#ifndef TARVELKIT_IMAGING_IO_IO_CODES_H
#define TARVELKIT_IMAGING_IO_IO_CODES_H

// Driver kinds: the index of the driver-type table and the answer of
// getFilesystemType (the host answers 0 for any other filesystem).
enum IoDriverKind {
    kDriverHost = 0,
    kDriverFat12 = 1,
    kDriverFat16 = 2,
    kDriverFat32 = 3,
    kDriverNtfs = 4,
    kDriverExt2 = 5,
    kDriverKindCount = 6
};

// Open modes. Only 1-4 may write in place; only 2-4 may grow or truncate.
enum IoOpenMode : unsigned {
    kOpenRead = 0,       // read only, from the start
    kOpenRewrite = 1,    // read and rewrite in place, never grows
    kOpenAppend = 2,     // read and write, positioned at the end
    kOpenEmpty = 3,      // read and write, emptied
    kOpenCreate = 4,     // created, or emptied when it exists
    kOpenModeLast = 4
};

// Bits of checkAccess; 0 asks only whether the path exists. A path that
// ends with '/' asks kAccessDirectory too.
enum IoAccess : unsigned {
    kAccessExists = 0x0,
    kAccessExecute = 0x1,
    kAccessWrite = 0x2,
    kAccessRead = 0x4,
    kAccessDirectory = 0x8
};

// Bits of getCapabilities.
enum IoCapability : unsigned {
    kCapRead = 0x001,              // open mode 0; the manager's reading test
    kCapRewrite = 0x002,           // open mode 1
    kCapModify = 0x004,            // modes 2 and 3, rights, write access test
    kCapCreate = 0x008,            // mode 4, new files
    kCapRemove = 0x010,            // remove files and directories
    kCapMakeDirectory = 0x020,
    kCapFullSupport = 0x040,       // every feature in use is handled
    kCapDirectoryIdentifiers = 0x080,
    kCapNoCase = 0x100,            // names compare without case
    kCapShortNames = 0x200,        // entries keep a long and a short name
    kCapStreams = 0x400,           // named data streams
    kCapFilesystem = 0x800,        // set by the drivers over supports
    kCapHost = 0x03F,              // what the host driver answers
    kCapWriting = 0x00E            // any of them: the driver writes at all
};

// Error codes of the interface. 1 to 0xFFFF are the host's errno values
// (Linux numbering), which drivers over supports reuse for the same
// meanings; 0x20000 and up belong to those drivers.
enum IoErrorCode {
    kIoNoError = 0,
    kIoUnknownError = -1,
    kIoInvalidOpenMode = 0x10000,
    kIoSeekAfterEnd = 0x10001,
    kIoReadAfterEnd = 0x10002,
    kIoWriteAfterEnd = 0x10003,
    kIoModifyAfterEnd = 0x10004,
    kIoNotSameType = 0x10005,
    kIoTypeNotSupported = 0x10006,
    kIoNoSuchStream = 0x10007,
    kIoInvalidName = 0x10008,
    kIoNoShortName = 0x10009,
    kIoUnicodeName = 0x1000A,
    kIoInvalidNameLength = 0x1000B,
    kIoAlreadyOpen = 0x1000C,
    kIoLastCommonError = 0x1000C
};

#endif
