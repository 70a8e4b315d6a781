// IO_WrapperStub.cpp -- stand-in for the mount table until it lands.
#include "imaging/io/IO_WrapperStub.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/NameCompare.h"
#include "imaging/io/ErrorMessage.h"

static IO_Driver* hostDriver = nullptr;
static IO_Driver* lastDriver = nullptr;

void IO_Wrapper::setHostDriver(IO_Driver* driver)
{
    hostDriver = driver;
    lastDriver = nullptr;
}

void IO_Wrapper::clearHostDriver()
{
    hostDriver = nullptr;
    lastDriver = nullptr;
}

IO_File* IO_Wrapper::openFile(const char* path, unsigned mode, const char* stream,
                              const IO_FileRights* rights)
{
    lastDriver = hostDriver;
    return hostDriver == nullptr ? nullptr : hostDriver->openFile(path, mode, stream, rights);
}

bool IO_Wrapper::closeFile(IO_File** holder)
{
    if (holder == nullptr || *holder == nullptr)
        return false;
    lastDriver = (*holder)->driver;
    return lastDriver->closeFile(holder);
}

void IO_Wrapper::makeAbsolutePath(char** path)
{
    if (path == nullptr || *path == nullptr || hostDriver == nullptr)
        return;
    char* absolute = hostDriver->getAbsolutePath(*path);
    if (absolute != nullptr) {
        free(*path);
        *path = absolute;
    }
}

char* IO_Wrapper::formatErrorMessage(const char* format, const char* name, bool newLine,
                                     unsigned width)
{
    if (lastDriver != nullptr)
        return lastDriver->formatErrorMessage(format, name, newLine, width);
    return ::formatErrorMessage(format, ioErrorText(-1), name, newLine, width);
}

bool IO_Wrapper::isSamePath(const char* path1, const char* path2)
{
    if (path1 == nullptr || path2 == nullptr)
        return false;
    char* first = duplicateString(path1);
    char* second = duplicateString(path2);
    makeAbsolutePath(&first);
    makeAbsolutePath(&second);
    bool same = compareNames(first, second, false);
    free(first);
    free(second);
    return same;
}

char* IO_Wrapper::deviceOfPath(const char*)
{
    return nullptr;
}
