// CommandOutput.h -- runs a test tool (python3 oracles and the like) and
// captures what it prints.
#ifndef TARVELKIT_TESTS_SUPPORT_COMMAND_OUTPUT_H
#define TARVELKIT_TESTS_SUPPORT_COMMAND_OUTPUT_H

#include <string>

// Runs a shell command line with standard input from /dev/null; returns
// its standard output. status receives the exit status (-1 when it did
// not exit), when not null.
std::string commandOutput(const std::string& command, int* status = nullptr);

// Quotes a path for a shell command line.
std::string shellQuote(const std::string& text);

#endif
