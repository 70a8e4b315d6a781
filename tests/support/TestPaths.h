// TestPaths.h -- where the tests find the sources, the program and a
// scratch directory of their own.
#ifndef TARVELKIT_TESTS_SUPPORT_TEST_PATHS_H
#define TARVELKIT_TESTS_SUPPORT_TEST_PATHS_H

#include <string>

// The source tree (for fixtures and scripts) and the built program.
const char* sourceDirectory();
const char* programPath();

// A new empty directory under the system's temporary directory, removed
// with its content when the object goes.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a shell command line (test tools only); returns its exit status.
int runCommand(const std::string& command);

#endif
