// ConsoleBell.cpp -- the system's beep: 400 Hz for 100 ms.
#include "host/ConsoleBell.h"

#include <windows.h>

void ringConsoleBell()
{
    Beep(400, 100);
}
