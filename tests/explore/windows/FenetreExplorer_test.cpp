// Tests of the explorer window over in-memory drivers: the buttons a
// driver's capabilities allow, where Delete acts, the row selected after
// each refill, sorting, selecting by name, and walking into and out of
// directories.
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExplorerWindowTest.h"
#include "explore/script/DirListing.h"
#include "explore/windows/FenetreExplorer.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/Texte.h"

namespace {

TEST_F(FenetreExplorerTest, ButtonsAndTheDeleteKeyFollowTheDriversCapabilities)
{
    struct Case {
        const char* name;
        unsigned capabilities;
        bool add, makeDirectory, remove;
    };
    // kCaseSensitive has every capability bit except directory identifiers and case ignoring, so
    // it is fully writable.
    const unsigned writable = kCaseSensitive;
    // Modify or rewrite alone is enough for Add, but not for making directories or removing.
    const Case cases[] = {
        { "writable", writable, true, true, true },
        { "read-only", kCapRead | kCapFilesystem, false, false, false },
        { "no removal", writable & ~(unsigned)kCapRemove, true, true, false },
        { "no directories made", writable & ~(unsigned)kCapMakeDirectory, true, false, true },
        { "modify only", kCapRead | kCapModify, true, false, false },
        { "rewrite only", kCapRead | kCapRewrite, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        MemoryDriver* volume = makeVolume(c.capabilities);
        FenetreExplorer* window = makeExplorer(volume);
        window->draw();
        focusTable(*window);
        // shows looks for the button label on the drawn screen.
        EXPECT_EQ(shows("1 help"), true);
        EXPECT_EQ(shows("7 add"), c.add);
        EXPECT_EQ(shows("8 mkdir"), c.makeDirectory);
        EXPECT_EQ(shows("9 del"), c.remove);

        // F7, F8, F9, Delete and Backspace are sent to the table in that order. Each runs its
        // callback only where its button is allowed; Delete and Backspace both act as F9.
        const int32_t keys[] = { kKeyF0 + 7, kKeyF0 + 8, kKeyF0 + 9, kKeyDelete, kKeyBackspace };
        for (int32_t key : keys) {
            Evenement event = keyEvent(key);
            window->handleEvent(&event);
        }
        std::vector<int> expected;
        if (c.add)
            expected.push_back(FenetreExplorer::kCommandAdd);
        if (c.makeDirectory)
            expected.push_back(FenetreExplorer::kCommandMakeDirectory);
        if (c.remove) {
            expected.push_back(FenetreExplorer::kCommandDelete);  // F9
            expected.push_back(FenetreExplorer::kCommandDelete);  // Delete
            expected.push_back(FenetreExplorer::kCommandDelete);  // Backspace
        }
        EXPECT_EQ(calls, expected);
        // The window is deleted after each case; each case's volume is released by TearDown.
        delete window;
    }
}

TEST_F(FenetreExplorerTest, FunctionKeysRunTheirCallbacksAndF10EndsTheLoop)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    window->takeFocus(kFocusLastFocused);
    // F1, F4, F5 and F6 give help, view, edit and copy, and each key's event is cleared.
    const int functionKeys[] = { 1, 4, 5, 6 };
    for (int n : functionKeys) {
        Evenement event = keyEvent(kKeyF0 + n);
        window->handleEvent(&event);
        EXPECT_EQ(event.kind, Evenement::kNone) << "F" << n;
    }
    EXPECT_EQ(calls, (std::vector<int>{ FenetreExplorer::kCommandHelp, FenetreExplorer::kCommandView,
                                        FenetreExplorer::kCommandEdit, FenetreExplorer::kCommandCopy }));
    // F10 is checked through the command it maps to rather than sent.
    EXPECT_EQ(commandOfKey(*window, kKeyF0 + 10), FenetreExplorer::kCommandQuit);
    delete window;
}

TEST_F(FenetreExplorerTest, DeleteInTheTreeDoesNothingAndInTheTableRunsTheDeleteCallback)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    window->takeFocus(kFocusLastFocused);
    // A new window given the focus puts it on the tree.
    ASSERT_TRUE(window->getTree()->hasFocus());
    for (int32_t key : { kKeyDelete, kKeyBackspace }) {
        Evenement event = keyEvent(key);
        window->handleEvent(&event);
        // In the tree both keys are used up without running any callback.
        EXPECT_EQ(event.kind, Evenement::kNone);
    }
    EXPECT_TRUE(calls.empty());

    focusTable(*window);
    Evenement event = keyEvent(kKeyDelete);
    window->handleEvent(&event);
    EXPECT_EQ(calls, std::vector<int>{ FenetreExplorer::kCommandDelete });
    delete window;
}

