// StandardDriverFixture.h -- a host driver and a scratch directory for the
// tests of the host driver and its file classes; files are made and read
// back with plain system calls, so the driver never checks itself.
#ifndef TARVELKIT_TESTS_LINUX_STANDARD_DRIVER_FIXTURE_H
#define TARVELKIT_TESTS_LINUX_STANDARD_DRIVER_FIXTURE_H

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Standard.h"
#include "support/TestPaths.h"

class StandardDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path().empty());
        char* resolved = realpath(scratch.path().c_str(), nullptr);
        ASSERT_NE(resolved, nullptr);
        base = resolved;
        free(resolved);
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        startDirectory = here;
        driver = new IO_Standard();
    }

    void TearDown() override
    {
        if (file != nullptr)
            driver->closeFile(&file);
        driver->release();
        EXPECT_EQ(chdir(startDirectory.c_str()), 0);
    }

    // The host path of a name of the scratch directory (plain characters
    // only, so it is also its escaped form).
    std::string path(const std::string& name) const { return base + "/" + name; }

    void makeHostFile(const std::string& name, const std::string& content) const
    {
        int descriptor = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, content.data(), content.size()), (ssize_t)content.size());
        ::close(descriptor);
    }

    // The content of a host file, or "(missing)".
    std::string readHostFile(const std::string& name) const
    {
        int descriptor = ::open(path(name).c_str(), O_RDONLY);
        if (descriptor < 0)
            return "(missing)";
        std::string content;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(descriptor, buffer, sizeof(buffer))) > 0)
            content.append(buffer, (size_t)got);
        ::close(descriptor);
        return content;
    }

    bool exists(const std::string& name) const
    {
        struct stat status;
        return lstat(path(name).c_str(), &status) == 0;
    }

    mode_t hostMode(const std::string& name) const
    {
        struct stat status;
        return lstat(path(name).c_str(), &status) == 0 ? status.st_mode : 0;
    }

    ScratchDirectory scratch;
    std::string base;             // the scratch directory, resolved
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
