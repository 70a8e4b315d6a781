// MountTableFixture.cpp -- the mount-table fixture of the tests.
#include "support/MountTableFixture.h"

#include <cstdlib>
#include <cstring>

#include "imaging/io/IO_Wrapper.h"

void resetMountTable()
{
    StringArray roots = IO_Wrapper::listRoots();
    for (size_t i = 0; i < roots.getSize(); ++i) {
        const char* root = roots[i];
        if (strncmp(root, "//", 2) != 0)
            continue;
        uint32_t number = (uint32_t)strtoul(root + 2, nullptr, 10);
        IO_Driver* driver = IO_Wrapper::getMountedDriver(number);
        if (number == IO_Wrapper::kSpecialMount)
            IO_Wrapper::unmountSpecial(driver);
        else
            IO_Wrapper::unmount(driver, nullptr);
    }
    IO_Wrapper::clearHostDriver();
    IO_Wrapper::nextMountNumber = 0;
    IO_Wrapper::setModificationHook(nullptr);
    IO_Wrapper::clearError();
}

void MountTableFixture::SetUp()
{
    resetMountTable();
}

void MountTableFixture::TearDown()
{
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

uint32_t MountTableFixture::mountDriver(IO_Driver* driver)
{
    uint32_t number = IO_Wrapper::mount(driver, false);
    EXPECT_NE(number, IO_Wrapper::kNotMounted);
    return number;
}
