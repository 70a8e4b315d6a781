// The driver manager: driver types, the host driver, use counts, drivers
// made by kind, and the write-back of everything at the end of a run.
#include "imaging/io/DriverManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ExitFunctions.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/SupportBlocManager.h"
#include "support/ChildProcess.h"
#include "support/FaultInjectingVolume.h"
#include "support/MountTableFixture.h"

namespace {

// Shared log of flush, close and delete events in the order they happen. SetUp and some test cases
// clear it, and the tests compare it with exact sequences to check the order in which the manager
// writes back and destroys things.
std::vector<std::string> events;

// An in-memory driver that records its write-backs and its deletion.
// It plans its own write-back failures: the manager's list must hold the
// driver itself, not a wrapper over it.
class RecordingDriver : public FaultInjectingVolume
{
public:
    // Kind, capabilities and support go straight to FaultInjectingVolume; the name only labels
    // this driver's entries in events.
    RecordingDriver(const std::string& name, int kind, unsigned capabilities = kDefaultCapabilities,
                    Support_Bloc* support = nullptr)
        : FaultInjectingVolume(kind, capabilities, support), name_(name) {}
    // Logs "delete <name>" at destruction, so a test sees the moment the last release of a driver
    // destroys it.
    ~RecordingDriver() override { events.push_back(std::string("delete ") + name_); }
    // Logs before delegating, so a write-back whose failure was planned with faults.failOnce still
    // appears in events; the result is whatever FaultInjectingVolume::flush answers.
    bool flush() override
    {
        events.push_back(std::string("flush ") + name_);
        return FaultInjectingVolume::flush();
    }

private:
    std::string name_;
};

// An in-memory support that records its device closing and its deletion.
class RecordingSupport : public MemorySupport
{
public:
    // Registers the device name "/dev/<name>" on the support; the name also labels this support's
    // close and delete entries.
    explicit RecordingSupport(const std::string& name) : MemorySupport(64, 512), name_(name)
    {
        addName(("/dev/" + name).c_str(), true);
    }
    ~RecordingSupport() override { events.push_back("delete " + name_); }
    // Logs "close <name>" before the real close, which lets detection tests check that the device
    // is closed exactly once after all tries.
    void close() override
    {
        events.push_back("close " + name_);
        MemorySupport::close();
    }

private:
    std::string name_;
};

// What the create callback of each kind answers, and the kinds it was
// called for.
struct TypeScript
{
    // When set, the create callback writes true into *failed (if a failed pointer was given), yet
    // may still return an object.
    bool fail = false;
    // When false, the create callback returns null instead of a driver.
    bool answerObject = true;
    // Capabilities given to the made driver. The tests show 0x8FF passing even when full support
    // is asked, 0x881 passing only when reading is enough, and 0x880 being refused in both cases.
    unsigned capabilities = 0x8FF;
    // Copied onto the made driver; the manager turns it into the error text when creation fails
    // but an object was returned.
    int errorCode = 0;
};
// One script per kind, indexed by kind and reset to the defaults in SetUp.
TypeScript scripts[kDriverKindCount];
// Kinds whose create callback actually ran, in call order, so tests can check which kinds
// detection tried and that some paths call no creator at all.
std::vector<int> created;

// One instantiation per kind gives a plain function pointer that still knows its kind. Names show
// who made what: kind 0 is "host", no support gives "made", otherwise "made <kind>", e.g. kind 3
// on a support becomes "made 3".
template <int kind>
IO_Driver* scriptedCreate(Support_Bloc* support, bool* failed, IO_DriverCreateParam* /*param*/)
{
    created.push_back(kind);
    const TypeScript& script = scripts[kind];
    if (failed != nullptr && script.fail)
        *failed = true;
    if (!script.answerObject)
        return nullptr;
    RecordingDriver* driver =
        new RecordingDriver(kind == 0 ? std::string("host") : support == nullptr ? std::string("made")
                                                                                : "made " + std::to_string(kind),
                            kind, script.capabilities, support);
    driver->errorCode = script.errorCode;
    return driver;
}

// Rounds 2048 bytes up to whole sectors: 512 gives (2048+511)/512 = 4, and 4096 gives
// (2048+4095)/4096 = 1.
int sectorsFor(int sectorSize)
{
    return (2048 + sectorSize - 1) / sectorSize;
}

// Accepts only a buffer of at least 2 bytes whose first byte is 0xEB. It fills just the outputs
// whose pointers are non-null: 512 bytes per sector, the media byte copied from bytes[1], and
// partition type 1.
bool bootParameters(const uint8_t* bytes, uint64_t byteCount, uint64_t /*supportByteCount*/,
                    uint16_t* bytesPerSector, uint32_t*, uint32_t*, uint8_t* mediaByte, uint8_t*,
                    uint32_t*, uint8_t* partitionType)
{
    if (byteCount < 2 || bytes[0] != 0xEB)
        return false;
    if (bytesPerSector != nullptr)
        *bytesPerSector = 512;
    if (mediaByte != nullptr)
        *mediaByte = bytes[1];
    if (partitionType != nullptr)
        *partitionType = 1;
    return true;
}

// A type with no callbacks at all; registering it for a kind leaves that kind without creator,
// sector count or boot reader.
const DriverManager::T_DriverType kNoType = { nullptr, nullptr, nullptr };

// findDriver answers getDriverCount() for a driver not in the list, so an unlisted or already
// destroyed driver reads as 0 uses.
int usesOf(IO_Driver* driver)
{
    size_t index = DriverManager::findDriver(driver);
    return index < DriverManager::getDriverCount() ? DriverManager::getEntry(index).uses : 0;
}

// Collects every message flushAllDrivers hands to its display callback.
std::vector<std::string> shown;
void recordShown(const char* text)
{
    shown.push_back(text);
}

}  // namespace

