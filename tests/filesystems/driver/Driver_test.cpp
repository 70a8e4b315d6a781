// A filesystem driver holds one use of its support for each use held on it,
// and gives the last one back when it goes: locking uses when it writes,
// so the support stays open after the driver manager's detection.
#include "filesystems/driver/Driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"
#include "support/ToyFilesystem.h"

namespace {

// Looks up the manager's entry by the support's identity and returns its use count. When the
// support has no entry, for example after it has been deleted, findSupport returns an index at or
// past the entry count, and this returns 0.
int supportUses(const Support_Bloc* support)
{
    size_t index = SupportBlocManager::findSupport(support->getIdentity());
    return index < SupportBlocManager::getEntryCount() ? SupportBlocManager::getEntry(index).uses : 0;
}

// Does the same lookup as supportUses but returns the entry's locking count, with 0 when the
// support is not registered.
int supportLockers(const Support_Bloc* support)
{
    size_t index = SupportBlocManager::findSupport(support->getIdentity());
    return index < SupportBlocManager::getEntryCount() ? SupportBlocManager::getEntry(index).lockers
                                                       : 0;
}

// The FAT32 slot of the driver-type table builds a toy filesystem holding
// one file, written while the manager has the support open.
IO_Driver* createToy(Support_Bloc* support, bool* failed, IO_DriverCreateParam*)
{
    ToyDriver* toy = new ToyDriver(static_cast<MemorySupport*>(support), 1);
    // The ten bytes that the detection test reads back through the driver the manager returns.
    toy->addFile("f", "still here");
    *failed = false;
    return toy;
}

}  // namespace

TEST(Driver, UsesPassToTheSupport)
{
    // A new support holds one use, the test's own, so once the driver exists the count is 2.
    MemorySupport* support = new MemorySupport(16, 512);
    bool supportDeleted = false;
    support->watchDeletion(&supportDeleted);
    bool driverDeleted = false;
    MemoryDriver* driver = new MemoryDriver(kDriverFat16, MemoryDriver::kDefaultCapabilities, support);
    driver->setDestroyedFlag(&driverDeleted);
    EXPECT_EQ(supportUses(support), 2);
    EXPECT_EQ(Driver::supportOf(driver), support);

    // Each acquire returns the driver itself and takes one more support use: 2 becomes 4 after two
    // calls, and each release gives one back.
    EXPECT_EQ(driver->acquire(), driver);
    EXPECT_EQ(driver->acquire(), driver);
    EXPECT_EQ(supportUses(support), 4);
    EXPECT_FALSE(driver->release());
    EXPECT_EQ(supportUses(support), 3);
    EXPECT_FALSE(driver->release());
    EXPECT_EQ(supportUses(support), 2);
    // Only the last release returns true. The driver then deletes itself and gives back its final
    // support use, so the count falls from 2 to 1.
    EXPECT_TRUE(driver->release());
    EXPECT_TRUE(driverDeleted);
    EXPECT_EQ(supportUses(support), 1);

    // The support outlives its driver only while someone else holds it.
    driver = new MemoryDriver(kDriverExt2, MemoryDriver::kDefaultCapabilities, support);
    // The test gives up its own use here, so the driver's use is the only one that keeps the
    // support alive.
    support->release(0);
    EXPECT_FALSE(supportDeleted);
    driver->release();
    // The driver's last release drops the support's final use, which deletes the support and
    // removes its entry, so the manager is left with none.
    EXPECT_TRUE(supportDeleted);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
}

TEST(Driver, OnlyFilesystemDriversHaveASupport)
{
    MemorySupport* support = new MemorySupport(16, 512);
    // The host kind is the only case that takes no support. Each driver is released at once, so
    // the test's single use is all that is left at the end.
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
    // supportOf also accepts a null driver and returns null.
    EXPECT_EQ(Driver::supportOf(nullptr), nullptr);
    EXPECT_EQ(supportUses(support), 1);
    support->release(0);
}

TEST(Driver, AWritingDriverTakesLockingUses)
{
    static const struct {
        bool readOnly;
        int lockersWithDriver;
    } cases[] = { { false, 2 }, { true, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readOnly);
        MemorySupport* support = new MemorySupport(16, 512);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        ToyDriver* driver = new ToyDriver(support, 1, c.readOnly);
        EXPECT_EQ(supportLockers(support), c.lockersWithDriver);
        driver->acquire();
        // With one more driver use, a writable driver gives 2*2-1 = 3 lockers (the test's plus two
        // from the driver), and a read-only one gives 2*1-1 = 1.
        EXPECT_EQ(supportLockers(support), 2 * c.lockersWithDriver - 1);
        EXPECT_FALSE(driver->release());
        EXPECT_EQ(supportLockers(support), c.lockersWithDriver);
        EXPECT_TRUE(driver->release());
        EXPECT_EQ(supportLockers(support), 1);
        EXPECT_EQ(supportUses(support), 2);
        // The driver's last release left the support open, because the test opened it. Only
        // releaseOrClose closes it.
        EXPECT_EQ(support->closeCalls, 0);
        support->releaseOrClose();
        EXPECT_EQ(support->closeCalls, 1);
        support->release(0);
    }
}

TEST(Driver, ADriverFoundForASupportStillReadsAfterDetection)
{
    DriverManager::registerDriverType(kDriverFat32, { createToy, nullptr, nullptr });
    MemorySupport* support = new MemorySupport(64, 512);
    // The support has not been opened here. The manager opens it to detect a filesystem, and the
    // driver it returns must keep it open.
    IO_Driver* driver = DriverManager::findDriverForSupport(support, false, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(support->isOpened());
    EXPECT_EQ(support->closeCalls, 0);
    IO_File* file = driver->openFile("f", kOpenRead, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // The zeroed 16-byte buffer keeps a terminator after the ten bytes read, so EXPECT_STREQ can
    // compare them.
    char text[16] = {};
    EXPECT_EQ(file->read(text, sizeof text), 10u);
    EXPECT_STREQ(text, "still here");
    driver->closeFile(&file);
    // The last use of the driver closes the support.
    driver->release();
    // Only the driver's last use closes the support that detection opened, and it closes it
    // exactly once.
    EXPECT_EQ(support->closeCalls, 1);
    support->release(0);
    DriverManager::registerDriverType(kDriverFat32, { nullptr, nullptr, nullptr });
}
