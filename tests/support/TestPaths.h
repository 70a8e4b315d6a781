// TestPaths.h -- where the tests find the sources, the program and a
// scratch directory of their own.
#ifndef TARVELKIT_TESTS_SUPPORT_TEST_PATHS_H
#define TARVELKIT_TESTS_SUPPORT_TEST_PATHS_H

#include <string>

// The source tree (for fixtures and scripts) and the built program.
const char* sourceDirectory();
const char* programPath();

// The suite's temporary root, "tarvelkit-tests" under TMPDIR (else /tmp),
// made when missing. Every scratch directory lies in it, so a loop device
// or a mount whose path is under it is the suite's own.
const std::string& suiteRoot();

// A new empty directory "run-XXXXXX" under the suite's temporary root,
// removed with its content when the object goes. While the object lives,
// its process holds a lock on the directory: a directory nobody holds
// belongs to a run that was killed (see HostLeftovers.h).
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int lock_;
};

// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// Runs a shell command line (test tools only); returns its exit status.
int runCommand(const std::string& command);

#endif
