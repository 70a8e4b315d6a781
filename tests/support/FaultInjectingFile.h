// FaultInjectingFile.h -- an open file that passes every operation to a
// real one and fails the calls a test planned: the nth read, write, seek,
// flush or close.
#ifndef TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_FILE_H
#define TARVELKIT_TESTS_SUPPORT_FAULT_INJECTING_FILE_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "support/DriverFaults.h"

// Owns the real file, closed through its own driver. The wrapper belongs
// to owner, which may be the real file's driver itself: owner's error
// becomes the real driver's after each operation, or the planned code.
// faults and openCount (may be null; lowered once when the real file is
// closed) must outlive the file.
//
// A planned close failure still closes the real file, as a failed close
// of a descriptor still frees it.
class FaultInjectingFile : public IO_File
{
public:
    FaultInjectingFile(IO_Driver* owner, IO_File* inner, DriverFaults* faults,
                       size_t* openCount = nullptr);
    ~FaultInjectingFile() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    uint64_t getStreamCount() override;
    char* getStreamName(uint64_t index) override;
    uint64_t getStreamSize(uint64_t index) override;
    bool selectStream(const char* name) override;
    bool close() override;

private:
    // True, with the owner's error set, when this call of op must fail;
    // also when the file is closed.
    bool stopped(DriverOp op);
    template <typename T>
    T taken(T result)
    {
        driver->errorCode = inner_->driver->errorCode;
        return result;
    }
    bool closeInner();

    IO_File* inner_;  // null once closed
    DriverFaults* faults_;
    size_t* openCount_;
};

#endif
