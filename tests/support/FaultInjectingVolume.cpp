// FaultInjectingVolume.cpp -- the planned failures of the memory volume.
#include "support/FaultInjectingVolume.h"

#include "support/FaultInjectingFile.h"

bool FaultInjectingVolume::fault(DriverOp op)
{
    int code = 0;
    if (!faults.take(op, &code))
        return false;
    errorCode = code;
    return true;
}

IO_File* FaultInjectingVolume::openFile(const char* path, unsigned mode, const char* stream,
                                        const IO_FileRights* rights, const char* shortName)
{
    clearError();
    if (fault(DriverOp::Open))
        return nullptr;
    IO_File* file = MemoryDriver::openFile(path, mode, stream, rights, shortName);
    return file != nullptr ? new FaultInjectingFile(this, file, &faults) : nullptr;
}

IO_Dir* FaultInjectingVolume::openDirectory(const char* path)
{
    clearError();
    return fault(DriverOp::OpenDirectory) ? nullptr : MemoryDriver::openDirectory(path);
}

bool FaultInjectingVolume::flush()
{
    bool done = MemoryDriver::flush();
    return !fault(DriverOp::Flush) && done;
}
