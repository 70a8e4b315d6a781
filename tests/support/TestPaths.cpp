// TestPaths.cpp -- source tree, program path and scratch directories.
#include "support/TestPaths.h"

#include <cstdlib>
#include <sys/wait.h>

const char* sourceDirectory() { return TARVELKIT_SOURCE_DIR; }
const char* programPath() { return TARVELKIT_BINARY; }

ScratchDirectory::ScratchDirectory()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/tarvelkit-test-XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    path_ = made ? made : "";
}

ScratchDirectory::~ScratchDirectory()
{
    if (!path_.empty())
        runCommand("rm -rf '" + path_ + "'");
}

int runCommand(const std::string& command)
{
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
