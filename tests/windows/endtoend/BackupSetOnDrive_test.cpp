// A split, compressed backup set written by the common set code onto D:
// through the host driver; the Linux side reads the files back with the
// independent reader of backup sets (drive_fixture.sh judge).
#include <gtest/gtest.h>

#include <string>

#include "DriveFixture.h"
#include "host/TransferLimits.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/RawFiles.h"
#include "support/BackupRoundTrip.h"

namespace {

void ignoreShown(const char*) {}

class BackupSetOnDrive : public DriveFixtureTest
{
protected:
    void SetUp() override
    {
        DriveFixtureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        initIoLimits();
        installRawFileQuestions(nullptr, nullptr, ignoreShown);
        registerFluxBlocComplet();
    }
    void TearDown() override
    {
        FluxCreators::wholeSupport = wholeCreator;
        clearRawFileQuestions();
        DriveFixtureTest::TearDown();
    }

    // Given back whether or not the test ran.
    FluxCreators::T_WholeSupport wholeCreator = FluxCreators::wholeSupport;
};

}  // namespace

TEST_F(BackupSetOnDrive, ACompressedSetIsSplitIntoFilesOnDriveD)
{
    std::string element = fixtureFile("element.img");
    char* text = nullptr;
    Support_Bloc* support = openRawFile(element.c_str(), nullptr, true, &text);
    ASSERT_NE(nullptr, support) << (text != nullptr ? text : "");
    Support_Bloc::T_FluxList streams = support->buildSaveStreams(nullptr);
    ASSERT_NE(0u, streams.getSize());
    for (size_t i = 1; i < streams.getSize(); ++i)
        delete streams[i];
    EXPECT_TRUE(roundtrip::saveElement(streams[0], "D:\\bk", 1 << 20, 6, nullptr));
    delete streams[0];
    EXPECT_TRUE(support->release(0));

    // Several files of 1 MiB at most in the drive's folder.
    for (const char* name : { "bk.000", "bk.001", "bk.002", "bk.003" }) {
        SCOPED_TRACE(name);
        std::string bytes = fileBytes(fixtureFile(std::string("d\\") + name));
        EXPECT_GT(bytes.size(), 104u);
        EXPECT_LE(bytes.size(), 1u << 20);
    }

    markWritten("set-written");
}
