// FileViewTest.h -- the fixture of the file view tests: the memory screen,
// a scripted interface for the questions, and an explored filesystem held
// in memory, writable and mounted, with planned faults. The views take
// the filesystem driver itself, so the volume plans its faults.
#ifndef TARVELKIT_TESTS_EXPLORE_FILES_FILE_VIEW_TEST_H
#define TARVELKIT_TESTS_EXPLORE_FILES_FILE_VIEW_TEST_H

#include <cstdlib>
#include <string>

#include "foundation/Allocation.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/FaultInjectingVolume.h"
#include "support/MountTableFixture.h"
#include "support/ScriptedUserInterface.h"
#include "support/ToolkitScreen.h"

class FileViewTest : public ToolkitScreenTest
{
protected:
    void SetUp() override
    {
        ToolkitScreenTest::SetUp();
        resetMountTable();
        formerInterface = currentUserInterface;
        currentUserInterface = &ui;
        driver = new FaultInjectingVolume(1, MemoryDriver::kDefaultCapabilities, nullptr, false);
        mountNumber = IO_Wrapper::mount(driver, false);
        ASSERT_NE(mountNumber, IO_Wrapper::kNotMounted);
        char* mountPath = IO_Wrapper::makeMountPath(mountNumber);
        mounted = mountPath;
        free(mountPath);
    }
    void TearDown() override
    {
        resetMountTable();
        driver->release();
        currentUserInterface = formerInterface;
        ToolkitScreenTest::TearDown();
    }

    // The message of a failure as the driver words code.
    std::string failure(const char* format, const char* name, int code)
    {
        driver->errorCode = code;
        std::string text = std::string(format) + " " + name + ": " + driver->getErrorText() + ".";
        driver->clearError();
        return text;
    }
    std::string lastError()
    {
        std::vector<std::string> errors = ui.textsOf("openErrorMessage");
        return errors.empty() ? std::string() : errors.back();
    }

    ScriptedUserInterface ui;
    FaultInjectingVolume* driver = nullptr;
    uint32_t mountNumber = 0;
    std::string mounted;   // "//N"

private:
    UserInterface* formerInterface = nullptr;
};

#endif
