// Restores into new raw files through the backup file set and the sector
// streams: a FAT floppy image saved from its raw file and restored into a
// new one passes fsck.fat and cmp; a partitioned disk image comes back
// byte for byte.
#include "imaging/supports/RawFiles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host/TransferLimits.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/supports/Flux_Bloc.h"
#include "support/BackupRoundTrip.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatBootParameters.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/StreamPump.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> shown;
void keepShown(const char* text)
{
    shown.push_back(text);
}

std::string take(char* text)
{
    std::string result = text != nullptr ? text : "";
    free(text);
    return result;
}

class RawFileRestore : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        installRawFileQuestions(nullptr, nullptr, keepShown);
        shown.clear();
        wholeCreator = FluxCreators::wholeSupport;
        firstCreator = FluxCreators::firstSectors;
        tableCreator = FluxCreators::partitionTable;
        registerFluxBlocComplet();
        registerFluxPremiersSecteurs();
        registerFluxTablePartitions();
    }
    void TearDown() override
    {
        FluxCreators::wholeSupport = wholeCreator;
        FluxCreators::firstSectors = firstCreator;
        FluxCreators::partitionTable = tableCreator;
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    std::string path(const std::string& name) { return host->root() + "/" + name; }

    // Saves all sectors of the raw file at source into the set "set",
    // through the stream that the raw file offers for them.
    void save(const std::string& source, int level)
    {
        char* text = nullptr;
        Support_Bloc* support = openRawFile(source.c_str(), nullptr, true, &text);
        ASSERT_NE(nullptr, support) << take(text);
        Support_Bloc::T_FluxList streams = support->buildSaveStreams(nullptr);
        ASSERT_NE(0u, streams.getSize());
        Flux_Bloc* stream = streams[0];
        EXPECT_EQ(EnTete::kTypeWhole, stream->getFilesystemType());
        for (size_t i = 1; i < streams.getSize(); ++i)
            delete streams[i];
        EXPECT_TRUE(roundtrip::saveElement(stream, path("set"), 300000, level, nullptr));
        delete stream;
        EXPECT_TRUE(support->release(0));
    }

    // Restores the set "set" into a new raw file at target through the
    // one restore stream that the new file offers.
    void restore(const std::string& target)
    {
        EnTete::T_Header header;
        Flux_Octet* backup = roundtrip::openBackup(path("set"), &header);
        ASSERT_NE(nullptr, backup);
        char* text = nullptr;
        Support_Bloc* support = createRawFile(target.c_str(), nullptr, &header, &text);
        ASSERT_NE(nullptr, support) << take(text);
        const char* error = nullptr;
        Support_Bloc::T_FluxList streams = support->buildRestoreStreams(&header, nullptr, nullptr, &error);
        ASSERT_EQ(1u, streams.getSize()) << (error != nullptr ? error : "");
        Flux_Bloc* stream = streams[0];
        stream->setFlags(header.filesystemOption);
        PumpResult result = pumpStreams(backup, stream);
        EXPECT_TRUE(result.ok) << (result.texts.empty() ? "" : result.texts[0]);
        delete stream;
        EXPECT_TRUE(support->release(0));
        roundtrip::closeBackup(backup);
        EXPECT_TRUE(shown.empty());
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    FatBootParameters fat;
    FluxCreators::T_WholeSupport wholeCreator;
    FluxCreators::T_FirstSectors firstCreator;
    FluxCreators::T_PartitionTable tableCreator;
};

TEST_F(RawFileRestore, FatFloppyIntoANewDriveRawFile)
{
    std::string image = path("floppy.img");
    std::string content = path("content.bin");
    ASSERT_EQ(0, runCommand("/sbin/mkfs.fat -C " + shellQuote(image) + " 1440 >/dev/null 2>&1"));
    ASSERT_TRUE(makeSparseImage(content, 400));
    fillBytes(content, 0, 400 * 512, 0, true, 7);
    ASSERT_EQ(0, runCommand("mcopy -i " + shellQuote(image) + " " + shellQuote(content) + " ::DATA.BIN"));

    save(image, 6);
    std::string copy = path("copy.img");
    restore(copy);
    EXPECT_EQ(0, runCommand("cmp -s " + shellQuote(image) + " " + shellQuote(copy)));
    EXPECT_EQ(0, runCommand("/usr/sbin/fsck.fat -n " + shellQuote(copy) + " >/dev/null 2>&1"));
}

TEST_F(RawFileRestore, PartitionedDiskIntoANewDiskRawFile)
{
    std::string sfdisk = findTool("sfdisk");
    if (sfdisk.empty())
        GTEST_SKIP() << "sfdisk is not installed";
    std::string image = path("disk.img");
    ASSERT_TRUE(makeSparseImage(image, 32768));
    ASSERT_EQ(0, runCommand("printf 'label: dos\\n,8M,c\\n,,83\\n' | " + sfdisk + " -q " + shellQuote(image)
                            + " >/dev/null 2>&1"));
    fillBytes(image, 2048 * 512, 100000, 0, true, 3);
    fillBytes(image, 20000 * 512, 300000, 0, true, 4);
    fillBytes(image, 32767 * 512, 512, 0x77);

    save(image, 1);
    std::string copy = path("copy.img");
    restore(copy);
    EXPECT_EQ(0, runCommand("cmp -s " + shellQuote(image) + " " + shellQuote(copy)));
}

// A level-0 restore into a new raw file writes each byte once, in pieces
// of the transfer size: no zeros ahead of the data, and no run of the data
// cut finer than the transfer.
TEST_F(RawFileRestore, NewRawFileIsWrittenOnceInLargePieces)
{
    const uint64_t sectors = 32768 + 77;
    std::string image = path("drive.img");
    ASSERT_TRUE(makeSparseImage(image, sectors));
    fillBytes(image, 0, 9000000, 0, true, 5);
    fillBytes(image, (sectors - 1) * 512, 512, 0x66);

    save(image, 0);
    size_t first = host->faults.writes().size();
    std::string copy = path("copy.img");
    restore(copy);
    EXPECT_EQ(0, runCommand("cmp -s " + shellQuote(image) + " " + shellQuote(copy)));

    const std::vector<DriverFaults::T_Write>& writes = host->faults.writes();
    uint64_t written = 0;
    for (size_t i = first; i < writes.size(); ++i)
        written += writes[i].length;
    // Each held sector is written twice at most: zeroed while the file
    // already reaches it, then put back.
    EXPECT_LE(written, sectors * 512 + 64 * 512);
    EXPECT_GE(written, sectors * 512);
    // A few dozen sectors are held; each cuts one run of the data in two.
    size_t pieces = (size_t)(sectors * 512 / sectorsPerTransfer(512) / 512) + 1;
    EXPECT_LE(writes.size() - first, pieces + 2 * 32);
}

}  // namespace
