// FakeDeviceCalls.h -- device calls for tests: device paths and volume
// names open files that the test made (their data stays real), control
// codes answered from a script, opens refused on demand, every call kept in
// a journal, and on the vwin32 channel a scripted BIOS whose sector
// transfers reach an image file. Nothing reaches a disk of the machine.
#ifndef TARVELKIT_TESTS_WINDOWS_SUPPORT_FAKE_DEVICE_CALLS_H
#define TARVELKIT_TESTS_WINDOWS_SUPPORT_FAKE_DEVICE_CALLS_H

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "windows/devices/HostDeviceCalls.h"
#include "windows/devices/Vwin32Records.h"

// The answer to one control code sent to a name: the bytes given back and,
// when lastError is not 0, a failure with that error.
struct FakeControlAnswer
{
    std::string name;
    DWORD code;
    std::string bytes;
    DWORD lastError;
};

// The next interrupt's result: the carry and AX (AH the BIOS status) and,
// when withRegisters is set, BX, CX and DX as the call leaves them.
struct FakeInterruptAnswer
{
    bool carry;
    uint16_t ax;
    bool withRegisters;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

class FakeDeviceCalls : public HostDeviceCalls
{
public:
    // Installs itself; the previous calls come back at destruction, which
    // closes what the test left open.
    FakeDeviceCalls();
    ~FakeDeviceCalls() override;

    // The device path or volume name opens file instead.
    void mapDevice(const std::string& path, const std::string& file) { devices[path] = file; }
    // Opens of path fail with error: every open, or (writesOnly) those that
    // ask for writing.
    void refuseOpen(const std::string& path, DWORD error, bool writesOnly);
    // Answers for code on name, used in order; the last one stays.
    void answerControl(const FakeControlAnswer& answer);
    // The results of the next interrupts, in order; when none is left an
    // interrupt succeeds and moves sectors of the image.
    void answerInterrupt(bool carry, uint16_t ax) { interrupts.push_back({ carry, ax, false, 0, 0, 0 }); }
    void answerInterruptRegisters(bool carry, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
    {
        interrupts.push_back({ carry, ax, true, bx, cx, dx });
    }
    // BIOS reads (INT 13h AH=02h) of the sector at head, sector, cylinder
    // fail, with every retry; other unscripted reads succeed.
    void failBiosRead(uint8_t head, uint8_t sector, uint16_t cylinder)
    {
        failedBiosReads.push_back(((uint32_t)head << 24) | ((uint32_t)sector << 16) | cylinder);
    }
    // The drive name ("E:") resolves to target ("\Device\Harddisk0\Partition1").
    void mapDosDevice(const std::string& name, const std::string& target) { dosDevices[name] = target; }
    // A volume of the list, in order: its name with the trailing backslash
    // ("\\?\Volume{...}\") and its mount paths ("E:\"); a request for the
    // paths in a buffer too small answers ERROR_MORE_DATA with the size.
    void addVolume(const std::string& name, const std::vector<std::string>& mountPaths)
    {
        volumes.push_back({ name, mountPaths });
    }
    // The disk that sector transfers of the BIOS and DOS calls reach; they
    // move data in the 32-bit build only, where an address fits a register.
    void setSectorImage(const std::string& file, uint16_t sectorSize);
    // Makes the fake's vwin32 channel the one in use, as the start does on
    // Windows 9x; the destructor takes it away.
    void openChannel();

    bool isWindowsNT() override { return windowsNT; }
    HANDLE createFile(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override;
    bool control(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize,
                 DWORD* returned) override;
    bool flushBuffers(HANDLE device) override;
    bool closeHandle(HANDLE device) override;
    DWORD queryDosDevice(const char* name, char* target, DWORD size) override;
    HANDLE findFirstVolume(char* name, DWORD size) override;
    bool findNextVolume(HANDLE find, char* name, DWORD size) override;
    bool findVolumeClose(HANDLE find) override;
    bool volumePathNames(const char* volume, char* names, DWORD size, DWORD* returned) override;

    bool windowsNT = true;
    // One line a call: "open NAME rw|r", "refused NAME", "flush NAME",
    // "close NAME", "control NAME 90018" (hex), "int 13 eax=... ecx=...
    // edx=... ebx=... esi=...".
    std::vector<std::string> journal;
    // The journal lines that begin with prefix.
    std::vector<std::string> lines(const std::string& prefix) const;

private:
    struct Refusal
    {
        DWORD error;
        bool writesOnly;
    };
    HostDeviceCalls* previous;
    std::map<std::string, std::string> devices;
    std::map<std::string, Refusal> refusals;
    std::vector<FakeControlAnswer> answers;
    std::map<HANDLE, std::string> openNames;
    std::deque<FakeInterruptAnswer> interrupts;
    std::string image;
    uint16_t imageSectorSize = 512;
    std::vector<uint32_t> failedBiosReads;
    std::map<std::string, std::string> dosDevices;
    struct Volume
    {
        std::string name;
        std::vector<std::string> mountPaths;
    };
    std::vector<Volume> volumes;
    size_t nextVolume = 0;

    std::string nameOf(HANDLE device) const;
    bool runInterrupt(DWORD code, T_DiocRegisters* registers);
    bool moveSectors(uint64_t first, uint32_t count, uint32_t address, bool writing);
};

#endif
