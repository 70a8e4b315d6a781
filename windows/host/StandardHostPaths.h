// StandardHostPaths.h -- the Windows host driver's own steps, shared by its
// file and directory classes: names decoded into host paths (UTF-16 with
// the wide calls, 8-bit with the ANSI ones), drive letters, handles.
#ifndef TARVELKIT_WINDOWS_HOST_STANDARD_HOST_PATHS_H
#define TARVELKIT_WINDOWS_HOST_STANDARD_HOST_PATHS_H

#include <windows.h>

class HostPath;
class IO_Standard;

// Decodes an escaped name into path (HostPath::decode), the code of a
// refusal in the driver's errorCode.
bool decodeHostPath(IO_Standard* driver, const char* name, HostPath* path);
// Sets errno and errorCode and answers false unless the host path is a
// directory (ENOTDIR for another file).
bool isHostDirectory(IO_Standard* driver, const HostPath& path);
// The drive letter of the current directory, 'A' when there is none.
char hostCurrentDriveLetter(IO_Standard* driver);
// The name's own drive letter, else the current one; upper case.
char hostDriveLetterOf(IO_Standard* driver, const char* name);
// Opens the file (and, when stream is not null, its named stream) for the
// open mode; INVALID_HANDLE_VALUE with errorCode set on failure.
HANDLE openHostFile(IO_Standard* driver, const char* name, unsigned mode, const char* stream);
// The Win32 name of a file, or of its named stream when stream is not
// null, appended to full: a one-character name with a stream gets ".\" in
// front (never a drive), a long wide name on a drive the extended-length
// prefix "\\?\".
void buildHostFileName(const HostPath& path, const HostPath* stream, HostPath* full);

#endif
