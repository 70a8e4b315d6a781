// DriverFaults.h -- failures that a test double of a filesystem driver is
// told to give: the nth call of an operation from now fails with a code,
// as a worn disk or a full volume would make it.
#ifndef TARVELKIT_TESTS_SUPPORT_DRIVER_FAULTS_H
#define TARVELKIT_TESTS_SUPPORT_DRIVER_FAULTS_H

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

private:
    struct Planned {
        unsigned callNumber;  // absolute, counted from the first call
        int code;
    };
    std::map<DriverOp, unsigned> counts_;
    std::map<DriverOp, std::vector<Planned>> planned_;
    std::map<DriverOp, int> always_;
};

#endif
