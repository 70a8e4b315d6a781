// FakeDeviceCalls.cpp -- the test device calls and the scripted BIOS.
#include "windows/support/FakeDeviceCalls.h"

#include <cstdio>
#include <cstring>

#include "windows/devices/Vwin32.h"

// The channel's handle: no real object of the process has it.
static HANDLE const kChannel = (HANDLE)(uintptr_t)0x7E570000u;

FakeDeviceCalls::FakeDeviceCalls()
{
    // The fake takes effect as soon as it is built; previous keeps the calls it replaced so the
    // destructor can put them back.
    previous = setHostDeviceCalls(this);
}

FakeDeviceCalls::~FakeDeviceCalls()
{
    // Only real handles that the test left open are closed; the channel's made-up handle must
    // never reach CloseHandle.
    for (auto& open : openNames)
        if (open.first != kChannel)
            CloseHandle(open.first);
    // Only a channel that this fake put in place is taken away; a real vwin32Handle is left as it
    // is.
    if (vwin32Handle == kChannel)
        vwin32Handle = INVALID_HANDLE_VALUE;
    setHostDeviceCalls(previous);
}

void FakeDeviceCalls::refuseOpen(const std::string& path, DWORD error, bool writesOnly)
{
    // A second refusal for the same path replaces the first.
    refusals[path] = { error, writesOnly };
}

void FakeDeviceCalls::answerControl(const FakeControlAnswer& answer)
{
    // Answers pile up in the order given; control takes the first one that matches the name and
    // the code.
    answers.push_back(answer);
}

void FakeDeviceCalls::setSectorImage(const std::string& file, uint16_t sectorSize)
{
    image = file;
    imageSectorSize = sectorSize;
}

void FakeDeviceCalls::openChannel()
{
    // The channel is registered just as createFile would register it, so later control and close
    // calls find its name.
    openNames[kChannel] = "\\\\.\\vwin32";
    vwin32Handle = kChannel;
}

