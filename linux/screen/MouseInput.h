// MouseInput.h -- the mouse through gpm on the Linux console, or through
// curses' mouse reports in a terminal emulator.
#ifndef TARVELKIT_LINUX_SCREEN_MOUSE_INPUT_H
#define TARVELKIT_LINUX_SCREEN_MOUSE_INPUT_H

#include <cstdint>

#include "tui/screen/InputSource.h"

// Each reader may meet a keyboard code instead of a mouse event; it then
// sets *keyRead with the read's status and code for the key path.

// A pending left double click, with its modifiers.
bool readMouseEvent(int32_t* modifiers, bool* keyRead, int32_t* status, int32_t* code);
// The buttons pressed or held (4 left, 2 middle, 1 right); 0 when none.
int32_t readMouseButtons(int32_t* modifiers, bool* keyRead, int32_t* status, int32_t* code);
bool pollGpm();
// The oldest queued curses mouse event.
bool readCursesMouseQueue(T_MouseReport* event, bool* keyRead, int32_t* status, int32_t* code);
// Moves curses' waiting mouse events into the queue.
void drainCursesMouse();

// The source the mouse readers and the key path read from.
InputSource* inputSource();

#endif
