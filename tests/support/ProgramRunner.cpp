// ProgramRunner.cpp -- the real program run in batch for the tests.
#include "support/ProgramRunner.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProgramFence.h"
#include "support/TestPaths.h"

std::vector<std::string> batchCommand(const std::vector<std::string>& arguments)
{
    // "-cui" goes in front of the arguments before programCommand adds the path and "-term no".
    // For example {"x"} becomes {path, "-term", "no", "-cui", "x"}.
    std::vector<std::string> command = { "-cui" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return programCommand(command);
}

std::vector<std::string> programCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = { programPath(), "-term", "no" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

ProgramRun runBatch(const std::vector<std::string>& arguments, int timeoutSeconds)
{
    return runCommandLine(batchCommand(arguments), timeoutSeconds);
}

ProgramRun runProgram(const std::vector<std::string>& arguments, int timeoutSeconds)
{
    return runCommandLine(programCommand(arguments), timeoutSeconds);
}

// The command is passed on to execCommandLine, whose argv points into these strings.
ProgramRun runCommandLine(std::vector<std::string> command, int timeoutSeconds)
{
    ProgramRun run;
    int fds[2];
    // When the pipe fails, the result keeps its defaults: status -1, not timed out and no output.
    if (pipe(fds) != 0)
        return run;
    pid_t child = fork();
    if (child == 0) {
        // Standard input is closed. Output and error share one pipe, so the text keeps the order
        // in which it was written.
        close(0);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // This never returns, so the child never runs the parent's code below.
        execCommandLine(command);
    }
    // With the parent's write end closed, read sees end of file once the child and anything it
    // started have closed theirs.
    close(fds[1]);
    char buffer[4096];
    bool ended = false;
    // Only 100 ms polls that find nothing count toward the timeout. With 120 seconds, 1200 idle
    // polls end the run, and time spent reading is not counted.
    for (int waited = 0; waited < timeoutSeconds * 10;) {
        struct pollfd fd = { fds[0], POLLIN, 0 };
        int ready = poll(&fd, 1, 100);
        if (ready == 0) {
            ++waited;
            continue;
        }
        ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, or any read error other than EINTR, means the run is over.
        if (n <= 0) {
            ended = true;
            break;
        }
        run.output.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    // A run still writing or silent at the timeout is killed and reported with status -1.
    if (!ended) {
        kill(child, SIGKILL);
        run.timedOut = true;
    }
    waitpid(child, &status, 0);
    run.status = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void execBatch(const std::vector<std::string>& arguments)
{
    execCommandLine(batchCommand(arguments));
}

void execProgram(const std::vector<std::string>& arguments)
{
    execCommandLine(programCommand(arguments));
}

void execCommandLine(std::vector<std::string> command)
{
    std::string reason;
    // The fence comes before anything else, and a failure ends the child before exec.
    if (!enterProgramFence(&reason)) {
        fprintf(stderr, "run not fenced, so not started: %s\n", reason.c_str());
        _exit(kUnfencedStatus);
    }
    // Each run gets the C locale and no DISPLAY, whatever the test process had.
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("DISPLAY");
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // This is reached only when execv fails.
    _exit(127);
}
