// Exploring in the full-screen interface: the explorer over the whole
// screen until F10, the messages of its keys when the selection or the
// drive does not allow them, copies, directories and removals through the
// callbacks, an unopenable root, and the special mount gone afterwards.
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InterfaceFixture.h"
#include "explore/script/ScriptContext.h"
#include "explore/ScriptHooks.h"
#include "foundation/JoinPath.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "filesystems/fat/FAT_Driver.h"
#include "support/FakeHostPaths.h"
#include "support/FatImages.h"
#include "support/FaultInjectingVolume.h"
#include "support/MemoryDriver.h"
#include "support/MountTableFixture.h"
#include "support/MountedFat.h"
#include "support/TestPaths.h"
#include "tui/screen/ScreenConstants.h"

namespace {

const char kSelectOne[] = "You shall select one file.";
const char kSelectSome[] = "You shall select at least one file.";
const char kReadOnly[] = "Chosen destination is on a read-only drive.";

// Without directory identifiers, so the tree walks by path.
const unsigned kWritable = 0xFFFFFFFFu & ~(unsigned)(kCapDirectoryIdentifiers | kCapNoCase);

// Also writes down the informations shown: the one shown while the
// explorer is built is gone before any key is read.
class ExploringInterface : public RecordingInterface
{
public:
    void openInformation(const char* title, const char* text, bool wait, const char* helpText) override
    {
        informations.push_back(std::string(title) + "|" + text);
        RecordingInterface::openInformation(title, text, wait, helpText);
    }

    std::vector<std::string> informations;
};

// What the make-directory hook was asked, and the directory it makes.
IO_Driver* hookDriver = nullptr;
std::string hookDirectory;

char* makeDirectoryNamedNew(IO_Driver* driver, const char* directory)
{
    hookDriver = driver;
    hookDirectory = directory != nullptr ? directory : "(null)";
    char* path = joinPath(directory, "new", true);
    if (!driver->makeDirectory(path, nullptr)) {
        free(path);
        return nullptr;
    }
    return path;
}

class ExploreTest : public TextInterfaceScreenTest
{
protected:
    void SetUp() override
    {
        resetMountTable();
        TextInterfaceScreenTest::SetUp();
        formerHooks = scriptHooks;
        // A loop that waits for more keys than given ends the test program
        // instead of hanging.
        input_.end();
    }
    void TearDown() override
    {
        scriptHooks = formerHooks;
        TextInterfaceScreenTest::TearDown();
        resetMountTable();
        for (IO_Driver* driver : drivers)
            driver->release();
    }

    TextUserInterface* makeInterface(bool) override
    {
        recorder = new ExploringInterface();
        return recorder;
    }

    // A FAT-like volume that may be written unless readOnly: a.txt,
    // b.txt and the directory sub.
    // The volume plans faults itself: exploring takes the filesystem
    // driver, not a wrapper.
    FaultInjectingVolume* makeVolume(bool readOnly = false, unsigned capabilities = kWritable)
    {
        FaultInjectingVolume* volume = new FaultInjectingVolume(kDriverFat32, capabilities, nullptr, readOnly);
        drivers.push_back(volume);
        volume->addFile("/a.txt", "alpha");
        volume->addFile("/b.txt", "bravo");
        volume->addDirectory("/sub");
        return volume;
    }

    // The mount table's host: in memory, with /out as its current
    // directory.
    MemoryDriver* makeHost(unsigned capabilities)
    {
        hostSystem.addMount("/", "/dev/fake-root");
        MemoryDriver* host = new MemoryDriver(kDriverHost, capabilities);
        drivers.push_back(host);
        host->addDirectory("/out");
        host->setCurrentDirectoryText("/out");
        IO_Wrapper::setHostDriver(host);
        return host;
    }

    int explore(Driver* volume)
    {
        ScriptContext context(volume);
        return ui_->explore(&context);
    }

    void key(int number) { input_.addKeyCode(kKeyF0 + number); }
    // Keys typed while a copy or a removal runs: the pauses let its polls
    // for Escape find nothing instead of taking the next answers.
    void answer(const std::string& keys)
    {
        input_.add(keys);
        for (int i = 0; i < 20; ++i)
            input_.addPause();
    }
    // F3 with a pattern: the selection becomes the rows it matches.
    void select(const std::string& pattern)
    {
        key(3);
        input_.add(pattern + "\r");
    }

    const std::vector<std::string>& errors() const { return recorder->errorsShown; }
    bool specialMountLeft() const { return IO_Wrapper::getMountedDriver(IO_Wrapper::kSpecialMount) != nullptr; }

