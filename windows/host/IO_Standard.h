// IO_Standard.h -- the host filesystem driver (kind 0) of the Windows
// builds: every host file and directory the program reaches, through drive
// letters, with the wide calls on the NT family and the ANSI calls on
// Windows 9x.
#ifndef TARVELKIT_WINDOWS_HOST_IO_STANDARD_H
#define TARVELKIT_WINDOWS_HOST_IO_STANDARD_H

#include <windows.h>
#include <cstdint>

#include "foundation/StringArray.h"
#include "host/StandardDriver.h"
#include "imaging/io/IO_Driver.h"

class HostPath;
class IO_DriverCreateParam;
class Support_Bloc;

// Names cross this driver escaped and are decoded just before each system
// call; names it hands out are escaped again. Failures are the driver's
// errorCode (the C runtime's errno values, or the common codes of
// IoCodes.h) with a false or null result. The current directory is the
// process's: relative names, and drive-relative ones (C:name), are
// resolved by the system.
class IO_Standard : public IO_Driver
{
public:
    explicit IO_Standard(bool longNames);
    ~IO_Standard() override;

    void setLongNames(bool on) override;
    // The same set as the Linux host: names compare with case.
    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    // Only read-only, hidden, system and archive: every other attribute
    // of the file is dropped.
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    // A stream name opens that NTFS named stream of the file.
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    bool closeFile(IO_File** holder) override;
    bool removeFile(const char* path) override;
    bool removeDirectory(const char* path) override;
    // Write access is refused to read-only, hidden and system files.
    bool checkAccess(const char* path, unsigned access) override;
    bool getFileType(const char* path, IO_DirEntry::T_FileType* type) override;
    bool makeDirectory(const char* path, const IO_FileRights* rights,
                       const char* shortName = nullptr) override;
    IO_Dir* openDirectory(const char* path) override;
    bool changeDirectory(const char* path) override;
    // "\" when the current directory cannot be read.
    char* getCurrentDirectory() override;
    // A drive name ("C:", "c:\x"); not "\x" nor "\\server\share".
    bool isAbsolutePath(const char* path) override;
    bool flush() override;
    uint64_t getFreeSize(const char* path) override;
    uint64_t getTotalSize(const char* path) override;
    uint32_t getBlockSize(const char* path) override;
    // The drive's label, or null (error 0 when it has none).
    char* getVolumeName(const char* path) override;
    // Also zeroes errno and the thread's last error, so that what a
    // system call leaves is that call's.
    void clearError() override;
    // FAT by cluster count, NTFS; any other filesystem counts as NTFS on
    // the NT family and as none on Windows 9x.
    int getFilesystemType(const char* path) override;

    // Decodes an escaped name into path (HostPath::decode), the code of a
    // refusal in errorCode.
    bool decodePath(const char* name, HostPath* path);
    // Sets errno and errorCode and answers false unless the host path is a
    // directory (ENOTDIR for another file).
    bool isDirectory(const HostPath& path);
    // The drive letter of the current directory, 'A' when there is none.
    char currentDriveLetter();
    // The name's own drive letter, else the current one; upper case.
    char driveLetterOf(const char* name);
    // Opens the file (and, when stream is not null, its named stream) for
    // the open mode; INVALID_HANDLE_VALUE with errorCode set on failure.
    HANDLE openHostFile(const char* name, unsigned mode, const char* stream);
    // The Win32 name of a file, or of its named stream when stream is not
    // null, appended to full: a one-character name with a stream gets
    // ".\" in front (never a drive), a long wide name on a drive the
    // extended-length prefix "\\?\".
    static void buildHostFileName(const HostPath& path, const HostPath* stream, HostPath* full);
    // True when the drive of name could be probed; *removable then tells
    // a removable drive or a CD-ROM. driver is the host driver (the mount
    // table's question names it so).
    static bool isRemovableMedium(IO_Driver* driver, const char* name, bool* removable);

    // Fixed at construction: UTF-16 paths and the W calls (NT family), or
    // 8-bit paths and the A calls (Windows 9x).
    const bool wideCalls;
    // Names of the files open through openFile under absolute names, as
    // given; a name listed here cannot be opened again until closed.
    StringArray openFiles;
};

// The creator of driver kind 0: refuses a support (*failed set, null).
IO_Driver* createStandardDriver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);

#endif
