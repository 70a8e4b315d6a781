// TmuxScreen.h -- a real terminal for the full-screen tests: a private tmux
// server (its socket in a scratch directory, so parallel runs stay apart)
// with one detached session running a shell command line. Every tmux run goes through
// the fenced launcher (ProgramRunner.h), and with it the command in the
// pane. Waits poll the pane with a timeout, never a fixed sleep.
#ifndef TARVELKIT_TESTS_SUPPORT_TMUX_SCREEN_H
#define TARVELKIT_TESTS_SUPPORT_TMUX_SCREEN_H

#include <string>
#include <vector>

#include "support/TestPaths.h"

// The screen probe built beside the tests.
const char* screenProbePath();

class TmuxScreen
{
public:
    // Starts a session of columns x lines running the shell command line;
    // the pane stays after the command ends, to read its exit status.
    TmuxScreen(int columns, int lines, const std::string& command);
    // Kills the server and everything in it.
    ~TmuxScreen();
    TmuxScreen(const TmuxScreen&) = delete;
    TmuxScreen& operator=(const TmuxScreen&) = delete;

    // False with the reason when the server did not start.
    bool started(std::string* reason) const;
    const ScratchDirectory& scratch() const { return scratch_; }

    // The pane's text, one line per screen line (with colour escapes when
    // asked).
    std::string capture(bool colours = false);
    // The pane's history and screen: once the command has ended, tmux
    // scrolls the pane by one line for its notice, which takes the first
    // line off the screen.
    std::string captureWithHistory();
    // One line of the pane (1-based), trailing blanks dropped.
    std::string line(int number);
    // Polls the pane until text shows; false after the timeout.
    bool waitForText(const std::string& text, int timeoutMilliseconds = 15000);
    // Polls until text is gone from the pane.
    bool waitForTextGone(const std::string& text, int timeoutMilliseconds = 15000);

    // Types raw bytes given as hexadecimal words ("1b 5b 41"), or keys by
    // tmux's names ("Enter", "q").
    void sendHex(const std::string& hexWords);
    void sendKeys(const std::string& keys);
    bool resize(int columns, int lines);

    // Polls until the command in the pane has ended; its exit status (as
    // the pane's shell reports it on the screen), or -1 on timeout.
    int waitForExit(int timeoutMilliseconds = 15000);

private:
    // Runs tmux on the private socket with the arguments, fenced; its
    // output in *output.
    int tmux(const std::vector<std::string>& arguments, std::string* output = nullptr);

    ScratchDirectory scratch_;
    std::string socket_;
    bool started_;
    std::string failure_;
};

// Empties a file chooser's name line, the cursor on its first column.
void clearNameLine(TmuxScreen& screen);

#endif
