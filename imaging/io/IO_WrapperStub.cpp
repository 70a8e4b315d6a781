// IO_WrapperStub.cpp -- stand-in for the mount table until it lands.
#include "imaging/io/IO_WrapperStub.h"

#include <cstdlib>

#include "imaging/io/ErrorMessage.h"

// These file-level statics are separate from IO_Wrapper's members of the same names.
static IO_Driver* hostDriver = nullptr;
static IO_Driver* lastDriver = nullptr;

void IO_WrapperStub::setHostDriver(IO_Driver* driver)
{
    hostDriver = driver;
    // Resetting lastDriver here keeps formatErrorMessage from reaching a driver that has been
    // replaced.
    lastDriver = nullptr;
}

void IO_WrapperStub::clearHostDriver()
{
    hostDriver = nullptr;
    lastDriver = nullptr;
}

IO_File* IO_WrapperStub::openFile(const char* path, unsigned mode, const char* stream,
                              const IO_FileRights* rights)
{
    // With no host driver, lastDriver becomes null, and a later error message uses the generic
    // ioErrorText(-1) text.
    lastDriver = hostDriver;
    return hostDriver == nullptr ? nullptr : hostDriver->openFile(path, mode, stream, rights);
}

bool IO_WrapperStub::closeFile(IO_File** holder)
{
    if (holder == nullptr || *holder == nullptr)
        return false;
    lastDriver = (*holder)->driver;
    return lastDriver->closeFile(holder);
}

void IO_WrapperStub::makeAbsolutePath(char** path)
{
    if (path == nullptr || *path == nullptr || hostDriver == nullptr)
        return;
    char* absolute = hostDriver->getAbsolutePath(*path);
    // *path is replaced, and the old string freed, only when the host produced an absolute path;
    // otherwise it stays untouched.
    if (absolute != nullptr) {
        free(*path);
        *path = absolute;
    }
}

char* IO_WrapperStub::formatErrorMessage(const char* format, const char* name, bool newLine,
                                     unsigned width)
{
    if (lastDriver != nullptr)
        return lastDriver->formatErrorMessage(format, name, newLine, width);
    return ::formatErrorMessage(format, ioErrorText(-1), name, newLine, width);
}
