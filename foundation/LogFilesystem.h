// LogFilesystem.h -- the few filesystem operations that the log file and the
// final flush need, gathered here so the log, the messages and the stops do
// not depend on the filesystem interface themselves. The filesystem
// interface installs them (imaging/io); until it does, no driver is mounted
// and no log file can be open.
#ifndef TARVELKIT_FOUNDATION_LOG_FILESYSTEM_H
#define TARVELKIT_FOUNDATION_LOG_FILESYSTEM_H

#include <cstddef>

class IO_File;

typedef void (*LogErrorCallback)(const char* text);

// The filesystem interface's side of the operations below.
struct T_LogFilesystemHooks
{
    size_t (*writeBytes)(IO_File* file, const char* bytes, size_t length);
    const char* (*lineSeparator)(IO_File* file);
    void (*closeFile)(IO_File* file);
    bool (*anyDriverMounted)();
    bool (*flushAll)(LogErrorCallback callback);
};

// Installs the hooks; they must live for the rest of the run.
void setLogFilesystemHooks(const T_LogFilesystemHooks* hooks);

// Writes length bytes at the file's position; returns the count stored.
size_t writeLogBytes(IO_File* file, const char* bytes, size_t length);

// The line end of text files on the file's filesystem.
const char* logLineSeparator(IO_File* file);

// Closes (and so deletes) the file through the mount table.
void closeLogFile(IO_File* file);

// True when the mount table holds at least one mounted driver.
bool isAnyDriverMounted();

// Writes back and releases every driver; each failure's text goes to the
// call-back. False when a write-back failed.
bool flushAllFilesystems(LogErrorCallback callback);

#endif
