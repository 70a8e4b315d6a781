// TextWrap.cpp -- word wrapping by display widths.
#include "tui/toolkit/TextWrap.h"

#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Screen.h"
#include "tui/screen/ScreenBackEnd.h"

namespace {

// The bytes of the line's start that fit in width columns.
size_t fittingBytes(const char* line, size_t length, int width)
{
    // Each byte is measured alone with charDisplayWidth. Counting stops at the first byte that
    // would pass the width, so fit is how many leading bytes fit.
    int used = 0;
    size_t n = 0;
    while (n < length) {
        int next = charDisplayWidth((unsigned char)line[n]);
        if (used + next > width)
            break;
        used += next;
        ++n;
    }
    return n;
}

}  // namespace

char* wrapTextToWidth(const char* text, int width)
{
    if (text == nullptr)
        return nullptr;
    size_t size = strlen(text);
    // Every break replaces a blank.
    char* out = (char*)allocMemory(size + 1);
    size_t used = 0;
    const char* line = text;
    for (;;) {
        const char* end = strchr(line, '\n');
        size_t length = end != nullptr ? (size_t)(end - line) : strlen(line);
        // A width of 0 or less copies every line unchanged.
        while (width > 0 && stringDisplayWidthN(line, length) > width) {
            size_t fit = fittingBytes(line, length, width);
            size_t cut = fit;
            // The search starts at fit itself, so a blank just after the fitting bytes is a break
            // point. Example: "aa bb cc" at width 5 gives fit 5; line[5] is a blank, so the line
            // becomes "aa bb" and "cc" follows.
            while (cut > 0 && line[cut] != ' ')
                --cut;
            // cut reaches 0 also when the only blank fitting is the line's first byte.
            if (cut == 0) {
                // A word wider than the width runs to its end.
                cut = fit;
                while (cut < length && line[cut] != ' ')
                    ++cut;
                // No blank after the long word: the rest of the line stays whole, and the loop
                // ends.
                if (cut == length)
                    break;
            }
            size_t kept = cut;
            // Blanks before the break are dropped. Only the one blank at cut is skipped after it,
            // so any further blanks begin the next line.
            while (kept > 0 && line[kept - 1] == ' ')
                --kept;
            memcpy(out + used, line, kept);
            used += kept;
            out[used++] = '\n';
            line += cut + 1;
            length -= cut + 1;
        }
        memcpy(out + used, line, length);
        used += length;
        if (end == nullptr)
            break;
        out[used++] = '\n';
        line = end + 1;
    }
    out[used] = '\0';
    return out;
}
