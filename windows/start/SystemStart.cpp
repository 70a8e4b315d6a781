// SystemStart.cpp -- the Windows steps of the start: the vwin32 device of
// Windows 9x and the console window's title.
#include "host/SystemStart.h"

#include <windows.h>

#include "windows/devices/Vwin32.h"

void openSystemDevices()
{
    openVwin32();
}

void markConsoleAsOurs()
{
    SetConsoleTitleA("Tarvelkit");
}