TEST_F(FenetreExplorerTest, EachRefillSelectsExactlyTheFirstRow)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    // Directories sort by name among the files: a.dat b.txt c.TXT sub zdir.
    EXPECT_EQ(column(*window, kRowName), (std::vector<std::string>{ "a", "b", "c", "sub", "zdir" }));
    // The first fill selects row 0 alone; the counter reads selected rows over rows.
    EXPECT_EQ(selectedRows(*window), std::vector<unsigned long>{ 0 });
    EXPECT_STREQ(window->getCounter()->getText(), "1/5");

    // "*" selects all five rows.
    window->selectByPattern("*", false, false);
    EXPECT_STREQ(window->getCounter()->getText(), "5/5");

    struct Step { const char* name; std::function<void()> refill; };
    const Step steps[] = {
        { "reload", [&] { window->reloadFiles(); } },
        { "sort order", [&] { window->setSortOrder(kSortExtension); } },
        { "go to path", [&] { window->goToPath("/"); } },
    };
    // Every refill starts from all rows selected, then must leave only row 0 selected with the
    // cursor of the first column on it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window->selectByPattern("*", false, false);
        step.refill();
        EXPECT_EQ(selectedRows(*window), std::vector<unsigned long>{ 0 });
        EXPECT_EQ(window->getFilesTable()->getColumnList(0)->getCurrentIndex(), 0u);
        EXPECT_STREQ(window->getCounter()->getText(), "1/5");
    }
    delete window;
}

TEST_F(FenetreExplorerTest, SortingBySizePutsFilesBySizeBeforeTaggedRows)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    window->takeFocus(kFocusLastFocused);
    // The sort dialog opens on the present order: two steps down is by size.
    input_.addKeyCode(kKeyDown);
    // Enter follows the two downs; the keys are queued first because the dialog reads them inside
    // handleEvent, and input_.empty() below shows it read them all.
    input_.addKeyCode(kKeyDown);
    input_.add("\r");
    Evenement event = keyEvent(kKeyF0 + 2);
    window->handleEvent(&event);
    EXPECT_TRUE(input_.empty());
    EXPECT_EQ(window->getSortOrder(), kSortSize);
    // Files by size (c 1, b 5, a 7), then the directories by name.
    EXPECT_EQ(column(*window, kRowName), (std::vector<std::string>{ "c", "b", "a", "sub", "zdir" }));
    std::vector<std::string> sizes = column(*window, kRowSize);
    // Sizes are right-aligned in ten characters; directories show "<DIR>" instead.
    EXPECT_EQ(sizes[0], "         1");
    EXPECT_EQ(sizes[2], "         7");
    EXPECT_EQ(sizes[3], "<DIR>");
    EXPECT_EQ(selectedRows(*window), std::vector<unsigned long>{ 0 });

    // Escape leaves the order as it is.
    input_.add("\x1b");
    // Escape is queued for a second sort dialog opened by F2.
    input_.addPause();
    Evenement again = keyEvent(kKeyF0 + 2);
    window->handleEvent(&again);
    // The order is still by size.
    EXPECT_EQ(window->getSortOrder(), kSortSize);
    delete window;
}

TEST_F(FenetreExplorerTest, SortingByDateShowsDatesAndOrdersEqualTimesByName)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    // setSortOrder refills the table without a draw.
    window->setSortOrder(kSortDate);
    // Every entry has the same time, so the order falls back to the names.
    EXPECT_EQ(column(*window, kRowName), (std::vector<std::string>{ "a", "b", "c", "sub", "zdir" }));
    // Every entry of the memory volume was changed at 1000000000 UTC.
    for (const std::string& date : column(*window, kRowDate))
        EXPECT_EQ(date, "09/09/01 01:46");
    // The window is deleted here; the volume goes in TearDown.
    delete window;
}

TEST_F(FenetreExplorerTest, TheSelectDialogSelectsByNameIgnoringCaseAtFirst)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    window->takeFocus(kFocusLastFocused);
    // The first dialog of the run ignores case and does not concatenate.
    input_.add("*.txt\r");
    // F3 opens the select dialog, which reads the queued pattern and Enter.
    Evenement event = keyEvent(kKeyF0 + 3);
    window->handleEvent(&event);
    EXPECT_TRUE(input_.empty());
    // Rows 1 and 2 are b.txt and c.TXT: the first dialog ignores case.
    EXPECT_EQ(selectedRows(*window), (std::vector<unsigned long>{ 1, 2 }));
    EXPECT_STREQ(window->getCounter()->getText(), "2/5");
    // The new counter is drawn on the screen as well.
    EXPECT_TRUE(shows("2/5"));
    delete window;
}

