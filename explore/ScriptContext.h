// ScriptContext.h -- the context in which explore commands run. Only the
// explored driver is here so far; the interpreter's state joins it later.
#ifndef TARVELKIT_EXPLORE_SCRIPT_CONTEXT_H
#define TARVELKIT_EXPLORE_SCRIPT_CONTEXT_H

class IO_Driver;

class ScriptContext
{
public:
    // The explored filesystem driver; not owned. Stays the first field:
    // the interface's explore operation reaches the driver through it.
    IO_Driver* driver;
};

#endif
