// HostDeviceCalls.h -- the system calls with which the Windows layer opens
// devices and volumes, sends them control codes (the vwin32 channel of the
// Windows 9x family too), resolves drive letters and lists volumes. Tests
// install calls of their own, so that no test ever reaches a disk of the
// machine; what a handle then reads and writes stays real.
#ifndef TARVELKIT_WINDOWS_DEVICES_HOST_DEVICE_CALLS_H
#define TARVELKIT_WINDOWS_DEVICES_HOST_DEVICE_CALLS_H

#include <windows.h>

#include <cstdint>

// The base class answers with the running system; a test derives from it
// and overrides what it fakes. Failures keep the system's last error.
class HostDeviceCalls
{
public:
    virtual ~HostDeviceCalls() {}
    // The system family: true on NT, false on Windows 9x (GetVersionExA).
    virtual bool isWindowsNT();
    // CreateFileA without security attributes or template: a device path
    // ("\\.\C:", "\\.\PhysicalDrive0", "\\?\GLOBALROOT\..."), a volume name
    // or "\\.\vwin32". INVALID_HANDLE_VALUE on failure.
    virtual HANDLE createFile(const char* path, DWORD access, DWORD share, DWORD disposition,
                              DWORD flags);
    // DeviceIoControl without overlap; *returned may be null.
    virtual bool control(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output,
                         DWORD outputSize, DWORD* returned);
    virtual bool flushBuffers(HANDLE device);
    virtual bool closeHandle(HANDLE device);
    // QueryDosDeviceA: the characters stored in target, 0 on failure.
    virtual DWORD queryDosDevice(const char* name, char* target, DWORD size);
    // The volume calls. Where the system lacks them the list is empty:
    // findFirstVolume answers INVALID_HANDLE_VALUE, the others false.
    virtual HANDLE findFirstVolume(char* name, DWORD size);
    virtual bool findNextVolume(HANDLE find, char* name, DWORD size);
    virtual bool findVolumeClose(HANDLE find);
    virtual bool volumePathNames(const char* volume, char* names, DWORD size, DWORD* returned);
    // GetDiskFreeSpaceExA of a root ("C:\"): bytes free to the caller,
    // total and free bytes. False when it fails or the system lacks it.
    virtual bool diskFreeSpaceEx(const char* root, uint64_t* callerFree, uint64_t* total,
                                 uint64_t* free);
};

// The calls in use: the running system unless a test installed others.
HostDeviceCalls* currentHostDeviceCalls();

// Installs calls (null: the running system); returns the previous ones.
HostDeviceCalls* setHostDeviceCalls(HostDeviceCalls* calls);

#endif
