// What the file dialogs offer besides a name: directory creation (where,
// what is joined, what a save forbids), the text viewer and its limit, the
// drive list without removable media.
#include "program/backupset/FileDialogCallbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/PathSeparator.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Bloc.h"
#include "program/base/RunState.h"
#include "support/FakeHostPaths.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"
#include "support/MountTableFixture.h"
#include "support/ScriptedUserInterface.h"

namespace {

// A directory and a name joined as the program joins them, with the host's
// separator.
std::string joined(const char* directory, const char* name)
{
    // Built with the host's own separator, so the expected paths match those the program joins on
    // any host.
    return std::string(directory) + kHostPathSeparator + name;
}

// A save stream whose element holds every place offered for new files.
class RefusingStream : public Flux_Bloc
{
public:
    using Flux_Bloc::Flux_Bloc;
    // Records what it was asked and refuses every path with a fixed text, so a test can see that a
    // dialog consulted the stream and showed its refusal.
    const char* checkFileCreation(const char* path, int purpose) override
    {
        lastPath = path;
        lastPurpose = purpose;
        return "not on the element";
    }
    std::string lastPath;
    int lastPurpose = -1;
};

class DialogCallbacks : public ::testing::Test
{
protected:
    // A memory host with two directories and "/home/user" as current directory; each test starts
    // from an empty mount table.
    void SetUp() override
    {
        resetMountTable();
        host = new MemoryDriver(kDriverHost);
        host->addDirectory("/home/user");
        host->addDirectory("/data/sets");
        host->setCurrentDirectoryText("/home/user");
        IO_Wrapper::setHostDriver(host);
        currentUserInterface = &ui;
    }
    void TearDown() override
    {
        // The save stream is cleared before the interface, since a test may leave it pointing at a
        // stream it has deleted.
        sourceStream = nullptr;
        currentUserInterface = nullptr;
        resetMountTable();
        host->release();
    }
    // Takes ownership of a returned C string: copies it, frees it, and turns null into "(null)" so
    // it compares with plain strings.
    std::string take(char* owned)
    {
        std::string text = owned != nullptr ? owned : "(null)";
        free(owned);
        return text;
    }

    MemoryDriver* host = nullptr;
    ScriptedUserInterface ui;
};

}  // namespace

TEST_F(DialogCallbacks, DirectoryCreationWhereAndWhat)
{
    MemoryDriver* fat = new MemoryDriver(kDriverFat32);
    fat->addDirectory("/backups");
    fat->setCurrentDirectoryText("/backups");
    struct Case {
        const char* what;
        IO_Driver* driver;
        const char* directory;
        const char* typed;       // null: cancelled
        const char* prompt;      // the directory named in the question
        std::string result;      // empty: nothing made
        std::string made;        // the directory that must then exist (as the
                                 // program named it when it joined); empty: none
    };
    // Traced from the rows: with no directory given, the question names the driver's current
    // directory (the host's when the driver is null), the result is the name as typed, and the
    // directory is made under the current one.
    const Case cases[] = {
        { "under the given directory", nullptr, "/data/sets", "new", "/data/sets",
          joined("/data/sets", "new"), joined("/data/sets", "new") },
        { "host's current directory, name as typed", nullptr, nullptr, "mine", "/home/user",
          "mine", "/home/user/mine" },
        { "driver's current directory", fat, nullptr, "more", "/backups", "more",
          "/backups/more" },
        { "under a directory of the driver", fat, "/backups", "deep", "/backups",
          joined("/backups", "deep"), joined("/backups", "deep") },
        { "cancelled", nullptr, "/data/sets", nullptr, "/data/sets", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clearCalls();
        ui.queueText(c.typed);
        std::string result = take(askCreateDirectory(c.driver, c.directory));
        EXPECT_EQ(result, !c.result.empty() ? c.result : "(null)");
        std::vector<ScriptedUserInterface::Call> calls = ui.calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].operation, "openStringInput");
        EXPECT_EQ(calls[0].title, "Directory creation");
        EXPECT_EQ(calls[0].text,
                  std::string("Please give name of directory to create into\n") + c.prompt);
        if (!c.made.empty()) {
            // A null driver means the directory was made on the host.
            MemoryDriver* on = c.driver != nullptr ? fat : host;
            EXPECT_TRUE(on->exists(c.made));
        }
        EXPECT_EQ(ui.count("openErrorMessage"), 0u);
    }

    // A directory that already exists: the driver's error, no path.
    ui.clearCalls();
    // The first case already made "new" under "/data/sets", so this second creation fails; the
    // error names the joined path and null is returned.
    ui.queueText("new");
    EXPECT_EQ(take(askCreateDirectory(nullptr, "/data/sets")), "(null)");
    std::vector<std::string> errors = ui.textsOf("openErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error creating directory", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(joined("/data/sets", "new")), std::string::npos) << errors[0];
    fat->release();
}

