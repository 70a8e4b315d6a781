// StandardHostCalls.h -- what the host filesystem driver asks of the
// system, one call per driver operation that reaches it; one body per
// platform. Each has the meaning of the IO_Standard operation it serves
// (see IO_Standard.h) and leaves its failure in the driver's errorCode.
#ifndef TARVELKIT_IMAGING_IO_STANDARD_HOST_CALLS_H
#define TARVELKIT_IMAGING_IO_STANDARD_HOST_CALLS_H

#include <cstdint>

#include "imaging/io/IO_DirEntry.h"

class IO_Dir;
class IO_Driver;
class IO_DriverCreateParam;
class IO_File;
class IO_FileRights;
class IO_Standard;
class Support_Bloc;

// True where the system takes paths as UTF-16.
bool hostPathsAreWide();
// True when the creator of driver kind 0 refuses these arguments.
bool hostDriverRefused(Support_Bloc* support, IO_DriverCreateParam* param);
// Zeroes the system's own last error, where it keeps one.
void clearHostLastError();

bool hostSetRights(IO_Standard* driver, const char* path, const IO_FileRights* rights);
IO_FileRights* hostGetRights(IO_Standard* driver, const char* path);
// Opens a regular file in an open mode (not yet listed nor placed for
// append): the file with *size its size and *changed telling that the
// opening changed the host; null with the error set.
IO_File* hostOpenRegularFile(IO_Standard* driver, const char* path, unsigned mode, const char* stream,
                             uint64_t* size, bool* changed);
// The name under which a file closing may be listed in openFiles, or
// null for a file that openFile did not hand out.
const char* hostListedFileName(IO_Standard* driver, IO_File* file);
IO_File* hostOpenSymLink(IO_Standard* driver, const char* path, unsigned mode, const char* stream);
IO_File* hostOpenDevice(IO_Standard* driver, const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream);
IO_File* hostOpenIpc(IO_Standard* driver, const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream);
bool hostRemoveFile(IO_Standard* driver, const char* path);
bool hostRemoveDirectory(IO_Standard* driver, const char* path);
bool hostCheckAccess(IO_Standard* driver, const char* path, unsigned access);
bool hostGetFileType(IO_Standard* driver, const char* path, IO_DirEntry::T_FileType* type);
bool hostMakeDirectory(IO_Standard* driver, const char* path);
IO_Dir* hostOpenDirectory(IO_Standard* driver, const char* path);
bool hostChangeDirectory(IO_Standard* driver, const char* path);
char* hostCurrentDirectory(IO_Standard* driver);
bool hostIsAbsolutePath(const char* path);
bool hostFlush(IO_Standard* driver);
bool hostSyncDirectoryOf(IO_Standard* driver, const char* path);
uint64_t hostFreeSize(IO_Standard* driver, const char* path);
uint64_t hostTotalSize(IO_Standard* driver, const char* path);
uint32_t hostBlockSize(IO_Standard* driver, const char* path);
char* hostVolumeName(IO_Standard* driver, const char* path);
int hostFilesystemType(IO_Standard* driver, const char* path);
bool hostIsRemovableMedium(IO_Driver* driver, const char* name, bool* removable);

#endif
