// CommandOutput.cpp -- runs a test tool and captures its output.
#include "support/CommandOutput.h"

#include <cstdio>
#include <sys/wait.h>

std::string commandOutput(const std::string& command, int* status)
{
    std::string output;
    // The added </dev/null keeps the command from reading the test's own input; only standard
    // output comes through the pipe, and standard error is left where it was.
    FILE* pipe = popen((command + " </dev/null").c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr)
            *status = -1;
        return output;
    }
    char piece[4096];
    size_t count;
    while ((count = fread(piece, 1, sizeof(piece), pipe)) > 0)
        output.append(piece, count);
    int result = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::string shellQuote(const std::string& text)
{
    // Each embedded quote closes the quoted text, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