TEST_F(FenetreExplorerTest, SelectingByPatternReplacesOrExtendsTheSelection)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    struct Case {
        const char* pattern;
        bool ignoreCase, concatenate;
        std::vector<unsigned long> rows;
    };
    // fillFiles before each case selects row 0 alone, which is why extending with "z*" keeps row 0
    // and why "nothing" extended leaves {0}. Matched case-sensitively, "*.txt" finds only b.txt
    // (row 1).
    const Case cases[] = {
        { "*.txt", false, false, { 1 } },
        { "*.txt", true, false, { 1, 2 } },
        { "z*", false, true, { 0, 4 } },       // row 0 was selected by the refill
        { "nothing", false, false, {} },
        { "nothing", false, true, { 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        window->fillFiles();
        window->selectByPattern(c.pattern, c.ignoreCase, c.concatenate);
        EXPECT_EQ(selectedRows(*window), c.rows);
    }
    delete window;
}

TEST_F(FenetreExplorerTest, EnterInTheTableEntersADirectoryOrEditsAFile)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    focusTable(*window);

    // a.dat is a file, so choosing it runs the edit callback and clears the event.
    window->selectByPattern("a.dat", false, false);
    Evenement edit = commandEvent(FenetreExplorer::kCommandFileChosen);
    window->handleEvent(&edit);
    EXPECT_EQ(edit.kind, Evenement::kNone);
    EXPECT_EQ(calls, std::vector<int>{ FenetreExplorer::kCommandEdit });

    // Two rows: nothing at all.
    window->selectByPattern("*.*", false, false);
    // "*.*" selects the three files: with more than one row chosen, nothing runs and the directory
    // is unchanged.
    Evenement two = commandEvent(FenetreExplorer::kCommandFileChosen);
    window->handleEvent(&two);
    EXPECT_EQ(two.kind, Evenement::kNone);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(shownDirectory(*window), "/");

    // sub is a directory, so choosing it enters it: the path line and table follow, and the
    // counter reads 1/1.
    window->selectByPattern("sub", false, false);
    Evenement enter = commandEvent(FenetreExplorer::kCommandFileChosen);
    window->handleEvent(&enter);
    EXPECT_EQ(shownDirectory(*window), "/sub");
    EXPECT_STREQ(window->getPathLine()->getText(), "/sub");
    EXPECT_EQ(column(*window, kRowName), std::vector<std::string>{ "deeper" });
    EXPECT_STREQ(window->getCounter()->getText(), "1/1");
    delete window;
}

TEST_F(FenetreExplorerTest, TheTreeShowsItsDirectoryOnlyOnEnterAndComesBackWhenLeft)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    window->takeFocus(kFocusLastFocused);
    ASSERT_TRUE(window->getTree()->hasFocus());

    Evenement down = keyEvent(kKeyDown);
    window->handleEvent(&down);  // on "sub", not shown yet
    EXPECT_EQ(window->getTree()->getCurrentIndex(), 1u);
    // Moving in the tree only moves its cursor: the shown item and the path line stay on the root.
    EXPECT_EQ(window->getTree()->getShownIndex(), 0u);
    EXPECT_STREQ(window->getPathLine()->getText(), "/");

    // Leaving the tree brings its cursor back to the shown directory.
    focusTable(*window);
    // Giving the focus to the table brings the tree's cursor back to the shown item, 0.
    EXPECT_EQ(window->getTree()->getCurrentIndex(), 0u);

    // Back in the tree, Down then Space shows the item under the cursor, sub.
    ASSERT_TRUE(window->giveFocusToChild(window->getTree(), kFocusThisOnly));
    Evenement again = keyEvent(kKeyDown);
    window->handleEvent(&again);
    Evenement space = keyEvent(kKeySpace);
    window->handleEvent(&space);
    EXPECT_EQ(space.kind, Evenement::kNone);
    EXPECT_EQ(shownDirectory(*window), "/sub");
    EXPECT_STREQ(window->getPathLine()->getText(), "/sub");

    // Closing the root's branch takes the shown directory out of the tree:
    // the table follows the tree up to the root.
    Evenement up = keyEvent(kKeyUp);
    // Up goes back to the root before the tree is closed and emptied.
    window->handleEvent(&up);
    window->getTree()->collapseCurrent();
    window->getTree()->setItems(0, nullptr);
    // With no items in the tree, the table has no rows either.
    EXPECT_EQ(window->getFilesTable()->getRowCount(), 0u);
    delete window;
}

