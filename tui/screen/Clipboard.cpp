// Clipboard.cpp -- the clipboard's content in memory. It comes from the C
// allocator: a copy the program can do without, so a failure only leaves
// the clipboard empty. Where texts come from and go to is the platform's.
#include "tui/screen/Clipboard.h"

#include <cstdlib>
#include <cstring>

#include "foundation/ExitFunctions.h"

T_Clipboard clipboard = { nullptr, 0, false, false };

void registerClipboardExit()
{
    if (!clipboard.registered) {
        clipboard.registered = true;
        registerExitFunction(clearClipboard);
    }
}

// After a segmentation fault the heap is not trusted: the content is only
// forgotten.
void clearClipboard()
{
    if (clipboard.content != nullptr && !inSegmentationFault())
        free(clipboard.content);
    clipboard.content = nullptr;
    clipboard.length = 0;
    clipboard.raw = false;
}

void setClipboardBytes(const void* data, size_t size)
{
    if (data != nullptr && data == clipboard.content)
        return;
    clearClipboard();
    if (data != nullptr && size != 0) {
        char* copy = static_cast<char*>(malloc(size));
        if (copy != nullptr) {
            memcpy(copy, data, size);
            clipboard.content = copy;
            clipboard.length = size;
            clipboard.raw = true;
        }
    }
    registerClipboardExit();
}
