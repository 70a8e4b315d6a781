// SystemVersions.h -- the start-up check of the kernel and C library
// versions, and the clean-up it registers for the end of the run.
#ifndef TARVELKIT_HOST_SYSTEM_VERSIONS_H
#define TARVELKIT_HOST_SYSTEM_VERSIONS_H

#include <cstddef>

// Where the versions come from; tests put their own in place.
class SystemVersionSource
{
public:
    virtual ~SystemVersionSource() {}
    // The kernel release (uname); false when it cannot be read.
    virtual bool kernelRelease(char* buffer, size_t size) = 0;
    // The C library version, or null.
    virtual const char* libraryVersion() = 0;
};

// Installs a source (null: the running system's); returns the previous one.
SystemVersionSource* setSystemVersionSource(SystemVersionSource* source);

struct T_Version
{
    unsigned major, minor, patch;
};

// Reads "a.b.c", "a.b" or "a" (missing numbers 0, text after the numbers
// ignored); text that does not begin with a digit gives 0.0.0.
T_Version parseVersion(const char* text);

bool isKernelVersionAccepted(const T_Version& version);    // 2.5.4 or later
bool isLibraryVersionAccepted(const T_Version& version);   // 2.2 or later

// Stops the run (status 1) on too old a kernel or C library; otherwise
// registers the end-of-run clean-up: the mountable-device list emptied and
// the terminal locale set when nothing set it during the run.
void checkSystemVersions();

#endif
