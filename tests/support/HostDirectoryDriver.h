// HostDirectoryDriver.h -- a host filesystem driver (kind 0) fenced into
// one scratch directory: tests reach real files through the driver
// interface, with planned failures, and can never touch anything else.
#ifndef TARVELKIT_TESTS_SUPPORT_HOST_DIRECTORY_DRIVER_H
#define TARVELKIT_TESTS_SUPPORT_HOST_DIRECTORY_DRIVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/io/IO_Driver.h"
#include "support/DriverFaults.h"

class IO_File;
class IO_Dir;

// Paths are the host's own (escaped), absolute or relative to the current
// directory, which starts at the scratch directory. A path that leads
// outside the scratch directory, by ".." or otherwise, fails with EACCES.
//
// Behaves as the host driver must: capabilities 0x3F, open modes with the
// host's flags (mode 4 creates with 0600, directories are made with
// 0700), modes above 4 refused with EINVAL, named streams with 0x10007,
// files that are not regular with 0x10005, a file held open with 0x1000C,
// host errno values as error codes. Made with new, ended with release().
class HostDirectoryDriver : public IO_Driver
{
public:
    explicit HostDirectoryDriver(const std::string& scratchDirectory);
    ~HostDirectoryDriver() override;

    // The scratch directory, as the host resolved it.
    const std::string& root() const { return root_; }
    size_t openFileCount() const { return openFiles_.size(); }
    DriverFaults faults;

    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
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
    uint64_t getFreeSize(const char* path) override;
    uint64_t getTotalSize(const char* path) override;
    uint32_t getBlockSize(const char* path) override;
    char* getVolumeName(const char* path) override;
    void clearError() override;

    // For the file and directory classes of the driver.
    bool fault(DriverOp op);
    // errorCode from errno, or EIO when errno says nothing.
    void setErrorFromErrno();
    IO_DirEntry* makeEntry(const std::string& hostPath, const char* escapedName);

private:
    // The host path (raw bytes) of an escaped driver path, or false with
    // errorCode set: ENOENT for an empty path, 0x10008 for an escaped '/',
    // 0x1000A for a character above 255, EACCES outside the scratch
    // directory.
    bool hostPathOf(const char* path, std::string* hostPath, bool* wantsDirectory = nullptr);

    std::string root_;
    std::string current_;  // host bytes, inside root_
    std::vector<std::pair<IO_File*, std::string>> openFiles_;
};

#endif
