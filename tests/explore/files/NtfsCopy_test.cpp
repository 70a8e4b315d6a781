// Copies out of the committed NTFS image (made by mkntfs and ntfs-3g): every
// data stream is reported; the driver refuses removal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "explore/script/ExploreCommands.h"
#include "explore/script/ScriptContext.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/DiskImages.h"
#include "support/MountTableFixture.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"

namespace {

TEST(NtfsExplore, NamedStreamsAreReportedAndRemovalRefused)
{
    // The committed image is compressed, so xz is needed as well as the ntfs-3g tools.
    if (!haveNtfsTools() || findTool("xz").empty())
        GTEST_SKIP() << "ntfs-3g tools or xz are not installed";
    resetMountTable();
    ScratchDirectory scratch;
    std::string image = unpackNtfsImage(scratch, "directories.img");
    ASSERT_FALSE(image.empty());
    std::string hostRoot = scratch.file("host");
    // Host directory that receives the copies through the scratch host driver.
    mkdir(hostRoot.c_str(), 0700);
    ScratchHostDriver* host = new ScratchHostDriver(hostRoot);
    IO_Wrapper::setHostDriver(host);
    // The local reference is dropped once the driver has been handed to setHostDriver.
    host->release();
    ScriptedUserInterface ui;
    // Reports go to the scripted interface; it is set back to null at the end of the test.
    currentUserInterface = &ui;
    {
        NtfsMount mount(image, 512, true);
        ASSERT_FALSE(mount.failed);
        ScriptContext context(mount.driver);
        // The host keeps no named streams: those two fail, the data is there.
        EXPECT_FALSE(executeCommand(&context, ("ecp -asc /streams.txt " + hostRoot).c_str()));
        std::vector<std::string> sources;
        for (const ScriptedUserInterface::Call& call : ui.calls())
            if (call.operation == "reportFile")
                sources.push_back(call.title);
        // The first report stays in place; only the following ones are sorted, so their order does
        // not matter.
        std::sort(sources.begin() + 1, sources.end());
        EXPECT_EQ(sources, (std::vector<std::string>{ "streams.txt", "streams.txt{second}",
                                                       "streams.txt{x}" }));
        std::ifstream in(hostRoot + "/streams.txt");
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "main stream\n");
        std::vector<std::string> lines = ui.textsOf("addReportLine");
        // One report line for each of the two named streams that failed.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("Error changing stream to use of file streams.txt{", 0), 0u)
            << lines[0];

        ui.clearCalls();
        // Removal is refused by the NTFS driver, and the command returns false.
        EXPECT_FALSE(executeCommand(&context, "erm -f /streams.txt"));
        EXPECT_EQ(ui.textsOf("addReportLine"),
                  std::vector<std::string>{ "Removing file is not supported by this driver." });
    }
    currentUserInterface = nullptr;
    // The mount table is emptied once the NTFS mount has gone out of scope.
    resetMountTable();
}

}  // namespace
