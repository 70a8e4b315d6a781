// ChildProcess.h -- runs a piece of code in a forked child, for the stops and
// crashes that end the process: standard input from /dev/null (or a given
// text), standard output and error captured, how it ended reported.
#ifndef TARVELKIT_TESTS_SUPPORT_CHILD_PROCESS_H
#define TARVELKIT_TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>

struct ChildResult
{
    bool exited = false;     // ended through exit
    int status = -1;         // its exit status
    int signal = 0;          // the signal that killed it, else 0
    bool timedOut = false;   // killed by the runner after the time limit
    std::string out;         // everything written to standard output
    std::string err;         // everything written to standard error

    bool exitedWith(int wanted) const { return exited && status == wanted; }
};

// Runs body in a child process. A body that returns ends the child with
// status 0; failed expectations inside the child are not seen by the test,
// so the body reports through its output and status. With input, standard
// input reads that text and then ends. A child still running after
// timeoutSeconds is killed, so a wait that never ends fails the test
// instead of hanging it.
ChildResult runInChild(const std::function<void()>& body, const char* input = nullptr,
                       int timeoutSeconds = 60);

// For failure messages: how the child ended and what it wrote.
std::string describe(const ChildResult& result);

#endif
