// Use, lock and write counts of the support manager, when supports close
// and die, sharing by identity and conflicts between supports.
#include "imaging/supports/SupportBlocManager.h"

#include <string>
#include <gtest/gtest.h>

#include "foundation/ExitFunctions.h"
#include "support/ChildProcess.h"
#include "support/MemorySupport.h"

namespace {

// Short alias for the identity type, used to build identities equal to a support's own.
typedef Support_Bloc::T_Identity Id;

// Finds the manager's record by identity, and EXPECT_LT reports an identity that has no entry. The
// record comes back by value, so callers fetch it again after each change.
SupportBlocManager::T_ListeSupport entryOf(const Support_Bloc* s)
{
    size_t index = SupportBlocManager::findSupport(s->getIdentity());
    EXPECT_LT(index, SupportBlocManager::getEntryCount());
    return SupportBlocManager::getEntry(index);
}

}  // namespace

// Bit 1 of the flags counts a locker and bit 2 counts a writer: flags 3 adds one of each, and
// flags 0 adds only a plain use. The extra locker in every case comes from ensureOpen.
TEST(SupportBlocManager, CountsFollowTheFlagsOfEachUse)
{
    static const struct
    {
        unsigned flags;
        int lockers, writers;
    } cases[] = { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 1 }, { 3, 1, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        MemorySupport* s = new MemorySupport(10);
        ASSERT_EQ(s->ensureOpen(), nullptr);   // one lock use

        EXPECT_EQ(s->acquire(c.flags), s);
        SupportBlocManager::T_ListeSupport e = entryOf(s);
        EXPECT_EQ(e.support, s);
        // Three uses are counted: the registration made by the constructor, the lock use of
        // ensureOpen, and this acquire.
        EXPECT_EQ(e.uses, 3);
        EXPECT_EQ(e.lockers, 1 + c.lockers);
        EXPECT_EQ(e.writers, c.writers);
        EXPECT_EQ(SupportBlocManager::query(s->getIdentity(), SupportBlocManager::kWrite),
                  c.writers != 0);

        // release answers false while uses remain; true means the support was deleted, as the
        // deletion tests below show.
        EXPECT_FALSE(s->release(c.flags));
        e = entryOf(s);
        EXPECT_EQ(e.uses, 2);
        EXPECT_EQ(e.lockers, 1);
        EXPECT_EQ(e.writers, 0);
        EXPECT_TRUE(s->isOpened());

        // This gives back the lock use of ensureOpen and leaves only the registration, so the
        // final release(0) deletes s.
        s->releaseOrClose();
        EXPECT_TRUE(s->release(0));
    }
}

// The constructor itself registers an entry holding one use, so a single release(0) deletes the
// object and removes its entry.
TEST(SupportBlocManager, ConstructedThenReleasedOnceIsDeleted)
{
    size_t before = SupportBlocManager::getEntryCount();
    bool deleted = false;
    MemorySupport* s = new MemorySupport(10);
    s->watchDeletion(&deleted);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), before + 1);

    EXPECT_TRUE(s->release(0));

    EXPECT_TRUE(deleted);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), before);
}

// Closing waits for the last locker, and that locker is the acquire here, not ensureOpen. The
// registration use keeps the closed object alive until the last release(0).
TEST(SupportBlocManager, LastLockerClosesAndTheSupportLivesOn)
{
    bool deleted = false;
    MemorySupport* s = new MemorySupport(10);
    s->watchDeletion(&deleted);
    ASSERT_EQ(s->ensureOpen(), nullptr);
    s->acquire(SupportBlocManager::kLock | SupportBlocManager::kWrite);
    // One locker (the acquire) remains, so the support is not closed yet.
    s->releaseOrClose();   // the lock use of ensureOpen
    EXPECT_EQ(s->closeCalls, 0);

    EXPECT_FALSE(s->release(SupportBlocManager::kLock | SupportBlocManager::kWrite));

    EXPECT_EQ(s->closeCalls, 1);
    EXPECT_FALSE(s->isOpened());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(entryOf(s).uses, 1);
    EXPECT_TRUE(s->release(0));
    EXPECT_TRUE(deleted);
}

// The lock use given back last is also the last use: closed, then deleted.
TEST(SupportBlocManager, LastUseBeingALockClosesThenDeletes)
{
    bool deleted = false;
    int closes = 0;
    MemorySupport* s = new MemorySupport(10);
    s->watchDeletion(&deleted);
    s->countClosesIn(&closes);
    ASSERT_EQ(s->ensureOpen(), nullptr);
    // Giving back the registration first leaves the lock use as the only use.
    EXPECT_FALSE(s->release(0));   // the registration use

    s->releaseOrClose();

    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(deleted);
}

