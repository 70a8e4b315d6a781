// LogFilesystemHooks.cpp -- the log file's and the final flush's way to the
// filesystem interface, the mount table and the driver manager.
#include "imaging/io/LogFilesystemHooks.h"

#include "foundation/LogFilesystem.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"

namespace {

size_t writeBytes(IO_File* file, const char* bytes, size_t length)
{
    return (size_t)file->write(bytes, length);
}

const char* lineSeparator(IO_File* file)
{
    return file->driver->getLineSeparator();
}

void closeFile(IO_File* file)
{
    IO_Wrapper::closeFile(&file);
}

bool anyDriverMounted()
{
    return IO_Wrapper::getMountCount() != 0;
}

bool flushAll(LogErrorCallback callback)
{
    return DriverManager::flushAllDrivers(callback);
}

const T_LogFilesystemHooks kHooks = { writeBytes, lineSeparator, closeFile, anyDriverMounted, flushAll };

}  // namespace

void installLogFilesystemHooks()
{
    setLogFilesystemHooks(&kHooks);
}
