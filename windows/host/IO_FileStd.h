// IO_FileStd.h -- a host file open through the Windows host driver, moved
// through its handle in pieces aligned on the drive's cluster size; it may
// be switched to one of the file's NTFS named streams.
#ifndef TARVELKIT_WINDOWS_HOST_IO_FILE_STD_H
#define TARVELKIT_WINDOWS_HOST_IO_FILE_STD_H

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_File.h"

class IO_Standard;

class IO_FileStd : public IO_File
{
public:
    // Values of lastOperation.
    enum { kLastRead = 0, kLastRewrite = 1, kLastWrite = 3 };

    // Takes the handle; name is copied. A block size that is not a
    // non-zero multiple of 512 becomes 512.
    IO_FileStd(IO_Standard* driver, const char* name, unsigned mode, HANDLE handle, uint64_t size,
               uint32_t blockSize);
    ~IO_FileStd() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t offset) override;
    bool flush() override;
    // Only ever to size 0.
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    // Reopens the file's own name on that stream (null: the unnamed one)
    // and places it by the open mode; the old handle is kept on failure.
    bool selectStream(const char* name) override;
    bool close() override;

    uint64_t cachedSize;   // the size rewriting may not pass
    uint64_t position;     // the program's own, in step with the handle's
    char* name;            // owned, escaped, as opened
    HANDLE handle;
    int lastOperation;
    uint32_t blockSize;
    // The errno of the first failed write or flush, 0 while none failed:
    // later flushes and the close fail too, as data may be lost.
    int lostWrites;

private:
    // Moves length bytes at the position in at most two calls, the first
    // ending on a block boundary; advances the position by what moved.
    // Returns the errno of a failed or short part, else 0.
    int transfer(void* buffer, size_t length, bool writing, size_t* moved);
    // Sets 0x10000 and answers true unless the open mode lies from lowest
    // to 4.
    bool refuseMode(unsigned lowest);
    // lastOperation as an open mode leaves it.
    static int operationOfMode(unsigned mode);
};

#endif
