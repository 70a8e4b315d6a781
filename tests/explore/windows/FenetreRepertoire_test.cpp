// Tests of the directory chooser: the tree of one driver, the roots list
// over the mount table, and the path line that follows the tree.
#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ChooserScreenTest.h"
#include "explore/windows/DirTree.h"
#include "explore/windows/FenetreRepertoire.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"

namespace {

std::string treePath(FenetreRepertoire& dialog)
{
    char* path = dialog.getTree()->getCurrentPath();
    std::string text = path != nullptr ? path : "(null)";
    free(path);
    return text;
}

std::string currentRoot(FenetreRepertoire& dialog)
{
    SimpleListe* roots = dialog.getRootList();
    const char* item = roots->getItem(roots->getCurrentIndex());
    return item != nullptr ? item : "(none)";
}

class FenetreRepertoireTest : public ChooserScreenTest
{
protected:
    // The host with /home/u/docs, and a volume mounted as the first mount
    // with a/x.
    void SetUp() override
    {
        ChooserScreenTest::SetUp();
        MemoryDriver* hostFiles = makeHost();
        hostFiles->addDirectory("/home/u/docs");
        hostFiles->addDirectory("/tmp");
        // The mount table's host becomes a wrapper that plans faults.
        IO_Wrapper::clearHostDriver();
        host = withFaults(hostFiles);
        IO_Wrapper::setHostDriver(host);
        volume = makeDriver(kCaseSensitive);
        volume->addDirectory("/a/x");
        volume->addDirectory("/b");
        ASSERT_EQ(IO_Wrapper::mount(volume, false), 0u);
    }

    FaultInjectingDriver* host = nullptr;
    MemoryDriver* volume = nullptr;
};

TEST_F(FenetreRepertoireTest, WithoutPathItOpensTheCurrentDirectoryWithItsRootSelected)
{
    struct Case { std::string current; std::string root; };
    const Case cases[] = {
        { hostPath("/home/u"), kHostRoot },
        { mountPath(0, "/a"), mountRoot(0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        ASSERT_TRUE(IO_Wrapper::changeDirectory(c.current.c_str()));
        bool failed = true;
        FenetreRepertoire dialog(&failed, nullptr, nullptr, true, true, "Directory", nullptr, true,
                                 nullptr, emptyZone());
        EXPECT_FALSE(failed);
        ASSERT_NE(dialog.getRootList(), nullptr);
        EXPECT_EQ(dialog.getRootList()->getItemCount(), 2u);
        EXPECT_EQ(currentRoot(dialog), c.root);
        EXPECT_EQ(treePath(dialog), c.current);
        EXPECT_EQ(dialog.getPathLine()->getText(), c.current);
    }
}

TEST_F(FenetreRepertoireTest, AnInitialPathThatCannotBeOpenedFails)
{
    bool failed = false;
    FenetreRepertoire dialog(&failed, nullptr, mountPath(0, "/a/missing").c_str(), false, false,
                             "Directory", nullptr, false, nullptr, emptyZone());
    EXPECT_TRUE(failed);
    EXPECT_EQ(treePath(dialog), mountPath(0, "/a"));
    EXPECT_EQ(dialog.getPathLine()->getText(), mountPath(0, "/a"));
}

TEST_F(FenetreRepertoireTest, APathWhoseRootIsNotListedChangesNothing)
{
    const std::string home = hostPath("/home/u");
    FenetreRepertoire dialog(nullptr, nullptr, home.c_str(), false, false, "Directory", nullptr, false,
                             nullptr, emptyZone());
    MemoryDriver* later = makeDriver(kCaseSensitive);
    later->addDirectory("/z");
    ASSERT_EQ(IO_Wrapper::mount(later, false), 1u);

    const std::string laterPath = mountPath(1, "/z");
    EXPECT_TRUE(dialog.setDirectory(laterPath.c_str()));
    EXPECT_EQ(treePath(dialog), home);
    EXPECT_EQ(currentRoot(dialog), kHostRoot);
    EXPECT_EQ(dialog.getRootList()->getItemCount(), 2u);

    dialog.addRoot(mountRoot(1).c_str());
    EXPECT_TRUE(dialog.setDirectory(laterPath.c_str()));
    EXPECT_EQ(treePath(dialog), laterPath);
    EXPECT_EQ(currentRoot(dialog), mountRoot(1));
}

TEST_F(FenetreRepertoireTest, ThePathLineFollowsEachMoveOfTheTree)
{
    bool failed = true;
    FenetreRepertoire dialog(&failed, volume, "/a", false, false, "Directory", "Pick one", false,
                             nullptr, zoneOf(1, 1, 80, 24));
    EXPECT_FALSE(failed);
    EXPECT_EQ(dialog.getRootList(), nullptr);
    EXPECT_STREQ(dialog.getPathLine()->getText(), "/a");
    dialog.draw();
    dialog.takeFocus(kFocusLastFocused);
    ASSERT_TRUE(dialog.giveFocusToChild(dialog.getTree(), kFocusThisOnly));

    struct Step { int32_t key; const char* line; };
    const Step steps[] = {
        { '+', "/a" },         // opens without moving
        { kKeyDown, "/a/x" },
        { kKeyDown, "/b" },
        { kKeyUp, "/a/x" },
        { kKeyUp, "/a" },
        { kKeyUp, "/" },
        { '-', "/" },          // the root stays open
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        Evenement event = keyEvent(step.key);
        dialog.handleEvent(&event);
        EXPECT_STREQ(dialog.getPathLine()->getText(), step.line);
    }

    // The line is changed only when the path is: a text put in it stays
    // through an event that does not move the tree.
    dialog.getPathLine()->setText("kept");
    Evenement still = keyEvent('-');
    dialog.handleEvent(&still);
    EXPECT_STREQ(dialog.getPathLine()->getText(), "kept");
}

// A mounted filesystem's root is entered as its mount name and '/' in every
// build, the host's separator being another on Windows.
TEST_F(FenetreRepertoireTest, EnterOnARootSwitchesTheTree)
{
    FenetreRepertoire dialog(nullptr, nullptr, hostPath("/home/u").c_str(), true, false, "Directory",
                             nullptr, false, nullptr, zoneOf(1, 1, 80, 24));
    dialog.draw();
    dialog.takeFocus(kFocusLastFocused);
    SimpleListe* roots = dialog.getRootList();
    ASSERT_TRUE(dialog.giveFocusToChild(roots, kFocusThisOnly));
    roots->setCurrentItem(1);

    Evenement enter = keyEvent(kKeyEnter);
    dialog.handleEvent(&enter);
    EXPECT_EQ(enter.kind, Evenement::kNone);
    EXPECT_EQ(treePath(dialog), mountPath(0, "/"));
    EXPECT_EQ(dialog.getPathLine()->getText(), mountPath(0, "/"));
    EXPECT_EQ(dialog.getTree()->getDriver(), volume);
    EXPECT_TRUE(dialog.getTree()->enterDirectory("a"));

    // A root the mount layer refuses keeps the tree, after an error box
    // closed by Enter.
    roots->setCurrentItem(0);
    host->faults.failOnce(DriverOp::ChangeDirectory, EACCES);
    input_.add("\r");
    Evenement refused = keyEvent(kKeyEnter);
    dialog.handleEvent(&refused);
    EXPECT_EQ(treePath(dialog), mountPath(0, "/a"));
    EXPECT_EQ(dialog.getTree()->getDriver(), volume);
}

}  // namespace
