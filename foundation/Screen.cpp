// Screen.cpp -- the display size before any screen back end runs. The
// width of a character comes from the screen back end.
#include "foundation/Screen.h"

int screenColumns = 80;
int screenLines = 24;
int screenReservedLines = 1;
