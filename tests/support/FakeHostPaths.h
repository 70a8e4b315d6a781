// FakeHostPaths.h -- a host system made up by a test: its mount table
// (directory and device of each mount), canonical forms of chosen paths and
// its removable media. Installed in place of the running system while it
// lives.
#ifndef TARVELKIT_TESTS_SUPPORT_FAKE_HOST_PATHS_H
#define TARVELKIT_TESTS_SUPPORT_FAKE_HOST_PATHS_H

#include <map>
#include <string>
#include <vector>

#include "imaging/io/HostPaths.h"

class FakeHostPaths : public HostPaths
{
public:
    FakeHostPaths();
    ~FakeHostPaths() override;

    // The host has device mounted on directory.
    void addMount(const std::string& directory, const std::string& device);
    void clearMounts() { mounts_.clear(); }
    // canonicalPath answers canonical for path (else a copy of path).
    void setCanonical(const std::string& path, const std::string& canonical);
    // Paths under directory lie on a removable medium (or a fixed one).
    void setMedium(const std::string& directory, bool removable);

    char* canonicalPath(IO_Driver* host, const char* path) override;
    // The device of the longest mount directory that holds the canonical
    // path.
    char* deviceOfPath(IO_Driver* host, const char* path) override;
    bool isRemovableMedium(IO_Driver* host, const char* path, bool* removable) override;
    void listMountDirectories(StringArray& directories) override;
    void listMountedDevices(StringArray& devices) override;
    // True when a mount directory is the drive name of the letter ("D:"),
    // in either case.
    bool driveExists(char letter) override;

    unsigned removableQuestions = 0;

private:
    struct Mount {
        std::string directory;
        std::string device;
    };
    // Whether path lies under directory ("/" holds every absolute path).
    static bool holds(const std::string& directory, const std::string& path);

    std::vector<Mount> mounts_;
    std::map<std::string, std::string> canonical_;
    std::map<std::string, bool> media_;
};

#endif
