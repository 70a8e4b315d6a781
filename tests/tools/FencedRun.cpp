// FencedRun.cpp -- starts a program, as the whole-program tests start it,
// inside the fence that keeps the machine's disks out of its reach: for the
// scripts that run the program on many images (scripts/hostile_corpus.py).
// usage: fenced_run PROGRAM ARGUMENT...
// Ends with the program's own status, or 126 when the fence could not be
// put up (the program is then not started).
#include <cstdio>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fputs("usage: fenced_run PROGRAM ARGUMENT...\n", stderr);
        return 2;
    }
    std::vector<std::string> command(argv + 1, argv + argc);
    execCommandLine(command);
}
