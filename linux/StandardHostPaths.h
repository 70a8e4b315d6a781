// StandardHostPaths.h -- the Linux host driver's own steps, shared by its
// file and directory classes: names decoded for the system and escaped
// back, entries built from a host status.
#ifndef TARVELKIT_LINUX_STANDARD_HOST_PATHS_H
#define TARVELKIT_LINUX_STANDARD_HOST_PATHS_H

#include <cstdint>
#include <sys/stat.h>

#include "foundation/StringArray.h"

class IO_DirEntry;
class IO_Driver;
class IO_File;

// Decodes an escaped name into buffer (strlen(name) + 1 bytes). Fails,
// with the code stored in driver: 0x1000A when a character does not fit
// a byte, 0x10008 when an escape decodes to '/' or to a zero byte,
// 0x1000B when the result is empty or longer than 4096 bytes. A literal
// '/' is a separator and stays.
bool decodeHostPath(IO_Driver* driver, const char* name, char* buffer);
// The same into an owned block (free), or null.
char* decodedHostPath(IO_Driver* driver, const char* name);
// The first steps of opening one host entry that is not a regular file:
// no named stream (0x10007), the name decoded, lstat. Returns the owned
// host path, with *missing set when the entry does not exist and mode
// creates it; null with the error set otherwise.
char* hostEntryToOpen(IO_Driver* driver, const char* path, unsigned mode, const char* stream,
                      struct stat64* status, bool* missing);
// Mode 2 starts at the end: file placed at size, or closed keeping the
// error of the seek (then null).
IO_File* placeForAppend(IO_Driver* driver, IO_File* file, unsigned mode, uint64_t size);
// Returns the owned escaped canonical form of name (free); a copy of name
// when it cannot be decoded or resolved.
char* canonicalHostPath(IO_Driver* driver, const char* name);
// Returns the owned escaped device mounted where name lies, or null.
char* hostDeviceOfPath(IO_Driver* driver, const char* name);
// True when the host path names a directory itself (not a link to one);
// ENOTDIR in driver when it names something else.
bool isHostDirectory(IO_Driver* driver, const char* hostPath);
// Cuts trailing '/' off a host path in place, never its first character;
// true when something was cut.
bool stripTrailingSeparators(IO_Driver* driver, char* hostPath);
// Returns a new entry named name (escaped, copied) from a host status.
IO_DirEntry* makeHostDirEntry(const char* name, const struct stat64& status);
// The driver kind of a statfs answer: FAT by block count, NTFS, ext2/3/4.
int hostFilesystemKind(uint64_t type, uint64_t blocks);

// Fills directories with the host's mount directories, escaped with their
// separators kept, and returns it.
StringArray& listEscapedMountDirectories(StringArray& directories);

#endif
