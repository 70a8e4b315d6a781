// IO_Wrapper.h -- the mount table: the one door to files by path, the
// drivers mounted under numbers and the checks before a mount or a change.
#ifndef TARVELKIT_IMAGING_IO_IO_WRAPPER_H
#define TARVELKIT_IMAGING_IO_IO_WRAPPER_H

#include <cstdint>

class IO_Driver;
class Support_Bloc;

// No instances: the state is global and the operations static.
//
// Only the entry points that the supports call are here so far, answering
// as an empty mount table does; the table itself joins this class next.
class IO_Wrapper
{
public:
    // Runs the modification hook; none is recorded yet.
    static void notifyModification();
    // An owned text, the device that holds path, or null (no mounts yet).
    static char* deviceOfPath(const char* path);
    // A mounted driver's support of another identity shares a name with
    // support; out, when given, receives that driver with a use taken.
    // Nothing is mounted yet: false, and out null.
    static bool isSupportMountedElsewhere(Support_Bloc* support, IO_Driver** out);
    // A support that a stream writes conflicts with this one (with
    // ignoreOwnIdentity, one of the same identity does not count).
    static bool isSupportInUse(Support_Bloc* support, bool ignoreOwnIdentity);
    // An owned text: two slashes and the number in decimal.
    static char* makeMountPath(uint32_t mountNumber);
    // Whether the two paths name the same file. Without mounts, two equal
    // names; either null answers false.
    static bool isSamePath(const char* path1, const char* path2);
};

#endif
