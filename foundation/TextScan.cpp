// TextScan.cpp -- in-place scanning of texts.
#include "foundation/TextScan.h"

#include <cstring>

const char* skipBlanks(const char* text)
{
    // A null text is passed back unchanged as null.
    if (text != nullptr)
        while (*text == ' ' || *text == '\t')
            ++text;
    return text;
}

char* skipBlanks(char* text)
{
    // Goes through the const overload so both share one scan; the result points into the same
    // writable text.
    return const_cast<char*>(skipBlanks(const_cast<const char*>(text)));
}

void trimTrailingBlanks(char* text)
{
    if (text == nullptr)
        return;
    size_t length = strlen(text);
    // Moves back from the end, so an all-blank text ends up empty.
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        text[--length] = '\0';
}

int findKeyPrefix(const char* const* keys, int count, const char* line, const bool* enabled)
{
    for (int i = 0; i < count; ++i) {
        // An empty key matches every line. With keys {"setx", "set"}, the line "set 1" fails
        // "setx" at the 'x' and matches index 1.
        if (strncmp(line, keys[i], strlen(keys[i])) == 0)
            return enabled != nullptr && !enabled[i] ? -1 : i;
    }
    return -1;
}
