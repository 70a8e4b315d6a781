// SystemStart.cpp -- Linux keeps no device open for the run and leaves the
// terminal's title to the terminal.
#include "host/SystemStart.h"

void openSystemDevices() {}

void markConsoleAsOurs() {}
