// IO_WrapperWindows.cpp -- the mount table's operations that take the
// Windows form of paths: a drive letter and ':' for the host ("C:\x"), the
// mount number and ':' for a mounted driver ("0:\x"), '\' between names;
// and the drive-letter marks that keep a drive from being changed both
// through the host and through the program's own access to its support.
#include "imaging/io/IO_Wrapper.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "imaging/io/HostPaths.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"
#include "windows/host/DriveLetterMarks.h"
#include "windows/host/HostPathMessages.h"

namespace {

// The drive's letter in upper case.
char upperLetter(char letter)
{
    return letter >= 'a' && letter <= 'z' ? (char)(letter - 'a' + 'A') : letter;
}

// The length of "N:" at the start of path when N is a whole mount number,
// else 0. Reading stops as an overflow once the value would pass
// 4294967295.
size_t mountNumberLength(const char* path, uint32_t* number)
{
    uint32_t value = 0;
    size_t at = 0;
    while (path[at] >= '0' && path[at] <= '9') {
        uint32_t digit = (uint32_t)(path[at] - '0');
        if (value > 429496729u || (value == 429496729u && digit > 5))
            return 0;
        value = value * 10 + digit;
        ++at;
    }
    if (at == 0 || path[at] != ':')
        return 0;
    *number = value;
    return at + 1;
}

}  // namespace

void IO_Wrapper::initialise()
{
    clearDriveLetterMarks();
}

const char* IO_Wrapper::hostErrorText(int code)
{
    return code == kWrapperHostMounted ? messageText(msgWrapperWindowsDriveChanged) : nullptr;
}

char* IO_Wrapper::makeMountPath(uint32_t mountNumber)
{
    return formatAllocated("%u:", (unsigned)mountNumber);
}

// The states of a path: a drive name of an existing drive (the host's,
// the driver's part after "X:"), a mount name ("N:" of a mounted driver),
// or relative, which takes in "\x", drive names of no drive and numbers
// of no mount. Error 3 tells a drive or a mount that does not exist, even
// though the path then goes to the current driver.
bool IO_Wrapper::resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset)
{
    if (driver != nullptr)
        *driver = nullptr;
    if (offset != nullptr)
        *offset = 0;

    bool missing = false;
    if (path != nullptr) {
        int index = driveLetterIndex(path);
        uint32_t number = 0;
        size_t length = 0;
        if (index >= 0) {
            if (hostDriver != nullptr && hostPaths()->driveExists((char)('A' + index))) {
                if (driver != nullptr)
                    *driver = hostDriver;
                if (offset != nullptr)
                    *offset = 2;
                return true;
            }
            missing = true;
        } else if ((length = mountNumberLength(path, &number)) != 0) {
            IO_Driver* mounted = getMountedDriver(number);
            if (mounted != nullptr) {
                if (driver != nullptr)
                    *driver = mounted;
                if (offset != nullptr)
                    *offset = length;
                return true;
            }
            missing = true;
        }
    }
    if (driver != nullptr)
        *driver = getCurrentDriver();
    if (missing)
        setError(kWrapperNoDrive);
    return false;
}

// The letter index a host path changes: its own drive's when it names an
// existing one, else the host's current drive's.
static int hostLetterIndex(IO_Driver* host, const char* path)
{
    int index = driveLetterIndex(path);
    if (index >= 0 && hostPaths()->driveExists((char)('A' + index)))
        return index;
    return currentDriveLetterOf(host) - 'A';
}

// A drive is changed along one road only: through the host by its
// letter, or through the program's own access to its support.
int IO_Wrapper::changeRefusal(IO_Driver* driver, const char* path)
{
    if (driver != hostDriver)
        return isSupportSystemMounted(supportOf(driver)) ? kWrapperHostMounted : kWrapperNoError;
    int index = hostLetterIndex(hostDriver, path);
    if (driveLetterMark(index) == kDriveChangedBySupport)
        return kWrapperMountedPartition;
    if (SupportBlocManager::isPathInUse((char)('A' + index)))
        return kWrapperSupportInUse;
    return kWrapperNoError;
}

char* IO_Wrapper::deviceOfPath(const char* path)
{
    char* full = nullptr;
    char* root = getRootOf(path, &full);
    free(full);
    return root;
}

char* IO_Wrapper::getRootOf(const char* path, char** full)
{
    *full = nullptr;
    uint64_t offset = 0;
    if (!resolveMountedPath(path, nullptr, &offset))
        return nullptr;
    char* root = (char*)allocMemory((size_t)offset + 1);
    memcpy(root, path, (size_t)offset);
    root[offset] = '\0';
    root[0] = upperLetter(root[0]);
    *full = duplicateString(path);
    return root;
}

bool IO_Wrapper::isSupportSystemMounted(Support_Bloc* support)
{
    clearError();
    if (support == nullptr)
        return false;
    const StringArray& names = support->getNames();
    for (size_t i = 0; i < names.getSize(); ++i)
        if (driveLetterMark(driveLetterIndex(names[i])) == kDriveChangedByHost) {
            setError(kWrapperHostMounted);
            return true;
        }
    return false;
}

void IO_Wrapper::markPathDriveLetter(IO_Driver* driver, const char* path)
{
    if (driver == nullptr)
        return;
    if (driver == hostDriver) {
        markDriveLetter(hostLetterIndex(hostDriver, path), kDriveChangedByHost);
        return;
    }
    if (findMount(driver) < mountTable().getSize())
        markSupportDriveLetters(supportOf(driver), kDriveChangedBySupport);
    else
        clearError();
}

bool IO_Wrapper::isHostDriveMarked()
{
    return isAnyDriveLetterMarked(kDriveChangedBySupport);
}

void Support_Bloc::markHostDriveLetters(Support_Bloc* support)
{
    markSupportDriveLetters(support, kDriveChangedBySupport);
}

char* IO_Wrapper::getCurrentRoot()
{
    IO_Driver* driver = getCurrentDriver();
    if (driver == nullptr)
        return nullptr;
    if (driver == hostDriver)
        return formatAllocated("%c:", currentDriveLetterOf(driver));
    size_t index = findMount(driver);
    if (index >= mountTable().getSize())
        return nullptr;
    return makeMountPath(mountTable()[index].mountNumber);
}

void IO_Wrapper::makeAbsolutePath(char** path)
{
    clearError();
    if (path == nullptr || *path == nullptr) {
        setError(kWrapperInvalidArgument);
        return;
    }
    if (resolveMountedPath(*path, nullptr, nullptr)) {
        (*path)[0] = upperLetter((*path)[0]);
        return;
    }
    char* base = (*path)[0] == '\\' ? getCurrentRoot() : getCurrentDirectory();
    if (base != nullptr) {
        char* joined = joinPath(base, *path, false);
        free(base);
        free(*path);
        *path = joined;
    }
}
