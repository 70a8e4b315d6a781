// Screen.cpp -- the display size before any screen back end runs.
#include "foundation/Screen.h"

int screenColumns = 80;
int screenLines = 24;
int screenReservedLines = 1;

// Printable ASCII takes one cell; everything else is shown in two until the
// screen back end knows better.
int charDisplayWidth(unsigned char c)
{
    return (c >= 32 && c <= 126) ? 1 : 2;
}
