// MemoryClipboard.cpp -- texts of the clipboard on Linux: kept in memory
// only, no system clipboard is reached.
#include <cstdlib>
#include <cstring>

#include "tui/screen/Clipboard.h"

bool clipboardHasText()
{
    return clipboard.content != nullptr && !clipboard.raw;
}

bool clipboardHasContent()
{
    return clipboard.content != nullptr;
}

void setClipboard(const char* text)
{
    if (text != nullptr && text == clipboard.content)
        return;
    clearClipboard();
    if (text != nullptr) {
        size_t length = strlen(text);
        char* copy = static_cast<char*>(malloc(length + 1));
        if (copy != nullptr) {
            memcpy(copy, text, length + 1);
            clipboard.content = copy;
            clipboard.length = length;
        }
    }
    registerClipboardExit();
}
