// DriverFaults.h -- failures that a test double of a filesystem driver is
// told to give: the nth call of an operation from now fails with a code,
// as a worn disk or a full volume would make it.
#ifndef TARVELKIT_TESTS_SUPPORT_DRIVER_FAULTS_H
#define TARVELKIT_TESTS_SUPPORT_DRIVER_FAULTS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

enum class DriverOp {
    Open,            // openFile
    Read,
    Write,           // write
    WriteInPlace,
    Seek,
    FileFlush,
    Truncate,
    FileClose,
    Flush,           // the driver's flush
    MakeDirectory,
    Remove,          // removeFile and removeDirectory
    OpenDirectory,
    FindEntry,
    NextEntry,
    WriteBack,       // a directory's writeBack and close
    ChangeDirectory,
    GetFileType,
    CheckAccess,
    Rights           // getRights and setRights
};

class DriverFaults
{
public:
    // The call of op after skip more calls fails once with code.
    void failOnce(DriverOp op, int code, unsigned skip = 0);
    // Every call of op from now on fails with code.
    void failAlways(DriverOp op, int code);
    void clear();

    // Counts one call of op; true with *code when that call must fail.
    bool take(DriverOp op, int* code);
    // As take, the code going into a driver's error code.
    bool strike(DriverOp op, int* errorCode);
    // The calls of op counted so far.
    unsigned calls(DriverOp op) const;

    // Where each write that reached a file went: the file's position
    // before it and its length, in the order of the calls.
    struct T_Write {
        uint64_t position;
        size_t length;
    };
    void noteWrite(uint64_t position, size_t length) { writes_.push_back({ position, length }); }
    const std::vector<T_Write>& writes() const { return writes_; }

private:
    struct Planned {
        unsigned callNumber;  // absolute, counted from the first call
        int code;
    };
    std::map<DriverOp, unsigned> counts_;
    std::map<DriverOp, std::vector<Planned>> planned_;
    std::map<DriverOp, int> always_;
    std::vector<T_Write> writes_;
};

#endif
