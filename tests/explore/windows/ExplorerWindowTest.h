// ExplorerWindowTest.h -- the fixture of the explorer window tests: the
// callbacks that record which ran, the window over a driver, readers of
// its table and path, and volumes of files and directories in memory.
#ifndef TARVELKIT_TESTS_EXPLORE_WINDOWS_EXPLORER_WINDOW_TEST_H
#define TARVELKIT_TESTS_EXPLORE_WINDOWS_EXPLORER_WINDOW_TEST_H

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChooserScreenTest.h"
#include "explore/windows/FenetreExplorer.h"
#include "foundation/Clock.h"
#include "tui/widgets/ArrayMultiListe.h"

// Which callbacks ran, in order, by their command numbers.
inline std::vector<int> calls;

// Each callback appends its own command number to the shared calls, so a test can check which ran
// and in what order; SetUp clears it.
inline void onHelp(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandHelp); }
inline void onView(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandView); }
inline void onEdit(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandEdit); }
inline void onCopy(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandCopy); }
inline void onAdd(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandAdd); }
inline void onMakeDirectory(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandMakeDirectory); }
inline void onDelete(FenetreExplorer*) { calls.push_back(FenetreExplorer::kCommandDelete); }

// Every button is requested; which ones appear is left to the driver's capabilities. The caller
// owns the window and deletes it.
inline FenetreExplorer* makeExplorer(IO_Driver* driver, bool* failed = nullptr)
{
    return new FenetreExplorer(driver, FenetreExplorer::kAllButtons, onHelp, onView, onEdit, onCopy, onAdd,
                               onMakeDirectory, onDelete, zoneOf(1, 1, 80, 24), failed);
}

// The path returned by getCurrentDirectory is freed here; a null path reads as "(null)".
inline std::string shownDirectory(FenetreExplorer& window)
{
    char* path = window.getCurrentDirectory();
    std::string text = path != nullptr ? path : "(null)";
    free(path);
    return text;
}

// index picks the column (kRowName, kRowSize and so on); one cell per row, top to bottom.
inline std::vector<std::string> column(FenetreExplorer& window, size_t index)
{
    std::vector<std::string> cells;
    ArrayMultiListe* table = window.getFilesTable();
    for (size_t row = 0; row < table->getRowCount(); ++row)
        cells.push_back(table->getCell(index, row));
    return cells;
}

inline std::vector<unsigned long> selectedRows(FenetreExplorer& window)
{
    // Copies the table's selected row indexes into a vector the tests can compare.
    BasicArray<unsigned long, unsigned long const> rows = window.getFilesTable()->getSelectedRows();
    return std::vector<unsigned long>(rows.getItems(), rows.getItems() + rows.getSize());
}

// An event carrying a command, as the window's own controls send it.
inline Evenement commandEvent(int32_t command)
{
    Evenement event;
    event.setCommand(command);
    return event;
}

inline void focusTable(FenetreExplorer& window)
{
    window.takeFocus(kFocusLastFocused);
    // A failed assertion here ends only this helper, not the calling test.
    ASSERT_TRUE(window.giveFocusToChild(window.getFilesTable(), kFocusLastFocused));
}

class FenetreExplorerTest : public ChooserScreenTest
{
protected:
    void SetUp() override
    {
        ChooserScreenTest::SetUp();
        calls.clear();
        // The local time offset is set to 0 so dates are shown in UTC; TearDown puts back the
        // former offset.
        formerOffset = getLocalTimeOffset();
        setLocalTimeOffset(0);
    }
    void TearDown() override
    {
        setLocalTimeOffset(formerOffset);
        ChooserScreenTest::TearDown();
    }

    // A volume of the given capabilities holding three files of distinct
    // sizes and two directories.
    MemoryDriver* makeVolume(unsigned capabilities)
    {
        // The contents are 5, 7 and 1 bytes long, so sorting by size gives c, b, a.
        MemoryDriver* volume = makeDriver(capabilities);
        volume->addFile("/b.txt", "12345");
        volume->addFile("/a.dat", "1234567");
        volume->addFile("/c.TXT", "1");
        volume->addDirectory("/sub/deeper");
        volume->addDirectory("/zdir");
        return volume;
    }

    int32_t formerOffset = 0;
};

#endif
