// ProgramRunner.h -- runs the real program as a batch user would: the
// line-mode console, no terminal program, standard input closed, the C
// locale; its output and exit status. Every run goes through
// execCommandLine, which starts the program fenced from the machine's
// disks (ProgramFence.h): a test that runs it opens with
// SKIP_UNLESS_PROGRAM_FENCED().
#ifndef TARVELKIT_TESTS_SUPPORT_PROGRAM_RUNNER_H
#define TARVELKIT_TESTS_SUPPORT_PROGRAM_RUNNER_H

#include <string>
#include <vector>

#include "support/ProgramFence.h"

// The exit status of a run whose fence could not be put up: the program
// was not started.
const int kUnfencedStatus = 126;

struct ProgramRun
{
    int status = -1;      // exit status, -1 when killed or killed by a signal
    bool timedOut = false;
    std::string output;   // standard output and error together
};

// Runs the program with "-cui -term no" and the arguments; a run that
// lasts longer than timeoutSeconds is killed.
ProgramRun runBatch(const std::vector<std::string>& arguments, int timeoutSeconds = 120);

// The same with "-term no" alone: the interface is the one the arguments
// choose.
ProgramRun runProgram(const std::vector<std::string>& arguments, int timeoutSeconds = 60);

// Runs a whole command line (program first) the same way.
ProgramRun runCommandLine(std::vector<std::string> command, int timeoutSeconds);

// The command lines that start the program these two ways (for a pty).
std::vector<std::string> batchCommand(const std::vector<std::string>& arguments);
std::vector<std::string> programCommand(const std::vector<std::string>& arguments);

// Replace the current process (a pty child) with the program started
// these ways, inside its fence; never return. When the fence cannot be put
// up, the process says why and ends with kUnfencedStatus.
[[noreturn]] void execBatch(const std::vector<std::string>& arguments);
[[noreturn]] void execProgram(const std::vector<std::string>& arguments);
[[noreturn]] void execCommandLine(std::vector<std::string> command);

#endif