class DriverManagerTest : public MountTableFixture
{
protected:
    // Failing here when the registries are not empty points at the earlier test that leaked. Every
    // kind is then unregistered and every script reset, so each test starts with no creators.
    void SetUp() override
    {
        MountTableFixture::SetUp();
        ASSERT_EQ(DriverManager::getDriverCount(), 0u) << "a test left drivers behind";
        ASSERT_EQ(SupportBlocManager::getEntryCount(), 0u) << "a test left supports behind";
        events.clear();
        created.clear();
        shown.clear();
        for (int kind = 0; kind < kDriverKindCount; ++kind) {
            scripts[kind] = TypeScript();
            DriverManager::registerDriverType(kind, kNoType);
        }
    }
    // Leaves no kind registered for whatever runs next.
    void TearDown() override
    {
        for (int kind = 0; kind < kDriverKindCount; ++kind)
            DriverManager::registerDriverType(kind, kNoType);
        MountTableFixture::TearDown();
    }

    // Registers a creator for kinds 0 to 5 with no sector-count or boot callback; kind 0 is the
    // one getHostDriver uses.
    static void registerAllKinds()
    {
        DriverManager::registerDriverType(0, { scriptedCreate<0>, nullptr, nullptr });
        DriverManager::registerDriverType(1, { scriptedCreate<1>, nullptr, nullptr });
        DriverManager::registerDriverType(2, { scriptedCreate<2>, nullptr, nullptr });
        DriverManager::registerDriverType(3, { scriptedCreate<3>, nullptr, nullptr });
        DriverManager::registerDriverType(4, { scriptedCreate<4>, nullptr, nullptr });
        DriverManager::registerDriverType(5, { scriptedCreate<5>, nullptr, nullptr });
    }
};

