// Action 18 over drives held in memory: the element marker stays empty, the
// drive marker holds the maximum size, and on an NTFS drive the backup
// files are created in advance and counted in the drive marker.
#include "program/marker/MarkerFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/options/OptionsFull.h"
#include "support/ChildProcess.h"
#include "support/MemoryDriver.h"
#include "support/ScriptedUserInterface.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// In a child: options of "-x", an element drive (FAT32) mounted as //0
// holding usedBytes, a backup drive of kind mounted as //1, the answers
// given; prints the backup drive's files after the action.
// existing, when given, is a file already on the backup drive, and
// overwrite the answer to the question it raises.
ChildResult createMarkers(int kind, size_t usedBytes, const std::vector<const char*>& names,
                          uint64_t sizeUnits, const char* existing = nullptr,
                          bool overwrite = false)
{
    return runInChild([&] {
        DriverManager::install();
        IO_Wrapper::initialise();
        OptionsFull* options = new OptionsFull(testSetup());
        currentOptions = options;
        char program[] = "tarvelkt", term[] = "-term", no[] = "no", cui[] = "-cui", x[] = "-x";
        char* argv[] = { program, term, no, cui, x, nullptr };
        options->parseCommandLine(5, argv);
        static ScriptedUserInterface ui;
        ui.echoTo(1);
        ui.setRunSettings(false, true, 1);
        currentUserInterface = &ui;
        for (const char* name : names)
            ui.queueText(name);
        ui.queueNumber(sizeUnits);
        if (existing != nullptr)
            ui.queueAnswer(overwrite);

        MemoryDriver* element = new MemoryDriver(kDriverFat32);
        element->setCapacity(64ull << 20);
        element->addFile("/DATA.BIN", std::string(usedBytes, 'd'));
        MemoryDriver* drive = new MemoryDriver(kind);
        drive->setCapacity(64ull << 20);
        if (existing != nullptr)
            drive->addFile(existing, "old");
        IO_Wrapper::mount(element, false);
        IO_Wrapper::mount(drive, false);
        printf("[created %d]\n", createMarkerFiles("nb_files=", "empty_files=", "max_size=") ? 1 : 0);
        printf("[marker %s]\n", drive->content("/MARK.FIL").c_str());
        printf("[element %d %zu]\n", element->exists("/MARK.PAR") ? 1 : 0,
               element->content("/MARK.PAR").size());
        for (int number = 0; number < 8; ++number) {
            char name[16];
            snprintf(name, sizeof(name), "/MARK.F%02d", number);
            if (drive->exists(name))
                printf("[set %s %zu]\n", name, drive->content(name).size());
        }
        fflush(stdout);
    });
}

}  // namespace

// 3 MiB used and files of 1 MiB: 3 files, 2 once halved, + 3.
TEST(MarkerFiles, NtfsDriveGetsItsBackupFilesInAdvance)
{
    ChildResult run = createMarkers(kDriverNtfs, 3 << 20, { "//0/MARK.PAR", "//1/MARK.FIL" }, 1);
    ASSERT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[created 1]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[marker nb_files=5\nempty_files=yes\nmax_size=1024 kB\n]"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "[element 1 0]")) << run.out;
    for (const char* name : { "/MARK.F00", "/MARK.F01", "/MARK.F02", "/MARK.F03", "/MARK.F04" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(contains(run.out, std::string("[set ") + name + " ")) << run.out;
    }
    EXPECT_FALSE(contains(run.out, "[set /MARK.F05")) << run.out;
    EXPECT_FALSE(contains(run.out, std::string("[set /MARK.F00 0]"))) << run.out;
    EXPECT_TRUE(contains(run.out, "Marker files have been created.\nYou can use them with executing:\n"
                                  "tarvelkt -fp /MARK.PAR -ff /MARK.FIL"))
        << run.out;
}

// Elsewhere only the size is written; the run creates its files itself.
TEST(MarkerFiles, OtherDrivesGetTheSizeLineOnly)
{
    ChildResult run = createMarkers(kDriverFat32, 0, { "//0/MARK.PAR", "//1/MARK.FIL" }, 20);
    ASSERT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[marker max_size=20 MB\n]")) << run.out;
    EXPECT_FALSE(contains(run.out, "[set ")) << run.out;
}

// A drive marker whose extension is a number could not name a set.
TEST(MarkerFiles, NumberedDriveMarkerIsRefused)
{
    ChildResult run = createMarkers(kDriverFat32, 0, { "//0/MARK.PAR", "//1/MARK.001" }, 20);
    EXPECT_TRUE(run.exitedWith(1)) << describe(run);
    EXPECT_TRUE(contains(run.out, "With automatic naming, extension of file\ncannot be a number "
                                  "greater than 0."))
        << run.out;
}

// Cancelling the first file leaves the element marker out.
TEST(MarkerFiles, CancelledElementMarkerIsLeftOut)
{
    ChildResult run = createMarkers(kDriverNtfs, 0, { nullptr, "//1/MARK.FIL" }, 20);
    ASSERT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[created 0]")) << run.out;
    // Without an element drive nothing is pre-created.
    EXPECT_TRUE(contains(run.out, "[marker max_size=20 MB\n]")) << run.out;
    EXPECT_TRUE(contains(run.out, "tarvelkt -ff /MARK.FIL")) << run.out;
}

// A file of the set already there: the user is asked before it is
// overwritten; "no" cancels the run before anything is pre-created.
TEST(MarkerFiles, ExistingSetFileIsOverwrittenOnlyWhenAllowed)
{
    static const struct
    {
        bool overwrite;
        int status;
    } cases[] = { { false, 2 }, { true, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overwrite);
        ChildResult run = createMarkers(kDriverNtfs, 3 << 20, { "//0/MARK.PAR", "//1/MARK.FIL" },
                                        1, "/MARK.F03", c.overwrite);
        EXPECT_TRUE(run.exitedWith(c.status)) << describe(run);
        EXPECT_TRUE(contains(run.out, "One or several files with same name already exist (at least\n"
                                      "//1/MARK.F03).\nDo you want to overwrite them?"))
            << run.out;
        EXPECT_EQ(contains(run.out, "[set /MARK.F00"), c.overwrite) << run.out;
    }
}
