// IO_IPCStd.h -- a host FIFO or socket seen as a file that is always empty.
#ifndef TARVELKIT_LINUX_IO_IPC_STD_H
#define TARVELKIT_LINUX_IO_IPC_STD_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_File.h"

// Only the entry itself matters (a copy makes the same kind of entry);
// nothing is ever read from or written to the FIFO or socket.
class IO_IPCStd : public IO_File
{
public:
    // Longest socket path that fits a local socket address.
    static const size_t kLongestSocketPath = 107;

    // Opens the FIFO (kind 5) or socket (kind 6) at the escaped path, or
    // null with the driver's error set. In mode 4 a missing entry is made:
    // a FIFO 0600, or a socket bound to the path; a socket path longer than
    // 107 bytes is refused with ENAMETOOLONG.
    static IO_IPCStd* open(IO_Driver* driver, const char* path, unsigned mode, int kind,
                           const char* stream);

    IO_IPCStd(IO_Driver* driver, unsigned mode);

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    bool close() override;
};

#endif