// Registering kind 9 has no effect, so it answers like an unregistered kind.
TEST_F(DriverManagerTest, TypeCallbacksAnswerOnlyWhenRegistered)
{
    DriverManager::registerDriverType(5, { nullptr, sectorsFor, bootParameters });
    DriverManager::registerDriverType(9, { nullptr, sectorsFor, bootParameters });   // ignored

    // A sector size of 0, an unregistered kind 3, a negative kind and the ignored kind 9 all
    // answer 0; only the registered kind 5 reaches sectorsFor.
    static const struct {
        int kind;
        int sectorSize;
        int expected;
    } cases[] = {
        { 5, 512, 4 }, { 5, 4096, 1 }, { 5, 0, 0 }, { 3, 512, 0 }, { -1, 512, 0 }, { 9, 512, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.sectorSize));
        EXPECT_EQ(DriverManager::getDetectionSectorCount(c.kind, c.sectorSize), c.expected);
    }

    // The boot callback receives the manager's arguments unchanged, null output pointers included;
    // kind 3 has no boot callback, so reading it answers false.
    const uint8_t boot[] = { 0xEB, 0xF8 };
    uint16_t bytesPerSector = 0;
    uint8_t media = 0;
    uint8_t type = 0;
    EXPECT_TRUE(DriverManager::readBootParameters(5, boot, 2, 1024, &bytesPerSector, nullptr, nullptr,
                                                  &media, nullptr, nullptr, &type));
    EXPECT_EQ(bytesPerSector, 512);
    EXPECT_EQ(media, 0xF8);
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(DriverManager::readBootParameters(3, boot, 2, 1024, &bytesPerSector, nullptr,
                                                   nullptr, &media, nullptr, nullptr, &type));
}

// The host driver comes from kind 0's creator on the first call only. Each later call answers the
// same object and adds a use, so two calls leave 2 uses, and only the release that drops the last
// use destroys it and removes it from the list.
TEST_F(DriverManagerTest, HostDriverIsMadeOnceThenShared)
{
    EXPECT_EQ(DriverManager::getHostDriver(), nullptr);   // no host type registered
    registerAllKinds();
    IO_Driver* host = DriverManager::getHostDriver();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->kind, kDriverHost);
    EXPECT_EQ(DriverManager::getHostDriver(), host);
    EXPECT_EQ(created, std::vector<int>({ 0 }));
    EXPECT_EQ(usesOf(host), 2);

    EXPECT_FALSE(host->release());
    EXPECT_EQ(usesOf(host), 1);
    EXPECT_TRUE(host->release());
    EXPECT_EQ(events, std::vector<std::string>({ "delete host" }));
    EXPECT_EQ(DriverManager::findDriver(host), DriverManager::getDriverCount());
    // Releasing a null driver answers true.
    EXPECT_TRUE(DriverManager::release(nullptr));
}

// getDriver without a support. The error is always overwritten: null on success or when no creator
// exists, otherwise text the caller frees. A creator that fails with an object gives that object's
// error text; every other refusal gives the generic "does not support" text.
TEST_F(DriverManagerTest, DriverOfAKindAndItsRefusals)
{
    static const struct {
        const char* name;
        bool registered;
        bool fail;
        bool answerObject;
        unsigned capabilities;
        bool needFullSupport;
        bool made;
        const char* error;
    } cases[] = {
        { "no create callback", false, false, true, 0x8FF, false, false, "<null>" },
        { "failed with an object", true, true, true, 0x8FF, false, false,
          "type of file not supported by driver" },
        { "failed without an object", true, true, false, 0x8FF, false, false,
          "program does not support one of the filesystem option" },
        { "nothing made", true, false, false, 0x8FF, false, false,
          "program does not support one of the filesystem option" },
        { "reads only, full support asked", true, false, true, 0x881, true, false,
          "program does not support one of the filesystem option" },
        { "cannot even read", true, false, true, 0x880, false, false,
          "program does not support one of the filesystem option" },
        { "reads only, reading asked", true, false, true, 0x881, false, true, "<null>" },
        { "full support", true, false, true, 0x8FF, true, true, "<null>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        DriverManager::registerDriverType(2, c.registered ? DriverManager::T_DriverType{ scriptedCreate<2>, nullptr, nullptr }
                                                         : kNoType);
        scripts[2].fail = c.fail;
        scripts[2].answerObject = c.answerObject;
        scripts[2].capabilities = c.capabilities;
        scripts[2].errorCode = kIoTypeNotSupported;
        // Starts with a non-null marker so each case proves that getDriver itself wrote the error
        // pointer.
        char* error = (char*)"untouched";
        IO_Driver* driver = DriverManager::getDriver(2, nullptr, c.needFullSupport, &error, nullptr);
        EXPECT_EQ(driver != nullptr, c.made);
        EXPECT_EQ(std::string(error != nullptr ? error : "<null>"), c.error);
        free(error);
        // A driver handed back holds exactly the caller's single use.
        if (driver != nullptr) {
            EXPECT_EQ(usesOf(driver), 1);
            EXPECT_TRUE(driver->release());
        } else if (c.answerObject && c.registered) {
            // A refused object is released, not leaked.
            EXPECT_EQ(events, std::vector<std::string>({ "delete made" }));
        }
        EXPECT_EQ(DriverManager::getDriverCount(), 0u);
    }
}

