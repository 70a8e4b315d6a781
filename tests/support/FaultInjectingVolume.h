// FaultInjectingVolume.h -- an in-memory filesystem driver whose opens,
// file operations and write-backs fail as a test plans, for the code that
// takes the filesystem driver itself (a Driver), where FaultInjectingDriver
// cannot stand in.
#ifndef TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_VOLUME_H
#define TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_VOLUME_H

#include "imaging/io/IoCodes.h"
#include "support/DriverFaults.h"
#include "support/MemoryDriver.h"

// Planned here: DriverOp::Open, OpenDirectory and Flush, and the file
// operations of the files it opens (FaultInjectingFile); a planned
// write-back failure still writes back. Everything else is the memory
// driver's.
class FaultInjectingVolume : public MemoryDriver
{
public:
    // As for the memory driver.
    explicit FaultInjectingVolume(int kind = kDriverFat32,
                                  unsigned capabilities = kDefaultCapabilities,
                                  Support_Bloc* support = nullptr, bool readOnly = true)
        : MemoryDriver(kind, capabilities, support, readOnly) {}

    DriverFaults faults;

    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    IO_Dir* openDirectory(const char* path) override;
    bool flush() override;
};

#endif
