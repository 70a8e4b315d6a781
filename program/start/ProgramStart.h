// ProgramStart.h -- the whole life of one run: start-up, options, the
// interface, the chosen action.
#ifndef TARVELKIT_PROGRAM_START_PROGRAM_START_H
#define TARVELKIT_PROGRAM_START_PROGRAM_START_H

#include "program/options/OptionsFull.h"

// The start parameters of this program: every switch and key but the
// configuration file's, every interface kind, no default action, the text
// interface by default.
OptionsFull::T_Setup programSetup();

// The interface-creation call-back: builds the interface of that kind and
// publishes it as currentUserInterface.
void createUserInterface(int kind);

// Never returns: the run ends through endProgram or a stop.
[[noreturn]] void runProgram(int argc, char** argv);

#endif
