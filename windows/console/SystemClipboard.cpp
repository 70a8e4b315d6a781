// SystemClipboard.cpp -- texts of the clipboard go to and come from the
// system clipboard (CF_TEXT in the console code page); raw bytes of the
// hexadecimal view stay in memory and never reach it.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "tui/screen/Clipboard.h"

namespace {

// A non-empty text on the system clipboard replaces the content in
// memory; a failure anywhere leaves that content as it was.
void readSystemClipboard()
{
    if (!OpenClipboard(nullptr))
        return;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* text = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (text != nullptr) {
        size_t length = strlen(text);
        if (length != 0) {
            clearClipboard();
            char* copy = static_cast<char*>(malloc(length + 1));
            if (copy != nullptr) {
                memcpy(copy, text, length + 1);
                clipboard.content = copy;
                clipboard.length = length;
            }
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
}

// The block belongs to the system once SetClipboardData took it; until
// then it is ours to free.
void writeSystemClipboard(const char* text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    size_t length = strlen(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1);
    if (block != nullptr) {
        void* memory = GlobalLock(block);
        if (memory == nullptr) {
            GlobalUnlock(block);
            GlobalFree(block);
        } else {
            memcpy(memory, text, length + 1);
            SetLastError(0);
            bool stillLocked = GlobalUnlock(block) != 0;
            if (stillLocked || GetLastError() != 0 || SetClipboardData(CF_TEXT, block) == nullptr)
                GlobalFree(block);
        }
    }
    CloseClipboard();
}

}  // namespace

bool clipboardHasContent()
{
    if (!clipboard.raw)
        readSystemClipboard();
    registerClipboardExit();
    return clipboard.content != nullptr;
}

// A text on the system clipboard replaces raw content.
bool clipboardHasText()
{
    readSystemClipboard();
    registerClipboardExit();
    return !clipboard.raw && clipboard.content != nullptr;
}

// The text is not kept here: the next paste reads it back from the system.
void setClipboard(const char* text)
{
    if (text != nullptr && text == clipboard.content)
        return;
    clearClipboard();
    if (text != nullptr)
        writeSystemClipboard(text);
    registerClipboardExit();
}
