// SlashPathForm.cpp -- the mount table's operations that take the Linux
// form of paths: //N for a mount, '/' for the host, its mount directories
// as roots, no drive letters.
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
#include "linux/MountTable.h"

namespace {

// Host paths in one tree from '/', mounts as //N.
class SlashPathForm : public MountPathForm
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

private:
    // The refusal of a host path whose device is device: 4 when a mounted
    // driver's support has that name, 6 when a support being written has
    // it, else 0.
    int refusalOfHostDevice(const char* device);
};

}  // namespace

MountPathForm* newSystemMountPathForm()
{
    return new SlashPathForm();
}

void SlashPathForm::initialise()
{
}

// The common texts name Linux already.
const char* SlashPathForm::hostErrorText(int /*code*/)
{
    return nullptr;
}

// The states of a path: relative (no leading '/'), host ("/x", and "//"
// forms that name no mount), or a mount ("//N", "////N/x"). The number
// counts only when it is whole: digits up to the end or a '/', and no
// digit that would carry it past 4294967295; otherwise the path is the
// host's, whole.
bool SlashPathForm::resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset)
{
    if (driver != nullptr)
        *driver = nullptr;
    if (offset != nullptr)
        *offset = 0;
    if (path == nullptr || path[0] != '/') {
        if (driver != nullptr)
            *driver = IO_Wrapper::getCurrentDriver();
        return false;
    }
    if (driver == nullptr && offset == nullptr)
        return true;

    if (path[1] == '/') {
        size_t at = 2;
        while (path[at] == '/')
            ++at;
        uint32_t number = 0;
        size_t digits = 0;
        while (path[at] >= '0' && path[at] <= '9') {
            uint32_t digit = (uint32_t)(path[at] - '0');
            if (number > (4294967295u - digit) / 10)
                break;
            number = number * 10 + digit;
            ++digits;
            ++at;
        }
        if (digits != 0 && (path[at] == '\0' || path[at] == '/')) {
            IO_Driver* mounted = findMountedDriver(number);
            if (mounted != nullptr) {
                if (driver != nullptr)
                    *driver = mounted;
                if (offset != nullptr)
                    *offset = at;
                return true;
            }
        }
    }
    if (driver != nullptr)
        *driver = hostDriver();
    if (offset != nullptr)
        *offset = 1;
    return true;
}

int SlashPathForm::changeRefusal(IO_Driver* driver, const char* path)
{
    // A device is changed along one road only: a filesystem the program
    // mounted through its //N paths, one the host mounted through the
    // host's paths.
    if (driver == hostDriver()) {
        char* device = deviceOfPath(path);
        int refusal = device != nullptr ? refusalOfHostDevice(device) : IO_Wrapper::kWrapperNoError;
        free(device);
        return refusal;
    }
    Support_Bloc* support = supportOf(driver);
    if (support != nullptr && isSupportSystemMounted(support))
        return IO_Wrapper::kWrapperHostMounted;
    return IO_Wrapper::kWrapperNoError;
}

char* SlashPathForm::deviceOfPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    IO_Driver* driver = nullptr;
    resolveMountedPath(path, &driver, nullptr);
    if (driver == nullptr)
        return nullptr;
    if (driver == hostDriver())
        return hostPaths()->deviceOfPath(hostDriver(), path);
    return firstSupportName(driver);
}

char* SlashPathForm::getRootOf(const char* path, char** canonical)
{
    *canonical = nullptr;
    IO_Driver* driver = nullptr;
    uint64_t offset = 0;
    if (!resolveMountedPath(path, &driver, &offset) || driver == nullptr)
        return nullptr;

    char* root = nullptr;
    if (driver == hostDriver()) {
        *canonical = hostPaths()->canonicalPath(hostDriver(), path);
        const char* resolved = *canonical != nullptr ? *canonical : path;
        StringArray directories;
        hostPaths()->listMountDirectories(directories);
        for (size_t i = 0; i < directories.getSize(); ++i)
            matchMountPoint(resolved, directories[i], &root);
        if (root == nullptr && resolved[0] == '/')
            root = duplicateString("/");
    } else {
        root = (char*)allocMemory((size_t)offset + 1);
        memcpy(root, path, (size_t)offset);
        root[offset] = '\0';
    }

    if (root == nullptr) {
        free(*canonical);
        *canonical = nullptr;
    } else if (*canonical == nullptr) {
        *canonical = duplicateString(path);
    }
    return root;
}

int SlashPathForm::refusalOfHostDevice(const char* device)
{
    IO_Wrapper::T_MountTable& table = mountTable();
    for (size_t i = 0; i < table.getSize(); ++i)
        if (supportHasName(table[i].driver, device))
            return IO_Wrapper::kWrapperMountedPartition;
    return SupportBlocManager::isPathInUse(device) ? IO_Wrapper::kWrapperSupportInUse
                                                   : IO_Wrapper::kWrapperNoError;
}

bool SlashPathForm::isSupportSystemMounted(Support_Bloc* support)
{
    IO_Wrapper::clearError();
    if (support == nullptr)
        return false;
    StringArray devices;
    hostPaths()->listMountedDevices(devices);
    const StringArray& names = support->getNames();
    for (size_t n = 0; n < names.getSize(); ++n)
        for (size_t d = 0; d < devices.getSize(); ++d)
            if (strcmp(names[n], devices[d]) == 0) {
                setError(IO_Wrapper::kWrapperHostMounted);
                return true;
            }
    return false;
}

void SlashPathForm::markPathDriveLetter(IO_Driver* /*driver*/, const char* /*path*/)
{
}

bool SlashPathForm::isHostDriveMarked()
{
    return false;
}

void SlashPathForm::markHostDriveLetters(Support_Bloc* /*support*/)
{
}

char* SlashPathForm::makeMountPath(uint32_t mountNumber)
{
    return formatAllocated("%c%c%u", '/', '/', (unsigned)mountNumber);
}

char* SlashPathForm::getCurrentRoot()
{
    IO_Driver* driver = IO_Wrapper::getCurrentDriver();
    if (driver == nullptr)
        return nullptr;
    if (driver != hostDriver()) {
        size_t index = IO_Wrapper::findMount(driver);
        if (index >= mountTable().getSize())
            return nullptr;
        return makeMountPath(mountTable()[index].mountNumber);
    }
    char* directory = driver->getCurrentDirectory();
    char* canonical = nullptr;
    char* root = directory != nullptr ? getRootOf(directory, &canonical) : nullptr;
    free(canonical);
    free(directory);
    return root != nullptr ? root : duplicateString("/");
}

void SlashPathForm::makeAbsolutePath(char** path)
{
    IO_Wrapper::clearError();
    if (path == nullptr || *path == nullptr) {
        setError(IO_Wrapper::kWrapperInvalidArgument);
        return;
    }
    if (!resolveMountedPath(*path, nullptr, nullptr)) {
        // A relative path beginning with '/' exists only where a drive
        // letter makes paths absolute; it starts from the current root.
        char* base = (*path)[0] == '/' ? getCurrentRoot() : IO_Wrapper::getCurrentDirectory();
        if (base != nullptr) {
            char* joined = joinPath(base, *path, false);
            free(base);
            free(*path);
            *path = joined;
        }
    }
    IO_Driver* driver = nullptr;
    resolveMountedPath(*path, &driver, nullptr);
    if (driver != nullptr && driver == hostDriver()) {
        char* canonical = hostPaths()->canonicalPath(hostDriver(), *path);
        if (canonical != nullptr) {
            free(*path);
            *path = canonical;
        }
    }
}
