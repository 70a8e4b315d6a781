// CopyOperation.h -- copying files between the explored filesystem and the
// host tree (ecp, scp and the explorer's copies), and the pieces that
// removal shares with it: the overwrite question, the cancel confirmation,
// the path buffers and the closing of directories with a report.
#ifndef TARVELKIT_EXPLORE_FILES_COPY_OPERATION_H
#define TARVELKIT_EXPLORE_FILES_COPY_OPERATION_H

#include <cstddef>
#include <cstdint>

#include "foundation/AlignedBuffer.h"
#include "foundation/BasicArray.h"
#include "imaging/io/IO_DirEntry.h"

class Driver;
class IO_Dir;
class IO_Driver;
class IO_File;
class Repertoire_Driver;
class StringArray;

// Option bits of the copy commands.
enum CopyOption {
    kCopyRecursive = 0x1,
    kCopyForce = 0x2,
    kCopyKeep = 0x4,
    kCopyKeepSpecial = 0x8,
    kCopyShortNames = 0x10,
    kCopyAcceptAscii = 0x20,
    kCopyRefuseLongNames = 0x40,
    kCopyRefuseUtf16 = 0x80,
    kCopyVerbose = 0x100,
    kCopyPaged = 0x200,
    kCopyAppend = 0x400
};

typedef BasicArray<uint64_t, uint64_t const> T_IdentifierStack;

// A directory of the explored driver met in a selection or a tree, copied
// once its parent's entries are all read.
struct T_DirectoryToCopy
{
    uint64_t identifier;
    char* name;          // owned
    IO_FileRights rights;
    char* shortName;     // owned, or null
};

// The one copy that runs (process-wide): set by beginCopy, cleared by
// endCopy.
struct CopyOperation
{
    Driver* driver;
    bool cancelled;
    bool overwriteAll;
    bool overwriteNone;
    bool overwriteAllReadOnly;
    bool overwriteNoneReadOnly;
    bool append;
    char* appendDestination;
    size_t bufferSize;
    AlignedBuffer buffer;
    char* sourcePath;
    size_t sourceCapacity;
    char* destinationPath;
    size_t destinationCapacity;
    char* destinationDirectory;   // the host's current directory while copying
    IO_Driver* checkedDriver;     // its driver once it passed the mount table's checks
    T_IdentifierStack sourceDirectories;
    T_IdentifierStack destinationDirectories;
};

extern CopyOperation copyState;

// Shared with removal.
// Asks whether to overwrite (or remove) name unless the flags answer
// already; All and None set the flags as the user meant them, Cancel sets
// *cancelled.
bool askOverwrite(const char* readOnlyQuestion, const char* question, const char* name,
                  bool readOnly, bool* allReadOnly, bool* all, bool* noneReadOnly, bool* none,
                  bool* cancelled);
// After every block, file and directory: Escape, confirmed, cancels.
void confirmCancel(bool* cancelled);
// Path buffers: owned texts grown as needed.
void appendPathComponent(char** path, size_t* capacity, const char* component);
void removePathComponent(char* path, const char* component);
void resetPath(char** path, size_t* capacity);
// One line of the report, built from format, name and the error of the
// driver concerned (null: the mount table's); always answers false.
bool reportDriverError(IO_Driver* driver, const char* format, const char* name);
bool reportWrapperError(const char* format, const char* name);
// A message with one "%s" only.
bool reportNamed(const char* format, const char* name);
bool closeDriverDirectoryWithReport(Driver* driver, Repertoire_Driver** directory,
                                    const char* name, bool* cancelled);
bool closeDirectoryWithReport(IO_Dir** directory, const char* name, bool* cancelled);
// "." or "..": never copied nor removed, whatever a damaged directory
// says they are.
bool isDotName(const char* name);
// Adds to names the entries of directory that pattern matches (all of them
// when everyName and the pattern is empty), only directories after a
// trailing slash; false, reported against word, when the directory could
// not be read to its end.
bool collectMatchingNames(Driver* driver, Repertoire_Driver* directory, const char* word,
                          const char* pattern, bool trailingSlash, bool everyName,
                          bool ignoreCase, StringArray* names);
// Whether rights carry the read-only, system or hidden flag.
bool isSpecialEntry(const IO_FileRights& rights);
// Clears read-only, system and hidden, keeping archive.
void clearSpecialFlags(IO_FileRights* rights);

// The copy.
void beginCopy(Driver* driver, int options);
// Puts the current directory through the mount table's checks, once for
// the files the copy writes in it: checkedDriver becomes its driver, or
// null when the checks refuse it.
void checkCopyDirectory();
void endCopy();
bool copyFileData(IO_File* source, const char* sourcePath, IO_File* destination,
                  const char* destinationPath, unsigned openMode);
bool copyFile(const char* sourcePath, const char* destinationPath);
bool copyEntryToHost(const IO_DirEntry* entry, const char* shortName, const char* renameTarget);
char* makeUniqueShortName(const char* name, const char* shortName, const char* renameTarget);
bool copyDirectoryTree(const T_DirectoryToCopy& directory, const char* renameTarget);
bool copySelectedEntries(const char* sourceDirectoryPath, Repertoire_Driver* sourceDirectory,
                         const StringArray& names, const char* destinationPath, int* options,
                         bool renameAllowed);
bool copyToDriver(Driver* driver, int options, bool ignoreCase, const StringArray& words);
bool copyFromDriver(Driver* driver, int options, bool ignoreCase, const StringArray& words);
// The explorer window's whole operations.
bool copyFileOperation(const char* sourcePath, Driver* driver, const char* destinationPath,
                       int options);
bool copyEntryOperation(Driver* driver, const char* sourceDirectoryPath,
                        Repertoire_Driver* sourceDirectory, const char* name,
                        const char* destinationPath, int options);
bool copyEntriesOperation(Driver* driver, const char* sourceDirectoryPath,
                          Repertoire_Driver* sourceDirectory, const StringArray& names,
                          const char* destinationPath, int options);

#endif
