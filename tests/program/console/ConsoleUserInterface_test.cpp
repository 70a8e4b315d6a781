// The line-mode interface driven like a user at a terminal: each case runs
// dialogs in a child on a pseudo-terminal, types keys when the prompt is
// there and compares every byte printed and the values returned. Other
// cases run with standard input at its end, as batch runs do.
#include "program/console/ConsoleUserInterface.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/CrashHandlers.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Screen.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/Flux.h"
#include "imaging/io/IO_Standard.h"
#include "program/base/ProgramMessages.h"
#include "support/ChildProcess.h"
#include "support/MemoryDriver.h"
#include "support/ProgressStream.h"
#include "support/PtySession.h"
#include "support/TestPaths.h"

namespace {

// One exchange: wait until the screen shows expect (when not null), then
// type keys. Keys that print nothing are followed by a wait until the
// child has taken them, so the next keys are not read as part of them.
struct Step
{
    // When null, the keys are sent at once, without waiting for any screen text.
    const char* expect;
    // Raw bytes as a terminal sends them: "\r" for Return, "\x1b" for Escape, "\x1bOP" for F1,
    // "\x7f" for Backspace, "\x10" and "\x0e" for Ctrl-P and Ctrl-N.
    const char* keys;
    bool silent;
};

// One scripted dialog: the body runs in the child against a fresh interface, the steps drive it
// from outside, and screen is the exact text expected after the banner.
struct DialogCase
{
    // Passed to SCOPED_TRACE so a failure names the case.
    const char* name;
    // Called with the interface startInterface made; it prints its results with printResult so the
    // expected screen can check returned values.
    std::function<void(ConsoleUserInterface&)> body;
    std::vector<Step> steps;
    std::string screen;   // everything after the banner, line ends as "\n"
};

// The text the child prints before any dialog; playCase waits for its first 20 characters before
// the first step and compares it whole at the end.
std::string banner()
{
    return std::string(programBanner()) + "\n"
           + messageText(msgConsoleNotice) + "\n\n";
}

// Crash handlers go in before the interface exists; the global is set because callbacks such as
// the mount lambda of the file-choice case reach the interface only through currentUserInterface.
ConsoleUserInterface* startInterface()
{
    installCrashHandlers();
    ConsoleUserInterface* ui = new ConsoleUserInterface();
    currentUserInterface = ui;
    return ui;
}

// Copies each text into the array with add, in order, so list indices match the order given.
StringArray makeList(std::initializer_list<const char*> texts)
{
    StringArray list;
    for (const char* text : texts)
        list.add(text);
    return list;
}

// A null answer, as an Escape in a string input gives, prints as "RESULT (null)".
void printResult(const char* text)
{
    printConsole("RESULT %s\n", text != nullptr ? text : "(null)");
}

void printResult(long value)
{
    printConsole("RESULT %ld\n", value);
}

// A small filesystem of the driver interface, held in memory.
IO_Driver* makeFiles()
{
    MemoryDriver* driver = new MemoryDriver(0);
    driver->addFile("/a.txt", "a");
    driver->addFile("/b.txt", "b");
    driver->addFile("/c.dat", "c");
    driver->addFile("/sub/d.txt", "d");
    driver->addDirectory("/empty");
    return driver;
}

// One file choice on makeFiles' driver; returns the chosen path (owned by
// the caller's process, which ends soon after).
char* chooseFile(ConsoleUserInterface& ui)
{
    IO_Driver* driver = makeFiles();
    // The driver goes in as the second argument, so names typed in the choice are resolved against
    // the memory files, not the host's.
    ui.openFileChoice(nullptr, driver, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
    char* path = ui.getFileChoice(nullptr, false, nullptr);
    ui.closeFileChoice();
    // Released only after closeFileChoice, so the driver stays alive as long as the choice can use
    // it.
    driver->release();
    return path;
}

// Plays the case's steps; the child's own exit prints the last newline
// (the terminal's restoration).
void playCase(const DialogCase& c)
{
    SCOPED_TRACE(c.name);
    // Copied out of the case so the child's function holds its own body rather than a reference
    // into the case vector.
    std::function<void(ConsoleUserInterface&)> body = c.body;
    // The child builds the interface, runs the body, then deletes the interface and clears the
    // global, so a normal end gives status 0.
    PtySession session([body] {
        ConsoleUserInterface* ui = startInterface();
        body(*ui);
        delete ui;
        currentUserInterface = nullptr;
    });
    ASSERT_TRUE(session.started());
    // Waiting for the banner first keeps the first step's keys from reaching the child before the
    // interface reads the terminal.
    ASSERT_TRUE(session.expect(banner().substr(0, 20))) << session.lines();
    for (const Step& step : c.steps) {
        if (step.expect != nullptr) {
            // On a timeout the message names the text waited for and shows the screen so far.
            ASSERT_TRUE(session.expect(step.expect)) << "waiting for \"" << step.expect << "\"\n" << session.lines();
        }
        session.send(step.keys);
        // Only silent keys need this wait; keys that echo are confirmed by the next step's
        // expected text.
        if (step.silent) {
            ASSERT_TRUE(session.waitInputTaken());
        }
    }
    // finish waits for the child to end; a hang fails here with the screen attached.
    ASSERT_TRUE(session.finish()) << session.lines();
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(0, session.status());
    EXPECT_EQ(banner() + c.screen + "\n", session.lines());
}

TEST(ConsoleDialogs, AnswersTypedAtTheTerminal)
{
    const std::string a200(200, 'A');
    std::vector<DialogCase> cases = {
        { "yes/no refuses a word, takes either case",
          [](ConsoleUserInterface& ui) {
              // Default false shows "[N]"; the word "yes" is refused and the range message asks
              // again, then a lone "y" gives 1, while the second question, with default true and
              // no title, shows "[Y]" and takes "Y" in upper case.
              printResult(ui.askQuestion("Title", "Continue", nullptr, false));
              printResult(ui.askQuestion(nullptr, "Again", nullptr, true));
          },
          { { "[N] ", "yes\r", false }, { "or N: [N] ", "y\r", false }, { "[Y] ", "Y\r", false } },
          "Title:\nContinue (Y/N): [N] yes\nGiven value is not correct. It must be Y or N: [N] y\nRESULT 1\n"
          "Again (Y/N): [Y] Y\nRESULT 1\n" },

        { "empty answer takes the default",
          [](ConsoleUserInterface& ui) { printResult(ui.askQuestion(nullptr, "Go", nullptr, true)); },
          { { "[Y] ", "\r", false } },
          "Go (Y/N): [Y] \nRESULT 1\n" },

        { "list of five answered 5",
          [](ConsoleUserInterface& ui) {
              // Five entries are numbered 0 to 4, so "5" is refused with that range before "4" is
              // taken.
              ui.openListChoice("Menu", "Pick one", makeList({ "a", "b", "c", "d", "e" }), false, false, nullptr);
              printResult(ui.getListChoice(nullptr, nullptr));
              ui.closeListChoice();
          },
          { { "cancel): ", "5\r", false }, { "0 and 4: ", "4\r", false } },
          "Menu:\n     Pick one\n  0: a\n  1: b\n  2: c\n  3: d\n  4: e\n"
          "Enter chosen element number (Esc to cancel): 5\n"
          "Given number is not correct. It must be between 0 and 4: 4\nRESULT 4\n" },

        { "back letter only where back is asked for",
          [](ConsoleUserInterface& ui) {
              StringArray lines = makeList({ "x", "y" });
              bool cancelled = true;
              bool back = false;
              // With the last flag set the prompt offers 'B', and "b" returns -1 with back set and
              // cancelled cleared; the second list, with both flags clear, treats the same letter
              // as a wrong number.
              ui.openListChoice(nullptr, nullptr, lines, true, true, nullptr);
              long choice = ui.getListChoice(&cancelled, &back);
              ui.closeListChoice();
              printConsole("RESULT %ld %d %d\n", choice, (int)cancelled, (int)back);
              ui.openListChoice(nullptr, nullptr, lines, false, false, nullptr);
              printResult(ui.getListChoice(nullptr, nullptr));
              ui.closeListChoice();
          },
          { { "go back): ", "b\r", false }, { "(Esc to cancel): ", "b\r", false }, { "0 and 1: ", "1\r", false } },
          "  0: x\n  1: y\nEnter chosen element number (Esc to cancel,\n'B' to go back): b\nRESULT -1 0 1\n"
          "  0: x\n  1: y\nEnter chosen element number (Esc to cancel): b\n"
          "Given number is not correct. It must be between 0 and 1: 1\nRESULT 1\n" },

        { "number out of range, then the default",
          [](ConsoleUserInterface& ui) {
              uint64_t five = 5;
              bool cancelled = true;
              // The range 1 to 10 with default 5: "11" is refused, then an empty line returns the
              // default with cancelled cleared.
              ui.openNumberInput("Size", "Give a size", 1, 10, &five, nullptr, nullptr, nullptr);
              uint64_t value = ui.getNumberInput(&cancelled);
              ui.closeNumberInput();
              printConsole("RESULT %lu %d\n", (unsigned long)value, (int)cancelled);
          },
          { { "10: [5] ", "11\r", false }, { "10: [5] ", "\r", false } },
          "Size:\nGive a size\nValue shall be between 1 and 10: [5] 11\n"
          "Given number is not correct. It must be between 1 and 10: [5] \nRESULT 5 0\n" },

        { "number examples give the default",
          [](ConsoleUserInterface& ui) {
              StringArray lines = makeList({ "small", "big" });
              StringArray values = makeList({ "2", "8" });
              // Without a default pointer, the first example value, 2, is shown as the default;
              // the typed " 8" with its leading space is still read as 8.
              ui.openNumberInput(nullptr, nullptr, 1, 10, nullptr, &lines, &values, nullptr);
              printResult((long)ui.getNumberInput(nullptr));
              ui.closeNumberInput();
          },
          { { "[2] ", " 8\r", false } },
          "Below are given some example of values:\nsmall\nbig\nValue shall be between 1 and 10: [2]  8\nRESULT 8\n" },

        { "empty string refused",
          [](ConsoleUserInterface& ui) {
              // With false, an empty line is refused and the string is asked again, with no prompt
              // title.
              ui.openStringInput("Name", "Type a name", nullptr);
              printResult(ui.getStringInput(false));
              ui.closeStringInput();
          },
          { { "Type a name\r\n", "\r", false }, { "new string:\r\n", "abc\r", false } },
          "Name\nType a name\n\nGiven string cannot be empty. Please enter a new string:\nabc\nRESULT abc\n" },

        { "text input ends on an empty line, then its question",
          [](ConsoleUserInterface& ui) {
              bool answer = false;
              ui.openTextInput(nullptr, "Comment", "Keep it", false, nullptr);
              // Lines are gathered until an empty one, each kept with its "\n", so the text is
              // "one\ntwo\n"; the question after it answers 1 from its default on an empty line.
              char* text = ui.getTextInput(false, &answer);
              ui.closeTextInput();
              printConsole("RESULT [%s] %d\n", text, (int)answer);
              free(text);
          },
          { { "to end)\r\n", "one\r", false }, { "one\r\n", "two\r", false }, { "two\r\n", "\r", false },
            { "[Y] ", "\r", false } },
          "Comment\n(type an empty line to end)\none\ntwo\n\nKeep it (Y/N): [Y] \nRESULT [one\ntwo\n] 1\n" },

        { "F1 shows the help and asks again",
          [](ConsoleUserInterface& ui) {
              // F1 prints the help through the pager, whose prompt waits for Return; the question
              // is then asked again without its title.
              printResult(ui.askQuestion("Help test", "Proceed", "Some help text.", false));
          },
          { { "[N] ", "\x1bOP", false }, { "stop listing) --", "\r", false }, { "for help): ", "n\r", false } },
          "Help test:\nProceed (Y/N, 'F1' for help): [N] \n\nSome help text.\n"
          "-- Press Return to continue ('Esc' to stop listing) --\nProceed (Y/N, 'F1' for help): n\nRESULT 0\n" },

        { "arrow key ignored",
          [](ConsoleUserInterface& ui) { printResult(ui.askQuestion(nullptr, "Go", nullptr, false)); },
          { { "[N] ", "\x1b[A", true }, { nullptr, "y\r", false } },
          "Go (Y/N): [N] y\nRESULT 1\n" },

        { "Escape alone, then more keys",
          [](ConsoleUserInterface& ui) {
              // Escape alone returns null and leaves the input open, so the second call reads "ok"
              // normally.
              ui.openStringInput(nullptr, "Name", nullptr);
              printResult(ui.getStringInput(false));
              printResult(ui.getStringInput(false));
              ui.closeStringInput();
          },
          { { "Name\r\n", "\x1b", false }, { "RESULT (null)", "ok\r", false } },
          "Name\n\nRESULT (null)\nok\nRESULT ok\n" },

        { "keys typed in one burst behind an arrow key stay keys",
          [](ConsoleUserInterface& ui) { printResult(ui.askQuestion(nullptr, "Go", nullptr, false)); },
          { { "[N] ", "\x1b[Ay\r", false } },
          "Go (Y/N): [N] y\nRESULT 1\n" },

        { "Escape and Return in one burst: Escape, then Return",
          [](ConsoleUserInterface& ui) {
              // In one burst Escape is not taken as the start of a key sequence with the Return
              // behind it: the first call returns null, and the Return then counts as an empty
              // answer, which is refused.
              ui.openStringInput(nullptr, "Name", nullptr);
              printResult(ui.getStringInput(false));
              printResult(ui.getStringInput(false));
              ui.closeStringInput();
          },
          { { "Name\r\n", "\x1b\r", false }, { "a new string:", "ok\r", false } },
          "Name\n\nRESULT (null)\n\nGiven string cannot be empty. Please enter a new string:\nok\nRESULT ok\n" },

        { "history: bell at both ends",
          [](ConsoleUserInterface& ui) {
              StringArray history = makeList({ "one", "two" });
              // Ctrl-P walks back from the newest entry, "two" then "one", and rings the bell past
              // the oldest; Ctrl-N walks forward to "two", then to an empty line, and rings the
              // bell past it; the line typed after that, "x", is returned.
              char* line = ui.readLine(nullptr, nullptr, &history, false);
              printResult(line);
              free(line);
          },
          { { nullptr, "\x10", false }, { "two", "\x10", false }, { "one", "\x10", false }, { "\a", "\x0e", false },
            { "two", "\x0e", true }, { nullptr, "\x0e", false }, { "\a", "x\r", false } },
          "two\none\a\ntwo\n\ax\nRESULT x\n" },

        { "Backspace edits a default of two characters",
          [](ConsoleUserInterface& ui) {
              // The default is the editable text: one Backspace on "42" leaves "4", reprinted on a
              // new line, while one Backspace on "5" empties the line silently, and Return on an
              // empty line then gives the default 5.
              char* line = ui.readLine("42", nullptr, nullptr, false);
              printResult(line);
              free(line);
              line = ui.readLine("5", nullptr, nullptr, false);
              printResult(line);
              free(line);
          },
          { { "[42] ", "\x7f", false }, { "\r\n4", "\r", false }, { "[5] ", "\x7f", true }, { nullptr, "\r", false } },
          "[42] \n4\nRESULT 4\n[5] \nRESULT 5\n" },

        { "200 characters cut and paged",
          [a200](ConsoleUserInterface& ui) {
              // printWrapped stops at the 80 columns it is given, so only 80 of the 200 characters
              // come before the bar.
              ConsoleUserInterface::printWrapped(a200.c_str(), 80, 0);
              printConsole("|\n");
              int lines = 0;
              // printPaged prints all 200 characters and counts 3 screen lines, 80 + 80 + 40 on an
              // 80-column terminal, with no pause.
              bool stopped = ui.printPaged((a200 + "\n").c_str(), &lines, true, false);
              printConsole("RESULT %d %d\n", lines, (int)stopped);
          },
          {},
          std::string(80, 'A') + "|\n" + a200 + "\nRESULT 3 0\n" },

        { "table with a continuation line",
          [](ConsoleUserInterface& ui) {
              // A width of 20 columns cannot hold the three columns, so each row's third cell
              // moves to a continuation line starting with "   |".
              ui.setDisplaySize("20", nullptr);
              StringArray header = makeList({ "Name", "Size", "Type" });
              StringArray first = makeList({ "sda", "10 GB", "disk" });
              StringArray second = makeList({ "sdb1", "2 GB", "usb" });
              BasicArray<StringArray*, StringArray* const> rows;
              rows.add(&first);
              rows.add(&second);
              // Empty widths make the columns as wide as their longest cell: "sdb1" gives 4, "10
              // GB" gives 5, hence "sda " and "2 GB " padded.
              BasicArray<unsigned int, unsigned int const> widths;
              bool cancelled = true;
              ui.openDescribedChoice(nullptr, "Disks", widths, header, rows, false, nullptr);
              long choice = ui.getDescribedChoice(&cancelled, nullptr);
              ui.closeDescribedChoice();
              printConsole("RESULT %ld %d\n", choice, (int)cancelled);
          },
          { { "cancel): ", "1\r", false } },
          "Disks\n     Name | Size \n   | Type\n  0: sda  | 10 GB\n   | disk\n  1: sdb1 | 2 GB \n   | usb \n"
          "Enter chosen element number (Esc to cancel): 1\nRESULT 1 0\n" },

        { "Escape in a yes/no/all choice is cancel",
          [](ConsoleUserInterface& ui) { printResult(ui.askYesNoAll("Replace file")); },
          { { "cancel): ", "\x1b", false } },
          "Confirmation:\n     Replace file\n  0: Yes\n  1: No\n  2: All\n  3: None\n  4: Cancel\n"
          "Enter chosen element number (Esc to cancel): \nRESULT 4\n" },

        { "information waits for Return",
          [](ConsoleUserInterface& ui) {
              // With the wait flag set the dialog prints the Return prompt and blocks until
              // Return.
              ui.showInformationDialog("Note", "Saved.", true, nullptr);
              printResult("done");
          },
          { { "continue --", "\r", false } },
          "Note:\nSaved.\n-- Press Return to continue --\nRESULT done\n" },

        { "error during progress ends and resumes the dot line",
          [](ConsoleUserInterface& ui) {
              ui.openProgress("Copy", nullptr, nullptr, true);
              // The count is in dots, 200 for 100 %: 60 fill the first line of 50, shown as 25 %,
              // and put 10 on the next.
              ui.advanceProgress(60);
              // The error breaks the dot line; once Return is pressed, the line is drawn again
              // from its start, so at 100 it holds 50 dots and shows 50 %.
              ui.showErrorDialog("Disk full");
              ui.advanceProgress(100);
              ui.closeProgress(false);
              // After closing, the dot count reads 0.
              printResult((long)ui.getDotCount());
          },
          { { "continue --", "\r", false } },
          "Copy:\nPress 'Escape' (Esc) to cancel.\n"
          ".......... .......... .......... .......... ..........  25 %\n"
          ".......... \nDisk full\n-- Press Return to continue --\n"
          ".......... .......... .......... .......... ..........  50 %\n\nRESULT 0\n" },

        { "progress from 0 to 100 % at once",
          [](ConsoleUserInterface& ui) {
              ui.openProgress(nullptr, nullptr, nullptr, true);
              // A single jump to 200 prints all four lines, up to 100 %.
              ui.advanceProgress(200);
              ui.closeProgress(false);
          },
          {},
          "Press 'Escape' (Esc) to cancel.\n"
          ".......... .......... .......... .......... ..........  25 %\n"
          ".......... .......... .......... .......... ..........  50 %\n"
          ".......... .......... .......... .......... ..........  75 %\n"
          ".......... .......... .......... .......... .......... 100 %\n" },

        { "F1 in a list shows the help and the list again",
          [](ConsoleUserInterface& ui) {
              // F1 shows the help, then the whole list and its prompt again before "0" is taken.
              ui.openListChoice(nullptr, nullptr, makeList({ "a" }), false, false, "Pick a letter.\n");
              printResult(ui.getListChoice(nullptr, nullptr));
              ui.closeListChoice();
          },
          { { "for help): ", "\x1bOP", false }, { "listing) --", "\r", false }, { "for help): ", "0\r", false } },
          "  0: a\nEnter chosen element number (Esc to cancel, 'F1' for help): \n\nPick a letter.\n"
          "-- Press Return to continue ('Esc' to stop listing) --\n"
          "  0: a\nEnter chosen element number (Esc to cancel, 'F1' for help): 0\nRESULT 0\n" },

        { "F1 while an information waits",
          [](ConsoleUserInterface& ui) {
              // F1 pages the help; Escape there stops that listing and returns to the Return wait,
              // which the last Return ends.
              ui.showInformationDialog(nullptr, "Saved.", true, "Nothing more.");
              printResult("done");
          },
          { { "for help) --", "\x1bOP", false }, { "listing) --", "\x1b", false }, { "for help) --", "\r", false } },
          "Saved.\n-- Press Return to continue ('F1' for help) --\n\nNothing more.\n"
          "-- Press Return to continue ('Esc' to stop listing) --\n"
          "-- Press Return to continue ('F1' for help) --\nRESULT done\n" },

        { "paged text stopped with Escape",
          [](ConsoleUserInterface& ui) {
              std::string text;
              for (int i = 1; i <= 30; ++i)
                  text += "L" + std::to_string(i) + "\n";
              int lines = 0;
              // On the case's terminal the pause comes after L23; Escape there returns true and
              // leaves the line count at 0.
              bool stopped = ui.printPaged(text.c_str(), &lines, true, true);
              printConsole("RESULT %d %d\n", (int)stopped, lines);
          },
          { { "listing) --", "\x1b", false } },
          "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10\nL11\nL12\nL13\nL14\nL15\nL16\nL17\nL18\nL19\nL20\n"
          "L21\nL22\nL23\n-- Press Return to continue ('Esc' to stop listing) --\nRESULT 1 0\n" },

        { "long list pauses every screen less two lines",
          [](ConsoleUserInterface& ui) {
              StringArray list;
              for (int i = 0; i < 25; ++i)
                  list.add(("item" + std::to_string(i)).c_str());
              // 25 entries pause after item21, 22 lines, and the pause line itself is not numbered
              // as an entry.
              ui.openListChoice(nullptr, nullptr, list, true, false, nullptr);
              printResult(ui.getListChoice(nullptr, nullptr));
              ui.closeListChoice();
          },
          { { "continue --", "\r", false }, { "cancel): ", "24\r", false } },
          [] {
              std::string screen;
              for (int i = 0; i < 25; ++i) {
                  char line[32];
                  // "%3d" matches the list's right-aligned numbers, so "  0:" and " 24:" line up.
                  snprintf(line, sizeof(line), "%3d: item%d\n", i, i);
                  screen += line;
                  if (i == 21)
                      screen += "-- Press Return to continue --\n";
              }
              return screen + "Enter chosen element number (Esc to cancel): 24\nRESULT 24\n";
          }() },

        { "file choice: mounts, roots, default name and option question",
          [](ConsoleUserInterface& ui) {
              StringArray roots = makeList({ "//1 first" });
              const char* questions[] = { "Compress" };
              bool answers[1] = { false };
              // The lambda runs when the user agrees to mount: it reports //2 through the global
              // interface, and its label joins the roots shown under "Mounted:".
              ui.openFileChoice("Backup file", nullptr, &roots, nullptr, "Mounted:", "bk.000", 1, questions, nullptr,
                                nullptr, [] { currentUserInterface->showMountResult("//2", "//2 second", false, true, true); },
                                nullptr, nullptr, nullptr);
              // The empty answer takes the default name bk.000, then the one option question is
              // asked, and "y" sets answers[0].
              char* path = ui.getFileChoice(answers, false, nullptr);
              ui.closeFileChoice();
              // The level is 0 once the choice is closed.
              printConsole("RESULT %s %d %d\n", path, (int)answers[0], ui.getFileChoiceLevel());
              free(path);
          },
          { { "[N] ", "y\r", false }, { "[N] ", "\r", false }, { "[bk.000] ", "\r", false }, { "[N] ", "y\r", false } },
          "Do you want to mount a partition ? (Y/N): [N] y\nPartition has been mounted as //2 (read-only).\n"
          "Do you want to mount a partition ? (Y/N): [N] \nInformation:\nMounted:\n//1 first\n//2 second\n"
          "Backup file:\nFilename (Esc to cancel): [bk.000] \nOptions:\nCompress (Y/N): [N] y\nRESULT bk.000 1 0\n" },

        { "file choice: Escape asks the cancel question",
          [](ConsoleUserInterface& ui) {
              ui.openFileChoice(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
              // With a cancel question, Escape asks it: "N" returns to the filename prompt, and
              // "y" ends the choice with a null path.
              char* path = ui.getFileChoice(nullptr, false, "Stop choosing");
              ui.closeFileChoice();
              printResult(path);
          },
          { { "cancel): ", "\x1b", false }, { "[N] ", "\r", false }, { "cancel): ", "\x1b", false },
            { "[N] ", "y\r", false } },
          "Filename (Esc to cancel): \nConfirmation:\nStop choosing (Y/N): [N] \n"
          "Filename (Esc to cancel): \nConfirmation:\nStop choosing (Y/N): [N] y\nRESULT (null)\n" },

        { "mount results",
          [](ConsoleUserInterface& ui) {
              // The three flags pick the mode text: none set gives read-only, the first alone
              // modifying content without size changes, the first two overwriting without
              // creation, and all three no note at all.
              ui.showMountResult("//1", nullptr, false, false, false);
              ui.showMountResult("//2", nullptr, true, false, false);
              ui.showMountResult("//3", nullptr, true, true, false);
              ui.showMountResult("//4", nullptr, true, true, true);
          },
          {},
          "Partition has been mounted as //1 (read-only).\n"
          "Partition has been mounted as //2 (modify file content without\nchanging their size).\n"
          "Partition has been mounted as //3 (overwrite existing files,\nno file creation).\n"
          "Partition has been mounted as //4.\n" },

        { "driver information asks whether to stop simulating",
          [](ConsoleUserInterface& ui) {
              ui.openDriverInformation("Simulated element", makeList({ "bk.000" }));
              printResult(ui.getStopSimulating());
              ui.closeDriverInformation();
              // With an empty list nothing is asked, and getStopSimulating returns 0.
              ui.openDriverInformation("Nothing simulated", StringArray());
              printResult(ui.getStopSimulating());
              ui.closeDriverInformation();
          },
          { { "[N] ", "y\r", false } },
          "Information on driver\nSimulated element\nbk.000\nStop simulating element (Y/N): [N] y\nRESULT 1\n"
          "Information on driver\nNothing simulated\nRESULT 0\n" },

        { "file report lines and totals",
          [](ConsoleUserInterface& ui) {
              ui.openFileReport(true, true, false);
              ui.addFilesToDo(2);
              ui.addDirectoryToDo();
              // A target prints as "a -> b"; a null target prints the name alone.
              ui.reportFile("a", "b");
              ui.addFileDone();
              ui.reportFile("c", nullptr);
              ui.addFileDone();
              ui.addReportLine("note");
              // The totals count 2 of 2 files but 0 of 1 directories, since no directory was
              // marked done; false adds the line saying copying has not ended.
              ui.closeFileReport(false);
          },
          {},
          "a -> b\nc\nnote\nFiles: 2/2 - Directories: 0/1\nCopying does not have ended.\n" },

        { "Escape polled during work drops what was typed before it",
          [](ConsoleUserInterface& ui) {
              // Polls until Escape arrives; the "x" typed before it is silent and dropped, so the
              // following readLine starts empty and returns only "ok".
              while (!ui.isEscapePressed()) {
              }
              printResult("escape");
              char* line = ui.readLine(nullptr, nullptr, nullptr, false);
              printResult(line);
              free(line);
          },
          { { nullptr, "x", true }, { nullptr, "\x1b", false }, { "RESULT escape", "ok\r", false } },
          "RESULT escape\nok\nRESULT ok\n" },

        { "file choice lists a pattern and keeps it typed",
          [](ConsoleUserInterface& ui) { printResult(chooseFile(ui)); },
          { { "cancel): ", "*.txt\r", false }, { "cancel): *.txt", "\x7f\x7f\x7f\x7f\x7f", false },
            { "\r\n*\r\n", "a.txt\r", false } },
          "Filename (Esc to cancel): *.txt\na.txt\nb.txt\nFilename (Esc to cancel): *.txt"
          "\n*.tx\n*.t\n*.\n*\na.txt\nRESULT /a.txt\n" },

        { "file choice lists a typed directory whole",
          [](ConsoleUserInterface& ui) { printResult(chooseFile(ui)); },
          { { "cancel): ", "sub\r", false }, { "cancel): sub", "/d.txt\r", false } },
          "Filename (Esc to cancel): sub\nd.txt\nFilename (Esc to cancel): sub/d.txt\nRESULT /sub/d.txt\n" },

        { "file choice in an empty directory",
          [](ConsoleUserInterface& ui) { printResult(chooseFile(ui)); },
          { { "cancel): ", "empty/*\r", false }, { "cancel): empty/*", "\x1b", false } },
          "Filename (Esc to cancel): empty/*\nInformation: no such file or directory.\n"
          "Filename (Esc to cancel): empty/*\nRESULT (null)\n" },

        { "directory choice lists, then takes a directory name",
          [](ConsoleUserInterface& ui) {
              IO_Driver* driver = makeFiles();
              // Directories are listed with a trailing "/"; after the listing the typed "*" stays
              // in the line, so one Backspace clears it before "sub" is typed.
              ui.openDirectoryChoice("Folder", "Choose a directory", driver, "/", nullptr);
              char* path = ui.getDirectoryChoice(false);
              ui.closeDirectoryChoice();
              printResult(path);
              free(path);
              driver->release();
          },
          { { "[/] ", "*\r", false }, { "[/] *", "\x7fsub\r", false } },
          "Folder\nChoose a directory\n[/] *\na.txt\nb.txt\nc.dat\nsub/\nempty/\n"
          "Choose a directory\n[/] *\nsub\nRESULT /sub\n" },

        { "long table pauses before the screen is full",
          [](ConsoleUserInterface& ui) {
              StringArray header = makeList({ "Name" });
              std::vector<StringArray> cells(30);
              BasicArray<StringArray*, StringArray* const> rows;
              for (int i = 0; i < 30; ++i) {
                  cells[i].add(("r" + std::to_string(i)).c_str());
                  rows.add(&cells[i]);
              }
              BasicArray<unsigned int, unsigned int const> widths;
              ui.openDescribedChoice(nullptr, nullptr, widths, header, rows, false, nullptr);
              printResult(ui.getDescribedChoice(nullptr, nullptr));
              ui.closeDescribedChoice();
          },
          { { "continue --", "\r", false }, { "cancel): ", "29\r", false } },
          [] {
              std::string screen = "     Name\n";
              for (int i = 0; i < 30; ++i) {
                  char line[32];
                  // "%-4s" pads each name to the width of the "Name" heading, 4 characters.
                  snprintf(line, sizeof(line), "%3d: %-4s\n", i, ("r" + std::to_string(i)).c_str());
                  screen += line;
                  // 22 lines (header and 21 rows) come before row 21.
                  if (i == 21)
                      screen += "-- Press Return to continue --\n";
              }
              return screen + "Enter chosen element number (Esc to cancel): 29\nRESULT 29\n";
          }() },
    };
    // Each case runs in its own child on its own terminal, so one hang or crash cannot disturb the
    // next.
    for (const DialogCase& c : cases)
        playCase(c);
}

TEST(ConsoleProgress, LabelsAndDotsFollowTheStreams)
{
    const std::string press = "Press 'Escape' (Esc) to cancel.\n";
    const std::string to25 = ".......... .......... .......... .......... ..........  25 %\n";
    const std::string to50 = ".......... .......... .......... .......... ..........  50 %\n";
    const std::string to75 = ".......... .......... .......... .......... ..........  75 %\n";
    const std::string to100 = ".......... .......... .......... .......... .......... 100 %\n";
    std::vector<DialogCase> cases = {
        { "labels of both streams, dots of the source up to 100 %",
          [](ConsoleUserInterface& ui) {
              ProgressStream source("Disk 1\nsize 2 GB", 1000);
              ProgressStream destination("File n 1\n/tmp/bk.000", 0);
              // The last flag picks whose dots are drawn: true follows the source, false the
              // destination.
              ui.openProgress("Save", &source, &destination, true);
              // At 250 of 1000 the count is 250 × 200 / 1000 = 50 dots, one full line at 25 %.
              source.position = 250;
              ui.updateProgress();
              source.position = 999;   // 199.8 dots: the last is not there yet
              ui.updateProgress();
              printConsole("|");
              source.position = 1000;
              ui.updateProgress();
              ui.closeProgress(false);
              // After close the dot count reads 0 again.
              printResult((long)ui.getDotCount());
          },
          {},
          "Save:\nSource: Disk 1\n        size 2 GB\nDestination: File n 1\n             /tmp/bk.000\n" + press + to25
              + to50 + to75 + ".......... .......... .......... .......... .........|. 100 %\nRESULT 0\n" },

        { "dots of the destination; the source's end plays no part",
          [](ConsoleUserInterface& ui) {
              ProgressStream source("a", 1000);
              ProgressStream destination("b", 400);
              ui.openProgress(nullptr, &source, &destination, false);
              source.position = 1000;
              // 110 × 200 / 400 = 55 dots: a full line and five more, while the source's 1000 of
              // 1000 adds nothing.
              destination.position = 110;   // 55 dots
              ui.updateProgress();
              ui.closeProgress(false);
          },
          {},
          "Source: a\nDestination: b\n" + press + to25 + ".....\n" },

        { "a stream of unknown size prints no dots",
          [](ConsoleUserInterface& ui) {
              // A size of 0 gives no dots, and closing prints only the line end.
              ProgressStream source("tape", 0);
              ui.openProgress(nullptr, &source, nullptr, true);
              source.position = 5000;
              ui.updateProgress();
              ui.closeProgress(false);
          },
          {},
          "Source: tape\n" + press + "\n" },

        { "a new file of the other stream keeps the dots, of the followed one restarts them",
          [](ConsoleUserInterface& ui) {
              ProgressStream source("File n 1\nbk.000", 1000);
              ProgressStream destination("Disk 1", 0);
              ui.openProgress(nullptr, &source, &destination, true);
              source.position = 300;   // 60 dots
              ui.updateProgress();
              destination.description = "Disk 2";
              // A new label on the stream not followed reprints that label and redraws the partial
              // dot line, keeping its 60 dots.
              ui.restartProgress(false);
              source.description = "File n 2\nbk.001";
              source.position = 0;
              // Restarting the followed stream reprints its label and starts the dots from 0, so
              // 500 of 1000 then gives 100 dots, up to 50 %.
              ui.restartProgress(true);
              source.position = 500;
              ui.updateProgress();
              ui.closeProgress(false);
          },
          {},
          "Source: File n 1\n        bk.000\nDestination: Disk 1\n" + press + to25 + ".......... "
              + "\nDestination: Disk 2\n.......... " + "\nSource: File n 2\n        bk.001\n" + to25 + to50 + "\n" },

        { "sizes past 2^56 bytes do not overflow",
          [](ConsoleUserInterface& ui) {
              ProgressStream source("huge", 1ull << 63);
              ui.openProgress(nullptr, &source, nullptr, true);
              // 2^62 of 2^63 is 100 dots, 50 %, although 2^62 × 200 would not fit in 64 bits.
              source.position = 1ull << 62;
              ui.updateProgress();
              ui.closeProgress(false);
          },
          {},
          "Source: huge\n" + press + to25 + to50 + "\n" },
    };
    for (const DialogCase& c : cases)
        playCase(c);
}

// Runs a dialog that ends the run, checks the terminal while it waits and
// once the child is gone.
struct EndedRun
{
    // True when, while the prompt waits, canonical input and echo are off, Return is not mapped to
    // a line feed, and output still maps line feeds to "\r\n".
    bool rawWhileWaiting = false;
    // True when the session's terminal has canonical input and echo on again after the child is
    // gone.
    bool restored = false;
    std::string stty;
    // Stays -1 unless the child exited normally; a child killed by a signal records it in signal
    // instead.
    int status = -1;
    int signal = 0;
    std::string lines;
};

// The child blocks in a string input with the stop flag; ending decides how the run ends, and the
// terminal is read both while it waits and afterwards.
EndedRun runToAnEnd(const std::function<void(PtySession&)>& ending)
{
    EndedRun run;
    PtySession session([] {
        ConsoleUserInterface* ui = startInterface();
        ui->openStringInput(nullptr, "Name", nullptr);
        ui->getStringInput(true);
        printConsole("NOT STOPPED\n");
    });
    // When the prompt never shows, the run returns with its defaults, so rawWhileWaiting is false
    // and the caller's checks fail.
    if (!session.started() || !session.expect("Name\r\n"))
        return run;
    struct termios attributes;
    if (session.attributes(&attributes))
        run.rawWhileWaiting = (attributes.c_lflag & (ICANON | ECHO)) == 0 && (attributes.c_iflag & ICRNL) == 0
                              && (attributes.c_oflag & (OPOST | ONLCR)) == (OPOST | ONLCR);
    ending(session);
    session.finish();
    run.status = session.exited() ? session.status() : -1;
    run.signal = session.signal();
    run.lines = session.lines();
    if (session.attributes(&attributes))
        run.restored = (attributes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
    // stty reads the terminal device by name, a second view of its modes beside the session's own
    // attributes.
    std::string command = "stty -a -F " + session.terminalName() + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[1024];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            run.stty.append(buffer, got);
        pclose(pipe);
    }
    return run;
}

// "icanon" and "echo" as words of stty's listing, not "-icanon", "-echo".
bool sttyShows(const std::string& listing, const std::string& flag)
{
    // Every occurrence is tried, since the first match may sit inside another word.
    for (size_t at = listing.find(flag); at != std::string::npos; at = listing.find(flag, at + 1)) {
        // A '-' before the flag fails this test, so "-icanon" and "-echo" never count.
        bool startsWord = at == 0 || listing[at - 1] == ' ' || listing[at - 1] == '\n';
        size_t end = at + flag.size();
        // The word must also end there, so "echoe" or "echok" does not count as "echo".
        bool endsWord = end == listing.size() || listing[end] == ' ' || listing[end] == '\n' || listing[end] == ';';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

TEST(ConsoleTerminal, EscapeThatStopsRestoresTheTerminal)
{
    // Escape at a prompt with the stop flag ends the run with status 2, and the child never
    // reaches its next print.
    EndedRun run = runToAnEnd([](PtySession& session) { session.send("\x1b"); });
    EXPECT_TRUE(run.rawWhileWaiting);
    EXPECT_EQ(2, run.status) << run.lines;
    EXPECT_EQ(std::string::npos, run.lines.find("NOT STOPPED"));
    EXPECT_TRUE(run.restored);
    EXPECT_TRUE(sttyShows(run.stty, "icanon")) << run.stty;
    EXPECT_TRUE(sttyShows(run.stty, "echo")) << run.stty;
}

TEST(ConsoleTerminal, TerminationSignalRestoresTheTerminal)
{
    // A termination signal must end the child by exit status 255 rather than by the signal, with
    // the terminal modes restored.
    EndedRun run = runToAnEnd([](PtySession& session) { kill(session.pid(), SIGTERM); });
    EXPECT_TRUE(run.rawWhileWaiting);
    EXPECT_EQ(255, run.status) << run.lines;
    EXPECT_TRUE(run.restored);
    EXPECT_TRUE(sttyShows(run.stty, "icanon")) << run.stty;
    EXPECT_TRUE(sttyShows(run.stty, "echo")) << run.stty;
}

TEST(ConsoleTerminal, ReturnIsCarriageReturnAndOutputGetsLineEnds)
{
    PtySession session([] {
        ConsoleUserInterface* ui = startInterface();
        printResult(ui->askQuestion(nullptr, "Go", nullptr, false));
    });
    ASSERT_TRUE(session.expect("[N] "));
    session.send("y\r");
    ASSERT_TRUE(session.finish());
    // The terminal's own translation turns every newline into "\r\n".
    EXPECT_NE(std::string::npos, session.output().find("y\r\nRESULT 1\r\n")) << session.output();
}

// With standard input at its end (a batch run, CI), nothing may wait for
// ever: waits for Return end, the first prompt reads an Escape, any later
// one ends the run as cancelled.
TEST(ConsoleEndOfInput, WaitsEndAndPromptsStop)
{
    struct EndCase
    {
        const char* name;
        std::function<void()> body;
        const char* printed;   // must appear
        int status;
    };
    std::vector<EndCase> cases = {
        { "list without cancel stops at the second read",
          [] {
              // With standard input at its end the Return wait returns, so AFTER WAIT is printed;
              // the list read that follows stops the run with status 2.
              ConsoleUserInterface* ui = startInterface();
              ui->showInformationDialog("Note", "Saved.", true, nullptr);
              printConsole("AFTER WAIT\n");
              ui->openListChoice(nullptr, nullptr, makeList({ "a", "b" }), false, false, nullptr);
              ui->getListChoice(nullptr, nullptr);
              printConsole("NOT STOPPED\n");
              exit(0);
          },
          "AFTER WAIT\n", 2 },
        { "question reads Escape, a later prompt stops",
          [] {
              ConsoleUserInterface* ui = startInterface();
              // The first prompt reads an Escape and the question answers 0; the number input
              // after it ends the run.
              printResult(ui->askQuestion(nullptr, "Cancel the run", nullptr, false));
              uint64_t one = 1;
              ui->openNumberInput(nullptr, "Count", 1, 9, &one, nullptr, nullptr, nullptr);
              ui->getNumberInput(nullptr);
              printConsole("NOT STOPPED\n");
              exit(0);
          },
          "RESULT 0\n", 2 },
        { "string input with the stop flag stops at once",
          [] {
              ConsoleUserInterface* ui = startInterface();
              printConsole("ASKING\n");
              ui->openStringInput(nullptr, "Name", nullptr);
              // With the stop flag the first read already ends the run, before anything after it
              // prints.
              ui->getStringInput(true);
              printConsole("NOT STOPPED\n");
              exit(0);
          },
          "ASKING\n", 2 },
        { "file choice with a cancel question stops",
          [] {
              ConsoleUserInterface* ui = startInterface();
              ui->openFileChoice(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
              printConsole("ASKING\n");
              // The cancel question cannot wait either, so the file choice ends the run with
              // status 2.
              ui->getFileChoice(nullptr, false, "Stop the run");
              printConsole("NOT STOPPED\n");
              exit(0);
          },
          "ASKING\n", 2 },
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The body runs with no input text, so its standard input is at its end from the start.
        ChildResult result = runInChild(c.body, nullptr, 60);
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        EXPECT_NE(std::string::npos, result.out.find(c.printed)) << describe(result);
        EXPECT_EQ(std::string::npos, result.out.find("NOT STOPPED")) << describe(result);
    }
}

// Answers from a file: each line ends with a line feed, not a Return key.
TEST(ConsoleEndOfInput, AnswersFromAFile)
{
    ChildResult result = runInChild(
        [] {
            ConsoleUserInterface* ui = startInterface();
            int flags = fcntl(STDIN_FILENO, F_GETFL);
            // Prints whether the interface left standard input non-blocking; the case expects 1.
            printConsole("NONBLOCK %d\n", (flags & O_NONBLOCK) != 0 ? 1 : 0);
            ui->openListChoice(nullptr, nullptr, makeList({ "a", "b" }), false, false, nullptr);
            printResult(ui->getListChoice(nullptr, nullptr));
            ui->closeListChoice();
            ui->openStringInput(nullptr, "Name", nullptr);
            printResult(ui->getStringInput(true));
            exit(0);
        },
        "1\nabc\n", 60);
    EXPECT_TRUE(result.exitedWith(0)) << describe(result);
    EXPECT_NE(std::string::npos, result.out.find("NONBLOCK 1\n")) << result.out;
    // Answers from a file are echoed with their line feeds, so the list shows "1" and returns 1,
    // and the string input returns "abc".
    EXPECT_NE(std::string::npos, result.out.find("(Esc to cancel): 1\nRESULT 1\n")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("Name\nabc\nRESULT abc\n")) << result.out;
}

// Standard input shared with the parent (a pipe the caller still reads):
// the non-blocking flag must not outlive the program, whichever way it ends.
TEST(ConsoleTerminal, SharedInputLosesTheNonBlockingFlag)
{
    static const struct { const char* name; int ending; } cases[] = {
        { "normal exit", 0 },
        { "Escape stop", 1 },
        { "termination signal", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        // Flushing before fork keeps buffered output from being written twice, once by each
        // process.
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // The child reads the pipe's read end; after fork both share one open file
            // description, so a non-blocking flag the child sets is seen by the parent at the end.
            dup2(fds[0], STDIN_FILENO);
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            ConsoleUserInterface* ui = startInterface();
            // The signal arrives right after the interface starts, before any read.
            if (c.ending == 2)
                raise(SIGTERM);
            if (c.ending == 1) {
                ui->openStringInput(nullptr, "Name", nullptr);
                ui->getStringInput(true);
            }
            exit(0);
        }
        ASSERT_GT(pid, 0);
        if (c.ending == 1) {
            // The Escape goes in before the write end is closed, so the child reads it at its
            // stop-flagged prompt.
            ssize_t written = write(fds[1], "\x1b", 1);
            EXPECT_EQ(1, written);
        }
        // Closing the write end gives the child end of input once the pipe is empty.
        close(fds[1]);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        // Every ending, the signal included, must be a normal exit.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, fcntl(fds[0], F_GETFL) & O_NONBLOCK);
        close(fds[0]);
    }
}

TEST(ConsoleFileChoice, ThirdNestedChoiceStops)
{
    ChildResult result = runInChild([] {
        ConsoleUserInterface* ui = startInterface();
        // Three choices opened without closing: the first two report levels 1 and 2, and the third
        // ends the run with status 1 and an error before its level prints.
        for (int i = 0; i < 3; ++i) {
            ui->openFileChoice(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
            printConsole("LEVEL %d\n", ui->getFileChoiceLevel());
        }
        exit(0);
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(std::string::npos, result.out.find("LEVEL 2\n")) << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("LEVEL 3")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("Error: operation not permitted")) << result.out;
}

// The lines of text from the one after the first that starts with from up
// to the next line that starts with to (excluded), sorted: a host directory
// lists its entries in no set order.
std::vector<std::string> sortedLinesBetween(const std::string& text, const std::string& from, const std::string& to)
{
    std::vector<std::string> lines;
    // Text without from gives an empty vector, which fails any listing the caller expects.
    size_t at = text.find(from);
    if (at == std::string::npos)
        return lines;
    // Starts at the end of the line holding from, so that line itself is never collected.
    at = text.find('\n', at);
    while (at != std::string::npos && at + 1 < text.size()) {
        size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // A prefix match, so the prompt line counts even with the typed input after it.
        if (line.compare(0, to.size(), to) == 0)
            break;
        lines.push_back(line);
        at = end;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// File choices without a driver of their own reach the host's files through
// the mount table, with the host driver the program records at start-up:
// patterns and directories are listed from a real scratch directory, a
// pattern that matches nothing says so, and a chosen name comes back in its
// absolute form.
TEST(ConsoleFileChoice, HostFilesThroughTheMountTable)
{
    ScratchDirectory scratch;
    // Each file holds its own name; "notes.TXT" checks that "*.txt" keeps host case and does not
    // match it.
    for (const char* name : { "a.txt", "b.txt", "c.dat", "notes.TXT" })
        std::ofstream(scratch.file(name)) << name;
    ASSERT_EQ(0, runCommand("mkdir " + scratch.file("empty") + " " + scratch.file("sub") + " && touch "
                            + scratch.file("sub/d.txt")));
    char resolved[PATH_MAX];
    // realpath resolves the scratch path fully, so the expected absolute results match what the
    // child sees after chdir.
    ASSERT_NE(nullptr, realpath(scratch.path().c_str(), resolved));
    const std::string root = resolved;
    const std::string prompt = "Filename (Esc to cancel): ";
    const std::string noSuchFile = "Information: no such file or directory.";

    struct HostCase
    {
        std::string typed;                 // then Return
        std::vector<std::string> listed;   // sorted; empty: nothing listed
        std::string result;
    };
    const std::vector<HostCase> cases = {
        { "*.txt", { "a.txt", "b.txt" }, "(null)" },   // host names keep their case
        { root + "/*.dat", { "c.dat" }, "(null)" },
        { "sub", { "../", "./", "d.txt" }, "(null)" },
        { "*/", { "../", "./", "empty/", "sub/" }, "(null)" },
        { "*.none", { noSuchFile }, "(null)" },
        { "empty/*.txt", { noSuchFile }, "(null)" },
        { "missing/*", { noSuchFile }, "(null)" },
        { "b.txt", {}, root + "/b.txt" },
        { "sub/d.txt", {}, root + "/sub/d.txt" },
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.typed);
        PtySession session([&root] {
            if (chdir(root.c_str()) != 0)
                exit(3);
            IO_Driver* host = new IO_Standard();
            IO_Wrapper::setHostDriver(host);
            host->release();
            ConsoleUserInterface* ui = startInterface();
            // A null driver sends names through the mount table to the host driver set just above.
            ui->openFileChoice(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
            char* path = ui->getFileChoice(nullptr, false, nullptr);
            ui->closeFileChoice();
            printResult(path);
            free(path);
            delete ui;
            currentUserInterface = nullptr;
        });
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.expect(prompt)) << session.lines();
        session.send(c.typed + "\r");
        // Without a listing, Return chooses the file and the child ends, so the whole screen can
        // be compared.
        if (c.listed.empty()) {
            ASSERT_TRUE(session.finish()) << session.lines();
            EXPECT_EQ(banner() + prompt + c.typed + "\nRESULT " + c.result + "\n\n", session.lines());
            continue;
        }
        // The listing ends with the prompt again, the input still typed.
        ASSERT_TRUE(session.expect(prompt + c.typed)) << session.lines();
        // Escape at the repeated prompt cancels the choice, which is why those cases expect
        // "(null)".
        session.send("\x1b");
        ASSERT_TRUE(session.finish()) << session.lines();
        std::string screen = session.lines();
        // Only the lines between the first prompt and the repeated one are compared, sorted.
        EXPECT_EQ(c.listed, sortedLinesBetween(screen, prompt + c.typed, prompt)) << screen;
        std::string tail = "\n" + prompt + c.typed + "\nRESULT " + c.result + "\n\n";
        // std::min keeps the start from going below 0 when the screen is shorter than the tail.
        EXPECT_EQ(0, screen.compare(screen.size() - std::min(screen.size(), tail.size()), tail.size(), tail))
            << screen;
    }
}

// COLUMNS and LINES replace the terminal's size when they are whole
// numbers above 0; the screen limits then apply without the full-screen
// minimum. Without a terminal the size starts at 80 by 24.
TEST(ConsoleTerminal, DisplaySizeFromTheEnvironment)
{
    // "5" and "3" are raised to 10, 99999999999 and 300 are capped at 223, and values that are not
    // whole numbers above 0, like "abc", "", "0" and "-4", fall back to 80 by 24, as the child has
    // no terminal.
    static const struct { const char* columns; const char* lines; int wantColumns; int wantLines; } cases[] = {
        { "100", "30", 100, 30 },
        { "5", "3", 10, 10 },
        { "abc", "", 80, 24 },
        { "0", "-4", 80, 24 },
        { "99999999999", "300", 223, 223 },
        { nullptr, nullptr, 80, 24 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.columns != nullptr ? c.columns : "(unset)") + " x "
                     + (c.lines != nullptr ? c.lines : "(unset)"));
        ChildResult result = runInChild([&c] {
            // Both variables are cleared first so the test runner's own environment cannot leak
            // into a case.
            unsetenv("COLUMNS");
            unsetenv("LINES");
            if (c.columns != nullptr)
                setenv("COLUMNS", c.columns, 1);
            if (c.lines != nullptr)
                setenv("LINES", c.lines, 1);
            startInterface();
            // The global sizes are read right after startInterface, before any dialog could change
            // them.
            printConsole("SIZE %d %d\n", screenColumns, screenLines);
            exit(0);
        });
        char wanted[64];
        snprintf(wanted, sizeof(wanted), "SIZE %d %d\n", c.wantColumns, c.wantLines);
        EXPECT_NE(std::string::npos, result.out.find(wanted)) << describe(result);
    }
}

TEST(ConsoleHistory, KeepsTheLastHundredLines)
{
    StringArray history;
    // 101 lines go in: the oldest, "1", is dropped, leaving 100 entries from "2" to "101" in
    // order.
    for (int i = 1; i <= 101; ++i)
        ConsoleUserInterface::rememberLine(history, std::to_string(i).c_str());
    ASSERT_EQ(100u, history.getSize());
    EXPECT_STREQ("2", history[0]);
    EXPECT_STREQ("101", history[99]);
}

}  // namespace
