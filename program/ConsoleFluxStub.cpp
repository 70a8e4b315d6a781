// ConsoleFluxStub.cpp -- stand-in for the stream queries of the progress
// display until the stream classes exist: no description and no size, so
// the display shows the labels and no dots.
#include "program/ConsoleUserInterface.h"

char* ConsoleUserInterface::describeStream(Flux*)
{
    return nullptr;
}

uint64_t ConsoleUserInterface::streamPosition(Flux*)
{
    return 0;
}

uint64_t ConsoleUserInterface::streamSize(Flux*)
{
    return 0;
}
