// FakeHostPaths.cpp -- the made-up host of the mount-table tests.
#include "support/FakeHostPaths.h"

#include <cctype>
#include <cerrno>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Driver.h"

// The destructor installs null rather than any earlier host paths, so an installation made before
// this object is not restored.
FakeHostPaths::FakeHostPaths()
{
    setHostPaths(this);
}

FakeHostPaths::~FakeHostPaths()
{
    setHostPaths(nullptr);
}

void FakeHostPaths::addMount(const std::string& directory, const std::string& device)
{
    mounts_.push_back(Mount{directory, device});
}

void FakeHostPaths::setCanonical(const std::string& path, const std::string& canonical)
{
    canonical_[path] = canonical;
}

void FakeHostPaths::setMedium(const std::string& directory, bool removable)
{
    media_[directory] = removable;
}

bool FakeHostPaths::holds(const std::string& directory, const std::string& path)
{
    // Apart from "/", the prefix must end at a separator: "/mnt" holds "/mnt" and "/mnt/a" but not
    // "/mnt2".
    if (directory == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, directory.size(), directory) == 0
           && (path.size() == directory.size() || path[directory.size()] == '/');
}

char* FakeHostPaths::canonicalPath(IO_Driver* /*host*/, const char* path)
{
    auto found = canonical_.find(path);
    // The answer is always a fresh copy, which the caller frees, as deviceOfPath does just below.
    return duplicateString(found != canonical_.end() ? found->second.c_str() : path);
}

char* FakeHostPaths::deviceOfPath(IO_Driver* host, const char* path)
{
    char* canonical = canonicalPath(host, path);
    std::string resolved = canonical;
    free(canonical);
    const Mount* best = nullptr;
    // The longest holding directory wins: with mounts on "/" and "/mnt", "/mnt/a" gets the device
    // of "/mnt"; on equal lengths the mount added first is kept, because the comparison is strict.
    for (const Mount& mount : mounts_)
        if (holds(mount.directory, resolved)
            && (best == nullptr || mount.directory.size() > best->directory.size()))
            best = &mount;
    // Null when no mount directory holds the path.
    return best != nullptr ? duplicateString(best->device.c_str()) : nullptr;
}

bool FakeHostPaths::isRemovableMedium(IO_Driver* host, const char* path, bool* removable)
{
    ++removableQuestions;
    *removable = false;
    // The path is not made canonical here, and directories are tried in the map's sorted order,
    // the first holder answering: with "/" and "/mnt" both set, "/" answers for "/mnt/a".
    for (const auto& medium : media_)
        if (holds(medium.first, path)) {
            *removable = medium.second;
            return true;
        }
    // With no medium holding the path, the host driver's errorCode is set to ENODEV and *removable
    // stays false.
    host->errorCode = ENODEV;
    return false;
}

void FakeHostPaths::listMountDirectories(StringArray& directories)
{
    // Both lists are replaced rather than appended to, in the order the mounts were added.
    directories.removeAll();
    for (const Mount& mount : mounts_)
        directories.add(mount.directory.c_str());
}

void FakeHostPaths::listMountedDevices(StringArray& devices)
{
    devices.removeAll();
    for (const Mount& mount : mounts_)
        devices.add(mount.device.c_str());
}

bool FakeHostPaths::driveExists(char letter)
{
    // Only two-character directories of the form "X:" count, and letters are compared
    // case-insensitively.
    for (const Mount& mount : mounts_)
        if (mount.directory.size() == 2 && mount.directory[1] == ':'
            && toupper((unsigned char)mount.directory[0]) == toupper((unsigned char)letter))
            return true;
    return false;
}
