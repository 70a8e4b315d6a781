// ChooserScreenTest.h -- the fixture of the tree and chooser tests: the
// memory screen with counted pauses, in-memory drivers released at the end,
// and the mount table emptied before and after.
#ifndef TARVELKIT_TESTS_EXPLORE_WINDOWS_CHOOSER_SCREEN_TEST_H
#define TARVELKIT_TESTS_EXPLORE_WINDOWS_CHOOSER_SCREEN_TEST_H

#include <string>
#include <vector>

#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "support/FakeHostPaths.h"
#include "support/MemoryDriver.h"
#include "support/MountTableFixture.h"
#include "support/ToolkitScreen.h"

class ChooserScreenTest : public PacedToolkitScreenTest
{
protected:
    // Without directory identifiers, so the tree walks by path.
    static const unsigned kCaseSensitive = 0xFFFFFFFFu & ~(unsigned)(kCapDirectoryIdentifiers | kCapNoCase);
    static const unsigned kCaseIgnoring = kCaseSensitive | kCapNoCase;

    void SetUp() override
    {
        PacedToolkitScreenTest::SetUp();
        resetMountTable();
    }
    void TearDown() override
    {
        resetMountTable();
        for (IO_Driver* driver : drivers_)
            driver->release();
        drivers_.clear();
        PacedToolkitScreenTest::TearDown();
    }

    MemoryDriver* makeDriver(unsigned capabilities, int kind = kDriverFat32)
    {
        MemoryDriver* driver = new MemoryDriver(kind, capabilities);
        drivers_.push_back(driver);
        return driver;
    }

    // A host of kind 0 with "/" as its one mount directory, recorded in
    // the mount table.
    MemoryDriver* makeHost()
    {
        hostSystem.addMount("/", "/dev/fake-root");
        MemoryDriver* host = makeDriver(kCaseSensitive & kCapHost, kDriverHost);
        IO_Wrapper::setHostDriver(host);
        return host;
    }

    FakeHostPaths hostSystem;

private:
    std::vector<IO_Driver*> drivers_;
};

#endif
