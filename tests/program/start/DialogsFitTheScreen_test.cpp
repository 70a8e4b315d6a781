// What a user sees at 80 x 25 in either language: every message of the
// message tables in a question box shows every word whole and keeps a
// blank column at each side of the screen (the dialog's own margins), every
// help text shows every line whole, and the action menu shows each of its
// rows whole, without scroll bars.
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Language.h"
#include "foundation/StringArray.h"
#include "program/base/ProgramHelpTexts.h"
#include "program/base/ProgramMessages.h"
#include "program/run/ActionMenu.h"
#include "support/TextInterfaceScreen.h"
#include "tui/widgets/MessageBoxes.h"

namespace {

struct TablePair
{
    const char* table;
    const char* english;
    const char* french;
};

// Every pair of the tables whose texts dialogs show (the help texts show
// in a scrolling view of their own).
#define MESSAGE(id, english, french) { TABLE, english, french },
const TablePair kPairs[] = {
#define TABLE "program"
#include "program/base/ProgramMessages.def"
#include "program/boot/BootRepairMessages.def"
#undef TABLE
#define TABLE "foundation"
#include "foundation/FoundationMessages.def"
#undef TABLE
#define TABLE "imaging"
#include "imaging/backup/BackupMessages.def"
#include "imaging/io/IoMessages.def"
#include "imaging/streams/StreamMessages.def"
#include "imaging/supports/SupportMessages.def"
#undef TABLE
#define TABLE "filesystems"
#include "filesystems/driver/DriverMessages.def"
#include "filesystems/ext2/Ext2Messages.def"
#include "filesystems/ext2/Ext2StreamMessages.def"
#include "filesystems/fat/FatMessages.def"
#include "filesystems/fat/FatStreamMessages.def"
#include "filesystems/ntfs/NtfsMessages.def"
#include "filesystems/ntfs/NtfsStreamMessages.def"
#undef TABLE
#define TABLE "linux"
#include "linux/LinuxMessages.def"
#undef TABLE
#define TABLE "tui"
#include "tui/editor/EditorMessages.def"
#include "tui/editor/HexViewMessages.def"
#include "interface/ChoiceMessages.def"
#include "interface/FileChoiceMessages.def"
#include "interface/TextInterfaceMessages.def"
#include "tui/widgets/DialogMessages.def"
#include "tui/widgets/ProgressMessages.def"
#undef TABLE
#define TABLE "explore"
#include "explore/files/CopyDialogMessages.def"
#include "explore/files/FileMessages.def"
#include "explore/files/FileViewMessages.def"
#include "explore/windows/ExplorerMessages.def"
#include "explore/windows/WindowMessages.def"
#include "explore/script/ExploreMessages.def"
#undef TABLE
};
#undef MESSAGE

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Whether needle's words come one after the other among haystack's.
bool runsThrough(const std::vector<std::string>& haystack, const std::vector<std::string>& needle)
{
    if (needle.empty())
        return true;
    for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        size_t i = 0;
        while (i < needle.size() && haystack[start + i] == needle[i])
            ++i;
        if (i == needle.size())
            return true;
    }
    return false;
}

class DialogsFitTheScreen : public TextInterfaceScreenTest
{
protected:
    void SetUp() override
    {
        TextInterfaceScreenTest::SetUp();
        // Accented letters take one column, as on a terminal of the locale.
        setWideScreen(true);
    }
    void TearDown() override
    {
        setWideScreen(false);
        setLanguage(kLanguageEnglish);
        TextInterfaceScreenTest::TearDown();
    }

    // The screen as the first key of a modal run finds it.
    template <typename Run>
    std::vector<std::string> rowsWhile(Run run, const char* keys)
    {
        std::vector<std::string> rows;
        input_.watch([&](int) {
            if (rows.empty())
                for (int y = 1; y <= cells_.lines(); ++y)
                    rows.push_back(rawLine(y));
        });
        input_.add(keys);
        input_.addPause();
        run();
        input_.watch(nullptr);
        return rows;
    }

    std::string rawLine(int y)
    {
        char text[128];
        cells_.lineText(y, text, sizeof(text));
        return text;
    }
};

const int kLanguages[] = { kLanguageEnglish, kLanguageFrench };

