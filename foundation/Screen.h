// Screen.h -- the display size that stops wrap and page by, and the width
// of a character on screen. The screen back end updates them.
#ifndef TARVELKIT_FOUNDATION_SCREEN_H
#define TARVELKIT_FOUNDATION_SCREEN_H

extern int screenColumns;
extern int screenLines;
extern int screenReservedLines;

// Screen cells taken by an 8-bit character.
int charDisplayWidth(unsigned char c);

#endif