// Write-back order: drivers with the fewest uses go first, and among equal uses the one made later
// goes first ("loose" before "second"). A mounted driver is flushed by its unmount; if a use
// remains it is flushed again alone and then released. The host goes last.
TEST_F(DriverManagerTest, FlushUnmountsThenWritesBackTheHostLast)
{
    RecordingDriver* host = new RecordingDriver("host", kDriverHost);
    // The host keeps its own use besides the one the wrapper takes, so it ends up with more uses
    // than any other driver here.
    IO_Wrapper::setHostDriver(host);   // the host keeps its start-up use too
    RecordingDriver* first = new RecordingDriver("first", kDriverFat32);
    RecordingDriver* second = new RecordingDriver("second", kDriverExt2);
    // Held only by the manager's list, with one use, like "second" after its release.
    new RecordingDriver("loose", kDriverNtfs);   // held by nobody but the list
    ASSERT_EQ(IO_Wrapper::mount(first, false), 0u);
    ASSERT_EQ(IO_Wrapper::mount(second, false), 1u);
    first->release();
    second->release();
    first->acquire();   // a user still holds the first one: it goes last
    // Static so the capture-less hook lambda can reach it.
    static int hookRuns;
    hookRuns = 0;
    IO_Wrapper::setModificationHook([] { ++hookRuns; });

    EXPECT_TRUE(DriverManager::flushAllDrivers(recordShown));
    EXPECT_EQ(events, std::vector<std::string>({
                          "flush loose", "delete loose",     // fewest uses, the later
                          "flush second", "delete second",   // unmounted: written back, released
                          "flush first",                     // unmounted: a use is left
                          "flush first", "delete first",     // then written back alone
                          "flush host", "delete host",       // forgotten by the table, then alone
                      }));
    // No write-back failed, so the display callback is never called.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(DriverManager::getDriverCount(), 0u);
    EXPECT_EQ(IO_Wrapper::getMountCount(), 0u);
    EXPECT_EQ(IO_Wrapper::getHostDriver(), nullptr);
    // After the flush the hook no longer runs, and it did not run during the flush either.
    IO_Wrapper::notifyModification();
    EXPECT_EQ(hookRuns, 0);
}

