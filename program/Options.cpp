// Options.cpp -- the global options object.
#include "program/Options.h"

Options* currentOptions = nullptr;

Options::~Options()
{
    if (currentOptions == this)
        currentOptions = nullptr;
}
