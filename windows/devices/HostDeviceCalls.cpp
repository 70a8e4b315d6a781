// HostDeviceCalls.cpp -- the running system's device calls.
#include "windows/devices/HostDeviceCalls.h"

namespace {

// These are the signatures of the kernel32 functions bound at run time: the volume list in the
// 32-bit build, and GetDiskFreeSpaceExA in both builds.
typedef HANDLE(WINAPI* FindFirstVolumeCall)(LPSTR, DWORD);
typedef BOOL(WINAPI* FindNextVolumeCall)(HANDLE, LPSTR, DWORD);
typedef BOOL(WINAPI* FindVolumeCloseCall)(HANDLE);
typedef BOOL(WINAPI* VolumePathNamesCall)(LPCSTR, LPCH, DWORD, PDWORD);
typedef BOOL(WINAPI* DiskFreeSpaceExCall)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// These are the bound addresses. A null pointer means the function is missing or unusable, and
// tried makes binding happen only once.
struct BoundFunctions
{
    bool tried;
    HMODULE kernel;
    FindFirstVolumeCall findFirst;
    FindNextVolumeCall findNext;
    FindVolumeCloseCall findClose;
    VolumePathNamesCall pathNames;
    DiskFreeSpaceExCall freeSpace;
};

// This namespace-scope object is zero-initialized before any use, so tried starts false and every
// pointer starts null.
BoundFunctions bound;

}  // namespace

// GetProcAddress gives a generic function pointer; the cast goes through
// void* so that the compiler does not compare the two signatures.
template <class Call>
static Call bindCall(const char* name)
{
    return (Call)(void*)GetProcAddress(bound.kernel, name);
}

// The kernel32 functions that older systems lack are bound by name, once,
// on first use: the volume list (used in the 32-bit build) and
// GetDiskFreeSpaceExA.
static void bindVolumeCalls()
{
    if (bound.tried)
        return;
    // The flag is set before loading, so a missing kernel32 or missing functions are not looked up
    // again on later calls.
    bound.tried = true;
    bound.kernel = LoadLibraryA("kernel32.dll");
    if (bound.kernel == nullptr)
        return;
    bound.findFirst = bindCall<FindFirstVolumeCall>("FindFirstVolumeA");
    bound.findNext = bindCall<FindNextVolumeCall>("FindNextVolumeA");
    bound.findClose = bindCall<FindVolumeCloseCall>("FindVolumeClose");
    // The three work together or not at all.
    if (bound.findFirst == nullptr || bound.findNext == nullptr || bound.findClose == nullptr) {
        bound.findFirst = nullptr;
        bound.findNext = nullptr;
        bound.findClose = nullptr;
    }
    // This is bound independently of the volume list, so either may be present without the other.
    bound.freeSpace = bindCall<DiskFreeSpaceExCall>("GetDiskFreeSpaceExA");
    bound.pathNames = bindCall<VolumePathNamesCall>("GetVolumePathNamesForVolumeNameA");
}

bool HostDeviceCalls::isWindowsNT()
{
    OSVERSIONINFOA version;
    ZeroMemory(&version, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    // A failed GetVersionExA counts as not NT.
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

HANDLE HostDeviceCalls::createFile(const char* path, DWORD access, DWORD share, DWORD disposition,
                                   DWORD flags)
{
    return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}

bool HostDeviceCalls::control(HANDLE device, DWORD code, void* input, DWORD inputSize, void* output,
                              DWORD outputSize, DWORD* returned)
{
    // The byte count is stored whenever returned is given, whether or not the call succeeded.
    DWORD length = 0;
    BOOL done = DeviceIoControl(device, code, input, inputSize, output, outputSize, &length, nullptr);
    if (returned != nullptr)
        *returned = length;
    return done != FALSE;
}

bool HostDeviceCalls::flushBuffers(HANDLE device)
{
    return FlushFileBuffers(device) != FALSE;
}

bool HostDeviceCalls::closeHandle(HANDLE device)
{
    return CloseHandle(device) != FALSE;
}

DWORD HostDeviceCalls::queryDosDevice(const char* name, char* target, DWORD size)
{
    return QueryDosDeviceA(name, target, size);
}

// The 64-bit build runs on systems that all have the volume list and calls
// it directly; the 32-bit build may run where it is missing.
#if defined(_WIN64)

HANDLE HostDeviceCalls::findFirstVolume(char* name, DWORD size)
{
    return FindFirstVolumeA(name, size);
}

bool HostDeviceCalls::findNextVolume(HANDLE find, char* name, DWORD size)
{
    return FindNextVolumeA(find, name, size) != FALSE;
}

bool HostDeviceCalls::findVolumeClose(HANDLE find)
{
    return FindVolumeClose(find) != FALSE;
}

bool HostDeviceCalls::volumePathNames(const char* volume, char* names, DWORD size, DWORD* returned)
{
    return GetVolumePathNamesForVolumeNameA(volume, names, size, returned) != FALSE;
}

#else

HANDLE HostDeviceCalls::findFirstVolume(char* name, DWORD size)
{
    // Only findFirstVolume and volumePathNames bind. findNextVolume and findVolumeClose depend on
    // a find handle that findFirstVolume already obtained, and return false while their pointer is
    // null.
    bindVolumeCalls();
    if (bound.findFirst == nullptr)
        return INVALID_HANDLE_VALUE;
    return bound.findFirst(name, size);
}

bool HostDeviceCalls::findNextVolume(HANDLE find, char* name, DWORD size)
{
    return bound.findNext != nullptr && bound.findNext(find, name, size) != FALSE;
}

bool HostDeviceCalls::findVolumeClose(HANDLE find)
{
    return bound.findClose != nullptr && bound.findClose(find) != FALSE;
}

bool HostDeviceCalls::volumePathNames(const char* volume, char* names, DWORD size, DWORD* returned)
{
    bindVolumeCalls();
    return bound.pathNames != nullptr && bound.pathNames(volume, names, size, returned) != FALSE;
}

#endif

bool HostDeviceCalls::diskFreeSpaceEx(const char* root, uint64_t* callerFree, uint64_t* total,
                                      uint64_t* free)
{
    // This binds in both builds, since the 64-bit build also reaches GetDiskFreeSpaceExA by name.
    bindVolumeCalls();
    if (bound.freeSpace == nullptr)
        return false;
    // The three results are, in order, the bytes free to the caller, the total bytes and all free
    // bytes.
    ULARGE_INTEGER available, all, unused;
    if (!bound.freeSpace(root, &available, &all, &unused))
        return false;
    *callerFree = available.QuadPart;
    *total = all.QuadPart;
    *free = unused.QuadPart;
    return true;
}

// The system calls are a static instance of the base class, and setHostDeviceCalls never stores
// null, so deviceCalls always points at an object.
static HostDeviceCalls systemDeviceCalls;
static HostDeviceCalls* deviceCalls = &systemDeviceCalls;

HostDeviceCalls* currentHostDeviceCalls() { return deviceCalls; }

// A test installs its own calls and keeps the returned pointer so it can restore it later. Passing
// null goes back to the system calls, and the caller keeps ownership of whatever it installs.
HostDeviceCalls* setHostDeviceCalls(HostDeviceCalls* calls)
{
    HostDeviceCalls* previous = deviceCalls;
    deviceCalls = calls != nullptr ? calls : &systemDeviceCalls;
    return previous;
}
