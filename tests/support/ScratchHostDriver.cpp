// ScratchHostDriver.cpp -- the fence around the host driver of the tests.
#include "support/ScratchHostDriver.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "foundation/EscapedName.h"
#include "imaging/io/IO_Standard.h"

ScratchHostDriver::ScratchHostDriver(const std::string& scratchDirectory)
    : FaultInjectingDriver(new IO_Standard())
{
    char resolved[PATH_MAX];
    root_ = realpath(scratchDirectory.c_str(), resolved) != nullptr ? resolved : scratchDirectory;
    // An empty or "/" root would fence nothing in.
    if (root_.empty() || root_ == "/")
        abort();
    char here[PATH_MAX];
    startDirectory_ = getcwd(here, sizeof(here)) != nullptr ? here : "/";
    // Relative paths start in the scratch directory; without it they
    // would all be refused.
    if (chdir(root_.c_str()) != 0)
        abort();
}

ScratchHostDriver::~ScratchHostDriver()
{
    // Tests that follow in the same process find the directory they had.
    if (chdir(startDirectory_.c_str()) != 0 && chdir("/") != 0)
        abort();
}

bool ScratchHostDriver::isInside(const std::string& hostPath) const
{
    return hostPath == root_ || hostPath.compare(0, root_.size() + 1, root_ + "/") == 0;
}

bool ScratchHostDriver::admitsPath(const char* path)
{
    std::vector<char> decoded(strlen(path) + 1);
    bool slash = false;
    // A name the host driver cannot decode never reaches the host: its
    // own refusal is the answer.
    if (!unescapeName(path, decoded.data(), &slash) || slash || decoded[0] == '\0')
        return true;
    std::string text = decoded.data();
    if (text[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof(here)) == nullptr)
            return false;
        text = std::string(here) + "/" + text;
    }

    // Lexical normalisation: the fence is checked on the result.
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string normalized;
    for (const std::string& name : names)
        normalized += "/" + name;
    if (normalized.empty())
        normalized = "/";
    if (!isInside(normalized))
        return false;
    // A link inside the scratch directory must not lead out of it either:
    // the directory that holds the last name is checked as the host sees
    // it. (The last name itself is taken as it stands.)
    if (normalized != root_) {
        std::string parent = normalized.substr(0, normalized.rfind('/'));
        char resolved[PATH_MAX];
        if (realpath(parent.c_str(), resolved) != nullptr && !isInside(resolved))
            return false;
    }
    return true;
}
