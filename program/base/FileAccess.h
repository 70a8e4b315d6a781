// FileAccess.h -- one road to a file by name: through the filesystem
// driver of a file dialog when there is one, else through the mount table
// (host paths and //N mount paths).
#ifndef TARVELKIT_PROGRAM_BASE_FILE_ACCESS_H
#define TARVELKIT_PROGRAM_BASE_FILE_ACCESS_H

#include <cstdint>

class Flux;
class IO_Driver;
class IO_File;

struct FileAccess
{
    IO_Driver* driver;   // null: the mount table

    bool checkAccess(const char* name, unsigned access);
    IO_File* open(const char* name, unsigned mode);
    // True when the close succeeded; *file becomes null in every case.
    bool close(IO_File** file);
    uint64_t freeSize(const char* name);
    // 0 for a volume that keeps no count of its space (/proc and the like).
    uint64_t totalSize(const char* name);
    bool remove(const char* name);
    // Returns the owned message of format (two "%s": name, error) with the
    // error of the last operation, wrapped to the screen width.
    char* errorMessage(const char* format, const char* name);
};

// The path a save stream judges for name in a dialog on driver: the mount
// path //N and the driver's absolute path of name on a mounted driver, else
// name itself. Owned.
char* dialogFullPath(IO_Driver* driver, const char* name);

// Whether the filesystem of driver lies on the element that source saves:
// its support holds the element, or is held by it. False for any source
// but a sector stream, and for the host.
bool driverOnSavedElement(IO_Driver* driver, Flux* source);

// The width messages are wrapped to: the screen area less one column.
unsigned messageWidth();

#endif
