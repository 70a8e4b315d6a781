// HostLeftovers.cpp -- the clean-up of killed runs.
#include "support/HostLeftovers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/CommandOutput.h"
#include "support/TestPaths.h"

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string unescaped(const std::string& field)
{
    // Each backslash with three more characters after it is read as an octal code, so
    // "/mnt/my\040disk" gives "/mnt/my disk". A backslash among the last three characters is
    // copied as it stands.
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += (char)strtol(field.substr(i + 1, 3).c_str(), nullptr, 8);
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The scratch directories of the root, by name, with whether their owner is
// gone. A gone owner's lock stays taken by the caller until the end, so
// the answer holds while the clean-up runs.
class ScratchOwners
{
public:
    // Each "run-" entry whose owner still holds its lock fails the non-blocking exclusive flock
    // and counts as live. Where the flock succeeds, nobody holds it, so the entry counts as gone
    // and its descriptor stays open to keep the lock. O_CLOEXEC keeps these descriptors out of the
    // commands run later. An entry that cannot be opened as a directory lands in neither set.
    explicit ScratchOwners(const std::string& root) : root_(root)
    {
        DIR* directory = opendir(root.c_str());
        if (directory == nullptr)
            return;
        while (struct dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name.compare(0, 4, "run-") != 0)
                continue;
            int fd = open((root + "/" + name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                continue;
            // Any failure of flock, not only a lock held elsewhere, puts the directory in the live
            // set, so it is left alone.
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                gone_.insert(name);
                locks_.push_back(fd);
            } else {
                live_.insert(name);
                close(fd);
            }
        }
        closedir(directory);
    }

    // owners is a local of clearHostLeftovers, so the locks of gone directories are released only
    // when the whole clean-up has finished.
    ~ScratchOwners()
    {
        for (int fd : locks_)
            close(fd);
    }

    const std::set<std::string>& gone() const { return gone_; }

    // True for a path under the root whose scratch directory is not held
    // by a live run (gone, or removed already).
    bool leftover(std::string path) const
    {
        // The kernel adds " (deleted)" (10 characters) to the path of a backing file that has been
        // removed; it is dropped so the path can still match the root. For a path shorter than the
        // mark, mark is 0 and the whole path is compared.
        static const char kDeleted[] = " (deleted)";
        size_t mark = path.size() >= sizeof(kDeleted) - 1 ? path.size() - (sizeof(kDeleted) - 1) : 0;
        if (path.compare(mark, std::string::npos, kDeleted) == 0)
            path.erase(mark);
        // The trailing slash keeps a sibling such as "/tmp/suiteX" from matching root
        // "/tmp/suite".
        if (path.compare(0, root_.size() + 1, root_ + "/") != 0)
            return false;
        std::string name = path.substr(root_.size() + 1);
        // "/tmp/suite/run-42/mnt" gives "run-42/mnt", then "run-42".
        name = name.substr(0, name.find('/'));
        // Only the live set is consulted, so a "run-" directory already removed, and therefore
        // never scanned, still counts as a leftover.
        return name.compare(0, 4, "run-") == 0 && live_.count(name) == 0;
    }

private:
    std::string root_;
    std::set<std::string> gone_, live_;
    std::vector<int> locks_;
};

// errno is read here, so note must come right after the step it reports. A failure adds, for
// example, "could not unmount /x: Device or resource busy" and clears *clean.
void note(std::string* report, bool* clean, bool done, const std::string& what)
{
    *report += (done ? "" : "could not ") + what + (done ? "" : std::string(": ") + strerror(errno)) + "\n";
    if (!done)
        *clean = false;
}

}  // namespace

bool clearHostLeftovers(std::string* report)
{
    // The root is resolved because mountinfo and backing_file show canonical paths. A root that
    // does not exist leaves nothing to clean.
    char* real = realpath(suiteRoot().c_str(), nullptr);
    if (real == nullptr)
        return true;
    std::string root = real;
    free(real);
    // The scan and its locks come before any undoing, so a run cannot be judged gone and then
    // start using its directory midway.
    ScratchOwners owners(root);
    bool clean = true;

    // Mount points, the latest first: a mount made over another goes first.
    std::vector<std::string> points;
    std::string table = readWholeFile("/proc/self/mountinfo");
    for (size_t start = 0; start < table.size();) {
        size_t end = table.find('\n', start);
        end = end == std::string::npos ? table.size() : end;
        std::string line = table.substr(start, end - start);
        start = end + 1;
        size_t field = 0;
        // In "36 35 98:0 / /tmp/suite/run-1/m rw ..." the fourth space comes just before the mount
        // point, the fifth field. Lines with fewer spaces are skipped.
        for (int i = 0; i < 4 && field != std::string::npos; ++i)
            field = line.find(' ', field + (i > 0 ? 1 : 0));
        if (field == std::string::npos)
            continue;
        std::string point = unescaped(line.substr(field + 1, line.find(' ', field + 1) - field - 1));
        // Putting each match at the front reverses the table's order, so a mount stacked over an
        // earlier one is unmounted before it.
        if (owners.leftover(point))
            points.insert(points.begin(), point);
    }
    // MNT_DETACH unmounts lazily, so a mount still in use does not stop the clean-up.
    for (const std::string& point : points)
        note(report, &clean, umount2(point.c_str(), MNT_DETACH) == 0, "unmount " + point);

    // Devices come after the mounts so that none is still mounted when it is detached.
    DIR* blocks = opendir("/sys/block");
    while (blocks != nullptr) {
        struct dirent* entry = readdir(blocks);
        if (entry == nullptr)
            break;
        std::string name = entry->d_name;
        if (name.compare(0, 4, "loop") != 0)
            continue;
        std::string backing = readWholeFile("/sys/block/" + name + "/loop/backing_file");
        while (!backing.empty() && backing.back() == '\n')
            backing.pop_back();
        // A loop device with no backing file reads as empty and is passed over.
        if (backing.empty() || !owners.leftover(backing))
            continue;
        int status = -1;
        commandOutput("losetup -d " + shellQuote("/dev/" + name) + " 2>/dev/null", &status);
        note(report, &clean, status == 0, "detach /dev/" + name + " from " + backing);
    }
    if (blocks != nullptr)
        closedir(blocks);

    // Only directories whose lock this process holds are removed. --one-file-system keeps rm from
    // entering anything still mounted; unmounting first lets it reach the whole tree. Removal
    // counts as done when lstat no longer finds the path.
    for (const std::string& name : owners.gone()) {
        std::string path = root + "/" + name;
        runCommand("rm -rf --one-file-system " + shellQuote(path));
        struct stat status;
        note(report, &clean, lstat(path.c_str(), &status) != 0, "remove " + path);
    }
    return clean;
}