// Failures are reported in write-back order. A mounted driver's message names its mount ("//0");
// the others get the generic wording. Every driver is still released.
TEST_F(DriverManagerTest, FlushFailuresAreShownAndEverythingIsStillReleased)
{
    RecordingDriver* host = new RecordingDriver("host", kDriverHost);
    IO_Wrapper::setHostDriver(host);
    RecordingDriver* mounted = new RecordingDriver("mounted", kDriverFat16);
    RecordingDriver* loose = new RecordingDriver("loose", kDriverFat12);
    ASSERT_EQ(IO_Wrapper::mount(mounted, false), 0u);
    mounted->release();
    // Each fault fails only the next flush of that driver.
    mounted->faults.failOnce(DriverOp::Flush, ENOSPC);
    loose->faults.failOnce(DriverOp::Flush, EIO);
    host->faults.failOnce(DriverOp::Flush, EROFS);

    EXPECT_FALSE(DriverManager::flushAllDrivers(recordShown));
    EXPECT_EQ(shown, std::vector<std::string>({
                         "An error occurred when updating filesystem:\ninput or output error.",
                         "Update of filesystem of //0 has generated an error:\nno space left on drive.",
                         "An error occurred when updating filesystem:\nread-only filesystem.",
                     }));
    EXPECT_EQ(DriverManager::getDriverCount(), 0u);

    // Without a callback the result still tells.
    RecordingDriver* again = new RecordingDriver("again", kDriverFat12);
    again->faults.failOnce(DriverOp::Flush, EIO);
    shown.clear();
    EXPECT_FALSE(DriverManager::flushAllDrivers(nullptr));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(DriverManager::getDriverCount(), 0u);
}

