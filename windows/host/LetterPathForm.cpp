// LetterPathForm.cpp -- the mount table's operations that take the
// Windows form of paths: a drive letter and ':' for the host ("C:\x"), the
// mount number and ':' for a mounted driver ("0:\x"), '\' between names;
// and the drive-letter marks that keep a drive from being changed both
// through the host and through the program's own access to its support.
#include "imaging/io/MountPathForm.h"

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

namespace {

// Host paths behind drive letters, mounts as N:.
class LetterPathForm : public MountPathForm
{
public:
    void initialise() override;
    const char* hostErrorText(int code) override;
    char* makeMountPath(uint32_t mountNumber) override;
    bool resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset) override;
    int changeRefusal(IO_Driver* driver, const char* path) override;
    char* deviceOfPath(const char* path) override;
    char* getRootOf(const char* path, char** canonical) override;
    bool isSupportSystemMounted(Support_Bloc* support) override;
    void markPathDriveLetter(IO_Driver* driver, const char* path) override;
    bool isHostDriveMarked() override;
    void markHostDriveLetters(Support_Bloc* support) override;
    char* getCurrentRoot() override;
    void makeAbsolutePath(char** path) override;
};

}  // namespace

MountPathForm* newSystemMountPathForm()
{
    return new LetterPathForm();
}

void LetterPathForm::initialise()
{
    clearDriveLetterMarks();
}

const char* LetterPathForm::hostErrorText(int code)
{
    return code == IO_Wrapper::kWrapperHostMounted ? messageText(msgWrapperWindowsDriveChanged) : nullptr;
}

char* LetterPathForm::makeMountPath(uint32_t mountNumber)
{
    return formatAllocated("%u:", (unsigned)mountNumber);
}

// The states of a path: a drive name of an existing drive (the host's,
// the driver's part after "X:"), a mount name ("N:" of a mounted driver),
// or relative, which takes in "\x", drive names of no drive and numbers
// of no mount. Error 3 tells a drive or a mount that does not exist, even
// though the path then goes to the current driver.
bool LetterPathForm::resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset)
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
            if (hostDriver() != nullptr && hostPaths()->driveExists((char)('A' + index))) {
                if (driver != nullptr)
                    *driver = hostDriver();
                if (offset != nullptr)
                    *offset = 2;
                return true;
            }
            missing = true;
        } else if ((length = mountNumberLength(path, &number)) != 0) {
            IO_Driver* mounted = IO_Wrapper::getMountedDriver(number);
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
        *driver = IO_Wrapper::getCurrentDriver();
    if (missing)
        setError(IO_Wrapper::kWrapperNoDrive);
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
int LetterPathForm::changeRefusal(IO_Driver* driver, const char* path)
{
    if (driver != hostDriver())
        return isSupportSystemMounted(supportOf(driver)) ? IO_Wrapper::kWrapperHostMounted
                                                          : IO_Wrapper::kWrapperNoError;
    int index = hostLetterIndex(hostDriver(), path);
    if (driveLetterMark(index) == kDriveChangedBySupport)
        return IO_Wrapper::kWrapperMountedPartition;
    if (SupportBlocManager::isPathInUse((char)('A' + index)))
        return IO_Wrapper::kWrapperSupportInUse;
    return IO_Wrapper::kWrapperNoError;
}

char* LetterPathForm::deviceOfPath(const char* path)
{
    char* full = nullptr;
    char* root = getRootOf(path, &full);
    free(full);
    return root;
}

char* LetterPathForm::getRootOf(const char* path, char** full)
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

bool LetterPathForm::isSupportSystemMounted(Support_Bloc* support)
{
    IO_Wrapper::clearError();
    if (support == nullptr)
        return false;
    const StringArray& names = support->getNames();
    for (size_t i = 0; i < names.getSize(); ++i)
        if (driveLetterMark(driveLetterIndex(names[i])) == kDriveChangedByHost) {
            setError(IO_Wrapper::kWrapperHostMounted);
            return true;
        }
    return false;
}

void LetterPathForm::markPathDriveLetter(IO_Driver* driver, const char* path)
{
    if (driver == nullptr)
        return;
    if (driver == hostDriver()) {
        markDriveLetter(hostLetterIndex(hostDriver(), path), kDriveChangedByHost);
        return;
    }
    if (IO_Wrapper::findMount(driver) < mountTable().getSize())
        markSupportDriveLetters(supportOf(driver), kDriveChangedBySupport);
    else
        IO_Wrapper::clearError();
}

bool LetterPathForm::isHostDriveMarked()
{
    return isAnyDriveLetterMarked(kDriveChangedBySupport);
}

void LetterPathForm::markHostDriveLetters(Support_Bloc* support)
{
    ::markSupportDriveLetters(support, kDriveChangedBySupport);
}

char* LetterPathForm::getCurrentRoot()
{
    IO_Driver* driver = IO_Wrapper::getCurrentDriver();
    if (driver == nullptr)
        return nullptr;
    if (driver == hostDriver())
        return formatAllocated("%c:", currentDriveLetterOf(driver));
    size_t index = IO_Wrapper::findMount(driver);
    if (index >= mountTable().getSize())
        return nullptr;
    return makeMountPath(mountTable()[index].mountNumber);
}

void LetterPathForm::makeAbsolutePath(char** path)
{
    IO_Wrapper::clearError();
    if (path == nullptr || *path == nullptr) {
        setError(IO_Wrapper::kWrapperInvalidArgument);
        return;
    }
    if (resolveMountedPath(*path, nullptr, nullptr)) {
        (*path)[0] = upperLetter((*path)[0]);
        return;
    }
    char* base = (*path)[0] == '\\' ? getCurrentRoot() : IO_Wrapper::getCurrentDirectory();
    if (base != nullptr) {
        char* joined = joinPath(base, *path, false);
        free(base);
        free(*path);
        *path = joined;
    }
}