    ExploringInterface* recorder = nullptr;
    FakeHostPaths hostSystem;
    std::vector<IO_Driver*> drivers;
    T_ScriptHooks formerHooks = {};
};

TEST_F(ExploreTest, ExplorerCoversTheWholeScreenUntilF10)
{
    MemoryDriver* volume = makeVolume();
    std::vector<std::string> firstLines;
    std::vector<std::string> lastLines;
    input_.watch([&](int) {
        firstLines.push_back(line(1));
        lastLines.push_back(line(25));
    });
    key(10);
    EXPECT_EQ(1, explore(volume));

    ASSERT_EQ(1u, firstLines.size());
    EXPECT_EQ(std::string::npos, firstLines[0].find("tarvelkit.example.org")) << firstLines[0];
    EXPECT_EQ(std::string::npos, lastLines[0].find("No warranty")) << lastLines[0];
    EXPECT_NE(std::string::npos, lastLines[0].find("10 quit")) << lastLines[0];
    ASSERT_EQ(1u, recorder->informations.size());
    EXPECT_EQ(0u, recorder->informations[0].find("Information|Building explorer window...\n"));
    // Back between the title lines, which are written again.
    EXPECT_NE(std::string::npos, line(1).find("tarvelkit.example.org"));
    EXPECT_NE(std::string::npos, line(25).find("No warranty"));
    EXPECT_EQ(zoneOf(1, 1, 80, 23), ui_->getScreenArea());
    EXPECT_TRUE(errors().empty());
}

TEST_F(ExploreTest, OtherCommandsDoNotEndTheExplorer)
{
    MemoryDriver* volume = makeVolume();
    input_.add("\x1b");
    input_.addPause();
    input_.add("\r");
    key(10);
    EXPECT_EQ(1, explore(volume));
    EXPECT_TRUE(input_.empty());
}

TEST_F(ExploreTest, HelpKeyShowsTheExplorerHelp)
{
    MemoryDriver* volume = makeVolume();
    key(1);
    key(10);
    EXPECT_EQ(1, explore(volume));
    ASSERT_EQ(1u, recorder->helpShown.size());
    EXPECT_EQ(0u, recorder->helpShown[0].find("This window allows exploring a partition.\n"));
    EXPECT_NE(std::string::npos, recorder->helpShown[0].find(" - F10: quit explorer.\n"));
}

TEST_F(ExploreTest, KeysRefuseASelectionTheyCannotServe)
{
    struct Case {
        const char* what;
        const char* pattern;   // null: the first row, as after each refill
        int key;
        const char* message;
    };
    const Case cases[] = {
        { "view with two rows", "*.txt", 4, kSelectOne },
        { "edit with two rows", "*.txt", 5, kSelectOne },
        { "view with none", "nothing", 4, kSelectOne },
        { "edit with none", "nothing", 5, kSelectOne },
        { "copy with none", "nothing", 6, kSelectSome },
        { "delete with none", "nothing", 9, kSelectSome },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder->errorsShown.clear();
        MemoryDriver* volume = makeVolume();
        if (c.pattern != nullptr)
            select(c.pattern);
        key(c.key);
        key(10);
        EXPECT_EQ(1, explore(volume));
        EXPECT_EQ(std::vector<std::string>{ c.message }, errors());
        EXPECT_TRUE(volume->exists("/a.txt"));
        EXPECT_FALSE(specialMountLeft());
    }
}

TEST_F(ExploreTest, ReadOnlyDriveRefusesChangesBeforeAskingAnything)
{
    makeHost(kCapHost);
    for (int number : { 7, 8, 9 }) {
        SCOPED_TRACE(number);
        recorder->errorsShown.clear();
        scriptHooks.createDirectory = makeDirectoryNamedNew;
        hookDriver = nullptr;
        MemoryDriver* volume = makeVolume(true);
        key(number);
        key(10);
        EXPECT_EQ(1, explore(volume));
        EXPECT_EQ(std::vector<std::string>{ kReadOnly }, errors());
        EXPECT_EQ(nullptr, hookDriver);
        EXPECT_TRUE(volume->exists("/a.txt"));
        EXPECT_FALSE(specialMountLeft());
    }
}

TEST_F(ExploreTest, CopyOfOneFileToAReadOnlyDriveIsRefused)
{
    makeHost(kCapRead);
    MemoryDriver* volume = makeVolume();
    key(6);
    input_.add("\r");   // the proposed destination, /out/a.txt
    key(10);
    EXPECT_EQ(1, explore(volume));
    EXPECT_EQ(std::vector<std::string>{ kReadOnly }, errors());
    EXPECT_FALSE(specialMountLeft());
}

TEST_F(ExploreTest, CancelledCopiesLeaveNoSpecialMount)
{
    MemoryDriver* host = makeHost(kCapHost);
    for (int number : { 6, 7 }) {
        SCOPED_TRACE(number);
        MemoryDriver* volume = makeVolume();
        key(number);
        input_.add("\x1b");
        input_.addPause();
        key(10);
        EXPECT_EQ(1, explore(volume));
        EXPECT_TRUE(errors().empty());
        EXPECT_FALSE(host->exists("/out/a.txt"));
        EXPECT_FALSE(specialMountLeft());
    }
}

TEST_F(ExploreTest, SeveralRowsOrADirectoryAreCopiedIntoAChosenDirectory)
{
    makeHost(kCapHost);
    for (const char* pattern : { "*.txt", "sub" }) {
        SCOPED_TRACE(pattern);
        MemoryDriver* volume = makeVolume();
        bool chooserSeen = false;
        bool fileQuestionSeen = false;
        input_.watch([&](int) {
            chooserSeen = chooserSeen || (shows("Copy destination") && shows("Destination directory:"));
            fileQuestionSeen = fileQuestionSeen || shows("File:");
        });
        select(pattern);
        key(6);
        input_.add("\x1b");
        input_.addPause();
        key(10);
        EXPECT_EQ(1, explore(volume));
        EXPECT_TRUE(chooserSeen);
        EXPECT_FALSE(fileQuestionSeen);
        EXPECT_TRUE(errors().empty());
        EXPECT_FALSE(specialMountLeft());
    }
}

TEST_F(ExploreTest, MakeDirectoryGoesThroughTheHookUnderTheShownDirectory)
{
    scriptHooks.createDirectory = makeDirectoryNamedNew;
    hookDriver = nullptr;
    MemoryDriver* volume = makeVolume();
    std::vector<std::string> screens;
    input_.watch([&](int) { screens.push_back(screenText()); });
    key(8);
    key(10);
    EXPECT_EQ(1, explore(volume));
    EXPECT_EQ(volume, hookDriver);
    EXPECT_EQ("/", hookDirectory);
    EXPECT_TRUE(volume->exists("/new"));
    ASSERT_EQ(2u, screens.size());
    EXPECT_EQ(std::string::npos, screens[0].find("new "));
    EXPECT_NE(std::string::npos, screens[1].find("new "));
}


// A FAT image made by mkfs.fat holding A.TXT, B.TXT and SUB/C.TXT,
// explored with the program's FAT driver; fsck.fat and mtools judge
// what the explorer did to it.
class ExploreFatTest : public ExploreTest
{
protected:
    void SetUp() override
    {
        ExploreTest::SetUp();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, 16, 32768, "-r 32"));
        put("::/A.TXT", "alpha");
        put("::/B.TXT", "bravo");
        bool made = false;
        mtoolsRun("mmd", image, "::/SUB", &made);
        ASSERT_TRUE(made);
        put("::/SUB/C.TXT", "charlie");
        fat = new MountedFat(image, 16);
        ASSERT_NE(nullptr, fat->get());
    }
    void TearDown() override
    {
        ExploreTest::TearDown();
        delete fat;
    }

    void put(const std::string& name, const std::string& content)
    {
        ASSERT_TRUE(putFatText(image, scratch.file("put.tmp"), name, content)) << name;
    }
    // After the destination: Yes to the warning on names that the host
    // may not take and Ok of the copy report; then F10.
    void confirmCopyAndQuit()
    {
        confirmCopy();
        key(10);
    }
    void confirmCopy()
    {
        answer("\x1by");
        answer("\r");
    }
    // Writes the FAT back and lets fsck.fat judge the image.
    void expectCleanImage()
    {
        ASSERT_TRUE(fat->get()->flush());
        std::string output;
        EXPECT_EQ(0, fsckFat(image, &output)) << output;
    }
    std::string listing(const std::string& directory)
    {
        return mtoolsRun("mdir", image, "-b " + directory);
    }

    ScratchDirectory scratch;
    std::string image;
    MountedFat* fat = nullptr;
};

