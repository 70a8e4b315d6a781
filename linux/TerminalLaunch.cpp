// TerminalLaunch.cpp -- relaunch in a terminal window.
#include "linux/TerminalLaunch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FatalStop.h"
#include "foundation/MessagePair.h"
#include "host/TerminalLocale.h"
#include "linux/LinuxMessages.h"

// Makes the process calls of the running system: isatty on standard input, fork, execvp and
// syslog.
class HostProcess : public ProcessHost
{
public:
    bool inputIsTerminal() override { return isatty(STDIN_FILENO) != 0; }
    pid_t startChild() override { return fork(); }
    void execute(const char* file, char* const* vector) override { execvp(file, vector); }

    void logFailure(const char* text, const char* reason) override
    {
        // The log is opened and closed around each message, so no log connection stays open
        // afterwards.
        openlog(nullptr, LOG_CONS | LOG_PERROR, LOG_USER);
        syslog(LOG_USER | LOG_ERR, "%s\n%s", text, reason);
        closelog();
    }
};

static HostProcess hostProcess;
static ProcessHost* processHost = &hostProcess;

ProcessHost* setProcessHost(ProcessHost* host)
{
    ProcessHost* previous = processHost;
    // Passing null puts the running system back.
    processHost = host != nullptr ? host : &hostProcess;
    return previous;
}

char** buildTerminalVector(const char* terminal, int argumentCount, const char* const* arguments,
                           int switchPosition, int wordCount, const char* const* words)
{
    if (argumentCount < 0)
        argumentCount = 0;
    if (wordCount < 0)
        wordCount = 0;
    // Words are appended only when switchPosition is negative; otherwise they replace arguments in
    // place.
    int appended = switchPosition < 0 ? wordCount : 0;
    // Counts the terminal, "-e", the arguments, the appended words and the null end. With 3
    // arguments, switchPosition -1 and 2 words, that is 2 + 3 + 2 + 1 = 8 slots.
    size_t total = 2 + (size_t)argumentCount + (size_t)appended + 1;
    char** vector = (char**)allocMemory(total * sizeof(char*));
    size_t n = 0;
    vector[n++] = duplicateString(terminal);
    vector[n++] = duplicateString("-e");
    for (int i = 0; i < argumentCount; ++i) {
        // With arguments a b c, switchPosition 1 and words x y z, index 1 takes x and index 2
        // takes y. The vector becomes terminal -e a x y, and z is dropped.
        bool replaced = switchPosition >= 0 && i >= switchPosition && i - switchPosition < wordCount;
        vector[n++] = duplicateString(replaced ? words[i - switchPosition] : arguments[i]);
    }
    for (int i = 0; i < appended; ++i)
        vector[n++] = duplicateString(words[i]);
    vector[n] = nullptr;
    return vector;
}

void freeTerminalVector(char** vector)
{
    // A null vector is ignored.
    if (vector == nullptr)
        return;
    for (char** p = vector; *p != nullptr; ++p)
        free(*p);
    free(vector);
}

static const char* systemErrorText(int error)
{
    // An errno of 0 gives the program's own unknown-error message instead of strerror(0).
    return error != 0 ? strerror(error) : messageText(msgLaunchUnknownError);
}

void launchInTerminal(const char* terminal, int argumentCount, const char* const* arguments,
                      int switchPosition, int wordCount, const char* const* words)
{
    // "no" turns the relaunch off. Without a named terminal, xterm is used, and only when input is
    // not a terminal and DISPLAY is set.
    if (terminal != nullptr) {
        if (strcmp(terminal, "no") == 0)
            return;
    } else {
        if (processHost->inputIsTerminal() || getenv("DISPLAY") == nullptr)
            return;
        terminal = "xterm";
    }

    // The new process inherits the locale through the environment.
    setTerminalLocale(isLanguageChosen(), languageIndex == 1, utf8Output);
    char** vector = buildTerminalVector(terminal, argumentCount, arguments, switchPosition,
                                        wordCount, words);

    // errno is cleared so that a failure which sets no errno reports the unknown-error message.
    errno = 0;
    pid_t child = processHost->startChild();
    // The parent hands over to fatalError with no message and code 0.
    if (child > 0)
        fatalError(nullptr, 0, 0);
    if (child < 0) {
        int error = errno;
        processHost->logFailure(messageText(msgLaunchForkFailed), systemErrorText(error));
        fatalError(nullptr, 0, 1);
    }

    // The child: the exit functions and stdio buffers belong to the parent,
    // so a failed exec leaves without running them.
    errno = 0;
    // execute returns only when exec failed.
    processHost->execute(vector[0], vector);
    int error = errno;
    processHost->logFailure(messageText(msgLaunchExecFailed), systemErrorText(error));
    _exit(1);
}