// The lookup compares identity values rather than addresses, so an identity built separately still
// finds the registered disk. Each getOpened adds a use that the caller must give back: 1
// registration plus 2 makes 3.
TEST(SupportBlocManager, GetOpenedSharesTheLiveObject)
{
    MemorySupport* disk = new MemorySupport(10);
    disk->setTestIdentity(Id::ofByte(Support_Bloc::kIdentityDisk, 200));

    // An identity built afresh, as a disk reader builds it.
    Id wanted = Id::ofByte(Support_Bloc::kIdentityDisk, 200);
    Support_Bloc* first = SupportBlocManager::getOpened(wanted);
    Support_Bloc* second = SupportBlocManager::getOpened(wanted);

    EXPECT_EQ(first, disk);
    EXPECT_EQ(second, disk);
    EXPECT_EQ(entryOf(disk).uses, 3);
    // A different byte means no match: null is returned and no use is added.
    EXPECT_EQ(SupportBlocManager::getOpened(Id::ofByte(Support_Bloc::kIdentityDisk, 201)), nullptr);
    first->release(0);
    second->release(0);
    EXPECT_TRUE(disk->release(0));
}

// An identity that never compares equal leaves the support unfindable, so acquire adds nothing and
// the one release deletes it. Releasing a null support also answers true.
TEST(SupportBlocManager, SupportWithoutEntryDiesAtOnceAndLeavesNoEntry)
{
    size_t before = SupportBlocManager::getEntryCount();
    bool deleted = false;
    MemorySupport* s = new MemorySupport(10);
    s->watchDeletion(&deleted);
    // A kind above 9 equals nothing, not even itself: no entry is found.
    s->setTestIdentity(Id::ofSerial(12, 1));
    s->acquire(0);   // not counted

    EXPECT_TRUE(s->release(0));

    EXPECT_TRUE(deleted);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), before);
    EXPECT_TRUE(SupportBlocManager::release(nullptr, 0));
}

// A conflict needs a writer. Once the disk is acquired for writing, its partition (identity built
// from the disk's, parent set) and a non-writing use of the disk both conflict. A disk with
// another identity does not.
TEST(SupportBlocManager, ConflictsOnlyWithSupportsThatAreWritten)
{
    MemorySupport* disk = new MemorySupport(100);
    disk->setTestIdentity(Id::ofByte(Support_Bloc::kIdentityDisk, 210));
    MemorySupport* part = new MemorySupport(50);
    part->setTestIdentity(Id::ofDisk(Support_Bloc::kIdentityMbrPartition, &disk->getIdentity(), 1));
    part->setParent(disk);
    MemorySupport* other = new MemorySupport(100);
    other->setTestIdentity(Id::ofByte(Support_Bloc::kIdentityDisk, 211));

    // Nobody writes: no conflict, even between a disk and its partition.
    EXPECT_FALSE(SupportBlocManager::conflicts(part, false));
    EXPECT_FALSE(SupportBlocManager::conflicts(disk, false));

    disk->acquire(SupportBlocManager::kWrite);   // a stream restores the disk
    EXPECT_TRUE(SupportBlocManager::conflicts(part, false));
    EXPECT_TRUE(SupportBlocManager::conflicts(disk, false));
    EXPECT_FALSE(SupportBlocManager::conflicts(disk, true));
    EXPECT_FALSE(SupportBlocManager::conflicts(other, false));

    // The same device reached another way: a shared name.
    disk->addName("/dev/loop7", true);
    other->addName("/dev/loop7", true);
    EXPECT_TRUE(SupportBlocManager::conflicts(other, false));
    EXPECT_TRUE(SupportBlocManager::isPathInUse("/dev/loop7"));
    EXPECT_FALSE(SupportBlocManager::isPathInUse("/dev/loop8"));
    // A drive letter stands for its drive name.
    disk->addName("E:", true);
    EXPECT_TRUE(SupportBlocManager::isPathInUse('E'));
    EXPECT_FALSE(SupportBlocManager::isPathInUse('F'));

    // With the writer gone, the shared names no longer report a conflict or a path in use, so both
    // follow the write count.
    disk->release(SupportBlocManager::kWrite);
    EXPECT_FALSE(SupportBlocManager::conflicts(other, false));
    EXPECT_FALSE(SupportBlocManager::isPathInUse("/dev/loop7"));
    EXPECT_FALSE(SupportBlocManager::isPathInUse('E'));

    other->release(0);
    part->release(0);
    disk->release(0);
}

// Constructing any support switches the signal report on; the last line puts it back to false for
// later tests.
TEST(SupportBlocManager, RegisteringTurnsTheSignalReportOn)
{
    setSignalReport(false);
    MemorySupport* s = new MemorySupport(10);
    EXPECT_TRUE(isSignalReportWanted());
    s->release(0);
    setSignalReport(false);
}

// A lock use on a support that was never opened ends the process with status 1 and the quoted
// text, so the test runs in a child.
TEST(SupportBlocManager, LockUseOfAClosedSupportIsAFatalStop)
{
    ChildResult result = runInChild([] {
        MemorySupport* s = new MemorySupport(10);
        s->acquire(SupportBlocManager::kLock);
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("Support has not been initialized before accessing it."),
              std::string::npos)
        << describe(result);
}
