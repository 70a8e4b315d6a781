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

// The next interrupt's result: the carry and AX (AH the BIOS status).
struct FakeInterruptAnswer
{
    bool carry;
    uint16_t ax;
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
    void answerInterrupt(bool carry, uint16_t ax) { interrupts.push_back({ carry, ax }); }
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

    std::string nameOf(HANDLE device) const;
    bool runInterrupt(DWORD code, T_DiocRegisters* registers);
    bool moveSectors(uint64_t first, uint32_t count, uint32_t address, bool writing);
};

#endif