std::vector<std::string> FakeDeviceCalls::lines(const std::string& prefix) const
{
    std::vector<std::string> found;
    // A line shorter than prefix never matches, because the comparison covers the whole prefix.
    for (const std::string& line : journal)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

std::string FakeDeviceCalls::nameOf(HANDLE device) const
{
    auto found = openNames.find(device);
    // A handle this fake never opened shows in the journal as "?".
    return found != openNames.end() ? found->second : "?";
}

HANDLE FakeDeviceCalls::createFile(const char* path, DWORD access, DWORD share, DWORD disposition,
                                   DWORD flags)
{
    // Only the GENERIC_WRITE bit decides whether an open counts as writing, both for refusals and
    // for the " rw"/" r" in the journal.
    bool writing = (access & GENERIC_WRITE) != 0;
    auto refused = refusals.find(path);
    // Refusals come before every other case: a read open gets past a writesOnly refusal, while a
    // write open is always refused.
    if (refused != refusals.end() && (writing || !refused->second.writesOnly)) {
        journal.push_back(std::string("refused ") + path + (writing ? " rw" : " r"));
        SetLastError(refused->second.error);
        return INVALID_HANDLE_VALUE;
    }
    // Only outside the NT family does the vwin32 path give the made-up channel; on NT it has to be
    // mapped like any other device.
    if (!windowsNT && strcmp(path, "\\\\.\\vwin32") == 0) {
        journal.push_back("open \\\\.\\vwin32");
        openNames[kChannel] = path;
        return kChannel;
    }
    auto found = devices.find(path);
    // An unmapped path fails with ERROR_FILE_NOT_FOUND.
    if (found == devices.end()) {
        journal.push_back(std::string("refused ") + path + (writing ? " rw" : " r"));
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The file is opened plainly: the device flags (no buffering, write
    // through) would only ask a file for alignment it need not give.
    HANDLE handle = CreateFileA(found->second.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a successful open is journaled and named; if the file itself fails to open, its error
    // is left as CreateFileA set it.
    if (handle != INVALID_HANDLE_VALUE) {
        journal.push_back(std::string("open ") + path + (writing ? " rw" : " r"));
        openNames[handle] = path;
    }
    return handle;
}

bool FakeDeviceCalls::control(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output,
                              DWORD outputSize, DWORD* returned)
{
    if (returned != nullptr)
        *returned = 0;
    // Only a call on the channel whose input is a register block counts as an interrupt; such
    // calls never get a control line in the journal.
    if (device == kChannel && inputSize == sizeof(T_DiocRegisters))
        return runInterrupt(code, static_cast<T_DiocRegisters*>(input));
    std::string name = nameOf(device);
    char line[64];
    snprintf(line, sizeof(line), " %lX", (unsigned long)code);
    journal.push_back("control " + name + line);
    for (size_t i = 0; i < answers.size(); ++i) {
        FakeControlAnswer& answer = answers[i];
        if (answer.name != name || answer.code != code)
            continue;
        FakeControlAnswer given = answer;
        // Used in order: the answer goes unless it is the last of its kind.
        for (size_t j = i + 1; j < answers.size(); ++j)
            if (answers[j].name == name && answers[j].code == code) {
                answers.erase(answers.begin() + i);
                break;
            }
        // A scripted error fails the call before any byte is copied, so *returned stays 0.
        if (given.lastError != 0) {
            SetLastError(given.lastError);
            return false;
        }
        // The answer is cut to outputSize; for example, a 40-byte answer given to a 24-byte buffer
        // copies 24 and reports 24.
        size_t length = given.bytes.size() < outputSize ? given.bytes.size() : outputSize;
        if (length > 0)
            memcpy(output, given.bytes.data(), length);
        if (returned != nullptr)
            *returned = (DWORD)length;
        return true;
    }
    return true;   // what no script names succeeds with nothing to give
}

bool FakeDeviceCalls::flushBuffers(HANDLE device)
{
    // Flushing always succeeds and only leaves a line in the journal.
    journal.push_back("flush " + nameOf(device));
    return true;
}

bool FakeDeviceCalls::closeHandle(HANDLE device)
{
    journal.push_back("close " + nameOf(device));
    auto found = openNames.find(device);
    // An unknown handle is journaled as "close ?" and fails without reaching the system.
    if (found == openNames.end())
        return false;
    openNames.erase(found);
    // The channel is forgotten without a system call; a real handle is closed by the system.
    return device == kChannel || CloseHandle(device) != FALSE;
}

DWORD FakeDeviceCalls::queryDosDevice(const char* name, char* target, DWORD size)
{
    auto found = dosDevices.find(name);
    // Room is needed for the target, its terminator and the empty text that ends the list:
    // "\Device\Harddisk0\Partition1" (28 characters) needs 30, and 30 is returned.
    if (found == dosDevices.end() || found->second.size() + 2 > size) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The system's answer is a list: the target, then an empty text.
    memcpy(target, found->second.c_str(), found->second.size() + 1);
    target[found->second.size() + 1] = '\0';
    return (DWORD)found->second.size() + 2;
}

// The volume search's handle: no real object of the process has it.
static HANDLE const kVolumeSearch = (HANDLE)(uintptr_t)0x7E570001u;

HANDLE FakeDeviceCalls::findFirstVolume(char* name, DWORD size)
{
    // Each new search starts again at the first volume added.
    nextVolume = 0;
    // An empty list, or a first name that does not fit, gives no search handle at all.
    if (volumes.empty() || !findNextVolume(kVolumeSearch, name, size)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return INVALID_HANDLE_VALUE;
    }
    return kVolumeSearch;
}

bool FakeDeviceCalls::findNextVolume(HANDLE find, char* name, DWORD size)
{
    // The name must fit together with its terminator; a name that does not fit ends the search
    // without moving on to the next volume.
    if (find != kVolumeSearch || nextVolume >= volumes.size() || volumes[nextVolume].name.size() >= size) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    memcpy(name, volumes[nextVolume].name.c_str(), volumes[nextVolume].name.size() + 1);
    ++nextVolume;
    return true;
}

bool FakeDeviceCalls::findVolumeClose(HANDLE find)
{
    journal.push_back("volumes closed");
    // The close is journaled whichever handle it gets, and succeeds only for the fake's own search
    // handle.
    return find == kVolumeSearch;
}

bool FakeDeviceCalls::volumePathNames(const char* volume, char* names, DWORD size, DWORD* returned)
{
    // The journal records the buffer size the caller offered, so tests can see a retry with a
    // larger buffer.
    journal.push_back(std::string("paths ") + volume + " " + std::to_string(size));
    for (const Volume& known : volumes) {
        if (known.name != volume)
            continue;
        std::string list;
        for (const std::string& path : known.mountPaths)
            list += path + std::string(1, '\0');
        list += std::string(1, '\0');
        *returned = (DWORD)list.size();
        // *returned already holds the full size, so a caller that gets ERROR_MORE_DATA can retry
        // with that size; for example, the single path "E:\" needs 5 bytes.
        if (list.size() > size) {
            SetLastError(ERROR_MORE_DATA);
            return false;
        }
        memcpy(names, list.data(), list.size());
        return true;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

// The interrupt behind a control code, as the journal names it.
static unsigned interruptOf(DWORD code)
{
    // The control codes that are not named here are all journaled as 21.
    switch (code) {
    case kVwin32BiosDisk:
        return 0x13;
    case kVwin32AbsoluteRead:
        return 0x25;
    case kVwin32AbsoluteWrite:
        return 0x26;
    default:
        return 0x21;
    }
}

bool FakeDeviceCalls::runInterrupt(DWORD code, T_DiocRegisters* registers)
{
    char line[128];
    // The line is built in place, and each part appends at the running length so that no part
    // overwrites another.
    int length = snprintf(line, sizeof(line), "int %02X eax=%X", interruptOf(code), (unsigned)registers->eax);
    // Registers that hold numbers, not addresses, for that call.
    if (code == kVwin32DosIoctl)
        length += snprintf(line + length, sizeof(line) - length, " ebx=%X", (unsigned)registers->ebx);
    length += snprintf(line + length, sizeof(line) - length, " ecx=%X edx=%X", (unsigned)registers->ecx,
                       (unsigned)registers->edx);
    if (code == kVwin32DriveInfo)
        snprintf(line + length, sizeof(line) - length, " esi=%X", (unsigned)registers->esi);
    journal.push_back(line);

    // A scripted answer, when there is one, wins over everything else, including failed BIOS reads
    // and sector transfers.
    if (!interrupts.empty()) {
        FakeInterruptAnswer answer = interrupts.front();
        interrupts.pop_front();
        // Only the low 16 bits are replaced; the upper half of each register stays as the caller
        // left it.
        registers->eax = (registers->eax & 0xFFFF0000u) | answer.ax;
        if (answer.withRegisters) {
            registers->ebx = (registers->ebx & 0xFFFF0000u) | answer.bx;
            registers->ecx = (registers->ecx & 0xFFFF0000u) | answer.cx;
            registers->edx = (registers->edx & 0xFFFF0000u) | answer.dx;
        }
        if (answer.carry)
            registers->flags |= kCarryFlag;
        return true;
    }
    if (code == kVwin32BiosDisk && (uint8_t)(registers->eax >> 8) == 0x02) {
        uint32_t cx = registers->ecx & 0xFFFF;
        // The CHS registers are unpacked into the same head, sector, cylinder key that
        // failBiosRead stores: head 1, sector 5, cylinder 300 comes in as DH=01h, CX=2C45h, and
        // gives the key 0105012Ch.
        uint32_t at = ((registers->edx >> 8 & 0xFF) << 24) | ((cx & 0x3F) << 16) | ((cx >> 8) | ((cx & 0xC0) << 2));
        for (uint32_t failed : failedBiosReads)
            if (failed == at) {
                registers->eax = (registers->eax & 0xFFFF0000u) | 0x0400;   // sector not found
                registers->flags |= kCarryFlag;
                return true;
            }
    }
    // No script: the call works, and a transfer moves its sectors.
    if (sizeof(void*) != 4)
        return true;
    uint8_t function = (uint8_t)(registers->eax >> 8);
    // Here the packet address in ESI is a real pointer of this process, which is why only the
    // 32-bit build gets this far; function 43h writes and 42h reads.
    if (code == kVwin32BiosDisk && (function == 0x42 || function == 0x43)) {
        const T_DiskAddressPacket* packet = (const T_DiskAddressPacket*)(uintptr_t)registers->esi;
        if (!moveSectors(packet->first, packet->count, packet->buffer, function == 0x43))
            registers->flags |= kCarryFlag;
    } else if (code == kVwin32AbsoluteRead || code == kVwin32AbsoluteWrite ||
               (code == kVwin32DriveInfo && (registers->eax & 0xFFFF) == 0x7305)) {
        // Through the 7305h call, the write direction comes from ESI being 1.
        bool writing = code == kVwin32AbsoluteWrite || (code == kVwin32DriveInfo && registers->esi == 1);
        bool ok;
        // If CX is not FFFFh, the sector, count and buffer sit in EDX, ECX and EBX; otherwise,
        // like the 7305h call, EBX points to a T_DiskIo packet.
        if (code != kVwin32DriveInfo && registers->ecx != 0xFFFF) {
            ok = moveSectors(registers->edx, registers->ecx, registers->ebx, writing);
        } else {
            const T_DiskIo* packet = (const T_DiskIo*)(uintptr_t)registers->ebx;
            ok = moveSectors(packet->first, packet->count, packet->buffer, writing);
        }
        if (!ok)
            registers->flags |= kCarryFlag;
    }
    return true;
}

bool FakeDeviceCalls::moveSectors(uint64_t first, uint32_t count, uint32_t address, bool writing)
{
    // Without an image, a transfer succeeds and moves no data, so the buffer is left as it was.
    if (image.empty())
        return true;
    FILE* file = fopen(image.c_str(), writing ? "r+b" : "rb");
    if (file == nullptr)
        return false;
    // Sectors turn into bytes at the image's sector size: sector 3 with 512-byte sectors starts at
    // byte 1536, and a count of 2 moves 1024 bytes.
    size_t bytes = (size_t)count * imageSectorSize;
    bool ok = fseeko64(file, (off64_t)(first * imageSectorSize), SEEK_SET) == 0;
    void* buffer = (void*)(uintptr_t)address;
    if (ok)
        ok = (writing ? fwrite(buffer, 1, bytes, file) : fread(buffer, 1, bytes, file)) == bytes;
    fclose(file);
    return ok;
}
