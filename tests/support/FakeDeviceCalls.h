// FakeDeviceCalls.h -- device calls for tests: device paths opened as image
// files of a scratch directory, ioctl answers from a table, lstat, access
// and glob answers from lists, and a disk and floppy list of the machine
// that names no real device. Nothing reaches a disk of the machine.
#ifndef TARVELKIT_TESTS_SUPPORT_FAKE_DEVICE_CALLS_H
#define TARVELKIT_TESTS_SUPPORT_FAKE_DEVICE_CALLS_H

#include <cstdint>
#include <linux/fd.h>
#include <linux/hdreg.h>
#include <map>
#include <string>
#include <vector>

#include "linux/HostDeviceCalls.h"

// The ioctl answers; a request whose flag is false fails.
struct FakeDeviceAnswers
{
    bool sectorSizeOk = true;
    int sectorSize = 512;
    bool size64Ok = true;
    uint64_t sizeBytes = 0;
    bool sizeOk = true;               // BLKGETSIZE, in 512-byte units
    unsigned long sizeUnits = 0;
    bool geometryOk = true;
    struct hd_geometry geometry = { 0, 0, 0, 0 };
    bool driveTypeOk = true;
    char driveType[16] = { 0 };
    bool floppyParametersOk = true;
    struct floppy_struct floppyParameters = {};
};

class FakeDeviceCalls : public HostDeviceCalls
{
public:
    // Installs itself; the previous calls come back at destruction.
    FakeDeviceCalls();
    ~FakeDeviceCalls() override;

    // The device path opens the file instead.
    void mapDevice(const std::string& path, const std::string& file) { devices[path] = file; }
    // lstat answers for path: a block device, or a symbolic link.
    void setBlockDevice(const std::string& path) { blockDevices[path] = true; }
    void setLink(const std::string& path) { blockDevices[path] = false; }
    // What the floppy driver reports: the drive type (null: the request
    // fails) and the inserted disk.
    void reportFloppy(const char* driveType, unsigned sectors, unsigned heads, unsigned tracks,
                      unsigned total, unsigned char rate = 0);

    int openDevice(const char* path, int flags) override;
    int control(int descriptor, unsigned long request, void* argument) override;
    // fsync of the image file, unless syncError says the device lost a
    // write: then the call fails with it.
    int syncDescriptor(int descriptor) override;
    bool linkStatus(const char* path, struct stat64* status) override;
    bool pathExists(const char* path) override;
    void expandPattern(const char* pattern, StringArray& matches) override;

    FakeDeviceAnswers answers;
    std::vector<std::string> existing;       // paths access() finds
    std::vector<std::string> globMatches;    // what every glob gives
    std::vector<unsigned long> requests;     // every ioctl asked, in order
    int syncError = 0;
    unsigned syncCalls = 0;
    std::vector<std::string> opened;         // every device path opened
    std::vector<std::string> readOnly;       // paths that refuse O_RDWR

private:
    HostDeviceCalls* previous;
    std::map<std::string, std::string> devices;
    std::map<std::string, bool> blockDevices;
};

// Installs, once per process, a device tree that holds disk 0 "/dev/sdzz"
// and floppy 0 "/dev/fdzz" only, and numbers the lists from it: no test
// scans the machine's own devices. Disk numbers from 1 on are free for
// disks over image files.
void installFakeDiskLists();

#endif
