// IO_DirStd.h -- a host directory open through the host driver.
#ifndef TARVELKIT_LINUX_IO_DIR_STD_H
#define TARVELKIT_LINUX_IO_DIR_STD_H

#include <cstdint>

#include "imaging/io/IO_Dir.h"

// The host writes its directories itself: writing back and closing have
// nothing to do.
class IO_DirStd : public IO_Dir
{
public:
    // Opens the directory at the escaped path (trailing '/' allowed), or
    // null with the driver's error set; a link to a directory is refused.
    static IO_DirStd* open(IO_Driver* driver, const char* path);

    // Takes hostPath (an owned block).
    IO_DirStd(IO_Driver* driver, char* hostPath);
    ~IO_DirStd() override;

    IO_DirIterator* openIterator() override;
    bool writeBack() override;
    // Links are not followed: a link's own entry is answered.
    IO_DirEntry* findEntry(const char* name) override;
    bool close() override;

    char* path;   // decoded host path, owned
};

#endif
