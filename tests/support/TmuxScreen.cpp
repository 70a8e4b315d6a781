// TmuxScreen.cpp -- the private tmux server of a full-screen test.
#include "support/TmuxScreen.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "support/ProgramRunner.h"

const char* screenProbePath()
{
    return TARVELKIT_SCREEN_PROBE;
}

namespace {

const char kTmux[] = "/usr/bin/tmux";


// Polls cond every 50 ms until it holds or the time is out.
template <typename Condition>
bool pollUntil(int timeoutMilliseconds, Condition cond)
{
    // The deadline is fixed before the first check, and cond runs before the clock is read, so a
    // timeout of 0 still tests the condition once.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

// scratch_ is declared before socket_, so the scratch directory exists before its file name is
// taken here.
TmuxScreen::TmuxScreen(int columns, int lines, const std::string& command)
    : socket_(scratch_.file("tmux.socket")), started_(false)
{
    // The options are read before the session starts, so a command that
    // ends at once still leaves its pane and status.
    std::string config = scratch_.file("tmux.conf");
    FILE* file = fopen(config.c_str(), "w");
    if (file != nullptr) {
        fputs("set -g remain-on-exit on\n", file);
        fclose(file);
    }
    std::string output;
    // The pane's shell keeps the command's status in a file: tmux does not
    // always learn it, nor show the last output, of a command that ends.
    std::string line = command + "; echo $? > " + scratch_.file("status");
    int status = tmux({ "-f", config, "new-session", "-d", "-s", "probe", "-x", std::to_string(columns), "-y",
                        std::to_string(lines), line },
                      &output);
    // started_ also gates the destructor, so kill-server is only sent to a server this object
    // started.
    started_ = status == 0;
    if (!started_)
        failure_ = "tmux new-session ended with " + std::to_string(status) + ": " + output;
}

TmuxScreen::~TmuxScreen()
{
    if (started_)
        tmux({ "kill-server" });
}

bool TmuxScreen::started(std::string* reason) const
{
    *reason = failure_;
    return started_;
}

int TmuxScreen::tmux(const std::vector<std::string>& arguments, std::string* output)
{
    // Every call names the private socket with -S, so no command ever reaches a tmux server
    // outside this test.
    std::vector<std::string> command = { kTmux, "-S", socket_ };
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramRun run = runCommandLine(command, 30);
    if (output != nullptr)
        *output = run.output;
    return run.status;
}

std::string TmuxScreen::capture(bool colours)
{
    std::string output;
    if (colours)
        tmux({ "capture-pane", "-p", "-e", "-t", "probe" }, &output);
    else
        tmux({ "capture-pane", "-p", "-t", "probe" }, &output);
    return output;
}

std::string TmuxScreen::captureWithHistory()
{
    std::string output;
    tmux({ "capture-pane", "-p", "-S", "-", "-t", "probe" }, &output);
    return output;
}

std::string TmuxScreen::line(int number)
{
    std::istringstream lines(capture());
    std::string text;
    // The loop reads number lines and keeps the last one read. When getline fails, it empties
    // text, so a number past the last line, or 0, gives "".
    for (int i = 0; i < number && std::getline(lines, text); ++i) {
    }
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // result is "" rather than the blanks.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool TmuxScreen::waitForText(const std::string& text, int timeoutMilliseconds)
{
    return pollUntil(timeoutMilliseconds, [&] { return capture().find(text) != std::string::npos; });
}

bool TmuxScreen::waitForTextGone(const std::string& text, int timeoutMilliseconds)
{
    return pollUntil(timeoutMilliseconds, [&] { return capture().find(text) == std::string::npos; });
}

void TmuxScreen::sendHex(const std::string& hexWords)
{
    std::vector<std::string> arguments = { "send-keys", "-t", "probe", "-H" };
    std::istringstream words(hexWords);
    std::string word;
    // Each blank-separated word becomes its own send-keys argument, which -H takes as one byte in
    // hexadecimal.
    while (words >> word)
        arguments.push_back(word);
    tmux(arguments);
}

void TmuxScreen::sendKeys(const std::string& keys)
{
    tmux({ "send-keys", "-t", "probe", keys });
}

bool TmuxScreen::resize(int columns, int lines)
{
    return tmux({ "resize-window", "-t", "probe", "-x", std::to_string(columns), "-y", std::to_string(lines) }) == 0;
}

int TmuxScreen::waitForExit(int timeoutMilliseconds)
{
    int status = -1;
    std::string statusFile = scratch_.file("status");
    bool ended = pollUntil(timeoutMilliseconds, [&] {
        std::string text = readWholeFile(statusFile);
        // The trailing newline is required so that a file caught half written is not parsed.
        // sscanf must then read one integer into status.
        return !text.empty() && text.back() == '\n' && sscanf(text.c_str(), "%d", &status) == 1;
    });
    return ended ? status : -1;
}

void clearNameLine(TmuxScreen& screen)
{
    // Twelve presses of tmux's DC (Delete) key, each removing the character under the cursor.
    for (int i = 0; i < 12; ++i)
        screen.sendKeys("DC");
}
