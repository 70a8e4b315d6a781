// Restores and copies cut short at points spread over their writes, as a
// kill or a power cut would cut them, leave an element that nothing takes
// for whole: blkid finds no filesystem, fsck refuses it, and the program
// neither explores it nor saves its used blocks. A run that ends gives the
// element back byte for byte, and a sync that fails ends the run with its
// text. Writes through the filesystem drivers cut by a power cut leave a
// volume the checker refuses, or one that holds what was written whole or
// not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "filesystems/driver/Driver.h"
#include "filesystems/ext2/Ext2Registration.h"
#include "filesystems/fat/FatRegistration.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "host/TransferLimits.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFiles.h"
#include "program/start/ModuleRegistration.h"
#include "support/BackupRoundTrip.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/DriverFileBytes.h"
#include "support/FaultInjectingSupport.h"
#include "support/FilledElements.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/StreamPump.h"
#include "support/TestPaths.h"

namespace {

const int kStopPoints = 20;

const ElementKind kKinds[] = {
    { "fat16", EnTete::kTypeFat16, 16384, "fsck.fat -n" },
    { "fat32", EnTete::kTypeFat32, 40960, "fsck.fat -n" },
    { "ntfs", EnTete::kTypeNtfs, 12288, "ntfsfix -n" },
    { "ext4", EnTete::kTypeExt2, 20480, "e2fsck -fn" },
};

// Where a restore writes: an image of zeros that exists, or a raw file the
// restore creates.
enum Destination { kExistingImage, kNewRawFile };

// How a restore is cut short. A stop ends the child as a kill would; with
// a power-cut seed the writes no sync covered are first each kept or lost.
struct FaultPlan
{
    uint64_t stopAfterWrites = 0;   // sector writes (0: no stop)
    uint64_t stopBeforeSync = 0;    // sync number, from 1 (0: no stop)
    bool failSync = false;
    unsigned powerCutSeed = 0;      // 0: the writes done stay
};

void silent(const char*)
{
}

// The fault wrapper over real (whose use it takes), opened, with plan set.
FaultInjectingSupport* wrapForPlan(Support_Bloc* real, const FaultPlan& plan)
{
    FaultInjectingSupport* faulty = new FaultInjectingSupport(real);
    real->release(0);
    faulty->ensureOpen();
    if (plan.powerCutSeed != 0)
        faulty->losePendingWritesAtStop(plan.powerCutSeed);
    if (plan.stopAfterWrites != 0)
        faulty->stopAfterSectorWrites(plan.stopAfterWrites, [] { _exit(9); });
    if (plan.stopBeforeSync != 0)
        faulty->stopBeforeSync(plan.stopBeforeSync, [] { _exit(9); });
    if (plan.failSync)
        faulty->failSyncs("Error when writing sector 0.");
    return faulty;
}

// The end of a child that wrote through faulty: its counts, then exit.
[[noreturn]] void endChild(FaultInjectingSupport* faulty, bool ok)
{
    printf("writes: %llu\nsyncs: %llu\n", (unsigned long long)faulty->getSectorWrites(),
           (unsigned long long)faulty->getSyncs());
    fflush(stdout);
    faulty->releaseOrClose();
    faulty->release(0);
    _exit(ok ? 0 : 2);
}

// What a driver write does: a file copied in, as explore does (on NTFS,
// whose driver makes no files, appended to one), or the boot sector given
// a new hidden-sector count and written with its copy, as the boot sector
// repair does.
enum DriverWrite { kCopyIn, kBootRepair };

// The file a copy in writes on the kind.
std::string copiedFile(const ElementKind& kind)
{
    return std::string(kind.name) == "ntfs" ? "/F8.BIN" : "/NEW.BIN";
}

std::string payload()
{
    std::string bytes(150000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char)(i * 7 + i / 511);
    return bytes;
}

class InterruptedRestore : public MountTableFixture,
                           public ::testing::WithParamInterface<ElementKind>
{
protected:
    void SetUp() override
    {
        if (!filledElementToolsPresent())
            GTEST_SKIP() << "filesystem tools missing";
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        installRawFileQuestions(nullptr, nullptr, silent);
        registerFat12Driver();
        registerFat16Driver();
        registerFat32Driver();
        registerNtfsDriver();
        registerExt2Driver();
        registerStreamCreators();
        ASSERT_TRUE(makeFilledElement(GetParam(), scratch.file("tree"), path("source.img")));
    }

    void TearDown() override
    {
        if (host == nullptr)
            return;
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    std::string path(const std::string& name) const { return host->root() + "/" + name; }

    // Saves the source image's used blocks (or all its sectors) into the
    // set "set", through the stream that the raw file offers for them.
    void save(bool usedBlocks)
    {
        char* text = nullptr;
        Support_Bloc* source = openRawFile(path("source.img").c_str(), nullptr, true, &text);
        ASSERT_NE(nullptr, source) << takeText(text);
        Support_Bloc::T_FluxList streams = source->buildSaveStreams(nullptr);
        int wanted = usedBlocks ? GetParam().filesystemType : (int)EnTete::kTypeWhole;
        Flux_Bloc* chosen = nullptr;
        for (size_t i = 0; i < streams.getSize(); ++i) {
            if (chosen == nullptr && streams[i]->getFilesystemType() == wanted)
                chosen = streams[i];
            else
                delete streams[i];
        }
        ASSERT_NE(nullptr, chosen) << "no stream of type " << wanted;
        runCommand("rm -f " + shellQuote(path("set")) + ".*");
        EXPECT_TRUE(roundtrip::saveElement(chosen, path("set"), 1u << 30, 0, nullptr));
        delete chosen;
        source->release(0);
    }

    // Restores the set into target in a child, through the fault wrapper
    // over the support a restore gets, cut short as plan says. It prints
    // its end texts, "writes: N" and "syncs: N".
    ChildResult restore(const std::string& target, Destination destination, const FaultPlan& plan)
    {
        if (destination == kExistingImage)
            EXPECT_TRUE(makeSparseImage(target, GetParam().sizeKiB * 2));
        else
            unlink(target.c_str());
        return runInChild(
            [&] {
                EnTete::T_Header header;
                Flux_Octet* backup = roundtrip::openBackup(path("set"), &header);
                char* text = nullptr;
                Support_Bloc* real = destination == kNewRawFile
                                         ? createRawFile(target.c_str(), nullptr, &header, &text)
                                         : openRawFile(target.c_str(), nullptr, false, &text);
                if (backup == nullptr || real == nullptr) {
                    printf("no support: %s\n", text != nullptr ? text : "");
                    fflush(stdout);
                    _exit(4);
                }
                FaultInjectingSupport* faulty = wrapForPlan(real, plan);
                const char* error = nullptr;
                Flux_Bloc* stream = faulty->buildRestoreStream(
                    header, true, backup->getSupport()->getRestoreLimits(), 1, &error);
                if (stream == nullptr) {
                    printf("no stream: %s\n", error != nullptr ? error : "");
                    fflush(stdout);
                    _exit(5);
                }
                stream->setFlags(header.filesystemOption);
                stream->setErrorCallback([](const char* t) { printf("error: %s\n", t); });
                stream->setFatalErrorCallback([](const char* t, uint32_t) {
                    printf("fatal: %s\n", t);
                    fflush(stdout);
                    _exit(1);
                });
                PumpResult result = pumpStreams(backup, stream);
                for (const std::string& t : result.texts)
                    printf("end: %s\n", t.c_str());
                delete stream;
                roundtrip::closeBackup(backup);
                endChild(faulty, result.ok);
            },
            nullptr, 120);
    }

    // Writes image through the program's driver in a child, over the fault
    // wrapper cut short as plan says: it prints "writes: N", "syncs: N".
    ChildResult writeThroughDriver(const std::string& image, DriverWrite what, const FaultPlan& plan)
    {
        return runInChild(
            [&] {
                char* text = nullptr;
                Support_Bloc* real = openRawFile(image.c_str(), nullptr, false, &text);
                if (real == nullptr)
                    _exit(4);
                FaultInjectingSupport* faulty = wrapForPlan(real, plan);
                IO_Driver* found = DriverManager::findDriverForSupport(faulty, true, nullptr);
                Driver* driver = dynamic_cast<Driver*>(found);
                if (driver == nullptr)
                    _exit(5);
                bool ok = true;
                if (what == kCopyIn) {
                    std::string name = copiedFile(GetParam());
                    IO_File* file = driver->openFile(name.c_str(),
                                                     name == "/NEW.BIN" ? kOpenCreate : kOpenAppend,
                                                     nullptr, nullptr);
                    std::string bytes = payload();
                    ok = file != nullptr && file->write(bytes.data(), bytes.size()) == bytes.size();
                    ok = file != nullptr && driver->closeFile(&file) && ok;
                } else {
                    unsigned char* boot = driver->readBootSector();
                    ok = boot != nullptr;
                    if (ok) {
                        boot[28] ^= 0x3F;   // the hidden sectors
                        ok = driver->setBootSector(boot, true);
                    }
                    free(boot);
                }
                ok = driver->flush() && ok;
                if (!ok)
                    printf("driver: %s\n", driver->getErrorText());
                driver->release();
                endChild(faulty, ok);
            },
            nullptr, 120);
    }

    // The checker's verdict on image: true when it passes.
    bool checkerPasses(const std::string& image)
    {
        int status = -1;
        commandOutput(std::string(GetParam().fsck) + " " + shellQuote(image) + " 2>&1", &status);
        return status == 0;
    }

    // The bytes of path on image, read by the program's own driver, or
    // "<cannot open>".
    std::string fileOnImage(const std::string& image, const std::string& name)
    {
        char* text = nullptr;
        Support_Bloc* support = openRawFile(image.c_str(), nullptr, true, &text);
        free(text);
        if (support == nullptr)
            return "<no support>";
        std::string bytes = "<no driver>";
        IO_Driver* driver = DriverManager::findDriverForSupport(support, false, nullptr);
        if (driver != nullptr) {
            bytes = readThroughDriver(driver, name);
            driver->release();
        }
        support->release(0);
        return bytes;
    }

    // What blkid, fsck and the program's own explore and used-block save
    // make of image; empty when every one refuses it.
    std::string recognisers(const std::string& image)
    {
        std::string found;
        int status = 0;
        std::string type =
            commandOutput("blkid -p -o value -s TYPE " + shellQuote(image) + " 2>/dev/null", &status);
        if (!type.empty())
            found += "blkid: " + type;
        commandOutput(std::string(GetParam().fsck) + " " + shellQuote(image) + " 2>&1", &status);
        if (status == 0)
            found += "fsck accepts; ";
        char* text = nullptr;
        Support_Bloc* support = openRawFile(image.c_str(), nullptr, true, &text);
        free(text);
        if (support == nullptr)
            return found;
        IO_Driver* driver = DriverManager::findDriverForSupport(support, false, nullptr);
        if (driver != nullptr) {
            found += "explored; ";
            driver->release();
        }
        support->ensureOpen();
        Flux_Bloc* stream = support->detectFilesystemStream(nullptr, 0, 1);
        if (stream != nullptr) {
            found += "saved by used blocks; ";
            delete stream;
        }
        support->releaseOrClose();
        support->release(0);
        return found;
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
};

// The restores cut short: which stream, into what.
struct RestoreCase
{
    bool usedBlocks;
    Destination destination;
    const char* label;
};

const RestoreCase kRestoreCases[] = {
    { true, kExistingImage, "used blocks into an image" },
    { true, kNewRawFile, "used blocks into a new raw file" },
    { false, kExistingImage, "all sectors into an image" },
    { false, kNewRawFile, "all sectors into a new raw file" },
};

// Power cuts at 8 points spread over writes sector writes and before each
// of syncs syncs, each with its own seed.
std::vector<FaultPlan> powerCutPlans(uint64_t writes, uint64_t syncs)
{
    const uint64_t kWritePoints = 8;
    std::vector<FaultPlan> plans;
    uint64_t last = 0;
    for (uint64_t k = 1; k <= kWritePoints; ++k) {
        FaultPlan plan;
        plan.stopAfterWrites = writes * k / (kWritePoints + 1);
        plan.powerCutSeed = (unsigned)k;
        if (plan.stopAfterWrites != 0 && plan.stopAfterWrites != last)
            plans.push_back(plan);
        last = plan.stopAfterWrites;
    }
    for (uint64_t n = 1; n <= syncs; ++n) {
        FaultPlan plan;
        plan.stopBeforeSync = n;
        plan.powerCutSeed = (unsigned)(100 + n);
        plans.push_back(plan);
    }
    return plans;
}

// The count the child printed after key.
uint64_t countOf(const ChildResult& child, const std::string& key)
{
    size_t at = child.out.rfind(key);
    return at == std::string::npos ? 0 : strtoull(child.out.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace

TEST_P(InterruptedRestore, CutShortAnywhereLeavesNoFilesystem)
{
    std::string target = path("target.img");
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.label);
        save(c.usedBlocks);
        ChildResult whole = restore(target, c.destination, FaultPlan());
        ASSERT_TRUE(whole.exitedWith(0)) << describe(whole);
        EXPECT_EQ(0, runCommand("cmp -s " + shellQuote(path("source.img")) + " " + shellQuote(target)));
        int status = -1;
        std::string check =
            commandOutput(std::string(GetParam().fsck) + " " + shellQuote(target) + " 2>&1", &status);
        EXPECT_EQ(0, status) << check;
        uint64_t writes = countOf(whole, "writes: ");
        ASSERT_GT(writes, (uint64_t)kStopPoints);
        for (int k = 1; k <= kStopPoints; ++k) {
            uint64_t stopAt = writes * k / (kStopPoints + 1);
            SCOPED_TRACE("stopped after " + std::to_string(stopAt) + " of " +
                         std::to_string(writes) + " sector writes");
            FaultPlan plan;
            plan.stopAfterWrites = stopAt;
            ChildResult cut = restore(target, c.destination, plan);
            ASSERT_TRUE(cut.exitedWith(9)) << describe(cut);
            EXPECT_EQ("", recognisers(target));
        }
    }
}

// The sync before the held sectors go out fails: the run stops with the
// sync's text and the element stays unrecognised.
TEST_P(InterruptedRestore, FailingSyncStopsTheRunUnfinished)
{
    save(true);
    std::string target = path("target.img");
    FaultPlan plan;
    plan.failSync = true;
    ChildResult child = restore(target, kExistingImage, plan);
    EXPECT_TRUE(child.exitedWith(1)) << describe(child);
    EXPECT_EQ("fatal: Error when writing sector 0.\n", child.out);
    EXPECT_EQ("", recognisers(target));
}

// A power cut at points spread over the writes and before every sync, the
// writes no sync covered each kept or lost (seeded, so a failure repeats):
// what is left is refused by every recogniser unless it is the element
// byte for byte.
TEST_P(InterruptedRestore, PowerCutLeavesNoFilesystemOrTheWholeElement)
{
    std::string target = path("target.img");
    int cuts = 0, whole = 0, wrong = 0;
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.label);
        save(c.usedBlocks);
        ChildResult finished = restore(target, c.destination, FaultPlan());
        ASSERT_TRUE(finished.exitedWith(0)) << describe(finished);
        uint64_t writes = countOf(finished, "writes: ");
        uint64_t syncs = countOf(finished, "syncs: ");
        ASSERT_GT(syncs, 2u);
        for (const FaultPlan& plan : powerCutPlans(writes, syncs)) {
            SCOPED_TRACE("cut after " + std::to_string(plan.stopAfterWrites) + " of " +
                         std::to_string(writes) + " sector writes, before sync " +
                         std::to_string(plan.stopBeforeSync) + " of " + std::to_string(syncs));
            ChildResult cut = restore(target, c.destination, plan);
            ASSERT_TRUE(cut.exitedWith(9)) << describe(cut);
            ++cuts;
            if (runCommand("cmp -s " + shellQuote(path("source.img")) + " " + shellQuote(target)) == 0) {
                ++whole;
                continue;
            }
            std::string found = recognisers(target);
            EXPECT_EQ("", found);
            if (!found.empty())
                ++wrong;
        }
    }
    printf("%s: %d power cuts, %d left the whole element, %d a recognised one\n", GetParam().name,
           cuts, whole, wrong);
}

// Driver writes cut by a power cut, at points spread over their writes
// and before every sync: a volume the checker passes holds the new file
// whole or not at all, and a repaired boot sector that passes is never
// the new one over an old copy.
TEST_P(InterruptedRestore, PowerCutDuringDriverWritesLeavesNoWrongVolume)
{
    std::string kind = GetParam().name;
    std::vector<DriverWrite> writes = { kCopyIn };
    if (kind == "fat32" || kind == "ntfs")
        writes.push_back(kBootRepair);
    std::string target = path("target.img");
    std::string finished = path("finished.img");
    int cuts = 0, refused = 0, wrong = 0;
    for (DriverWrite what : writes) {
        SCOPED_TRACE(what == kCopyIn ? "file copied in" : "boot sector repaired");
        ASSERT_EQ(0, runCommand("cp " + shellQuote(path("source.img")) + " " + shellQuote(finished)));
        ChildResult whole = writeThroughDriver(finished, what, FaultPlan());
        ASSERT_TRUE(whole.exitedWith(0)) << describe(whole);
        ASSERT_TRUE(checkerPasses(finished));
        std::string name = copiedFile(GetParam());
        std::string before = fileOnImage(path("source.img"), name);
        std::string after = what == kCopyIn && name != "/NEW.BIN" ? before + payload() : payload();
        if (what == kCopyIn) {
            ASSERT_TRUE(fileOnImage(finished, name) == after);
        }
        uint64_t writesDone = countOf(whole, "writes: ");
        uint64_t syncs = countOf(whole, "syncs: ");
        std::string firstSector = readWholeFile(finished).substr(0, 512);
        for (const FaultPlan& plan : powerCutPlans(writesDone, syncs)) {
            SCOPED_TRACE("cut after " + std::to_string(plan.stopAfterWrites) + " of " +
                         std::to_string(writesDone) + " sector writes, before sync " +
                         std::to_string(plan.stopBeforeSync) + " of " + std::to_string(syncs));
            ASSERT_EQ(0, runCommand("cp " + shellQuote(path("source.img")) + " " + shellQuote(target)));
            ChildResult cut = writeThroughDriver(target, what, plan);
            ASSERT_TRUE(cut.exitedWith(9)) << describe(cut);
            ++cuts;
            if (!checkerPasses(target)) {
                ++refused;
                continue;
            }
            std::string verdict;
            if (what == kCopyIn) {
                // A torn superblock the checker mends from a copy is no
                // volume to the program.
                std::string bytes = fileOnImage(target, name);
                if (bytes != before && bytes != after && bytes != "<no driver>")
                    verdict = "the checker passes a volume whose file holds " +
                              std::to_string(bytes.size()) + " wrong bytes";
            } else if (readWholeFile(target).substr(0, 512) == firstSector &&
                       runCommand("cmp -s " + shellQuote(finished) + " " + shellQuote(target)) != 0) {
                verdict = "the checker passes the new boot sector over an old copy";
            }
            EXPECT_EQ("", verdict);
            if (!verdict.empty())
                ++wrong;
        }
    }
    printf("%s: %d power cuts in driver writes, %d refused by the checker, %d wrong\n",
           GetParam().name, cuts, refused, wrong);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InterruptedRestore, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ElementKind>& info) {
                             return std::string(info.param.name);
                         });
