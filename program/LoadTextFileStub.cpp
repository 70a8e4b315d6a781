// LoadTextFileStub.cpp -- host files through the C library until the
// loading through the mount table lands.
#include "program/LoadTextFileStub.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"

static char* failure(const char* name, const char* reason, bool* isMessage)
{
    *isMessage = true;
    return formatAllocated("Error on reading file \"%s\":\n%s.", name, reason);
}

char* loadTextFile(const char* name, IO_File*, uint64_t limit, bool* isMessage)
{
    *isMessage = false;
    FILE* stream = fopen(name, "rb");
    if (stream == nullptr)
        return failure(name, strerror(errno), isMessage);
    // One extra byte for the terminator.
    char* text = (char*)allocMemory((size_t)limit + 1);
    size_t length = fread(text, 1, (size_t)limit, stream);
    // Filling all limit bytes counts as too large, so an accepted file is shorter than limit.
    bool tooLarge = length >= limit;
    bool readError = ferror(stream) != 0;
    fclose(stream);
    if (tooLarge || readError) {
        free(text);
        return failure(name, strerror(tooLarge ? EFBIG : EIO), isMessage);
    }
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        // NUL, bell and backspace mark the file as binary, and the text is refused.
        if (c == 0 || c == 7 || c == 8) {
            free(text);
            return failure(name, "file has binary content", isMessage);
        }
        if (c == '\r' || c == '\n') {
            // A CR LF or LF CR pair becomes one newline while CR CR stays two: "a\r\n\r\nb" gives
            // "a\n\nb".
            if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
                ++i;
            c = '\n';
        } else if (c == '\t') {
            // A tab becomes a single space.
            c = ' ';
        }
        // out never passes i, so the text is compacted in place.
        text[out++] = c;
    }
    text[out] = '\0';
    return text;
}