TEST_F(DialogCallbacks, ASaveForbidsDirectoriesOnItsElement)
{
    MemorySupport* disk = new MemorySupport(64);
    disk->ensureOpen();
    RefusingStream* stream = new RefusingStream(disk, 0, true, false);
    // With a save stream set, the stream is asked first; its refusal is shown and no name is asked
    // for.
    sourceStream = stream;
    EXPECT_EQ(take(askCreateDirectory(nullptr, "/data/sets")), "(null)");
    EXPECT_EQ(ui.textsOf("openErrorMessage"), std::vector<std::string>{ "not on the element" });
    EXPECT_EQ(ui.count("openStringInput"), 0u);
    EXPECT_EQ(stream->lastPath, "/data/sets");
    // The stream receives the directory offered and purpose 1.
    EXPECT_EQ(stream->lastPurpose, 1);
    sourceStream = nullptr;
    delete stream;
    disk->releaseOrClose();
    disk->release(0);
}

TEST_F(DialogCallbacks, TextFilesAreShownUpToTheLimit)
{
    // The notes text mixes a tab and a CRLF ending; big.txt is exactly 1048576 bytes and
    // almost.txt one byte fewer, the two sides of the size limit.
    host->addFile("/home/user/notes.txt", "one\ttwo\r\nthree\n");
    host->addFile("/home/user/big.txt", std::string(1048576, 'a'));
    host->addFile("/home/user/almost.txt", std::string(1048575, 'a'));
    host->addFile("/home/user/binary.txt", std::string("ab\0cd", 5));

    showTextFileCallback("/home/user/notes.txt");
    std::vector<ScriptedUserInterface::Call> calls = ui.calls();
    ASSERT_EQ(ui.count("showText"), 1u);
    // The tab is shown as a space and "\r\n" as "\n": "one\ttwo\r\nthree\n" becomes "one
    // two\nthree\n".
    EXPECT_EQ(ui.textsOf("showText")[0], "one two\nthree\n");
    for (const auto& call : calls) {
        if (call.operation == "showText") {
            EXPECT_EQ(call.title, "/home/user/notes.txt");
        }
    }

    // One byte below the limit is still shown.
    showTextFileCallback("/home/user/almost.txt");
    EXPECT_EQ(ui.count("showText"), 2u);

    // A file at the limit, one holding a NUL byte, and a missing file each give one error and show
    // nothing.
    for (const char* refused : { "/home/user/big.txt", "/home/user/binary.txt", "/home/user/none" }) {
        SCOPED_TRACE(refused);
        ui.clearCalls();
        showTextFileCallback(refused);
        EXPECT_EQ(ui.count("showText"), 0u);
        EXPECT_EQ(ui.count("openErrorMessage"), 1u);
    }
}

