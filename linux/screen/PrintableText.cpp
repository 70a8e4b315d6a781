// PrintableText.cpp -- the printable form of characters, as curses shows
// them (a control character as a caret and a letter), and their widths.
#include <cstring>
#include <curses.h>
#include <cwchar>

#include "foundation/Screen.h"
#include "linux/screen/ScreenState.h"

// The printable form of one 8-bit character into out (at least 16 bytes);
// false when curses has none.
bool printableForm(unsigned char c, char* out)
{
    if (!screenState.wide) {
        const char* form = unctrl(c);
        if (form == nullptr)
            return false;
        strncpy(out, form, 15);
        out[15] = '\0';
        return true;
    }
    wchar_t text[2] = { (wchar_t)c, L'\0' };
    cchar_t cell;
    if (setcchar(&cell, text, A_NORMAL, 0, nullptr) != OK)
        return false;
    const wchar_t* form = wunctrl(&cell);
    if (form == nullptr)
        return false;
    // The form's code units taken as bytes.
    size_t n = 0;
    for (; form[n] != L'\0' && n < 15; ++n)
        out[n] = (char)form[n];
    out[n] = '\0';
    return true;
}

int charDisplayWidth(unsigned char c)
{
    char form[16];
    if (!printableForm(c, form))
        return 1;
    return (int)strlen(form);
}

void toPrintableText(const char* text, size_t maxBytes, bool terminate, char* out)
{
    size_t room = terminate ? (maxBytes == 0 ? 0 : maxBytes - 1) : maxBytes;
    size_t written = 0;
    for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
        char form[16];
        if (!printableForm((unsigned char)*p, form)) {
            form[0] = *p;
            form[1] = '\0';
        }
        size_t length = strlen(form);
        if (length == 0) {
            form[0] = *p;
            length = 1;
        }
        if (written + length > room)
            break;
        memcpy(out + written, form, length);
        written += length;
    }
    if (terminate && maxBytes != 0)
        out[written] = '\0';
}
