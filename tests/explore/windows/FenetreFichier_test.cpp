// Tests of the file chooser: listing with the window's pattern, typed
// names, patterns and paths, the lists' commands, and the roots of the
// mount layer.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChooserScreenTest.h"
#include "explore/windows/FenetreFichier.h"
#include "support/FaultInjectingVolume.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/StandardButtons.h"

namespace {

typedef std::vector<std::string> Names;

class FenetreFichierTest : public ChooserScreenTest
{
protected:
    // Builds a driver with the given capabilities and fills it with the shared tree.
    MemoryDriver* makeVolume(unsigned capabilities)
    {
        return fill(makeDriver(capabilities));
    }

    // /docs holds b.bin, a.txt and sub with inner.txt and file.bin, and the root holds top.txt,
    // docs and an empty Other. Files are added out of order so the tests show that the window
    // sorts. The method is static so it also fills a FaultInjectingVolume.
    static MemoryDriver* fill(MemoryDriver* volume)
    {
        volume->addFile("/docs/b.bin", "b");
        volume->addFile("/docs/a.txt", "a");
        volume->addFile("/docs/sub/inner.txt", "i");
        volume->addFile("/docs/sub/file.bin", "f");
        volume->addFile("/top.txt", "t");
        volume->addDirectory("/Other");
        return volume;
    }

    // Shows the window on the whole screen with the focus, as its modal
    // loop would.
    void run(FenetreFichier& window)
    {
        // The window covers an 80 by 24 zone from cell 1,1.
        window.setZone(zoneOf(1, 1, 80, 24));
        window.draw();
        window.takeFocus(kFocusLastFocused);
    }

    // The command the event became, or 0 when it was consumed.
    int32_t sendCommand(FenetreFichier& window, int32_t command)
    {
        Evenement event;
        event.setCommand(command);
        window.handleEvent(&event);
        // A command the window handles itself no longer leaves a command in the event, so 0 means
        // it was consumed. A command still there, such as kCommandOk, is one passed on to the
        // caller.
        return event.kind == Evenement::kCommand ? event.getCommand() : 0;
    }

    int32_t enterName(FenetreFichier& window, const char* text)
    {
        // Puts the text in the name line and sends the command the line raises when a name is
        // entered.
        window.getNameLine()->setText(text);
        return sendCommand(window, FenetreFichier::kCommandNameEntered);
    }

    std::string chosenPath(FenetreFichier& window)
    {
        // The returned path is released with free, so the caller owns it. A null path becomes
        // "(null)" so a failed comparison reads clearly.
        char* path = window.getChosenPath();
        std::string text = path != nullptr ? path : "(null)";
        free(path);
        return text;
    }
};

TEST_F(FenetreFichierTest, ListsFilesAndSubdirectoriesOfTheInitialDirectory)
{
    MemoryDriver* volume = makeVolume(kCaseSensitive);
    bool failed = true;
    // `failed` starts true so the check below shows that the constructor cleared it.
    FenetreFichier window(&failed, "Open", "/docs", volume, false, false, false, false, nullptr);
    EXPECT_FALSE(failed);
    // A window given a driver directly has no roots list.
    EXPECT_EQ(window.getRootList(), nullptr);
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "a.txt", "b.bin" }));
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "..", "sub" }));
    EXPECT_STREQ(window.getDirectoryLine()->getText(), "/docs");
    // The name line starts as the pattern, "*".
    EXPECT_STREQ(window.getNameLine()->getText(), "*");

    run(window);
    // Typing ".." moves up to the root, where the directory list has no "..".
    EXPECT_EQ(enterName(window, ".."), 0);
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "docs", "Other" })) << "no .. in a root";
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "top.txt" }));
}

TEST_F(FenetreFichierTest, ListsAreSortedCaseBlindWithTiesByBytes)
{
    MemoryDriver* volume = makeDriver(kCaseSensitive);
    for (const char* name : { "b.txt", "B.txt", "a.txt", "_x", "A.txt", "-y" })
        volume->addFile((std::string("/d/") + name).c_str(), "f");
    for (const char* name : { "Zed", "alpha", "Beta", "beta" })
        volume->addDirectory((std::string("/d/") + name).c_str());
    FenetreFichier window(nullptr, "Open", "/d", volume, false, false, false, false, nullptr);
    // The case-blind order puts "-y" and "_x" before the letters: '-' is 0x2D and '_' is 0x5F,
    // both below 'a'. "A.txt" and "a.txt" tie, and the bytes 0x41 < 0x61 put the capital first.
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "-y", "_x", "A.txt", "a.txt", "B.txt", "b.txt" }));
    // ".." stays first and is not sorted with the names.
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "..", "alpha", "Beta", "beta", "Zed" }));
    // The selection starts on the first file.
    EXPECT_EQ(window.getFileList()->getCurrentIndex(), 0u);
}

