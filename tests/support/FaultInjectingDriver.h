// FaultInjectingDriver.h -- a filesystem driver that passes every operation
// to a real one (the host's, or one held in memory) and injects the
// failures a test plans: the nth open, write or flush fails with a code, as
// a worn disk or a full volume would make it.
#ifndef TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_DRIVER_H
#define TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_DRIVER_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_Driver.h"
#include "support/DriverFaults.h"

class IO_File;
class IO_Dir;

// The wrapper has the real driver's kind and takes over the one use the
// caller held of it, given back when the wrapper goes; like every driver
// it is made with new and ended with release(). Files and directories
// opened through it are its own, over the real ones, so that their
// operations meet the planned faults too; the real driver's error code is
// copied after each operation it answers.
//
// Each use of the wrapper holds a use of the real driver too, so that the
// real driver never has fewer uses than the wrapper: the driver manager,
// which writes back and deletes the drivers with the fewest uses first
// when the run ends, ends the wrapper before the driver it wraps.
//
// A planned fault fails the call before it reaches the real driver, except
// a file's or a directory's close, which still closes the real one (as a
// failed close of a descriptor still frees it).
class FaultInjectingDriver : public IO_Driver
{
public:
    explicit FaultInjectingDriver(IO_Driver* inner);
    ~FaultInjectingDriver() override;

    // The real driver, for set-up and inspection; owned by the wrapper.
    IO_Driver* getInner() const { return inner_; }
    // Files opened through the wrapper and not yet closed.
    size_t openFileCount() const { return openFiles_; }
    DriverFaults faults;

    IO_Driver* acquire() override;
    bool release() override;
    void setLongNames(bool on) override;
    bool usesDosAttributes() override;
    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                         const IO_FileRights* rights) override;
    IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream, const IO_FileRights* rights) override;
    IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream, const IO_FileRights* rights) override;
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
    // The real driver's text for the code, its own codes included.
    const char* getErrorText() override;
    void clearError() override;
    int getFilesystemType(const char* path) override;
    Support_Bloc* getSupport() override;

    // For the wrapper's files, directories and walks: counts one call of op
    // and answers true, with errorCode set, when it must fail.
    bool fault(DriverOp op);
    // Answers result, errorCode becoming the real driver's.
    template <typename T>
    T taken(T result)
    {
        errorCode = inner_->errorCode;
        return result;
    }

protected:
    // False refuses the path with EACCES before the real driver sees it;
    // a wrapper that fences the real driver in answers it. Every path is
    // admitted here.
    virtual bool admitsPath(const char* path);
    // True, with errorCode set, when the path is refused.
    bool refuses(const char* path);
    // Clears the error; true, with errorCode set, when the call of op on
    // path must fail.
    bool stopped(DriverOp op, const char* path);

private:
    // A file of the real driver wrapped, or null with the error taken.
    IO_File* wrapFile(IO_File* file);

    IO_Driver* inner_;
    size_t openFiles_ = 0;
};

#endif
