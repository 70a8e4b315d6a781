// IO_WrapperStub.h -- stand-in for the mount table's file operations until
// they join IO_Wrapper: the host driver alone, no mounts; removed then.
#ifndef TARVELKIT_IMAGING_IO_IO_WRAPPER_STUB_H
#define TARVELKIT_IMAGING_IO_IO_WRAPPER_STUB_H

#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"

class IO_WrapperStub
{
public:
    static void setHostDriver(IO_Driver* driver);
    static void clearHostDriver();
    static IO_File* openFile(const char* path, unsigned mode, const char* stream,
                             const IO_FileRights* rights);
    static bool closeFile(IO_File** holder);
    static void makeAbsolutePath(char** path);
    static char* formatErrorMessage(const char* format, const char* name, bool newLine,
                                    unsigned width);
};

#endif
