// IO_DirStd.h -- a host directory open through the Windows host driver.
#ifndef TARVELKIT_WINDOWS_HOST_IO_DIR_STD_H
#define TARVELKIT_WINDOWS_HOST_IO_DIR_STD_H

#include "imaging/io/IO_Dir.h"
#include "windows/host/HostPath.h"

class IO_Standard;

// The system writes its directories itself: writing back and closing have
// nothing to do.
class IO_DirStd : public IO_Dir
{
public:
    // Copies the host path.
    IO_DirStd(IO_Standard* driver, bool wide, const HostPath& hostPath);
    ~IO_DirStd() override;

    IO_DirIterator* openIterator() override;
    bool writeBack() override;
    // Names compare without case here, as the system finds them; the entry
    // bears the name as the system spells it. An 8.3 alias of a long name
    // finds nothing.
    IO_DirEntry* findEntry(const char* name) override;
    bool close() override;

    // The directory's path followed by one '\' (none added after one) and
    // the text (ASCII) or host name given.
    void childPath(HostPath* out, const char* text) const;
    void childPath(HostPath* out, const HostPath& name) const;

    IO_Standard* host;
    bool wide;       // the driver's mode when the directory was opened
    HostPath path;   // the directory, decoded
};

#endif
