// IO_SymLinkStd.h -- a host symbolic link seen as a small file whose
// content is the link's target.
#ifndef TARVELKIT_LINUX_IO_SYM_LINK_STD_H
#define TARVELKIT_LINUX_IO_SYM_LINK_STD_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_File.h"

// The content lives in memory; flushing (and closing with changes) remakes
// the link on the host. A target never holds a zero byte: writing one stops
// the write with error 18.
class IO_SymLinkStd : public IO_File
{
public:
    // Opens the link at the escaped path, or null with the driver's error
    // set. In mode 4 a missing path gives an empty object; the link is made
    // when the object is flushed.
    static IO_SymLinkStd* open(IO_Driver* driver, const char* path, unsigned mode,
                               const char* stream);

    // Takes hostPath and target (both owned blocks).
    IO_SymLinkStd(IO_Driver* driver, unsigned mode, char* hostPath, char* target, bool inSync);
    ~IO_SymLinkStd() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    // Remakes the link; error 18 when the target is empty.
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    // Flushes first when the content changed; stays open when that fails.
    bool close() override;

    uint64_t position;
    char* path;     // decoded host path, owned
    char* target;   // owned, NUL-terminated
    bool inSync;    // the target equals the link on the host

private:
    // Copies length bytes at the position, stopping at a zero byte (error
    // 18); the target grows when they pass its end. Returns the count.
    size_t copyIn(const void* data, size_t length);
};

#endif
