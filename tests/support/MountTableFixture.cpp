// MountTableFixture.cpp -- the mount-table fixture of the tests.
#include "support/MountTableFixture.h"

#include <cstdlib>
#include <cstring>

#include "imaging/io/IO_Wrapper.h"

std::string takeText(char* text)
{
    // The text is copied before it is freed. free(nullptr) does nothing, so a null answer takes
    // the same path.
    std::string copy = text != nullptr ? text : "<null>";
    free(text);
    return copy;
}

void resetMountTable()
{
    // The roots after the host's are the mounts, in either form of mount
    // path ("//N", "N:").
    StringArray roots = IO_Wrapper::listRoots();
    for (size_t i = 0; i < roots.getSize(); ++i) {
        IO_Driver* driver = nullptr;
        // Roots that do not resolve, have no driver or belong to the host are skipped, so only
        // real mounts are undone.
        if (!IO_Wrapper::resolveMountedPath(roots[i], &driver, nullptr) || driver == nullptr
            || driver == IO_Wrapper::getHostDriver())
            continue;
        // Special mounts have their own unmount call; every other mount goes through unmount.
        if (IO_Wrapper::getMountValue(driver) == IO_Wrapper::kSpecialMount)
            IO_Wrapper::unmountSpecial(driver);
        else
            IO_Wrapper::unmount(driver, nullptr);
    }
    IO_Wrapper::clearHostDriver();
    // With the counter at 0, the first mount of the next test gets number 0 again.
    IO_Wrapper::nextMountNumber = 0;
    IO_Wrapper::setModificationHook(nullptr);
    // The drive-letter marks, where the system has drive letters.
    IO_Wrapper::initialise();
    IO_Wrapper::clearError();
}

void MountTableFixture::SetUp()
{
    resetMountTable();
}

void MountTableFixture::TearDown()
{
    // The table is emptied before the drivers are released, so no mount still refers to a released
    // driver. The supports go last because drivers may be made over them.
    resetMountTable();
    for (IO_Driver* driver : made_)
        driver->release();
    made_.clear();
    for (Support_Bloc* support : supports_)
        support->release(0);
    supports_.clear();
}

MemoryDriver* MountTableFixture::makeDriver(int kind, unsigned capabilities, Support_Bloc* support)
{
    MemoryDriver* driver = new MemoryDriver(kind, capabilities, support);
    made_.push_back(driver);
    return driver;
}

MemorySupport* MountTableFixture::makeSupport(const char* name)
{
    MemorySupport* support = new MemorySupport(64, 512);
    if (name != nullptr)
        support->addName(name, true);
    supports_.push_back(support);
    return support;
}

MemoryDriver* MountTableFixture::makeHost()
{
    MemoryDriver* driver = makeDriver(0);
    IO_Wrapper::setHostDriver(driver);
    return driver;
}

FaultInjectingDriver* MountTableFixture::withFaults(IO_Driver* driver)
{
    // acquire gives the wrapper its own use of driver, so the wrapper and the wrapped driver are
    // each released from made_ on their own.
    FaultInjectingDriver* wrapper = new FaultInjectingDriver(driver->acquire());
    made_.push_back(wrapper);
    return wrapper;
}

uint32_t MountTableFixture::mountDriver(IO_Driver* driver)
{
    uint32_t number = IO_Wrapper::mount(driver, false);
    // EXPECT_NE does not stop the test, so the number is returned even when the mount failed.
    EXPECT_NE(number, IO_Wrapper::kNotMounted);
    return number;
}
