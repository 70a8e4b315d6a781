// The copy and remove dialog: its lines for a copy and for a removal, the
// counters, long paths cut to the width, Escape while it runs and the end
// state with Ok alone.
#include "explore/files/FenetreCpRm.h"

#include <string>

#include "support/ToolkitScreen.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/widgets/LigneAvancement.h"
#include "tui/widgets/ListErrors.h"

namespace {

// Runs on the toolkit's test screen. shows, line, screenText, commandOfKey and focusedButton come
// from ToolkitScreenTest.
class FenetreCpRmTest : public ToolkitScreenTest
{
protected:
    // The dialog in the whole screen, drawn and focused.
    static FenetreCpRm* open(bool copy)
    {
        // The dialog covers the whole screen zone. The caller owns it and must delete it.
        FenetreCpRm* dialog = new FenetreCpRm(copy, getScreenZone());
        dialog->draw();
        dialog->takeFocus(kFocusLastFocused);
        return dialog;
    }
    // The screen line holding text, or 0.
    int lineWith(const std::string& text)
    {
        // Only rows 1 to 24 are searched, top down, so the first matching row wins.
        for (int y = 1; y <= 24; ++y)
            if (line(y).find(text) != std::string::npos)
                return y;
        return 0;
    }
};

TEST_F(FenetreCpRmTest, CopyCountsFilesAndDirectoriesAsTheyAreAnnouncedAndDone)
{
    FenetreCpRm* dialog = open(true);
    EXPECT_TRUE(shows("Copying file"));
    EXPECT_TRUE(shows("Files: 0/0 - Directories: 0/0"));
    EXPECT_TRUE(shows("Errors list: 0"));
    ASSERT_NE(nullptr, dialog->getProgressBar());
    // A copy dialog has six children. The removal dialog below has four, because it has no bar and
    // no destination line.
    EXPECT_EQ(6u, dialog->getChildCount());    // five objects and the buttons

    dialog->setCurrentEntry("/data/a.txt", "//0/a.txt");
    EXPECT_TRUE(shows("/data/a.txt"));
    EXPECT_TRUE(shows("//0/a.txt"));
    // addFilesToTotal(2) and countDirectoryFound() raise the totals. The two countFileDone calls
    // and the one countDirectoryDone raise the done counts, giving Files 2/2 and Directories 1/1.
    dialog->addFilesToTotal(2);
    dialog->countDirectoryFound();
    dialog->countFileDone();
    dialog->countFileDone();
    dialog->countDirectoryDone();
    EXPECT_TRUE(shows("Files: 2/2 - Directories: 1/1"));

    // A new entry starts the file's bar again.
    dialog->getProgressBar()->setTotal(100);
    dialog->getProgressBar()->setDone(50);
    dialog->setCurrentEntry("/data/b.txt", "//0/b.txt");
    // Before the new entry the bar stood at 50 of 100. setCurrentEntry put its total back to 0.
    EXPECT_EQ(0u, dialog->getProgressBar()->getTotal());
    delete dialog;
}

TEST_F(FenetreCpRmTest, RemovalHasNoBarAndNoDestination)
{
    FenetreCpRm* dialog = open(false);
    EXPECT_TRUE(shows("Removing file"));
    // Without a bar, getProgressBar gives null.
    EXPECT_EQ(nullptr, dialog->getProgressBar());
    EXPECT_EQ(4u, dialog->getChildCount());    // three objects and the buttons
    dialog->setCurrentEntry("/data/old.txt", "ignored");
    EXPECT_TRUE(shows("/data/old.txt"));
    // In a removal the destination argument is never drawn.
    EXPECT_FALSE(shows("ignored"));
    delete dialog;
}

TEST_F(FenetreCpRmTest, LongPathsShowTheirStartAndEndWithinTheWidth)
{
    FenetreCpRm* dialog = open(true);
    // The path is 11 + 150 + 18 = 179 characters, wider than the dialog, so it must be cut.
    std::string path = "/home/user/" + std::string(150, 'd') + "/the-file-name.bin";
    dialog->setCurrentEntry(path.c_str(), "//0/short");
    int row = lineWith("/home/user/");
    ASSERT_NE(0, row) << screenText();
    std::string shown = line(row);
    EXPECT_NE(std::string::npos, shown.find("..."));
    EXPECT_NE(std::string::npos, shown.find("the-file-name.bin"));
    ZoneEcran zone = dialog->getZone();
    // The row keeps the path's start and its file name around "...", and it must end within the
    // dialog's right edge x2.
    EXPECT_LE((int)shown.size(), zone.x2);
    delete dialog;
}

TEST_F(FenetreCpRmTest, EndStateSaysWhetherTheOperationEndedAndLeavesOkAlone)
{
    // Each row gives the operation kind, whether it was cancelled, and the text the ended dialog
    // must show.
    static const struct {
        bool copy;
        bool cancelled;
        const char* text;
    } cases[] = {
        { true, false, "Copying has ended." },
        { true, true, "Copying does not have ended." },
        { false, false, "Removing has ended." },
        { false, true, "Removing does not have ended." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FenetreCpRm* dialog = open(c.copy);
        dialog->setCurrentEntry("/data/a.txt", "//0/a.txt");
        // While the operation runs, Escape yields command 4.
        EXPECT_EQ(4, commandOfKey(*dialog, kKeyEscape));

        // After setEnded, the destination line is gone and Ok alone has the focus. Escape then
        // yields 0 and Enter yields 3.
        dialog->setEnded(c.cancelled);
        EXPECT_TRUE(shows(c.text));
        EXPECT_FALSE(shows("//0/a.txt"));
        EXPECT_EQ("Ok", focusedButton());
        EXPECT_EQ(0, commandOfKey(*dialog, kKeyEscape));
        EXPECT_EQ(3, commandOfKey(*dialog, kKeyEnter));
        delete dialog;
    }
}

}  // namespace
