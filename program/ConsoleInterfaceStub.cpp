// ConsoleInterfaceStub.cpp -- no console interface yet.
#include "program/ConsoleInterfaceStub.h"

UserInterface* newConsoleInterface()
{
    return nullptr;
}
