// StandardDriverFixture.h -- a Windows host driver and a scratch directory
// for the tests of the driver and its file classes. Files are made and
// read back with plain ANSI calls, so the driver never checks itself.
#ifndef TARVELKIT_TESTS_WINDOWS_HOST_STANDARD_DRIVER_FIXTURE_H
#define TARVELKIT_TESTS_WINDOWS_HOST_STANDARD_DRIVER_FIXTURE_H

#include <windows.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "imaging/io/IO_File.h"
#include "support/TestPaths.h"
#include "windows/devices/HostDeviceCalls.h"
#include "imaging/io/IO_Standard.h"

// The running system's calls, but playing the Windows 9x family while
// installed: a driver built then takes the ANSI calls.
class Windows9xFamily : public HostDeviceCalls
{
public:
    Windows9xFamily() : previous_(setHostDeviceCalls(this)) {}
    ~Windows9xFamily() override { setHostDeviceCalls(previous_); }
    bool isWindowsNT() override { return false; }

private:
    HostDeviceCalls* previous_;
};

class StandardDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        base = scratch.path();
        char here[MAX_PATH + 1];
        DWORD length = GetCurrentDirectoryA(sizeof(here), here);
        ASSERT_TRUE(length > 0 && length < sizeof(here));
        startDirectory = here;
        driver = new IO_Standard();
    }

    void TearDown() override
    {
        if (file != nullptr)
            driver->closeFile(&file);
        driver->release();
        EXPECT_TRUE(SetCurrentDirectoryA(startDirectory.c_str()));
    }

    // The host path of a name of the scratch directory (plain characters
    // only, so it is also its escaped form).
    std::string path(const std::string& name) const { return base + "\\" + name; }

    void makeHostFile(const std::string& name, const std::string& content) const
    {
        HANDLE handle = CreateFileA(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << name;
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(handle, content.data(), (DWORD)content.size(), &written, nullptr));
        ASSERT_EQ(written, content.size());
        CloseHandle(handle);
    }

    void makeHostDirectory(const std::string& name) const
    {
        ASSERT_TRUE(CreateDirectoryA(path(name).c_str(), nullptr)) << name;
    }

    // The content of a host file, or "(missing)".
    std::string readHostFile(const std::string& name) const
    {
        HANDLE handle = CreateFileA(path(name).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return "(missing)";
        std::string content;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(handle, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            content.append(buffer, got);
        CloseHandle(handle);
        return content;
    }

    bool exists(const std::string& name) const
    {
        return GetFileAttributesA(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    DWORD attributes(const std::string& name) const
    {
        return GetFileAttributesA(path(name).c_str());
    }

    ScratchDirectory scratch;
    std::string base;             // the scratch directory
    std::string startDirectory;   // restored after each test
    IO_Standard* driver = nullptr;
    IO_File* file = nullptr;      // closed by TearDown when left open
};

// The text of an owned result, freed.
inline std::string takeText(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

#endif