TEST_F(ExploreFatTest, DeleteRemovesTheSelectedFilesAfterYes)
{
    select("*.TXT");
    key(9);
    answer("\x1by");   // Yes for A.TXT
    answer("\x1by");   // Yes for B.TXT
    answer("\r");      // Ok of the removal report
    key(10);
    EXPECT_EQ(1, explore(fat->get()));
    EXPECT_TRUE(errors().empty());
    expectCleanImage();
    std::string names = listing("::/");
    EXPECT_EQ(std::string::npos, names.find("A.TXT")) << names;
    EXPECT_EQ(std::string::npos, names.find("B.TXT")) << names;
    EXPECT_NE(std::string::npos, names.find("SUB")) << names;
    EXPECT_FALSE(specialMountLeft());
}

TEST_F(ExploreFatTest, CopyOfOneFileGoesToTheChosenHostPath)
{
    MemoryDriver* host = makeHost(kCapHost);
    key(6);
    answer("\r");   // the proposed destination, /out/A.TXT
    confirmCopyAndQuit();
    EXPECT_EQ(1, explore(fat->get()));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ("alpha", host->content("/out/A.TXT"));
    EXPECT_FALSE(specialMountLeft());
}

TEST_F(ExploreFatTest, SelectedFilesAreCopiedIntoTheChosenHostDirectory)
{
    MemoryDriver* host = makeHost(kCapHost);
    select("*.TXT");
    key(6);
    answer("\r");   // Ok in the directory chooser, on /out
    confirmCopyAndQuit();
    EXPECT_EQ(1, explore(fat->get()));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ("alpha", host->content("/out/A.TXT"));
    EXPECT_EQ("bravo", host->content("/out/B.TXT"));
    EXPECT_FALSE(specialMountLeft());
}

