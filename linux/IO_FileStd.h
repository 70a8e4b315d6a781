// IO_FileStd.h -- a regular host file open through the host driver, moved
// through its descriptor in pieces aligned on the host's block size.
#ifndef TARVELKIT_LINUX_IO_FILE_STD_H
#define TARVELKIT_LINUX_IO_FILE_STD_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_File.h"

// The descriptor is synced whenever the file turns from writing to
// reading, or from reading or rewriting to growing, so that what was
// written is on the host before it is read back or appended to.
class IO_FileStd : public IO_File
{
public:
    // Values of lastOperation.
    enum { kLastRead = 0, kLastRewrite = 1, kLastWrite = 3 };

    // Takes the descriptor; name is copied. A block size that is not a
    // non-zero multiple of 512 becomes 512.
    IO_FileStd(IO_Driver* driver, unsigned mode, const char* name, int descriptor,
               uint64_t size, uint32_t blockSize);
    ~IO_FileStd() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    bool close() override;

    int descriptor;        // -1 once closed
    uint64_t position;     // where the descriptor is
    uint64_t knownSize;    // the size that rewriting may not pass
    char* name;            // owned, as opened (escaped)
    int lastOperation;
    uint32_t blockSize;
    // The open emptied the file (O_TRUNC) and nothing was written since.
    bool emptiedAtOpen;
    // The errno of the first failed write or fsync of the file, 0 while
    // none failed. Linux reports a lost write-back once per open file: any
    // later flush and the close must still fail, or a run could end well
    // over data that never reached the disk.
    int lostWrites;

private:
    // The file's size from the descriptor, after an fsync when synced;
    // 0 with the error set on failure.
    uint64_t descriptorSize(bool synced);
    // fsync, then the descriptor's offset asked; false with the error set.
    bool syncDescriptor();
    // fsync; a failure of a file open for writing is remembered in
    // lostWrites. Returns 0, or the errno of the failure (never 0).
    int syncResult();
    // Remembers the first failed write of the file; returns code.
    int noteLostWrite(int code);
    // Moves length bytes at the position in at most two calls, the first
    // ending on a block boundary; advances the position by what moved.
    // false with errno set when a call failed.
    bool transfer(void* buffer, size_t length, bool writing, size_t* moved);
};

#endif
