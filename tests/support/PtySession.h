// PtySession.h -- a child process on a pseudo-terminal of its own, driven
// like a user at a keyboard: wait for a prompt, type keys, read the screen
// bytes, see how it ended and in which state it left the terminal.
#ifndef TARVELKIT_TESTS_SUPPORT_PTY_SESSION_H
#define TARVELKIT_TESTS_SUPPORT_PTY_SESSION_H

#include <sys/types.h>
#include <termios.h>
#include <functional>
#include <string>

class PtySession
{
public:
    // Runs body in a child whose standard input, output and error are the
    // terminal side of a new pty of the given size; a body that returns
    // ends the child through exit(0), so exit hooks run. COLUMNS and LINES
    // are removed from the child's environment. A body that starts the
    // real program does it through execBatch, execProgram or
    // execCommandLine (ProgramRunner.h), which fence it.
    explicit PtySession(const std::function<void()>& body, int columns = 80, int lines = 24);
    // Kills a child still running.
    ~PtySession();

    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads until text appears in the output after what earlier expects
    // consumed; false on timeout or when the child closed the terminal.
    bool expect(const std::string& text, int timeoutMilliseconds = 20000);
    // Types bytes on the keyboard.
    void send(const std::string& bytes);
    // Waits until the child has taken every typed byte from the terminal,
    // then lets it run a little more to act on them. For keys that print
    // nothing.
    bool waitInputTaken(int timeoutMilliseconds = 20000);

    // Reads the rest of the output and waits for the end of the child; a
    // child still running after the timeout is killed. Returns true when it
    // ended on its own.
    bool finish(int timeoutMilliseconds = 20000);
    bool exited() const { return exited_; }
    int status() const { return status_; }
    int signal() const { return signal_; }

    // Every byte the child wrote, as the terminal delivered it.
    const std::string& output() const { return output_; }
    // The same with the terminal's "\r\n" line ends as "\n".
    std::string lines() const;

    // The terminal's current attributes; false when they cannot be read.
    bool attributes(struct termios* attributes) const;
    // The terminal side's device name.
    const std::string& terminalName() const { return terminalName_; }

private:
    // Reads what arrives within the timeout: 1 when bytes came, 0 when none
    // did, -1 once the terminal side is closed for good.
    int readSome(int timeoutMilliseconds);

    pid_t pid_;
    int master_;
    bool closed_;
    bool exited_;
    int status_;
    int signal_;
    size_t consumed_;
    std::string output_;
    std::string terminalName_;
};

#endif
