// Clipboard.h -- the full-screen interface's clipboard: one buffer in
// memory that entry lines, lists, the editor and the hexadecimal view copy
// to and paste from. On Linux it is no system clipboard; in the Windows
// builds texts go to and come from the system's (raw bytes never do).
#ifndef TARVELKIT_TUI_SCREEN_CLIPBOARD_H
#define TARVELKIT_TUI_SCREEN_CLIPBOARD_H

#include <cstddef>

// The one clipboard. Pasting reads content and length directly: a text
// ends with a zero byte after length bytes; raw bytes are exactly length.
struct T_Clipboard
{
    char* content;          // C allocator, owned; null when empty
    size_t length;
    bool raw;               // set from bytes, not from a text
    bool registered;        // the exit function is on the stack
};

extern T_Clipboard clipboard;

// A text is there (the paste of entry lines and the editor).
bool clipboardHasText();
// A text or raw bytes are there (the hexadecimal view).
bool clipboardHasContent();
void clearClipboard();
// Copies the text (null empties the clipboard). A copy that cannot be had
// leaves the clipboard empty, silently.
void setClipboard(const char* text);
// Puts clearClipboard on the exit-function stack, once.
void registerClipboardExit();
// Copies size raw bytes; none, or a copy that cannot be had, leaves the
// clipboard empty.
void setClipboardBytes(const void* data, size_t size);

#endif
