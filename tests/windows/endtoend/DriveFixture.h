// DriveFixture.h -- the end-to-end tests on drive letters: the files that
// tests/windows/endtoend/drive_fixture.sh made on the Linux side, found
// through Wine's Z: drive, the running system's host driver, and D:, which
// the script maps to the fixture's folder "d" in the prefix and judges
// afterwards. (A letter that DefineDosDevice maps is listed by Wine but
// opens no file, so the prefix's own drive link is made instead.)
#ifndef TARVELKIT_TESTS_WINDOWS_ENDTOEND_DRIVE_FIXTURE_H
#define TARVELKIT_TESTS_WINDOWS_ENDTOEND_DRIVE_FIXTURE_H

#include <windows.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "imaging/io/IO_Wrapper.h"
#include "support/MemorySupport.h"
#include "support/MountTableFixture.h"
#include "imaging/io/IO_Standard.h"

class DriveFixtureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* folder = getenv("TARVELKIT_DRIVE_FIXTURE");
        if (folder == nullptr || folder[0] == '\0')
            GTEST_SKIP() << "no fixture folder (drive_fixture.sh make)";
        fixture = folder;
        ASSERT_NE(GetFileAttributesA("D:\\fixture-drive"), INVALID_FILE_ATTRIBUTES)
            << "D: is not the fixture's folder";
        resetMountTable();
        IO_Standard* host = new IO_Standard();
        IO_Wrapper::setHostDriver(host);
        host->release();
    }

    void TearDown() override
    {
        resetMountTable();
    }

    // A file of the fixture folder, by its Windows path.
    std::string fixtureFile(const std::string& name) const { return fixture + "\\" + name; }

    // The whole content of a file by its Windows path; empty when missing.
    static std::string fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // A copy in memory of an image of the fixture folder, for the FAT
    // driver; null when it is not whole sectors.
    MemorySupport* imageInMemory(const std::string& name) const
    {
        std::string image = fileBytes(fixtureFile(name));
        if (image.empty() || image.size() % 512 != 0)
            return nullptr;
        MemorySupport* support = new MemorySupport(image.size() / 512, 512);
        for (uint64_t sector = 0; sector < image.size() / 512; ++sector)
            memcpy(support->sectorData(sector), image.data() + sector * 512, 512);
        return support;
    }

    // Leaves a mark on D: for the judging script: this part was written.
    static void markWritten(const char* name)
    {
        HANDLE handle = CreateFileA((std::string("D:\\") + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << name;
        CloseHandle(handle);
    }

    std::string fixture;
};

#endif