TEST_F(FenetreFichierTest, ATypedPatternFiltersFilesAndSurvivesEnteringThroughTheList)
{
    FenetreFichier window(nullptr, "Open", "/docs", makeVolume(kCaseSensitive), false, false, false,
                          false, nullptr);
    run(window);
    // The pattern filters only files. Every subdirectory is still listed.
    EXPECT_EQ(enterName(window, "*.txt"), 0);
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "a.txt" }));
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "..", "sub" }));
    EXPECT_STREQ(window.getPattern(), "*.txt");

    // Item 1 is "sub", because ".." is item 0.
    window.getDirectoryList()->setCurrentItem(1);
    EXPECT_EQ(sendCommand(window, FenetreFichier::kCommandDirectoryChosen), 0);
    EXPECT_STREQ(window.getDirectoryLine()->getText(), "/docs/sub");
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "inner.txt" }));
    // The typed pattern is carried into the entered directory and stays in the name line.
    EXPECT_STREQ(window.getNameLine()->getText(), "*.txt");

    // Typing a directory's name enters it and goes back to every file.
    window.getDirectoryList()->setCurrentItem(0);
    // A typed directory name enters it like a list choice but resets the pattern, unlike the list.
    EXPECT_EQ(enterName(window, ".."), 0);
    EXPECT_EQ(enterName(window, "sub"), 0);
    EXPECT_STREQ(window.getDirectoryLine()->getText(), "/docs/sub");
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "file.bin", "inner.txt" }));
    EXPECT_STREQ(window.getPattern(), "*");
    EXPECT_STREQ(window.getNameLine()->getText(), "*");
}

TEST_F(FenetreFichierTest, TypedNamesEndWithOkOrRefill)
{
    MemoryDriver* volume = makeVolume(kCaseSensitive);
    FenetreFichier window(nullptr, "Open", "/docs", volume, false, false, false, false, nullptr);
    run(window);

    // A name that does not exist still ends with Ok, so the window can choose a new file.
    EXPECT_EQ(enterName(window, "new.img"), kCommandOk);
    EXPECT_EQ(chosenPath(window), "/docs/new.img");
    EXPECT_EQ(enterName(window, "a.txt"), kCommandOk);
    EXPECT_EQ(chosenPath(window), "/docs/a.txt");

    // A name with a directory part enters that directory. The file name is then used as the
    // pattern, which leaves only file.bin listed.
    EXPECT_EQ(enterName(window, "sub/file.bin"), kCommandOk);
    EXPECT_STREQ(window.getDirectoryLine()->getText(), "/docs/sub");
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "file.bin" }));
    EXPECT_EQ(chosenPath(window), "/docs/sub/file.bin");

    // An empty name is consumed and restores the pattern "*".
    EXPECT_EQ(enterName(window, ""), 0);
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "file.bin", "inner.txt" }));
    EXPECT_STREQ(window.getNameLine()->getText(), "*");

    EXPECT_EQ(enterName(window, "/docs"), 0);
    EXPECT_STREQ(window.getDirectoryLine()->getText(), "/docs");
    // On a case-sensitive driver, "SUB" does not match "sub", so it is taken as a new file name.
    EXPECT_EQ(enterName(window, "SUB"), kCommandOk) << "a new name on a driver with case";
}

TEST_F(FenetreFichierTest, ACaseIgnoringDriverTakesADirectoryNameInAnotherCase)
{
    FenetreFichier window(nullptr, "Open", "/docs", makeVolume(kCaseIgnoring), false, false, false,
                          false, nullptr);
    run(window);
    // On a case-ignoring driver, "SUB" finds "sub" and enters it.
    EXPECT_EQ(enterName(window, "SUB"), 0);
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "file.bin", "inner.txt" }));
}

TEST_F(FenetreFichierTest, AFileMadeBetweenTwoRefillsAppears)
{
    MemoryDriver* volume = makeVolume(kCaseSensitive);
    FenetreFichier window(nullptr, "Open", "/docs", volume, false, false, false, false, nullptr);
    volume->addFile("/docs/c.txt", "c");
    // The listing is reread on each refill, so a file added after construction shows up.
    EXPECT_TRUE(window.showDirectory(nullptr, false));
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "a.txt", "b.bin", "c.txt" }));
}

TEST_F(FenetreFichierTest, AFileChosenInTheListEndsWithOk)
{
    FenetreFichier window(nullptr, "Open", "/docs", makeVolume(kCaseSensitive), false, false, false,
                          false, nullptr);
    run(window);
    // Item 1 is b.bin.
    window.getFileList()->setCurrentItem(1);
    EXPECT_EQ(sendCommand(window, FenetreFichier::kCommandFileChosen), kCommandOk);
    // The chosen file's name is put in the name line.
    EXPECT_STREQ(window.getNameLine()->getText(), "b.bin");

    // Escape is turned into kCommandCancel and left in the event for the caller.
    Evenement escape = keyEvent(kKeyEscape);
    window.handleEvent(&escape);
    EXPECT_EQ(escape.kind, Evenement::kCommand);
    EXPECT_EQ(escape.getCommand(), kCommandCancel);
}

