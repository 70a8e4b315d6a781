// KeyboardModifiers.h -- the state of Shift, Ctrl and Alt, from the Linux
// console or, inside X, from the X keyboard extension of libX11, which is
// loaded at run time: the program goes on without it.
#ifndef TARVELKIT_LINUX_SCREEN_KEYBOARD_MODIFIERS_H
#define TARVELKIT_LINUX_SCREEN_KEYBOARD_MODIFIERS_H

#include <cstdint>

// With DISPLAY set, loads libX11 and opens the default display.
void openXKeyboard();
// Closes the display and unloads libX11 (not after a segmentation fault).
void closeXKeyboard();

// The modifiers now (3 Shift, 4 Ctrl, 8 Alt): the console's shift state,
// else the X core keyboard's; false when neither answers.
bool readKeyboardModifiers(int32_t* modifiers);

#endif
