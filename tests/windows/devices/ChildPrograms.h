// ChildPrograms.h -- runs one test of this program in a child process: as
// is, with variables set, or as a copy of the program that Wine presents
// with another Windows version (its AppDefaults key).
#ifndef TARVELKIT_TESTS_WINDOWS_DEVICES_CHILD_PROGRAMS_H
#define TARVELKIT_TESTS_WINDOWS_DEVICES_CHILD_PROGRAMS_H

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <io.h>
#include <memory>
#include <sstream>
#include <string>

#include "support/TestPaths.h"

// The variables a child test reads to know what it checks.
inline void setChildVariable(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

// Runs program with the one test filter given; returns its exit status, or
// -1 when it could not start or did not end within a minute.
inline int runChildTest(const std::string& program, const char* filter)
{
    std::string line = "\"" + program + "\" --gtest_filter=" + filter;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    DWORD status = (DWORD)-1;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)status;
}

inline std::string thisProgram()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    return std::string(path, length);
}

// A copy of this program named name.exe in the scratch directory, which
// Wine runs as the Windows version given (win98, win2k, winxp, vista,
// win10); the key goes away with the object.
class VersionedCopy
{
public:
    VersionedCopy(const ScratchDirectory& scratch, const std::string& name, const char* version)
        : path_(scratch.file(name + ".exe")),
          key_("Software\\Wine\\AppDefaults\\" + name + ".exe")
    {
        copied_ = CopyFileA(thisProgram().c_str(), path_.c_str(), FALSE) != 0;
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
            == ERROR_SUCCESS) {
            keyed_ = RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE*)version,
                                    (DWORD)strlen(version) + 1)
                == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    ~VersionedCopy()
    {
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
        DeleteFileA(path_.c_str());
    }
    bool ready() const { return copied_ && keyed_; }
    int run(const char* filter) const { return runChildTest(path_, filter); }

private:
    std::string path_;
    std::string key_;
    bool copied_ = false;
    bool keyed_ = false;
};

// What the child of a death test prints, caught in a file: the parent
// makes the file and hands its path down in a variable, so the child (which
// runs the test again up to its statement) makes no scratch of its own.
class ChildOutput
{
public:
    ChildOutput()
    {
        const char* inherited = getenv("TARVELKIT_CHILD_OUTPUT");
        if (inherited != nullptr) {
            path_ = inherited;
            return;
        }
        scratch_.reset(new ScratchDirectory());
        path_ = scratch_->file("child-output.txt");
        setChildVariable("TARVELKIT_CHILD_OUTPUT", path_.c_str());
    }
    ~ChildOutput()
    {
        if (scratch_ != nullptr) {
            setChildVariable("TARVELKIT_CHILD_OUTPUT", nullptr);
            DeleteFileA(path_.c_str());
        }
    }
    bool inParent() const { return scratch_ != nullptr; }

    // In the child: standard output and error go to the file from here on.
    void redirect() const
    {
        fflush(stdout);
        fflush(stderr);
        if (freopen(path_.c_str(), "w", stdout) != nullptr)
            _dup2(_fileno(stdout), _fileno(stderr));
        setvbuf(stderr, nullptr, _IONBF, 0);
    }

    std::string text() const
    {
        std::ifstream in(path_.c_str(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The child's console output was written in text mode.
        std::string text;
        for (char c : bytes.str())
            if (c != '\r')
                text += c;
        return text;
    }

private:
    std::unique_ptr<ScratchDirectory> scratch_;
    std::string path_;
};

#endif