// The directory chooser of a later copy opens where the copy before went,
// not on the root that the first choice made current: Enter alone copies
// there again, and nothing lands in the host's root.
TEST_F(ExploreFatTest, NextCopyChooserOpensWhereThePreviousCopyWent)
{
    MemoryDriver* host = makeHost(kCapHost);
    host->addDirectory("/out/keep");
    select("*.TXT");
    key(6);
    input_.add("\t+");              // to the tree; /out, the first choice, opened
    input_.addKeyCode(kKeyDown);   // and left for /out/keep
    answer("\r");
    confirmCopy();
    select("SUB");
    key(6);
    answer("\r");                  // Ok on the proposed directory
    confirmCopyAndQuit();
    EXPECT_EQ(1, explore(fat->get()));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ("alpha", host->content("/out/keep/A.TXT"));
    EXPECT_EQ("bravo", host->content("/out/keep/B.TXT"));
    EXPECT_EQ("charlie", host->content("/out/keep/SUB/C.TXT"));
    for (const char* name : { "/A.TXT", "/B.TXT", "/SUB", "/out/SUB", "/out/A.TXT" })
        EXPECT_FALSE(host->exists(name)) << name;
    // The explorer leaves the host's current directory where it was.
    char* current = IO_Wrapper::getCurrentDirectory();
    EXPECT_STREQ("/out", current);
    free(current);
    EXPECT_FALSE(specialMountLeft());
}

TEST_F(ExploreFatTest, HostFileIsCopiedIntoTheShownDirectory)
{
    MemoryDriver* host = makeHost(kCapHost);
    host->addFile("/out/in.txt", "india");
    key(7);
    input_.addKeyCode(kKeyDelete);   // the proposed pattern, "*"
    answer("in.txt\r");             // the file question, in /out
    answer("\r");                   // Ok of the copy report
    key(10);
    EXPECT_EQ(1, explore(fat->get()));
    EXPECT_TRUE(errors().empty());
    expectCleanImage();
    EXPECT_EQ("india", fatFileBytes(image, "::/in.txt"));
    EXPECT_FALSE(specialMountLeft());
}

// mcopy stores these as short entries with case flags: the rows show
// them as mdir does and a copy takes the same name.
TEST_F(ExploreFatTest, LowerCaseShortNamesAreShownAndCopiedAsStored)
{
    delete fat;
    fat = nullptr;
    bool made = false;
    mtoolsRun("mmd", image, "::/docs", &made);
    ASSERT_TRUE(made);
    put("::/readme.txt", "romeo");
    std::string names = listing("::/");
    ASSERT_NE(std::string::npos, names.find("::/readme.txt")) << names;
    ASSERT_NE(std::string::npos, names.find("::/docs/")) << names;
    fat = new MountedFat(image, 16);
    ASSERT_NE(nullptr, fat->get());
    MemoryDriver* host = makeHost(kCapHost);
    bool shown = false;
    bool upperShown = false;
    input_.watch([&](int) {
        shown = shown || (shows("readme.txt") && shows("docs"));
        upperShown = upperShown || shows("README.TXT") || shows("DOCS");
    });
    select("readme.txt");
    key(6);
    answer("\r");   // the proposed destination
    confirmCopyAndQuit();
    EXPECT_EQ(1, explore(fat->get()));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(upperShown);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ("romeo", host->content("/out/readme.txt"));
    expectCleanImage();
}

TEST_F(ExploreTest, UnopenableRootIsReportedAndExploringFails)
{
    FaultInjectingVolume* volume = makeVolume();
    volume->faults.failAlways(DriverOp::OpenDirectory, EACCES);
    EXPECT_EQ(0, explore(volume));
    ASSERT_EQ(1u, errors().size());
    EXPECT_EQ(0u, errors()[0].find("Unable to enter directory")) << errors()[0];
    EXPECT_NE(std::string::npos, line(1).find("tarvelkit.example.org"));
    EXPECT_EQ(zoneOf(1, 1, 80, 23), ui_->getScreenArea());
    EXPECT_FALSE(specialMountLeft());
}

}  // namespace
