// Restores and copies cut short at points spread over their writes, as a
// kill or a power cut would cut them, leave an element that nothing takes
// for whole: blkid finds no filesystem, fsck refuses it, and the program
// neither explores it nor saves its used blocks. A run that ends gives the
// element back byte for byte, and a sync that fails ends the run with its
// text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "filesystems/ext2/Ext2Registration.h"
#include "filesystems/fat/FatRegistration.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "host/TransferLimits.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFiles.h"
#include "program/start/ModuleRegistration.h"
#include "support/BackupRoundTrip.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/FaultInjectingSupport.h"
#include "support/MountTableFixture.h"
#include "support/NtfsImages.h"
#include "support/ScratchHostDriver.h"
#include "support/StreamPump.h"
#include "support/TestPaths.h"

namespace {

const int kStopPoints = 20;

// An element kind: how its image is made and which fsck judges it.
struct ElementKind
{
    const char* name;
    int filesystemType;      // header filesystem type of its used-block stream
    uint64_t sizeKiB;
    const char* fsck;        // command before the image path; refusal is a non-zero status
};

const ElementKind kKinds[] = {
    { "fat16", EnTete::kTypeFat16, 16384, "fsck.fat -n" },
    { "fat32", EnTete::kTypeFat32, 40960, "fsck.fat -n" },
    { "ntfs", EnTete::kTypeNtfs, 12288, "ntfsfix -n" },
    // 1 KiB blocks and 8192 blocks a group: e2fsck looks for a backup
    // superblock in group 1 at block 8193 when the first one is gone.
    { "ext4", EnTete::kTypeExt2, 20480, "e2fsck -fn" },
};

std::string randomFile(const std::string& path, size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (char)(state >> 16);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The image with a dozen files of 3 to 200 KiB.
bool makeElement(const ElementKind& kind, const ScratchDirectory& scratch, const std::string& image)
{
    std::string tree = scratch.file("tree");
    runCommand("rm -rf " + shellQuote(tree) + " && mkdir -p " + shellQuote(tree));
    std::vector<std::string> files;
    for (unsigned i = 0; i < 12; ++i)
        files.push_back(randomFile(tree + "/F" + std::to_string(i) + ".BIN", 3000 + i * 17000, i));
    std::string name = kind.name;
    if (name == "fat16" || name == "fat32") {
        if (!makeFatImage(image, name == "fat16" ? 16 : 32, kind.sizeKiB, "-s 1"))
            return false;
        bool ok = true;
        for (size_t i = 0; i < files.size(); ++i)
            ok = ok && mtoolsRun("mcopy", image, shellQuote(files[i]) + " ::/").find("rror") ==
                           std::string::npos;
        return ok;
    }
    if (name == "ntfs") {
        if (!makeNtfsImage(image, kind.sizeKiB * 1024, 512, 4096))
            return false;
        for (size_t i = 0; i < files.size(); ++i)
            if (!copyIntoNtfs(image, files[i], "F" + std::to_string(i) + ".BIN"))
                return false;
        return true;
    }
    std::string output;
    return makeExt2Image(image, kind.sizeKiB,
                         "-t ext4 -b 1024 -g 8192 -I 256 -O none,has_journal,extent,64bit,flex_bg,"
                         "metadata_csum,sparse_super,filetype,resize_inode,dir_index,ext_attr,"
                         "large_file,huge_file,dir_nlink,extra_isize",
                         "", tree, &output);
}

bool toolsPresent()
{
    return haveFatTools() && haveNtfsTools() && !findTool("mke2fs").empty() &&
           !findTool("e2fsck").empty() && !findTool("blkid").empty() && !findTool("ntfsfix").empty();
}

void silent(const char*)
{
}

// Where a restore writes: an image of zeros that exists, or a raw file the
// restore creates.
enum Destination { kExistingImage, kNewRawFile };

class InterruptedRestore : public MountTableFixture,
                           public ::testing::WithParamInterface<ElementKind>
{
protected:
    void SetUp() override
    {
        if (!toolsPresent())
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
        ASSERT_TRUE(makeElement(GetParam(), scratch, path("source.img")));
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
    // over the support a restore gets; the child is cut off after stopAt
    // sector writes (0: never). It prints its end texts and "writes: N".
    ChildResult restore(const std::string& target, Destination destination, uint64_t stopAt,
                        bool failSync)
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
                FaultInjectingSupport* faulty = new FaultInjectingSupport(real);
                real->release(0);
                faulty->ensureOpen();
                if (stopAt != 0)
                    faulty->stopAfterSectorWrites(stopAt, [] { _exit(9); });
                if (failSync)
                    faulty->failSyncs("Error when writing sector 0.");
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
                printf("writes: %llu\n", (unsigned long long)faulty->getSectorWrites());
                fflush(stdout);
                delete stream;
                faulty->releaseOrClose();
                faulty->release(0);
                roundtrip::closeBackup(backup);
                _exit(result.ok ? 0 : 2);
            },
            nullptr, 120);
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

uint64_t writesOf(const ChildResult& child)
{
    size_t at = child.out.rfind("writes: ");
    return at == std::string::npos ? 0 : strtoull(child.out.c_str() + at + 8, nullptr, 10);
}

}  // namespace

TEST_P(InterruptedRestore, CutShortAnywhereLeavesNoFilesystem)
{
    static const struct {
        bool usedBlocks;
        Destination destination;
        const char* label;
    } cases[] = {
        { true, kExistingImage, "used blocks into an image" },
        { true, kNewRawFile, "used blocks into a new raw file" },
        { false, kExistingImage, "all sectors into an image" },
        { false, kNewRawFile, "all sectors into a new raw file" },
    };
    std::string target = path("target.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        save(c.usedBlocks);
        ChildResult whole = restore(target, c.destination, 0, false);
        ASSERT_TRUE(whole.exitedWith(0)) << describe(whole);
        EXPECT_EQ(0, runCommand("cmp -s " + shellQuote(path("source.img")) + " " + shellQuote(target)));
        int status = -1;
        std::string check =
            commandOutput(std::string(GetParam().fsck) + " " + shellQuote(target) + " 2>&1", &status);
        EXPECT_EQ(0, status) << check;
        uint64_t writes = writesOf(whole);
        ASSERT_GT(writes, (uint64_t)kStopPoints);
        for (int k = 1; k <= kStopPoints; ++k) {
            uint64_t stopAt = writes * k / (kStopPoints + 1);
            SCOPED_TRACE("stopped after " + std::to_string(stopAt) + " of " +
                         std::to_string(writes) + " sector writes");
            ChildResult cut = restore(target, c.destination, stopAt, false);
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
    ChildResult child = restore(target, kExistingImage, 0, true);
    EXPECT_TRUE(child.exitedWith(1)) << describe(child);
    EXPECT_EQ("fatal: Error when writing sector 0.\n", child.out);
    EXPECT_EQ("", recognisers(target));
}

INSTANTIATE_TEST_SUITE_P(Kinds, InterruptedRestore, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ElementKind>& info) {
                             return std::string(info.param.name);
                         });
