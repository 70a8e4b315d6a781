// LogFilesystem.cpp -- the log file's and the final flush's way to the
// filesystem interface, the mount table and the driver manager.
#include "foundation/LogFilesystem.h"

#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"

size_t writeLogBytes(IO_File* file, const char* bytes, size_t length)
{
    return (size_t)file->write(bytes, length);
}

const char* logLineSeparator(IO_File* file)
{
    return file->driver->getLineSeparator();
}

void closeLogFile(IO_File* file)
{
    IO_Wrapper::closeFile(&file);
}

bool isAnyDriverMounted()
{
    return IO_Wrapper::getMountCount() != 0;
}

bool flushAllFilesystems(LogErrorCallback callback)
{
    return DriverManager::flushAllDrivers(callback);
}
