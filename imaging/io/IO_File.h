// IO_File.h -- an open file of a filesystem driver.
#ifndef TARVELKIT_IMAGING_IO_IO_FILE_H
#define TARVELKIT_IMAGING_IO_IO_FILE_H

#include <cstddef>
#include <cstdint>

class IO_Driver;

// Made by an open operation of IO_Driver and ended by the same driver's
// closeFile, which closes and deletes it. Errors are stored in the
// driver's errorCode. Once closed, every operation fails with 0x10000.
//
// A file holds one or more data streams: the unnamed one, and on NTFS
// named ones (capability 0x400). The data operations work on the stream
// chosen by selectStream, the unnamed one at first.
class IO_File
{
public:
    IO_File(IO_Driver* driver, unsigned openMode);
    IO_File(const IO_File&) = delete;
    IO_File& operator=(const IO_File&) = delete;

    // Fewer bytes than asked at the end of the file (error 0) or on an
    // error (error set).
    virtual uint64_t read(void* buffer, size_t length) = 0;
    // Modes 1-4; never changes the size (0x10004 when it would).
    virtual uint64_t writeInPlace(const void* data, size_t length) = 0;
    // Modes 2-4; grows the file. A short write without a system error
    // reports ENOSPC.
    virtual uint64_t write(const void* data, size_t length) = 0;
    // Beyond the size: 0x10001 and the position stays.
    virtual bool seek(uint64_t position) = 0;
    virtual bool flush() = 0;
    // Modes 2-4; size and position become 0.
    virtual bool truncate() = 0;
    virtual uint64_t getSize() = 0;
    virtual uint64_t getPosition() = 0;
    virtual uint64_t getStreamCount();
    // Index 0, the unnamed stream: null with the error cleared. Returns an
    // owned text.
    virtual char* getStreamName(uint64_t index);
    virtual uint64_t getStreamSize(uint64_t index);
    // Chooses the stream (null: the unnamed one; here any name fails with
    // 0x10007), then places it by the open mode: emptied for modes 3 and 4,
    // at the end for 2, at the start for 0 and 1.
    virtual bool selectStream(const char* name);
    virtual ~IO_File();
    // Closes; the object stays until deleted.
    virtual bool close() = 0;

    // The bytes of every stream, saturating at the largest u64 value.
    uint64_t getTotalSize();

    IO_Driver* driver;  // not owned
    uint32_t openMode;
    bool closed;

protected:
    // Sets the driver's error to 0x10000 and answers true when the file is
    // closed, for the first line of every operation.
    bool failIfClosed();
};

#endif
