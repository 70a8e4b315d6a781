// TestPaths.cpp -- source tree, program path and scratch directories of
// the Windows builds: the suite's root lies in the system's temporary
// directory (under Wine, inside the build's own prefix).
#include "support/TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

const char* sourceDirectory() { return TARVELKIT_SOURCE_DIR; }

#ifdef TARVELKIT_BINARY
const char* programPath() { return TARVELKIT_BINARY; }
#else
const char* programPath() { return ""; }
#endif

const std::string& suiteRoot()
{
    static std::string root;
    if (root.empty()) {
        char base[MAX_PATH + 1];
        DWORD length = GetTempPathA(sizeof(base), base);
        root = std::string(length > 0 && length < sizeof(base) ? base : "C:\\") + "tarvelkit-tests";
        CreateDirectoryA(root.c_str(), nullptr);
    }
    return root;
}

namespace {

// Removes a directory and everything under it; read-only files too.
void removeTree(const std::string& path)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            // A junction or link is removed, never entered.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                removeTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                    RemoveDirectoryA(child.c_str());
                else
                    DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

}  // namespace

// A directory named after the process and a counter: unique among the
// suite's processes running at once.
ScratchDirectory::ScratchDirectory() : lock_(-1)
{
    static unsigned counter;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        char name[64];
        snprintf(name, sizeof(name), "\\run-%lu-%u", (unsigned long)GetCurrentProcessId(), counter++);
        std::string candidate = suiteRoot() + name;
        if (CreateDirectoryA(candidate.c_str(), nullptr))
            path_ = candidate;
    }
}

ScratchDirectory::~ScratchDirectory()
{
    if (!path_.empty())
        removeTree(path_);
}

std::string readWholeFile(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return text;
}

int runCommand(const std::string& command)
{
    return system(command.c_str());
}
