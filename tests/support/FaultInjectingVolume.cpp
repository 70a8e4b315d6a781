// FaultInjectingVolume.cpp -- the planned failures of the memory volume.
#include "support/FaultInjectingVolume.h"

#include "support/FaultInjectingFile.h"

// Open is planned before MemoryDriver sees the path. The file gets no open count, so only its own
// operations meet the plan.
IO_File* FaultInjectingVolume::openFile(const char* path, unsigned mode, const char* stream,
                                        const IO_FileRights* rights, const char* shortName)
{
    clearError();
    if (faults.strike(DriverOp::Open, &errorCode))
        return nullptr;
    IO_File* file = MemoryDriver::openFile(path, mode, stream, rights, shortName);
    return file != nullptr ? new FaultInjectingFile(this, file, &faults) : nullptr;
}

IO_Dir* FaultInjectingVolume::openDirectory(const char* path)
{
    clearError();
    if (faults.strike(DriverOp::OpenDirectory, &errorCode))
        return nullptr;
    return MemoryDriver::openDirectory(path);
}

bool FaultInjectingVolume::flush()
{
    // The real flush runs before the planned fault is struck, so a planned flush failure still
    // leaves the memory volume flushed.
    bool done = MemoryDriver::flush();
    return !faults.strike(DriverOp::Flush, &errorCode) && done;
}