TEST_F(FenetreFichierTest, AFailedRefillKeepsListsAndDirectory)
{
    // The window takes the filesystem driver itself, not a wrapper.
    FaultInjectingVolume* volume = keep(new FaultInjectingVolume(kDriverFat32, kCaseSensitive));
    fill(volume);
    FenetreFichier window(nullptr, "Open", "/docs", volume, false, false, false, false, nullptr);
    run(window);
    std::vector<std::string> before = itemsOf(window.getFileList());

    // The error box takes its closing key from this input queue.
    input_.add("\r");  // closes the error box
    // The missing directory leaves both the lists and the directory line unchanged.
    EXPECT_EQ(enterName(window, "missing/x.bin"), 0);
    EXPECT_EQ(itemsOf(window.getFileList()), before);
    EXPECT_STREQ(window.getDirectoryLine()->getText(), "/docs");

    // The directory is entered but cannot be read: back where it was.
    volume->faults.failOnce(DriverOp::OpenDirectory, EACCES);
    // This Enter closes the box raised by the failed OpenDirectory, which fails once with EACCES.
    input_.add("\r");
    EXPECT_EQ(enterName(window, "sub"), 0);
    EXPECT_EQ(itemsOf(window.getFileList()), before);
    // The driver's own current directory is back at /docs. The returned string is freed below.
    char* current = volume->getCurrentDirectory();
    EXPECT_STREQ(current, "/docs");
    free(current);
}

TEST_F(FenetreFichierTest, AnInitialPathThatCannotBeShownStaysInTheNameLine)
{
    // `failed` starts false so the check below shows that the constructor set it.
    bool failed = false;
    FenetreFichier window(&failed, "Open", "/nowhere/file.img", makeVolume(kCaseSensitive), false,
                          false, false, false, nullptr);
    EXPECT_TRUE(failed);
    // The path that could not be shown stays in the name line.
    EXPECT_STREQ(window.getNameLine()->getText(), "/nowhere/file.img");
}

TEST_F(FenetreFichierTest, OnTheMountLayerTheRootsListFollowsTheCurrentDirectory)
{
    MemoryDriver* host = makeHost();
    host->addFile(hostPath("/home/u/disk.img"), "d");
    MemoryDriver* volume = makeVolume(kCaseSensitive);
    // The first volume mounted gets index 0.
    ASSERT_EQ(IO_Wrapper::mount(volume, false), 0u);

    bool failed = true;
    FenetreFichier window(&failed, "Open", mountPath(0, "/docs").c_str(), nullptr, true, true, true, true,
                          nullptr);
    EXPECT_FALSE(failed);
    ASSERT_NE(window.getRootList(), nullptr);
    // The roots list holds the host root, then the mount's root.
    EXPECT_EQ(itemsOf(window.getRootList()), (Names{ kHostRoot, mountRoot(0) }));
    // Index 1 is selected because the initial path lies in the mount.
    EXPECT_EQ(window.getRootList()->getCurrentIndex(), 1u);
    EXPECT_EQ(window.getDirectoryLine()->getText(), mountPath(0, "/docs"));
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "..", "sub" }));

    run(window);
    window.getRootList()->setCurrentItem(0);
    // Choosing a root moves to its top directory and is consumed.
    EXPECT_EQ(sendCommand(window, FenetreFichier::kCommandRootChosen), 0);
    EXPECT_EQ(window.getDirectoryLine()->getText(), hostPath("/"));
    EXPECT_EQ(itemsOf(window.getDirectoryList()), (Names{ "home" }));

    // Typed as the host's own relative path.
    std::string typed = hostPath("/home/u/*.img").substr(hostPath("/").size());
    // The typed path carries a pattern, which filters the host directory it names.
    EXPECT_EQ(enterName(window, typed.c_str()), 0);
    EXPECT_EQ(itemsOf(window.getFileList()), (Names{ "disk.img" }));
    // The bare name then resolves in the host directory now shown.
    EXPECT_EQ(enterName(window, "disk.img"), kCommandOk);
    EXPECT_EQ(chosenPath(window), hostPath("/home/u/disk.img"));

    // A full mount path moves back into the mount, and the roots list follows it back to index 1.
    EXPECT_EQ(enterName(window, mountPath(0, "/docs/a.txt").c_str()), kCommandOk);
    EXPECT_EQ(window.getRootList()->getCurrentIndex(), 1u);
    EXPECT_EQ(chosenPath(window), mountPath(0, "/docs/a.txt"));
}

TEST_F(FenetreFichierTest, TheButtonsStandInOneColumn)
{
    // The window has no driver of its own, so a host is needed.
    makeHost();
    FenetreFichier window(nullptr, "Open", hostPath("/").c_str(), nullptr, true, true, true, true, nullptr);
    run(window);
    std::vector<std::string> order;
    // Scans every row of the 24-line screen. A label counts only after a space and on a row
    // without "Drives".
    for (int number = 1; number <= 24; ++number) {
        std::string text = line(number);
        for (const char* label : { "Ok", "Cancel", "Mount", "Create dir", "View file", "Help" })
            if (text.find(std::string(" ") + label) != std::string::npos &&
                text.find("Drives") == std::string::npos)
                order.push_back(label);
    }
    // Each label is found on its own row in this order, so the buttons stand in one column.
    EXPECT_EQ(order, (Names{ "Ok", "Cancel", "Mount", "Create dir", "View file", "Help" }));
}

}  // namespace
