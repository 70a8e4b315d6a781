// MountPathForm.h -- the form of the host system's paths behind the mount
// table's path operations: one tree from '/' with mount directories as
// roots, or drive letters. The platform layer makes the running system's.
#ifndef TARVELKIT_IMAGING_IO_MOUNT_PATH_FORM_H
#define TARVELKIT_IMAGING_IO_MOUNT_PATH_FORM_H

#include <cstdint>

#include "imaging/io/IO_Wrapper.h"

class IO_Driver;
class Support_Bloc;

// The operations of IO_Wrapper that depend on the path form, with the
// same meanings (see IO_Wrapper.h); markHostDriveLetters is
// Support_Bloc's. The protected operations give the forms the wrapper's
// own state.
class MountPathForm
{
public:
    virtual ~MountPathForm() {}

    virtual void initialise() = 0;
    virtual const char* hostErrorText(int code) = 0;
    virtual char* makeMountPath(uint32_t mountNumber) = 0;
    virtual bool resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset) = 0;
    virtual int changeRefusal(IO_Driver* driver, const char* path) = 0;
    virtual char* deviceOfPath(const char* path) = 0;
    virtual char* getRootOf(const char* path, char** canonical) = 0;
    virtual bool isSupportSystemMounted(Support_Bloc* support) = 0;
    virtual void markPathDriveLetter(IO_Driver* driver, const char* path) = 0;
    virtual bool isHostDriveMarked() = 0;
    virtual void markHostDriveLetters(Support_Bloc* support) = 0;
    virtual char* getCurrentRoot() = 0;
    virtual void makeAbsolutePath(char** path) = 0;

protected:
    static IO_Driver* hostDriver();
    static void setError(int code);
    static IO_Driver* findMountedDriver(uint32_t mountNumber);
    static Support_Bloc* supportOf(IO_Driver* driver);
    static IO_Wrapper::T_MountTable& mountTable();
    static bool supportHasName(IO_Driver* driver, const char* device);
    static char* firstSupportName(IO_Driver* driver);
};

// The running system's form, made by the platform layer on first use and
// never destroyed (exit functions reach it).
MountPathForm* newSystemMountPathForm();
MountPathForm* systemMountPathForm();

#endif
