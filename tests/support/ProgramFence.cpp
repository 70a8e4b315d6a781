// ProgramFence.cpp -- the private namespace a run of the program starts in.
//
// The new /dev is a tmpfs filled with bind mounts of single host nodes,
// reached through descriptors opened before the tmpfs hides the host's
// /dev. Bind mounts work for root and inside a user namespace alike, where
// nodes made with mknod would not open.
#include "support/ProgramFence.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/LoopDevice.h"
#include "support/TestPaths.h"

namespace {

// The host nodes every run keeps; tty serves the runs on a pty. ptmx is
// not among them: see the link made to the bound devpts' own multiplexer.
const char* const kKeptNodes[] = { "null", "zero", "tty" };

bool writeFile(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    return close(fd) == 0 && written;
}

// The host's /proc/partitions cut down to its two header lines and the
// lines of the given names (the last word of a line).
std::string partitionsShowing(const std::vector<std::string>& names)
{
    std::string all = readWholeFile("/proc/partitions");
    std::string kept;
    size_t start = 0;
    for (int line = 0; start < all.size(); ++line) {
        size_t end = all.find('\n', start);
        end = end == std::string::npos ? all.size() : end + 1;
        std::string text = all.substr(start, end - start);
        start = end;
        size_t last = text.find_last_not_of(" \n");
        size_t blank = last == std::string::npos ? std::string::npos : text.find_last_of(' ', last);
        std::string name = blank == std::string::npos ? "" : text.substr(blank + 1, last - blank);
        bool wanted = line < 2;
        for (const std::string& allowed : names)
            wanted = wanted || name == allowed;
        if (wanted)
            kept += text;
    }
    return kept;
}

// Each step of the fence, stopping at the first wall that fails and
// naming it; a step after a failure does nothing.
class Walls
{
public:
    explicit Walls(std::string* reason) : reason_(reason) {}
    bool ok() const { return ok_; }

    bool check(bool done, const std::string& step)
    {
        if (!done && ok_) {
            ok_ = false;
            *reason_ = step + ": " + strerror(errno);
        }
        return ok_;
    }

    // The file or directory target made in the new /dev, then the node or
    // directory of descriptor bound over it.
    void bindNode(int descriptor, const std::string& target, bool directory)
    {
        if (!ok_)
            return;
        if (directory)
            check(mkdir(target.c_str(), 0755) == 0, "mkdir " + target);
        else
            check(writeFile(target, ""), "create " + target);
        std::string source = "/proc/self/fd/" + std::to_string(descriptor);
        if (ok_)
            check(mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0, "bind " + target);
    }

    void link(const std::string& target, const std::string& path)
    {
        if (ok_)
            check(symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
    }

private:
    std::string* reason_;
    bool ok_ = true;
};

// A user namespace mapping the caller's own ids, for the runs without root:
// it grants the mounts inside it and nothing outside.
bool enterUserNamespace(Walls& walls)
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (!walls.check(unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0, "user and mount namespaces"))
        return false;
    walls.check(writeFile("/proc/self/setgroups", "deny"), "setgroups");
    walls.check(writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1"),
                "uid_map");
    walls.check(writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"),
                "gid_map");
    return walls.ok();
}

}  // namespace

