// IO_Driver.h -- a filesystem as the program reaches it: the host's, or
// one that the program reads and writes itself on a support.
#ifndef TARVELKIT_IMAGING_IO_IO_DRIVER_H
#define TARVELKIT_IMAGING_IO_IO_DRIVER_H

#include <cstdint>

#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_FileRights.h"

class IO_File;
class IO_Dir;
class Support_Bloc;

// Paths and names are escaped 8-bit texts with '/' between names; a
// driver's absolute paths begin with '/' and relative ones start from its
// current directory. Every text an operation answers is owned by the
// caller. Operations that fail set errorCode (IoCodes.h), which stays
// until an operation clears it; most operations clear it first.
//
// Drivers are counted objects: the constructor registers the driver with
// the driver manager with one use, acquire and release count uses, and the
// last release deletes it. Nobody deletes a driver directly.
class IO_Driver
{
public:
    IO_Driver(int kind, bool longNames);
    IO_Driver(const IO_Driver&) = delete;
    IO_Driver& operator=(const IO_Driver&) = delete;

    // One more use; returns the driver itself.
    virtual IO_Driver* acquire();
    // One use less; true when that was the last and the driver is deleted.
    virtual bool release();
    // True where rights are DOS attributes (FAT, NTFS).
    virtual bool usesDosAttributes();
    virtual void setLongNames(bool on);
    virtual unsigned getCapabilities() = 0;
    // The line end of text files on this filesystem ("\n" or "\r\n").
    virtual const char* getLineSeparator() = 0;
    virtual bool setRights(const char* path, const IO_FileRights* rights);
    // Returns an owned record, or null.
    virtual IO_FileRights* getRights(const char* path);
    // A stream name other than null needs capability 0x400 (else 0x10007).
    // rights, when not null, are those of a created file; shortName, when
    // not null, the 8.3 name wanted for it where the filesystem keeps one
    // (FAT), ignored elsewhere.
    virtual IO_File* openFile(const char* path, unsigned mode, const char* stream,
                              const IO_FileRights* rights, const char* shortName = nullptr);
    virtual IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                                 const IO_FileRights* rights);
    // type 3 or 4.
    virtual IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                                const char* stream, const IO_FileRights* rights);
    // type 5 or 6.
    virtual IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                             const char* stream, const IO_FileRights* rights);
    // Opens by file type through the four above; directories are refused
    // (EINVAL): they open with openDirectory.
    virtual IO_File* open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                          const char* stream, const IO_FileRights* rights,
                          const char* shortName = nullptr);
    // Empties the holder, closes and deletes the file whatever its close
    // answers, and answers that. A driver that lists its open files takes
    // the file out of its list first, then calls this.
    virtual bool closeFile(IO_File** holder);
    virtual bool removeFile(const char* path);
    virtual bool removeDirectory(const char* path);
    // access: IoAccess bits; 0 asks whether the path exists.
    virtual bool checkAccess(const char* path, unsigned access) = 0;
    // A path ending with '/' that names no directory gives ENOTDIR.
    virtual bool getFileType(const char* path, IO_DirEntry::T_FileType* type) = 0;
    // shortName as for openFile.
    virtual bool makeDirectory(const char* path, const IO_FileRights* rights,
                               const char* shortName = nullptr) = 0;
    virtual IO_Dir* openDirectory(const char* path) = 0;
    // As closeFile, for directories.
    virtual bool closeDirectory(IO_Dir** holder);
    virtual bool changeDirectory(const char* path) = 0;
    // Returns an owned absolute path.
    virtual char* getCurrentDirectory() = 0;
    virtual bool isAbsolutePath(const char* path) = 0;
    // Writes back everything pending.
    virtual bool flush();
    // Makes the entry of the file at path last through a power cut, as
    // durable stores do after creating a file: its directory is synced.
    // The base is true: the program's own filesystems write their
    // directories back with the rest at flush.
    virtual bool syncDirectoryOf(const char* path);
    // Bytes free and in all on the volume that holds the path.
    virtual uint64_t getFreeSize(const char* path);
    virtual uint64_t getTotalSize(const char* path) = 0;
    // The allocation unit of that volume, in bytes.
    virtual uint32_t getBlockSize(const char* path) = 0;
    // Returns the owned volume label, or null when there is none.
    virtual char* getVolumeName(const char* path);
    // The text of errorCode, constant. A driver class answers the codes of
    // its own range and hands the others to its base class.
    virtual const char* getErrorText();
    virtual void clearError();
    // A driver kind (IoCodes.h); the host answers the kind of the
    // filesystem that holds the path.
    virtual int getFilesystemType(const char* path);
    // The support the driver works on when it is a filesystem driver over
    // a support, else null (the host driver, a driver on no support).
    virtual Support_Bloc* getSupport();
    virtual ~IO_Driver();

    // Returns an owned absolute form of name: a copy when already
    // absolute, else joined to the current directory; null for a null name
    // (errorCode untouched) or, with EINVAL, when there is no current
    // directory.
    char* getAbsolutePath(const char* name);
    // The separator between the names of this driver's paths: the host's
    // own for the host, '/' for a filesystem the program reads itself.
    char pathSeparator() const;
    // code unless it is 0 or -1; for those, errorCode when it is set.
    int pickErrorCode(int code);
    // Returns formatWithErrorText with this driver's error text, or with
    // "unknown error code" when no error is set.
    char* formatError(const char* format);
    // Returns ::formatErrorMessage with this driver's error text.
    char* formatErrorMessage(const char* format, const char* name, bool newLine,
                             unsigned width);

    int errorCode;   // 0 when there is no error
    int kind;        // IoDriverKind
    bool longNames;  // long names shown and used (capability 0x200)
};

#endif
