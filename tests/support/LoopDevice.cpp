// LoopDevice.cpp -- loop devices over the suite's own images.
#include "support/LoopDevice.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/CommandOutput.h"
#include "support/TestPaths.h"

namespace {

// The devices of this process, "/dev/loopN", in attachment order.
std::vector<std::string>& attachedList()
{
    // One list for the whole process, shared by every LoopDevice. The constructor adds to it and
    // the destructor removes from it.
    static std::vector<std::string> list;
    return list;
}

bool isBlockDevice(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode);
}

// The image's absolute path with no symbolic link in it, or empty.
std::string resolved(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    std::string text = real != nullptr ? real : "";
    free(real);
    return text;
}

}  // namespace

LoopDevice::LoopDevice(const std::string& image, bool partitions, bool readOnly)
{
    // Both paths are resolved before the prefix check, so a symbolic link cannot smuggle in an
    // image from outside the root. An unresolvable image is empty and fails the check.
    std::string root = resolved(suiteRoot());
    std::string file = resolved(image);
    if (geteuid() != 0) {
        reason_ = "loop devices need root";
        return;
    }
    if (root.empty() || file.compare(0, root.size() + 1, root + "/") != 0) {
        reason_ = "image not under the suite's temporary root: " + image;
        return;
    }
    // "-f --show" takes the first free device and prints its name. -P asks for partition devices,
    // -r for read-only.
    std::string device = commandOutput(std::string("losetup -f --show ") + (partitions ? "-P " : "") +
                                       (readOnly ? "-r " : "") + shellQuote(file) + " 2>/dev/null");
    while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
        device.pop_back();
    // Empty or unexpected output, such as after a failed losetup, does not pass as a device.
    if (device.compare(0, 9, "/dev/loop") != 0 || !isBlockDevice(device)) {
        reason_ = "no loop device here";
        return;
    }
    path_ = device;
    attachedList().push_back(path_);
}

LoopDevice::~LoopDevice()
{
    if (path_.empty())
        return;
    runCommand("losetup -d " + shellQuote(path_) + " 2>/dev/null");
    std::vector<std::string>& list = attachedList();
    // path_ was pushed in the constructor and each attached device is distinct, so exactly this
    // entry is erased.
    list.erase(std::find(list.begin(), list.end(), path_));
}

std::string LoopDevice::partition(int number) const
{
    if (path_.empty())
        return std::string();
    // For example, "/dev/loop3" and 2 give "/dev/loop3p1". partx -a is retried up to 20 times, 0.1
    // s apart, so the wait is at most about 2 s.
    std::string node = path_ + "p" + std::to_string(number);
    // The partition nodes may come late, or only once asked for.
    for (int i = 0; i < 20 && !isBlockDevice(node); ++i) {
        runCommand("partx -a " + shellQuote(path_) + " >/dev/null 2>&1");
        usleep(100000);
    }
    return isBlockDevice(node) ? node : std::string();
}

std::vector<std::string> LoopDevice::attachedNodes()
{
    std::vector<std::string> names;
    for (const std::string& device : attachedList()) {
        // Dropping "/dev/" gives "loop3".
        std::string name = device.substr(5);
        names.push_back(name);
        // The kernel lists a disk's partitions as subdirectories of its own.
        DIR* directory = opendir(("/sys/block/" + name).c_str());
        if (directory == nullptr)
            continue;
        while (struct dirent* entry = readdir(directory)) {
            std::string entryName = entry->d_name;
            // The "p" keeps "loop30" from counting as a partition of "loop3".
            if (entryName.compare(0, name.size() + 1, name + "p") == 0)
                names.push_back(entryName);
        }
        closedir(directory);
    }
    return names;
}
