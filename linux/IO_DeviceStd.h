// IO_DeviceStd.h -- a host device node seen as a small file whose content
// is the device number.
#ifndef TARVELKIT_LINUX_IO_DEVICE_STD_H
#define TARVELKIT_LINUX_IO_DEVICE_STD_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_File.h"

// Content forms: 2 bytes, the little-endian u16 major x 256 + minor, when
// both numbers are below 256; else 12 bytes, four zero bytes and the
// 64-bit device number little-endian in the host's encoding. Flushing (and
// closing with changes) remakes the node from the content.
class IO_DeviceStd : public IO_File
{
public:
    static const size_t kLongForm = 12;

    // Opens the node at the escaped path as kind 3 (block) or 4
    // (character), or null with the driver's error set. In mode 4 a
    // missing path gives an empty object; the node is made when the object
    // is flushed.
    static IO_DeviceStd* open(IO_Driver* driver, const char* path, unsigned mode, int kind,
                              const char* stream);
    // Writes the content form of a device into content; returns its size.
    static size_t encodeDevice(unsigned majorNumber, unsigned minorNumber,
                               uint8_t content[kLongForm]);
    // Reads a device number back from a content; false for another form.
    static bool decodeDevice(const uint8_t* content, size_t size, uint64_t* device);

    // Takes hostPath (an owned block).
    IO_DeviceStd(IO_Driver* driver, unsigned mode, char* hostPath, int kind);
    ~IO_DeviceStd() override;

    uint64_t read(void* buffer, size_t length) override;
    uint64_t writeInPlace(const void* data, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    // Remakes the node, 0600; error 84 when the content has no valid form.
    bool flush() override;
    bool truncate() override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    // Flushes first when the content changed; stays open when that fails.
    bool close() override;

    uint64_t position;
    uint64_t size;                // 0 to 12
    char* path;                   // decoded host path, owned
    int kind;                     // 3 block, 4 character
    uint8_t content[kLongForm];
    bool inSync;                  // the content equals the node on the host
};

#endif
