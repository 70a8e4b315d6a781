// Options.cpp -- the global options object.
#include "foundation/Options.h"

Options* currentOptions = nullptr;

Options::~Options()
{
    if (currentOptions == this)
        currentOptions = nullptr;
}