TEST_F(FenetreExplorerTest, APathTypedInThePathLineIsJoinedToTheShownDirectory)
{
    FenetreExplorer* window = makeExplorer(makeVolume(kCaseSensitive));
    window->draw();
    window->takeFocus(kFocusLastFocused);
    struct Case { const char* typed; const char* shown; };
    const Case cases[] = {
        { "sub", "/sub" },
        { "deeper", "/sub/deeper" },
        { "/zdir", "/zdir" },
    };
    // Relative names are joined to the shown directory and a leading "/" starts from the root; the
    // focus stays on the path line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window->getPathLine()->setText(c.typed);
        Evenement event = commandEvent(FenetreExplorer::kCommandPathEntered);
        window->handleEvent(&event);
        EXPECT_EQ(event.kind, Evenement::kNone);
        EXPECT_EQ(shownDirectory(*window), c.shown);
        EXPECT_TRUE(window->getPathLine()->hasFocus());
    }

    // A path that cannot be reached shows the error and the deepest
    // directory the tree got to.
    window->getPathLine()->setText("/sub/missing");
    // The queued Enter closes the error box that the unreachable path opens.
    input_.add("\r");  // closes the error box
    Evenement missing = commandEvent(FenetreExplorer::kCommandPathEntered);
    window->handleEvent(&missing);
    EXPECT_TRUE(input_.empty());
    // The window shows /sub, the deepest directory reached on the way to /sub/missing.
    EXPECT_EQ(shownDirectory(*window), "/sub");
    delete window;
}

TEST_F(FenetreExplorerTest, SelectedNamesAndTypesComeFromTheRows)
{
    MemoryDriver* volume = makeVolume(kCaseSensitive);
    // Names with a leading dot or a trailing dot check how the extension column splits names.
    volume->addFile("/.profile", "x");
    volume->addFile("/ends.", "x");
    FenetreExplorer* window = makeExplorer(volume);
    window->selectByPattern("*", false, false);
    StringArray names = window->getSelectedFileNames();
    std::vector<std::string> got;
    for (size_t i = 0; i < names.getSize(); ++i)
        got.push_back(names[i]);
    // All seven names come back whole, in the table's order.
    EXPECT_EQ(got, (std::vector<std::string>{ ".profile", "a.dat", "b.txt", "c.TXT", "ends.", "sub", "zdir" }));
    BasicArray<IO_DirEntry::T_FileType, IO_DirEntry::T_FileType const> types = window->getSelectedFileTypes();
    ASSERT_EQ(types.getSize(), 7u);
    // Row 0 is ".profile", a regular file; row 5 is sub, a directory.
    EXPECT_EQ(types[0], IO_DirEntry::kFileRegular);
    EXPECT_EQ(types[5], IO_DirEntry::kFileDirectory);
    // Neither a leading dot nor a trailing dot gives an extension, and directories have none.
    EXPECT_EQ(column(*window, kRowExtension),
              (std::vector<std::string>{ "", "dat", "txt", "TXT", "", "", "" }));
    delete window;
}

TEST_F(FenetreExplorerTest, AnUnreadableRootFailsTheConstruction)
{
    FaultInjectingDriver* volume = withFaults(makeVolume(kCaseSensitive));
    // Every OpenDirectory fails with EIO, so the root can never be read.
    volume->faults.failAlways(DriverOp::OpenDirectory, EIO);
    bool failed = false;
    FenetreExplorer* window = makeExplorer(volume, &failed);
    EXPECT_TRUE(failed);
    // The window is still built and can be deleted, with an empty table.
    EXPECT_EQ(window->getFilesTable()->getRowCount(), 0u);
    delete window;
}

TEST_F(FenetreExplorerTest, AListingCutShortKeepsTheRowsReadAndSaysSo)
{
    FaultInjectingDriver* volume = withFaults(makeVolume(kCaseSensitive));
    FenetreExplorer* window = makeExplorer(volume);
    window->draw();
    std::string boxScreen;
    // The watch callback copies the screen as the input is read, so the error box can still be
    // checked after the Enter has closed it.
    input_.watch([&](int) { boxScreen = screenText(); });
    input_.add("\r");  // closes the error box
    // The third argument 2 lets two NextEntry calls pass before the EIO, so the listing stops
    // after two entries.
    volume->faults.failOnce(DriverOp::NextEntry, EIO, 2);
    // Setting the sort order refills the table, and the refill meets the planned fault.
    window->setSortOrder(kSortName);
    EXPECT_TRUE(input_.empty());
    EXPECT_NE(boxScreen.find("is not fully analyzed"), std::string::npos) << boxScreen;
    // The two entries read before the fault stay in the table.
    EXPECT_EQ(window->getFilesTable()->getRowCount(), 2u);
    EXPECT_STREQ(window->getPathLine()->getText(), "/");
    // The refill still selects row 0 alone, out of the two rows kept.
    EXPECT_STREQ(window->getCounter()->getText(), "1/2");
    delete window;
}

}  // namespace
