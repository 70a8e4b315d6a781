// TestPaths.cpp -- source tree, program path and scratch directories.
#include "support/TestPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/CommandOutput.h"

const char* sourceDirectory() { return TARVELKIT_SOURCE_DIR; }
const char* programPath() { return TARVELKIT_BINARY; }

const std::string& suiteRoot()
{
    static std::string root;
    if (root.empty()) {
        const char* base = getenv("TMPDIR");
        root = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/tarvelkit-tests";
        mkdir(root.c_str(), 0755);
    }
    return root;
}

// The directory is made under a "new-" name, locked, and only then renamed
// to its "run-" name: a clean-up that finds a "run-" directory it can lock
// knows its owner is gone, never merely not started.
ScratchDirectory::ScratchDirectory() : lock_(-1)
{
    std::string pattern = suiteRoot() + "/new-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    if (made == nullptr)
        return;
    lock_ = open(made, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0 && flock(lock_, LOCK_SH) == 0) {
        std::string named = suiteRoot() + "/run-" + (pattern.c_str() + pattern.size() - 6);
        if (renameat2(AT_FDCWD, made, AT_FDCWD, named.c_str(), RENAME_NOREPLACE) == 0)
            path_ = named;
    }
    if (path_.empty())
        rmdir(made);
}

ScratchDirectory::~ScratchDirectory()
{
    // A mount left inside is not entered: its content is not the test's.
    if (!path_.empty())
        runCommand("rm -rf --one-file-system " + shellQuote(path_));
    if (lock_ >= 0)
        close(lock_);
}

std::string readWholeFile(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, (size_t)got);
    close(fd);
    return text;
}

int runCommand(const std::string& command)
{
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
