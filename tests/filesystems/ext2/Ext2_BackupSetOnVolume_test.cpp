// A backup set written onto an ext4 volume through the mount table
// ("//N/dir/bk"): e2fsck judges the volume, and the files debugfs dumps
// back are judged by the independent reader of backup sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "filesystems/ext2/Ext2_Driver.h"
#include "host/TransferLimits.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFiles.h"
#include "support/BackupRoundTrip.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2FileImage.h"
#include "support/Ext2Images.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

// Receives any text the raw-file layer wants shown and drops it; SetUp passes it as the third
// question handler, so nothing is printed while the element is opened.
void ignoreShown(const char*) {}

class Ext2BackupSetOnVolume : public MountTableFixture
{
protected:
    // The order matters: the base fixture first, then the I/O limits, then a host driver rooted in
    // the scratch directory, so every path under host->root() lands there and goes away with it.
    void SetUp() override
    {
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        installRawFileQuestions(nullptr, nullptr, ignoreShown);
        // Kept so that TearDown can put back whatever FluxCreators::wholeSupport held before the
        // registration on the next line.
        wholeCreator = FluxCreators::wholeSupport;
        registerFluxBlocComplet();
    }
    // Undoes SetUp: the saved creator comes back, the question handlers go, the base fixture tears
    // down, and only then is the host driver released.
    void TearDown() override
    {
        FluxCreators::wholeSupport = wholeCreator;
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    // Holds the element image and the four files dumped back from the volume.
    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    FluxCreators::T_WholeSupport wholeCreator;
};

}  // namespace

// 7000 sectors of 512 bytes are 3,584,000 bytes, more than three files of 1,048,576 bytes can
// carry, so the set is expected as bk.000 to bk.003.
TEST_F(Ext2BackupSetOnVolume, ASetWrittenOntoTheVolumeIsReadBackWhole)
{
    // Raw data saved whole, in files of 1 MiB at most.
    std::string element = host->root() + "/element.img";
    ASSERT_TRUE(makeSparseImage(element, 7000));
    fillBytes(element, 0, 7000 * 512, 0, true, 5);

    FileImage image;
    // An ext4 volume with dir_index and a directory "dir", which receives the set.
    ASSERT_TRUE(image.make(std::string(kExt4Blocks1K) + ",dir_index", "mkdir dir", "", 16384));
    {
        Mount m(image.path);
        ASSERT_FALSE(m.failed) << m.driver->getErrorText();
        // The mount number becomes the first part of the set's name, e.g. number 3 gives
        // "//3/dir/bk".
        uint32_t number = IO_Wrapper::mount(m.driver, false);
        ASSERT_NE(IO_Wrapper::kNotMounted, number);
        std::string base = "//" + std::to_string(number) + "/dir/bk";

        char* text = nullptr;
        Support_Bloc* support = openRawFile(element.c_str(), nullptr, true, &text);
        ASSERT_NE(nullptr, support) << (text != nullptr ? text : "");
        // Only the first stream is saved; the others are deleted at once. The assertion before the
        // loop guarantees that streams[0] exists.
        Support_Bloc::T_FluxList streams = support->buildSaveStreams(nullptr);
        ASSERT_NE(0u, streams.getSize());
        for (size_t i = 1; i < streams.getSize(); ++i)
            delete streams[i];
        // The limit 1 << 20 equals the --max 1048576 that the checker is given below.
        EXPECT_TRUE(roundtrip::saveElement(streams[0], base, 1 << 20, 0, nullptr));
        delete streams[0];
        EXPECT_TRUE(support->release(0));

        char* message = nullptr;
        // The image is judged only after this unmount and after m leaves scope at the closing
        // brace.
        EXPECT_TRUE(IO_Wrapper::unmount(m.driver, &message)) << (message != nullptr ? message : "");
        free(message);
    }
    std::string output;
    EXPECT_TRUE(e2fsckClean(image.path, &output)) << output;
    std::string listing = debugfsRequest(image.path, "ls /dir");
    std::string copy = scratch.file("bk");
    // Each expected name must appear in the listing before it is dumped to the scratch file of the
    // same suffix.
    for (int k = 0; k < 4; ++k) {
        std::string name = "bk.00" + std::to_string(k);
        SCOPED_TRACE(name);
        ASSERT_NE(std::string::npos, listing.find(name)) << listing;
        debugfsRequest(image.path, "dump /dir/" + name + " " + copy + ".00" + std::to_string(k));
    }
    int status = -1;
    // The checker reads the dumped files by their base name, compares them against the element
    // under the same 1 MiB limit, and must exit with 0 and print "ok".
    std::string checked = commandOutput("python3 " + shellQuote(std::string(sourceDirectory()) +
                                                                "/tests/imaging/backup/backup_set.py") +
                                            " check " + shellQuote(copy) + " " + shellQuote(element) +
                                            " --max 1048576 2>&1",
                                        &status);
    EXPECT_EQ(0, status) << checked;
    EXPECT_NE(std::string::npos, checked.find("ok")) << checked;
}
