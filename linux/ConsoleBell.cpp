// ConsoleBell.cpp -- the terminal rings on its bell character.
#include "host/ConsoleBell.h"

#include "foundation/Console.h"

void ringConsoleBell()
{
    printConsole("%c", 7);
}
