// A filesystem driver holds one use of its support for each use held on it,
// and gives the last one back when it goes.
#include "filesystems/driver/Driver.h"

#include <gtest/gtest.h>

#include "imaging/io/DriverManager.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"

namespace {

int supportUses(const Support_Bloc* support)
{
    size_t index = SupportBlocManager::findSupport(support->getIdentity());
    return index < SupportBlocManager::getEntryCount() ? SupportBlocManager::getEntry(index).uses : 0;
}

}  // namespace

TEST(Driver, UsesPassToTheSupport)
{
    MemorySupport* support = new MemorySupport(16, 512);
    bool supportDeleted = false;
    support->watchDeletion(&supportDeleted);
    bool driverDeleted = false;
    MemoryDriver* driver = new MemoryDriver(kDriverFat16, MemoryDriver::kDefaultCapabilities, support);
    driver->setDestroyedFlag(&driverDeleted);
    EXPECT_EQ(supportUses(support), 2);
    EXPECT_EQ(Driver::supportOf(driver), support);

    EXPECT_EQ(driver->acquire(), driver);
    EXPECT_EQ(driver->acquire(), driver);
    EXPECT_EQ(supportUses(support), 4);
    EXPECT_FALSE(driver->release());
    EXPECT_EQ(supportUses(support), 3);
    EXPECT_FALSE(driver->release());
    EXPECT_EQ(supportUses(support), 2);
    EXPECT_TRUE(driver->release());
    EXPECT_TRUE(driverDeleted);
    EXPECT_EQ(supportUses(support), 1);

    // The support outlives its driver only while someone else holds it.
    driver = new MemoryDriver(kDriverExt2, MemoryDriver::kDefaultCapabilities, support);
    support->release(0);
    EXPECT_FALSE(supportDeleted);
    driver->release();
    EXPECT_TRUE(supportDeleted);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
}

TEST(Driver, OnlyFilesystemDriversHaveASupport)
{
    MemorySupport* support = new MemorySupport(16, 512);
    static const struct {
        int kind;
        bool hasSupport;
    } cases[] = {
        { kDriverHost, false }, { kDriverFat12, true }, { kDriverNtfs, true }, { kDriverExt2, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        MemoryDriver* driver = new MemoryDriver(c.kind, MemoryDriver::kDefaultCapabilities, support);
        EXPECT_EQ(Driver::supportOf(driver), c.hasSupport ? support : nullptr);
        driver->release();
    }
    MemoryDriver* noSupport = new MemoryDriver(kDriverFat32);
    EXPECT_EQ(Driver::supportOf(noSupport), nullptr);
    noSupport->release();
    EXPECT_EQ(Driver::supportOf(nullptr), nullptr);
    EXPECT_EQ(supportUses(support), 1);
    support->release(0);
}
