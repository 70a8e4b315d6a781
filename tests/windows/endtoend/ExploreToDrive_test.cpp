// An exploration in process over a FAT image made by mkfs.fat and mcopy:
// a script lists C:\, copies a tree out to D:\out and lists the drives;
// the Linux side compares the copied tree with the files put in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ScriptContext.h"
#include "filesystems/fat/FAT16_Driver.h"
#include "imaging/io/DriverManager.h"
#include "support/MemorySupport.h"
#include "support/ScriptedUserInterface.h"
#include "DriveFixture.h"

namespace {

class ExploreToDrive : public DriveFixtureTest
{
protected:
    void SetUp() override
    {
        DriveFixtureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        support = imageInMemory("fat.img");
        ASSERT_NE(support, nullptr);
        ASSERT_EQ(support->ensureOpen(), nullptr);
        bool failed = true;
        fat = new FAT16_Driver(support, &failed, true, true);
        ASSERT_FALSE(failed) << fat->errorCode;
        currentUserInterface = &ui;
        context = new ScriptContext(fat);
    }
    void TearDown() override
    {
        delete context;
        currentUserInterface = nullptr;
        DriveFixtureTest::TearDown();
        if (fat != nullptr)
            DriverManager::release(fat);
        if (support != nullptr) {
            support->releaseOrClose();
            support->release(0);
        }
    }

    bool run(const std::string& line) { return executeCommand(context, line.c_str()); }
    std::string lastShown() const
    {
        std::vector<std::string> texts = ui.textsOf("showText");
        return texts.empty() ? std::string("<nothing>") : texts.back();
    }

    MemorySupport* support = nullptr;
    FAT16_Driver* fat = nullptr;
    ScriptedUserInterface ui;
    ScriptContext* context = nullptr;
};

}  // namespace

TEST_F(ExploreToDrive, ListsCopiesOutAndShowsTheDrives)
{
    // The system's C: holds Wine's windows folder.
    ASSERT_TRUE(run("sdir -s C:\\")) << ::testing::PrintToString(ui.textsOf("openErrorMessage"));
    EXPECT_NE(lastShown().find("windows"), std::string::npos) << lastShown();

    ASSERT_TRUE(run("ecp -r -asc /TREE D:\\out")) << ::testing::PrintToString(ui.textsOf("addReportLine"))
                                               << ::testing::PrintToString(ui.textsOf("openErrorMessage"));
    EXPECT_EQ(fileBytes("D:\\out\\Long file name.txt"), "long name text\n");
    EXPECT_EQ(fileBytes("D:\\out\\Deep directory name\\BIG.BIN"),
              fileBytes(fixtureFile("files\\TREE\\Deep directory name\\BIG.BIN")));
    markWritten("copied");

    // The drives the system lists, in letter order, then the mount. Wine
    // lists the prefix's C: and Z: but not a drive linked in after its
    // start, as D: is here (reachable all the same).
    uint32_t number = IO_Wrapper::mount(fat, false);
    ASSERT_EQ(number, 0u);
    ASSERT_TRUE(run("smount"));
    std::string drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if ((GetLogicalDrives() & (1u << (letter - 'A'))) != 0)
            drives += std::string(1, letter) + ":\n";
    EXPECT_EQ(lastShown(), drives + "0:\n");
    EXPECT_EQ(lastShown().substr(0, 3), "C:\n");
    EXPECT_NE(lastShown().find("Z:\n0:\n"), std::string::npos);
}