bool enterProgramFence(std::string* reason)
{
    Walls walls(reason);
    // What stays visible, gathered while the host's /dev and /sys are there.
    std::vector<std::string> devices = LoopDevice::attachedNodes();
    std::vector<std::string> links;
    for (const std::string& name : devices) {
        char target[256];
        ssize_t length = readlink(("/sys/block/" + name).c_str(), target, sizeof(target) - 1);
        links.push_back(length > 0 ? std::string(target, (size_t)length) : "");
    }
    std::string partitions = partitionsShowing(devices);

    // Root makes a mount namespace directly; where even root may not (a
    // container), or without root, a user namespace grants one.
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0)
        enterUserNamespace(walls);
    // Nothing done below may reach the host's mounts.
    if (walls.ok())
        walls.check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "private mounts");

    // Descriptors of the nodes kept, taken in the new namespace (a bind
    // mount takes its source from the caller's own), before the tmpfs hides
    // them.
    std::vector<int> kept;
    for (const char* node : kKeptNodes) {
        kept.push_back(open((std::string("/dev/") + node).c_str(), O_PATH | O_CLOEXEC));
        walls.check(kept.back() >= 0, std::string("open /dev/") + node);
    }
    std::vector<int> deviceNodes;
    for (const std::string& name : devices) {
        deviceNodes.push_back(open(("/dev/" + name).c_str(), O_PATH | O_CLOEXEC));
        walls.check(deviceNodes.back() >= 0, "open /dev/" + name);
    }
    int pts = open("/dev/pts", O_PATH | O_DIRECTORY | O_CLOEXEC);
    walls.check(pts >= 0, "open /dev/pts");

    if (walls.ok())
        walls.check(mount("tmpfs", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=755") == 0, "tmpfs on /dev");
    for (size_t i = 0; i < kept.size(); ++i)
        walls.bindNode(kept[i], std::string("/dev/") + kKeptNodes[i], false);
    for (size_t i = 0; i < devices.size(); ++i)
        walls.bindNode(deviceNodes[i], "/dev/" + devices[i], false);
    walls.bindNode(pts, "/dev/pts", true);
    // A run that makes pseudo-terminals of its own (tmux's panes) opens
    // /dev/ptmx: a node bound from the host's /dev opens no terminal here,
    // the multiplexer of the bound devpts does.
    walls.link("pts/ptmx", "/dev/ptmx");
    walls.link("/proc/self/fd", "/dev/fd");
    walls.link("/proc/self/fd/0", "/dev/stdin");
    walls.link("/proc/self/fd/1", "/dev/stdout");
    walls.link("/proc/self/fd/2", "/dev/stderr");

    if (walls.ok())
        walls.check(mount("tmpfs", "/sys/block", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=755") == 0,
                    "tmpfs on /sys/block");
    for (size_t i = 0; i < devices.size(); ++i)
        if (!links[i].empty())
            walls.link(links[i], "/sys/block/" + devices[i]);

    // The cut-down table is bound from a file of the new /dev, which then
    // goes: the mount keeps it.
    const std::string table = "/dev/.partitions";
    if (walls.ok())
        walls.check(writeFile(table, partitions), "create " + table);
    if (walls.ok())
        walls.check(mount(table.c_str(), "/proc/partitions", nullptr, MS_BIND, nullptr) == 0,
                    "bind /proc/partitions");
    if (walls.ok())
        walls.check(unlink(table.c_str()) == 0, "unlink " + table);

    for (int fd : kept)
        if (fd >= 0)
            close(fd);
    for (int fd : deviceNodes)
        if (fd >= 0)
            close(fd);
    if (pts >= 0)
        close(pts);
    return walls.ok();
}

bool programFenceAvailable(std::string* reason)
{
    // -1 not asked yet, then 0 or 1; the reason is kept for later askers.
    static int available = -1;
    static std::string why;
    if (available < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            why = std::string("pipe: ") + strerror(errno);
            available = 0;
        } else {
            pid_t child = fork();
            if (child == 0) {
                std::string failure;
                bool entered = enterProgramFence(&failure);
                if (!entered && write(fds[1], failure.data(), failure.size()) < 0)
                    _exit(2);
                _exit(entered ? 0 : 1);
            }
            close(fds[1]);
            char buffer[512];
            ssize_t got;
            while ((got = read(fds[0], buffer, sizeof(buffer))) > 0)
                why.append(buffer, (size_t)got);
            close(fds[0]);
            int status = 0;
            while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            available = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (child < 0)
                why = std::string("fork: ") + strerror(errno);
            else if (!available && why.empty())
                why = "the fence could not be set up";
        }
    }
    if (reason != nullptr)
        *reason = why;
    return available == 1;
}