// Detection tries kinds 3, 4, 5, 2, 1 and stops at the first creator that returns an object
// without failing, even if that object then lacks the needed capabilities. Objects from failed
// tries are deleted in try order; unregistered kinds are skipped without a try.
TEST_F(DriverManagerTest, DetectionTriesTheKindsInOrderUntilOneBuildsADriver)
{
    static const struct {
        const char* name;
        int accepting;        // the kind that builds a driver, -1 none
        unsigned capabilities;
        bool needFullSupport;
        int nothingMade;      // a kind that fails without an object, -1 none
        int unregistered;     // a kind without create callback, -1 none
        std::vector<int> tried;
        int result;           // kind of the driver answered, -1 none
        // Counts only tries that returned an object, e.g. kind 4 making nothing in the third case
        // leaves just kind 3's object to delete.
        size_t released;      // refused objects deleted
    } cases[] = {
        { "nobody recognises it", -1, 0x8FF, false, -1, -1, { 3, 4, 5, 2, 1 }, -1, 5 },
        { "FAT16 after the others refused", 2, 0x8FF, true, -1, -1, { 3, 4, 5, 2 }, 2, 3 },
        { "a kind that makes nothing", 5, 0x8FF, false, 4, -1, { 3, 4, 5 }, 5, 1 },
        { "a kind without callback", 1, 0x8FF, false, -1, 4, { 3, 5, 2, 1 }, 1, 3 },
        { "first builder lacks full support", 3, 0x881, true, -1, -1, { 3 }, -1, 1 },
        { "reading is enough", 3, 0x881, false, -1, -1, { 3 }, 3, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registerAllKinds();
        // Starts at kind 1: the host kind is never part of detection.
        for (int kind = 1; kind < kDriverKindCount; ++kind) {
            scripts[kind].fail = kind != c.accepting;
            scripts[kind].answerObject = kind != c.nothingMade;
            scripts[kind].capabilities = kind == c.accepting ? c.capabilities : 0x8FF;
        }
        if (c.unregistered >= 0)
            DriverManager::registerDriverType(c.unregistered, kNoType);
        created.clear();
        events.clear();
        // Made with one use held by this test, given back at the end of the case.
        RecordingSupport* support = new RecordingSupport("sdb1");

        IO_Driver* driver = DriverManager::findDriverForSupport(support, c.needFullSupport, nullptr);
        EXPECT_EQ(created, c.tried);
        EXPECT_EQ(driver != nullptr ? driver->kind : -1, c.result);
        // The read use taken for the tries is given back: the device closes.
        std::vector<std::string> expected(c.released, "delete made");
        for (size_t i = 0; i < c.released; ++i)
            expected[i] = "delete made " + std::to_string(c.tried[i]);
        expected.push_back("close sdb1");
        EXPECT_EQ(events, expected);
        // The support is opened once for all tries together, not once per try.
        EXPECT_EQ(support->openCalls, 1);
        if (driver != nullptr) {
            EXPECT_EQ(DriverManager::findDriverOfSupport(support), DriverManager::findDriver(driver));
            // The support is held twice while the driver exists: once by this test and once by the
            // driver.
            EXPECT_EQ(SupportBlocManager::getEntry(SupportBlocManager::findSupport(support->getIdentity())).uses, 2);
            EXPECT_TRUE(driver->release());
        }
        // After the driver goes, only this test's use remains on the first support entry.
        EXPECT_EQ(SupportBlocManager::getEntry(0).uses, 1);
        support->release(0);
        EXPECT_EQ(DriverManager::getDriverCount(), 0u);
        EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
    }
}

// A support gets one driver at most. Later requests answer that driver and add a use, or refuse
// without trying any kind.
TEST_F(DriverManagerTest, DetectionKeepsOneDriverPerSupport)
{
    registerAllKinds();
    for (int kind = 1; kind < kDriverKindCount; ++kind)
        scripts[kind].fail = kind != kDriverFat32;
    scripts[kDriverFat32].capabilities = 0x881;
    RecordingSupport* support = new RecordingSupport("sdb1");
    // A null support answers null.
    EXPECT_EQ(DriverManager::findDriverForSupport(nullptr, false, nullptr), nullptr);

    IO_Driver* first = DriverManager::findDriverForSupport(support, false, nullptr);
    ASSERT_NE(first, nullptr);
    created.clear();
    // The second detection answers the existing driver instead of trying kinds again, adding one
    // use.
    EXPECT_EQ(DriverManager::findDriverForSupport(support, false, nullptr), first);
    EXPECT_EQ(usesOf(first), 2);
    // The driver there lacks full support: refused, and no other kind tried.
    EXPECT_EQ(DriverManager::findDriverForSupport(support, true, nullptr), nullptr);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(usesOf(first), 2);

    static const struct {
        int kind;
        bool needFullSupport;
        bool same;
        const char* error;
    } cases[] = {
        { kDriverFat12, false, false, "a driver using a different filesystem type already exists" },
        { kDriverFat32, true, false, "program does not support one of the filesystem option" },
        { kDriverFat32, false, true, "<null>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.needFullSupport ? " full" : ""));
        char* error = nullptr;
        IO_Driver* driver = DriverManager::getDriver(c.kind, support, c.needFullSupport, &error, nullptr);
        EXPECT_EQ(driver == first, c.same);
        EXPECT_EQ(std::string(error != nullptr ? error : "<null>"), c.error);
        free(error);
        EXPECT_TRUE(created.empty());
    }
    // One use from each of the two successful detections and one from the successful getDriver;
    // three releases are needed, and only the last one destroys the driver.
    EXPECT_EQ(usesOf(first), 3);
    EXPECT_FALSE(first->release());
    EXPECT_FALSE(first->release());
    EXPECT_TRUE(first->release());
    support->release(0);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
}

// Supports still listed are released before the host driver. Drivers go first, ordered as in the
// earlier flush test. A driver's release deletes a support only it still held. A support still
// open for writing is closed, then deleted.
TEST_F(DriverManagerTest, FlushReleasesSupportsBeforeTheHostDriver)
{
    RecordingDriver* host = new RecordingDriver("host", kDriverHost);
    IO_Wrapper::setHostDriver(host);
    RecordingSupport* first = new RecordingSupport("first");
    RecordingSupport* held = new RecordingSupport("held");
    RecordingSupport* second = new RecordingSupport("second");
    RecordingDriver* onFirst = new RecordingDriver("on first", kDriverFat32, 0x8FF, first);
    RecordingDriver* onSecond = new RecordingDriver("on second", kDriverExt2, 0x8FF, second);
    ASSERT_EQ(IO_Wrapper::mount(onFirst, false), 0u);
    ASSERT_EQ(IO_Wrapper::mount(onSecond, false), 1u);
    onFirst->release();
    onSecond->release();
    // Drops this test's use, so deleting "on second" deletes the support "second" right after it.
    second->release(0);   // only its driver holds it now
    // A support an operation still holds open and writes.
    ASSERT_EQ(held->ensureOpen(), nullptr);
    held->acquire(SupportBlocManager::kWrite);

    EXPECT_TRUE(DriverManager::flushAllDrivers(recordShown));
    EXPECT_EQ(events, std::vector<std::string>({
                          "flush on second", "delete on second", "delete second",
                          "flush on first", "delete on first",
                          "delete first",                   // fewer uses than the host driver
                          "close held", "delete held",      // released while the host waits
                          "flush host", "delete host",      // forgotten by the table, then alone
                      }));
    EXPECT_EQ(DriverManager::getDriverCount(), 0u);
    EXPECT_EQ(SupportBlocManager::getEntryCount(), 0u);
}

// Runs in a child process so the exit path and _exit cannot disturb the test runner. When more
// than one driver or support is left, exitFunction registers itself once more; with zero or one it
// does not. Everything is released in both cases. After a segmentation fault it neither registers
// again nor releases anything.
TEST(DriverManagerExit, PutsItselfBackWhileMoreThanOneThingIsLeft)
{
    static const struct {
        const char* name;
        int drivers;
        bool support;
        bool segmentationFault;
        size_t stackGrowth;   // exit functions added besides the probe
        size_t driversLeft;
    } cases[] = {
        { "nothing left", 0, false, false, 0, 0 },
        { "one driver", 1, false, false, 0, 0 },
        { "two drivers", 2, false, false, 1, 0 },
        { "a driver and a support", 1, true, false, 1, 0 },
        { "after a segmentation fault", 2, false, true, 0, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drivers and supports are allocated and deliberately never released, so exitFunction
        // finds them still listed when it runs.
        ChildResult result = runInChild([&] {
            for (int i = 0; i < c.drivers; ++i)
                new MemoryDriver(kDriverFat32);
            if (c.support)
                new MemorySupport(8, 512);
            // After a segmentation fault nothing may be allocated, so the
            // registries are made beforehand.
            SupportBlocManager::getEntryCount();
            if (c.segmentationFault)
                setInSegmentationFault();
            // Each probe registration answers a count, so after minus before minus one (for the
            // second probe itself) is what exitFunction added.
            size_t before = registerExitFunction([] {});
            DriverManager::exitFunction();
            size_t after = registerExitFunction([] {});
            printf("growth %u left %u\n", (unsigned)(after - before - 1),
                   (unsigned)(DriverManager::getDriverCount() + SupportBlocManager::getEntryCount()));
            // _exit does not flush stdio or run standard atexit handlers, so the output is flushed
            // by hand.
            fflush(stdout);
            _exit(0);
        });
        char expected[64];
        snprintf(expected, sizeof(expected), "growth %u left %u\n", (unsigned)c.stackGrowth,
                 (unsigned)c.driversLeft);
        EXPECT_EQ(result.out, expected) << describe(result);
    }
}

// callCreator only forwards to the kind's creator. It answers null without any call when the kind
// has no creator or lies outside 0 to kDriverKindCount - 1. A failure flag set by the creator does
// not stop the made object from being returned.
TEST_F(DriverManagerTest, CallCreatorPassesTheArgumentsToTheKindsCreator)
{
    Support_Bloc* support = makeSupport("sup");
    bool failed = false;
    EXPECT_EQ(DriverManager::callCreator(2, support, &failed, nullptr), nullptr);   // none yet
    EXPECT_TRUE(created.empty());
    registerAllKinds();
    scripts[2].fail = true;
    IO_Driver* made = DriverManager::callCreator(2, support, &failed, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(made->kind, 2);
    EXPECT_EQ(made->getSupport(), support);
    EXPECT_EQ(created, std::vector<int>({ 2 }));
    // The caller owns the made driver's use and must give it back.
    made->release();
    EXPECT_EQ(DriverManager::callCreator(-1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(DriverManager::callCreator(kDriverKindCount, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(created, std::vector<int>({ 2 }));
}