TEST_F(DialogsFitTheScreen, EveryMessageShowsWholeWordsWithinTheSideColumns)
{
    // A box of more lines than the screen has scrolls nothing: those are
    // not dialog texts.
    const size_t kMostLines = 18;
    size_t checked = 0;
    for (const TablePair& pair : kPairs) {
        for (int language : kLanguages) {
            const char* text = language == kLanguageEnglish ? pair.english : pair.french;
            std::string message(text);
            if ((size_t)std::count(message.begin(), message.end(), '\n') >= kMostLines)
                continue;
            SCOPED_TRACE(std::string(pair.table) + ": " + message);
            setLanguage(language);
            std::vector<std::string> rows =
                rowsWhile([&] { askQuestion("Confirmation", text, nullptr, false); }, "\x1b");
            ASSERT_EQ(25u, rows.size());
            std::vector<std::string> shown;
            for (int y = 2; y <= 24; ++y) {
                const std::string& row = rows[y - 1];
                EXPECT_EQ(' ', row[0]) << "row " << y << ": " << row;
                EXPECT_EQ(' ', row[79]) << "row " << y << ": " << row;
                for (const std::string& word : wordsOf(row))
                    shown.push_back(word);
            }
            EXPECT_TRUE(runsThrough(shown, wordsOf(message)));
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000u);
}

// The help texts of the full-screen windows, each as its twins, with the
// explorer's among the interface's messages, and the explorer scripts'
// help, which their output shows in the same window.
#define MESSAGE(id, english, french) { TABLE, english, french },
const TablePair kHelpPairs[] = {
#define TABLE "help"
#include "explore/files/FileViewHelpTexts.def"
#include "explore/script/ExploreHelpTexts.def"
#include "imaging/streams/StreamHelpTexts.def"
#include "imaging/supports/SupportHelpTexts.def"
#include "linux/MountHelpTexts.def"
#include "program/boot/BootRepairHelpTexts.def"
#include "program/base/ProgramHelpTexts.def"
#include "interface/TextInterfaceMessages.def"
#include "windows/MountHelpTexts.def"
#undef TABLE
};
#undef MESSAGE

// Every line of every help text, in either language, shows whole in the
// help window, paged through to its end: the window does not wrap, and a
// line wider than it can show beside its scroll bar is cut at its edge
// (the English explorer help lost the ends of four lines so).
TEST_F(DialogsFitTheScreen, EveryHelpTextShowsEveryLineWhole)
{
    size_t checked = 0;
    for (const TablePair& pair : kHelpPairs) {
        for (int language : kLanguages) {
            const char* text = language == kLanguageEnglish ? pair.english : pair.french;
            SCOPED_TRACE(text);
            setLanguage(language);
            std::string help(text);
            size_t pages = (size_t)std::count(help.begin(), help.end(), '\n') / 10 + 1;
            std::vector<std::string> rows;
            input_.watch([&](int) {
                for (int y = 1; y <= cells_.lines(); ++y)
                    rows.push_back(rawLine(y));
            });
            for (size_t page = 0; page < pages; ++page)
                input_.addKeyCode(kKeyPageDown);
            input_.add("\r");
            input_.addPause();
            ui_->showHelp(text);
            input_.watch(nullptr);
            std::istringstream lines(help);
            std::string line;
            while (std::getline(lines, line)) {
                line.erase(line.find_last_not_of(' ') + 1);
                bool whole = false;
                for (const std::string& row : rows)
                    whole = whole || row.find(line) != std::string::npos;
                EXPECT_TRUE(whole) << line;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 100u);
}

TEST_F(DialogsFitTheScreen, TheActionMenuShowsEveryRowWhole)
{
    for (int language : kLanguages) {
        SCOPED_TRACE(language);
        setLanguage(language);
        int actions[32];
        size_t count = shownMenuActions(nullptr, nullptr, nullptr, nullptr, actions);
        StringArray lines;
        for (size_t i = 0; i < count; ++i)
            lines.add(actionMenuText(actions[i]));
        std::vector<std::string> rows = rowsWhile(
            [&] {
                ui_->openListChoice(messageText(msgMenuTitle), messageText(msgMenuQuestion), lines, false, false,
                                    messageText(helpActionMenu));
                ui_->getListChoice(nullptr, nullptr);
                ui_->closeListChoice();
            },
            "\r");
        ASSERT_EQ(25u, rows.size());
        for (size_t i = 0; i < count; ++i) {
            std::string item = actionMenuText(actions[i]);
            bool whole = false;
            for (const std::string& row : rows) {
                size_t first = row.find_first_not_of(' ');
                size_t last = row.find_last_not_of(' ');
                whole = whole || (first != std::string::npos && row.substr(first, last - first + 1) == item);
            }
            EXPECT_TRUE(whole) << item;
        }
    }
}

}  // namespace