TEST_F(DialogCallbacks, DriveListLeavesRemovableMediaOut)
{
    FakeHostPaths system;
    system.addMount("/", "/dev/sda1");
    system.addMount("/media/cdrom", "/dev/sr0");
    system.addMount("/data", "/dev/sdb1");
    // The cdrom mount is marked as a removable medium, so only the other two mounts are listed.
    system.setMedium("/media/cdrom", true);
    StringArray lines = listDriveChoices();
    ASSERT_EQ(lines.getSize(), 2u);
    std::vector<std::string> got;
    for (size_t i = 0; i < lines.getSize(); ++i)
        got.push_back(lines[i]);
    for (const std::string& line : got) {
        SCOPED_TRACE(line);
        // The size text ends at column 29 for these short paths.
        EXPECT_EQ(line.size(), 29u);
        EXPECT_EQ(line.find("cdrom"), std::string::npos);
    }
    // The root mount's line starts with "/ "; the order of the two lines is not fixed.
    EXPECT_TRUE(got[0].rfind("/ ", 0) == 0 || got[1].rfind("/ ", 0) == 0);
}

// A directory made on the filesystem of the element being saved would
// change it while it is read: refused as a file there would be.
TEST_F(DialogCallbacks, NoDirectoryOnTheFilesystemOfTheSavedElement)
{
    struct Case {
        const char* what;
        bool onPartition;   // the filesystem lies on a partition of the saved disk
        bool mounted;
        uint8_t flags;
        bool refused;
    };
    // Traced from the rows: a directory is refused whenever its filesystem lies on the saved disk
    // or a partition of it, except when the stream is saved onto itself and the filesystem is not
    // mounted.
    const Case cases[] = {
        { "on the saved disk, mounted", false, true, 0, true },
        { "on the saved disk, not mounted", false, false, 0, true },
        { "on a partition of the saved disk", true, true, 0, true },
        // A plain sector stream never allows its element to hold files.
        { "on the saved disk, mounted, saved onto itself", false, true, Flux_Bloc::kFlagOnItself,
          true },
        { "on the saved disk, not mounted, saved onto itself", false, false,
          Flux_Bloc::kFlagOnItself, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clearCalls();
        MemorySupport* disk = new MemorySupport(64);
        MemorySupport* partition = new MemorySupport(32);
        partition->setParent(disk);
        disk->ensureOpen();
        MemoryDriver* fat = new MemoryDriver(kDriverFat32, MemoryDriver::kDefaultCapabilities,
                                             c.onPartition ? partition : disk);
        fat->addDirectory("/backups");
        if (c.mounted) {
            // The mount must succeed, or the mounted cases would test nothing; the driver's error
            // text is shown if it fails.
            ASSERT_NE(IO_Wrapper::mount(fat, false), IO_Wrapper::kNotMounted)
                << IO_Wrapper::getErrorText();
        }
        Flux_Bloc* stream = new Flux_Bloc(disk, 0, true, false);
        stream->setFlags(c.flags);
        sourceStream = stream;
        // A name is queued only when creation is allowed, since a refusal asks for nothing.
        if (!c.refused)
            ui.queueText("new");
        std::string result = take(askCreateDirectory(fat, "/backups"));
        EXPECT_EQ(fat->exists(joined("/backups", "new")), !c.refused);
        if (c.refused) {
            EXPECT_EQ(result, "(null)");
            EXPECT_EQ(ui.count("openStringInput"), 0u);
            EXPECT_EQ(ui.textsOf("openErrorMessage"),
                      std::vector<std::string>{ "You cannot create a file/directory on this drive "
                                                "because it is on\nelement to save." });
        } else {
            EXPECT_EQ(result, joined("/backups", "new"));
        }
        // The stream is cleared and the filesystem unmounted before the driver, stream and
        // supports are released, the partition before its parent disk.
        sourceStream = nullptr;
        if (c.mounted) {
            IO_Wrapper::unmount(fat, nullptr);
        }
        fat->release();
        delete stream;
        disk->releaseOrClose();
        partition->release(0);
        disk->release(0);
    }
}
