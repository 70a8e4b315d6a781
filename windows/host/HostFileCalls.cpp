// HostFileCalls.cpp -- the W or A form of each file call.
#include "windows/host/HostFileCalls.h"

#include <cstring>
#include <cwchar>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IO_FileRights.h"
#include "imaging/io/ShortName.h"
#include "windows/host/HostPath.h"
#include "windows/host/WideUnits.h"

// FILETIME of 1970-01-01 and the span of times an entry may hold.
static const uint64_t kUnixEpochFileTime = 116444736000000000ULL;
// 2^32 seconds in 100-nanosecond units, so the times kept run from 1970 to just under 2^32 seconds
// later.
static const uint64_t kFileTimeSpan = 42949672960000000ULL;
static const uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

DWORD hostFileAttributes(const HostPath& path)
{
    // The wide or the ANSI call, as the path chose; failure gives the system's
    // INVALID_FILE_ATTRIBUTES.
    return path.isWide() ? GetFileAttributesW(path.wide()) : GetFileAttributesA(path.ansi());
}

bool setHostFileAttributes(const HostPath& path, DWORD attributes)
{
    return path.isWide() ? SetFileAttributesW(path.wide(), attributes) != 0
                         : SetFileAttributesA(path.ansi(), attributes) != 0;
}

bool createHostDirectory(const HostPath& path)
{
    return path.isWide() ? CreateDirectoryW(path.wide(), nullptr) != 0
                         : CreateDirectoryA(path.ansi(), nullptr) != 0;
}

bool removeHostDirectory(const HostPath& path)
{
    return path.isWide() ? RemoveDirectoryW(path.wide()) != 0 : RemoveDirectoryA(path.ansi()) != 0;
}

bool deleteHostFile(const HostPath& path)
{
    return path.isWide() ? DeleteFileW(path.wide()) != 0 : DeleteFileA(path.ansi()) != 0;
}

bool setHostCurrentDirectory(const HostPath& path)
{
    return path.isWide() ? SetCurrentDirectoryW(path.wide()) != 0
                         : SetCurrentDirectoryA(path.ansi()) != 0;
}

HANDLE createHostFile(const HostPath& path, DWORD access, DWORD disposition)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Unlike the volume opens, no write-through or no-buffering flag: host files go through the
    // system cache.
    const DWORD flags = FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL;
    if (path.isWide())
        return CreateFileW(path.wide(), access, share, nullptr, disposition, flags, nullptr);
    return CreateFileA(path.ansi(), access, share, nullptr, disposition, flags, nullptr);
}

HANDLE findFirstHostFile(const HostPath& pattern, T_FindRecord* record)
{
    // The wide flag set here must travel with the record, because findNextHostFile, escapedNameOf
    // and makeFindEntry read the member it names.
    memset(record, 0, sizeof(*record));
    record->wide = pattern.isWide();
    if (record->wide)
        return FindFirstFileW(pattern.wide(), &record->w);
    return FindFirstFileA(pattern.ansi(), &record->a);
}

bool findNextHostFile(HANDLE search, T_FindRecord* record)
{
    if (record->wide)
        return FindNextFileW(search, &record->w) != 0;
    return FindNextFileA(search, &record->a) != 0;
}

uint64_t secondsOfFileTime(const FILETIME& time)
{
    uint64_t units = (uint64_t)time.dwHighDateTime << 32 | time.dwLowDateTime;
    // Times before 1970 or past the span read as 0: units equal to kUnixEpochFileTime plus
    // 15000000 give 1, the half second dropped by the division.
    if (units < kUnixEpochFileTime || units - kUnixEpochFileTime >= kFileTimeSpan)
        return 0;
    return (units - kUnixEpochFileTime) / kFileTimeUnitsPerSecond;
}

FILETIME fileTimeOfSeconds(uint64_t seconds)
{
    // The inverse with no range check: seconds 1 gives kUnixEpochFileTime plus 10000000.
    uint64_t units = seconds * kFileTimeUnitsPerSecond + kUnixEpochFileTime;
    FILETIME time;
    time.dwLowDateTime = (DWORD)units;
    time.dwHighDateTime = (DWORD)(units >> 32);
    return time;
}

char* escapedNameOf(const T_FindRecord& record)
{
    if (record.wide) {
        // The length is capped at MAX_PATH, so a name without its terminator is still bounded.
        size_t count = wcsnlen(record.w.cFileName, MAX_PATH);
        size_t size = escapedNameUtf16Size(count);
        // The escaped name is allocated here and handed to the caller.
        char* name = (char*)allocMemory(size);
        escapeNameUtf16(asUnits(record.w.cFileName), count, false, false, name, size);
        return name;
    }
    size_t length = strnlen(record.a.cFileName, MAX_PATH);
    // A copy with its own terminator; MAX_PATH + 1 bytes hold the longest capped name.
    char plain[MAX_PATH + 1];
    memcpy(plain, record.a.cFileName, length);
    plain[length] = '\0';
    size_t size = escapedNameSize(length);
    char* name = (char*)allocMemory(size);
    escapeName(plain, false, false, name, size);
    return name;
}

IO_DirEntry* makeFindEntry(const T_FindRecord& record, const char* escapedName)
{
    // Every field is taken from the member that the record's wide flag names.
    DWORD attributes = record.wide ? record.w.dwFileAttributes : record.a.dwFileAttributes;
    DWORD sizeHigh = record.wide ? record.w.nFileSizeHigh : record.a.nFileSizeHigh;
    DWORD sizeLow = record.wide ? record.w.nFileSizeLow : record.a.nFileSizeLow;
    const FILETIME& written = record.wide ? record.w.ftLastWriteTime : record.a.ftLastWriteTime;
    IO_FileRights rights;
    rights.initDos((attributes & FILE_ATTRIBUTE_READONLY) != 0,
                   (attributes & FILE_ATTRIBUTE_HIDDEN) != 0,
                   (attributes & FILE_ATTRIBUTE_SYSTEM) != 0,
                   (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0);
    IO_DirEntry::T_FileType type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                       ? IO_DirEntry::kFileDirectory
                                       : IO_DirEntry::kFileRegular;
    // Size high 1 and low 0 give 4294967296 bytes; the last argument is 0 when the escaped name is
    // a valid short name, else 1.
    return new IO_DirEntry(0, (uint64_t)sizeHigh << 32 | sizeLow, secondsOfFileTime(written), type,
                           rights, escapedName, isValidShortName(escapedName, true) ? 0 : 1);
}
