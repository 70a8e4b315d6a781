// Clipboard.cpp -- the in-memory clipboard. Its content comes from the C
// allocator: a copy the program can do without, so a failure only leaves
// the clipboard empty.
#include "tui/screen/Clipboard.h"

#include <cstdlib>
#include <cstring>

#include "foundation/ExitFunctions.h"

T_Clipboard clipboard = { nullptr, 0, false, false };

namespace {

void registerOnce()
{
    if (!clipboard.registered) {
        clipboard.registered = true;
        registerExitFunction(clearClipboard);
    }
}

}  // namespace

bool clipboardHasText()
{
    return clipboard.content != nullptr && !clipboard.raw;
}

bool clipboardHasContent()
{
    return clipboard.content != nullptr;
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
    registerOnce();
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
    registerOnce();
}
