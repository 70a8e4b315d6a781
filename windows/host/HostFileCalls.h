// HostFileCalls.h -- the Win32 file calls on a HostPath: the wide call on
// a wide path, the ANSI call on an 8-bit one. Each leaves the system's
// last error as the call set it.
#ifndef TARVELKIT_WINDOWS_HOST_HOST_FILE_CALLS_H
#define TARVELKIT_WINDOWS_HOST_HOST_FILE_CALLS_H

#include <windows.h>

#include "imaging/io/IO_DirEntry.h"

class HostPath;

DWORD hostFileAttributes(const HostPath& path);
bool setHostFileAttributes(const HostPath& path, DWORD attributes);
bool createHostDirectory(const HostPath& path);
bool removeHostDirectory(const HostPath& path);
bool deleteHostFile(const HostPath& path);
bool setHostCurrentDirectory(const HostPath& path);
// Shared for reading and writing, random access, no security attributes.
HANDLE createHostFile(const HostPath& path, DWORD access, DWORD disposition);

// One record of a directory search, in the form of the path's mode.
struct T_FindRecord
{
    bool wide;
    union {
        WIN32_FIND_DATAW w;
        WIN32_FIND_DATAA a;
    };
};

// FindFirstFile of a pattern into record (whose mode is set from the path).
HANDLE findFirstHostFile(const HostPath& pattern, T_FindRecord* record);
bool findNextHostFile(HANDLE search, T_FindRecord* record);

// Seconds since 1970 of a FILETIME, when it lies from 1970 to 2^32
// seconds after; else 0.
uint64_t secondsOfFileTime(const FILETIME& time);
// The FILETIME of seconds since 1970.
FILETIME fileTimeOfSeconds(uint64_t seconds);

// Returns the owned escaped name of the record (separators escaped).
char* escapedNameOf(const T_FindRecord& record);
// Returns a new entry of the record under the escaped name given.
IO_DirEntry* makeFindEntry(const T_FindRecord& record, const char* escapedName);

#endif
