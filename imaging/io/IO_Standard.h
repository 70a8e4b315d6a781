// IO_Standard.h -- the host filesystem driver (kind 0): every host file and
// directory the program reaches, and on hosts that have them links, device
// nodes, FIFOs and sockets. The system's calls are the platform layer's
// (imaging/io/StandardHostCalls.h).
#ifndef TARVELKIT_IMAGING_IO_IO_STANDARD_H
#define TARVELKIT_IMAGING_IO_IO_STANDARD_H

#include <cstdint>

#include "foundation/StringArray.h"
#include "host/StandardDriver.h"
#include "imaging/io/IO_Driver.h"

class IO_DriverCreateParam;
class Support_Bloc;

// Names cross this driver escaped and are decoded just before each system
// call; every name it hands out is escaped again. Failures are the
// driver's errorCode (errno values, or the common codes of IoCodes.h) with
// a false or null result; nothing is shown here. Every change of the host
// is followed by the mount table's modification hook.
class IO_Standard : public IO_Driver
{
public:
    // Long names on.
    IO_Standard();
    ~IO_Standard() override;

    void setLongNames(bool on) override;
    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    // Returns the host's regular file; rights are ignored. A name listed in
    // openFiles is refused.
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    // Links, device nodes, FIFOs and sockets, where the host has them.
    IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                         const IO_FileRights* rights) override;
    IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream, const IO_FileRights* rights) override;
    IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream, const IO_FileRights* rights) override;
    // Takes a regular file's name out of the open-file list first.
    bool closeFile(IO_File** holder) override;
    bool removeFile(const char* path) override;
    bool removeDirectory(const char* path) override;
    bool checkAccess(const char* path, unsigned access) override;
    bool getFileType(const char* path, IO_DirEntry::T_FileType* type) override;
    bool makeDirectory(const char* path, const IO_FileRights* rights,
                       const char* shortName = nullptr) override;
    IO_Dir* openDirectory(const char* path) override;
    bool changeDirectory(const char* path) override;
    char* getCurrentDirectory() override;
    bool isAbsolutePath(const char* path) override;
    bool flush() override;
    bool syncDirectoryOf(const char* path) override;
    uint64_t getFreeSize(const char* path) override;
    uint64_t getTotalSize(const char* path) override;
    uint32_t getBlockSize(const char* path) override;
    char* getVolumeName(const char* path) override;
    // Also zeroes errno (and the system's last error where it keeps one),
    // so that what a host call leaves is that call's.
    void clearError() override;
    int getFilesystemType(const char* path) override;

    // True when the device that holds name could be probed; *removable
    // then tells a removable medium. driver is the host driver (the mount
    // table's question names it so).
    static bool isRemovableMedium(IO_Driver* driver, const char* name, bool* removable);

    // Fixed at construction: the host takes paths as UTF-16 (the wide
    // calls), else as bytes.
    const bool wideCalls;
    // Names of the regular files open through openFile under absolute
    // names, as given; a name listed here cannot be opened again.
    StringArray openFiles;
};

// The creator of driver kind 0: refuses what the host driver is never
// built over (*failed set, null).
IO_Driver* createStandardDriver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);

#endif
