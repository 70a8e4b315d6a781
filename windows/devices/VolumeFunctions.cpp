// VolumeFunctions.cpp -- kernel32's volume functions bound by name.
#include "windows/devices/VolumeFunctions.h"

typedef HANDLE(WINAPI* FindFirstVolumeFunction)(LPSTR, DWORD);
typedef BOOL(WINAPI* FindNextVolumeFunction)(HANDLE, LPSTR, DWORD);
typedef BOOL(WINAPI* FindVolumeCloseFunction)(HANDLE);
typedef BOOL(WINAPI* GetDiskFreeSpaceExFunction)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
typedef BOOL(WINAPI* GetVolumePathNamesFunction)(LPCSTR, LPCH, DWORD, PDWORD);

// Set by the first bindVolumeFunctions call and never cleared, so later calls return at once, even
// after unbindVolumeFunctions.
static bool bindingTried;
static HMODULE kernel32;
static FindFirstVolumeFunction findFirstVolumeA;
static FindNextVolumeFunction findNextVolumeA;
static FindVolumeCloseFunction findVolumeCloseA;
static GetDiskFreeSpaceExFunction getDiskFreeSpaceExA;
static GetVolumePathNamesFunction getVolumePathNamesA;

// Going through void* turns GetProcAddress's result into the typed pointer. The result is null
// when the name is not exported.
template <typename Function>
static Function boundFunction(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

void bindVolumeFunctions()
{
    if (bindingTried)
        return;
    bindingTried = true;
    // This adds a reference to kernel32, which unbindVolumeFunctions gives back with FreeLibrary.
    kernel32 = LoadLibraryA("kernel32.dll");
    if (kernel32 == nullptr)
        return;
    findFirstVolumeA = boundFunction<FindFirstVolumeFunction>("FindFirstVolumeA");
    findNextVolumeA = boundFunction<FindNextVolumeFunction>("FindNextVolumeA");
    findVolumeCloseA = boundFunction<FindVolumeCloseFunction>("FindVolumeClose");
    // The three enumeration functions are kept all or none. That way a search opened by
    // findFirstVolume can always be continued and closed.
    if (findFirstVolumeA == nullptr || findNextVolumeA == nullptr || findVolumeCloseA == nullptr) {
        findFirstVolumeA = nullptr;
        findNextVolumeA = nullptr;
        findVolumeCloseA = nullptr;
    }
    getDiskFreeSpaceExA = boundFunction<GetDiskFreeSpaceExFunction>("GetDiskFreeSpaceExA");
#if !defined(_WIN64)
    getVolumePathNamesA = boundFunction<GetVolumePathNamesFunction>("GetVolumePathNamesForVolumeNameA");
#endif
}

void unbindVolumeFunctions()
{
    if (kernel32 != nullptr)
        FreeLibrary(kernel32);
    kernel32 = nullptr;
    findFirstVolumeA = nullptr;
    findNextVolumeA = nullptr;
    findVolumeCloseA = nullptr;
    getDiskFreeSpaceExA = nullptr;
    getVolumePathNamesA = nullptr;
}

// Only the bytes free to the caller and the total are asked for; the third output is passed as
// null.
bool diskFreeSpaceEx(const char* root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total)
{
    bindVolumeFunctions();
    // False when the function could not be bound or the call itself fails.
    return getDiskFreeSpaceExA != nullptr && getDiskFreeSpaceExA(root, freeToCaller, total, nullptr);
}

#if defined(_WIN64)

// Every 64-bit Windows has them.
HANDLE findFirstVolume(char* buffer, DWORD size) { return FindFirstVolumeA(buffer, size); }

bool findNextVolume(HANDLE search, char* buffer, DWORD size) { return FindNextVolumeA(search, buffer, size) != 0; }

void findVolumeClose(HANDLE search) { FindVolumeClose(search); }

bool getVolumePathNames(const char* volumeName, char* buffer, DWORD size, DWORD* returnedLength)
{
    return GetVolumePathNamesForVolumeNameA(volumeName, buffer, size, returnedLength) != 0;
}

#else

// On failure to bind, it answers with INVALID_HANDLE_VALUE, the value FindFirstVolumeA itself
// returns on failure, so callers test a single value.
HANDLE findFirstVolume(char* buffer, DWORD size)
{
    bindVolumeFunctions();
    return findFirstVolumeA != nullptr ? findFirstVolumeA(buffer, size) : INVALID_HANDLE_VALUE;
}

// No binding happens here: it relies on findFirstVolume having bound first. Without that, the
// pointer is null and the call answers false.
bool findNextVolume(HANDLE search, char* buffer, DWORD size)
{
    return findNextVolumeA != nullptr && findNextVolumeA(search, buffer, size);
}

void findVolumeClose(HANDLE search)
{
    if (findVolumeCloseA != nullptr)
        findVolumeCloseA(search);
}

// It binds by itself, since it can be called without any volume search having been started.
bool getVolumePathNames(const char* volumeName, char* buffer, DWORD size, DWORD* returnedLength)
{
    bindVolumeFunctions();
    return getVolumePathNamesA != nullptr && getVolumePathNamesA(volumeName, buffer, size, returnedLength);
}

#endif
