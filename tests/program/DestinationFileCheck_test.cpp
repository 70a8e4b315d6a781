// Checks on a file about to be written, on real files of a scratch
// directory: new files, existing ones overwritten silently or after a
// question, a full drive, and a later file of the set being read.
#include "program/DestinationFileCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/Allocation.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "program/BackupSetState.h"
#include "support/HostDirectoryDriver.h"
#include "support/MountTableFixture.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "tests/program/OptionsTestSetup.h"

namespace {

// A host whose drive has no byte left.
class FullDriveDriver : public HostDirectoryDriver
{
public:
    using HostDirectoryDriver::HostDirectoryDriver;
    // Reporting no free bytes makes the free-space check fail; the "full drive, not checked" case
    // sets verify_free_size=no and is accepted despite it.
    uint64_t getFreeSize(const char*) override { return 0; }
};

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

}  // namespace

// Each case runs in a fresh scratch directory with its own driver, scripted interface and options,
// so no file or global carries over to the next case.
TEST(DestinationFileCheck, NewExistingFullAndProtectedFiles)
{
    struct Case {
        const char* what;
        bool existing;
        bool automatic;
        // 0 keeps the existing file and 1 replaces it, as queueAnswer gets true only for 1.
        int answer;          // -1: no question expected
        bool fullDrive;
        const char* options;
        bool laterSetFile;
        bool accepted;
        const char* error;   // the refusal shown, or null
    };
    const Case cases[] = {
        { "new file", false, false, -1, false, "", false, true, nullptr },
        { "existing, from the options", true, true, -1, false, "", false, true, nullptr },
        { "existing, chosen, kept", true, false, 0, false, "", false, false, nullptr },
        { "existing, chosen, replaced", true, false, 1, false, "", false, true, nullptr },
        { "full drive", false, true, -1, true, "", false, false,
          "There was not enough free space on chosen disk." },
        { "full drive, not checked", false, true, -1, true, "verify_free_size=no\n", false, true,
          nullptr },
        { "later file of the set being read", true, true, -1, false, "", true, false,
          "You cannot choose this file because it is the same as the source\n"
          "file and you will loose it contents before it will be copied." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        resetMountTable();
        // Both driver kinds are made on the heap and given back through release() at the end of
        // the case, not deleted here.
        HostDirectoryDriver* driver = c.fullDrive ? new FullDriveDriver(scratch.path())
                                                  : new HostDirectoryDriver(scratch.path());
        IO_Wrapper::setHostDriver(driver);
        ScriptedUserInterface ui;
        currentUserInterface = &ui;
        auto options = newTestOptions();
        options->setAction(1);
        ASSERT_EQ(applyText(*options, c.options), "");
        currentOptions = options.get();
        // Clears the backup-set globals so a source name left from an earlier case cannot make a
        // later one look like a file of the set being read.
        freeBackupSetGlobals();
        std::string root = driver->root();
        // For the protected case the source set starts at bk.000 with automatic naming, so bk.002
        // is a later file of that set, not yet read.
        std::string path = root + (c.laterSetFile ? "/bk.002" : "/out.img");
        if (c.existing)
            std::ofstream(path, std::ios::binary) << "old content";
        if (c.laterSetFile) {
            backupSetState.sourceAutomatic = true;
            replaceBackupSetName(&backupSetState.lastSourceName, (root + "/bk.000").c_str());
        }
        if (c.answer >= 0)
            ui.queueAnswer(c.answer == 1);

        // The name is a heap copy because the check takes its address and, on a refusal, leaves it
        // null, as the expectations below require; free accepts null.
        char* name = duplicateString(path.c_str());
        IO_File* file = nullptr;
        bool accepted = checkDestinationFile(c.automatic, nullptr, nullptr, &name, &file);
        EXPECT_EQ(accepted, c.accepted);
        // Acceptance sets both the name and the open file; a refusal leaves both null.
        EXPECT_EQ(name != nullptr, c.accepted);
        EXPECT_EQ(file != nullptr, c.accepted);
        if (file != nullptr)
            IO_Wrapper::closeFile(&file);
        free(name);

        EXPECT_EQ(ui.count("openQuestion"), c.answer >= 0 ? 1u : 0u);
        std::vector<std::string> errors = ui.textsOf("openErrorMessage");
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
            // Both refusing cases use automatic names, and each expects one bell alongside its
            // error message.
            EXPECT_EQ(ui.bells(), c.automatic ? 1 : 0);
        }
        // An accepted file is left empty whether new or replaced; a kept file keeps its old bytes.
        if (c.accepted)
            EXPECT_EQ(readFile(path), "");          // created or emptied
        else if (c.existing)
            EXPECT_EQ(readFile(path), "old content");
        else
            EXPECT_EQ(c.fullDrive, exists(path));   // a full drive closes what it made

        // Clears the globals and the driver in case order so the next case starts with none set.
        freeBackupSetGlobals();
        currentOptions = nullptr;
        currentUserInterface = nullptr;
        resetMountTable();
        driver->release();
    }
}
