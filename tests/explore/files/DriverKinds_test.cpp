// The explore file commands on the toy driver over a support: the order
// of a tree's removal, and names from the image that the host refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ScriptContext.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/MemorySupport.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "support/ToyFilesystem.h"

namespace {

// The toy's directories close up when an entry goes: without capability
// 0x800 the files are removed only once the directory was read to its end.
TEST(RemovalOrder, FilesGoAfterTheReadingWithoutCapability0x800)
{
    resetMountTable();
    MemorySupport* support = new MemorySupport(256, 512);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    ToyDriver* toy = new ToyDriver(support, 1);
    toy->capabilities = ToyDriver::kDefaultCapabilities & ~0x800u;
    toy->addDirectory("/T");
    toy->addDirectory("/T/S");
    for (const char* name : { "/T/a", "/T/b", "/T/c", "/T/d", "/T/S/e", "/T/S/f" })
        toy->addFile(name, name);
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    {
        ScriptContext context(toy);
        EXPECT_TRUE(executeCommand(&context, "erm -r -f /T"))
            << ::testing::PrintToString(ui.textsOf("addReportLine"));
    }
    EXPECT_FALSE(toy->checkAccess("/T", 0));
    std::vector<std::string> reported;
    for (const ScriptedUserInterface::Call& call : ui.calls())
        if (call.operation == "reportFile")
            reported.push_back(call.title);
    EXPECT_EQ(reported, (std::vector<std::string>{ "T/a", "T/b", "T/c", "T/d", "T/S/e", "T/S/f",
                                                    "T/S", "T" }));
    currentUserInterface = nullptr;
    toy->release();
    support->release(0);
}

}  // namespace

namespace {

// A name from the image that decodes to a '/' is refused by the host and
// reported; nothing lands outside the destination.
TEST(UntrustedNames, SlashInANameWritesNothingOutside)
{
    resetMountTable();
    ScratchDirectory scratch;
    std::string hostRoot = scratch.file("host");
    mkdir(hostRoot.c_str(), 0700);
    mkdir((hostRoot + "/out").c_str(), 0700);
    ScratchHostDriver* host = new ScratchHostDriver(hostRoot);
    IO_Wrapper::setHostDriver(host);
    host->release();
    MemorySupport* support = new MemorySupport(256, 512);
    ASSERT_EQ(support->ensureOpen(), nullptr);
    ToyDriver* toy = new ToyDriver(support, 1);
    toy->addDirectory("/D");
    toy->addFile("/D/..<2f>evil", "evil");
    toy->addFile("/D/fine", "fine");
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    {
        ScriptContext context(toy);
        EXPECT_FALSE(executeCommand(&context, ("ecp -r /D " + hostRoot + "/out").c_str()));
    }
    std::vector<std::string> lines = ui.textsOf("addReportLine");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("Error opening/creating file D/..<2f>evil:", 0), 0u) << lines[0];
    struct stat status;
    EXPECT_EQ(stat((hostRoot + "/out/D/fine").c_str(), &status), 0);
    EXPECT_NE(stat((hostRoot + "/evil").c_str(), &status), 0);
    EXPECT_NE(stat((scratch.path() + "/evil").c_str(), &status), 0);
    currentUserInterface = nullptr;
    resetMountTable();
    toy->release();
    support->release(0);
}

}  // namespace
