// Disque_Etendu.h -- a hard disk addressed by sector number through a host
// descriptor; every disk of the machine is opened as one.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUE_ETENDU_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUE_ETENDU_H

#include <cstdint>

#include "host/DeviceHandle.h"
#include "imaging/supports/Disque.h"

// The disk owns its descriptor: it stays open (and physically locked by
// whoever opened it) until the disk is deleted, when it is flushed and,
// after writes, the kernel is asked to read the partition table again.
class Disque_Etendu : public Disque
{
public:
    // fd may be -1 (a disk without a device of its own). With a
    // descriptor the size test and the geometry of the table run here.
    Disque_Etendu(uint8_t diskNumber, uint8_t accessMode, DeviceHandle fd, const T_Geometry& geometry);
    ~Disque_Etendu() override;

    Disque_Etendu* acquire(unsigned flags) override;
    const Disque_Etendu* acquireConst(unsigned flags) const override;
    // The disk's list, then the geometry the system reports (origin 1).
    T_GeometryList listGeometries() override;
    char* getText(int kind) override;
    char* complete() override;
    char* syncWrites() override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    // Locks the device nodes of the partitions, so that a mounted
    // partition keeps the disk from being used.
    const char* open() override;
    void close() override;

    // The device could only be opened for reading.
    void setReadOnly() { writable = false; }
    DeviceHandle getDescriptor() const { return fd; }
    bool wasWritten() const { return written; }

protected:
    DeviceHandle fd;
    bool written;
    uint8_t accessMode;
    uint8_t transferMode;
};

#endif
