// OptionLine.cpp -- reading key=value lines of an options text.
#include "foundation/OptionLine.h"

#include <cstdlib>
#include <cstring>

#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/TextScan.h"
#include "foundation/VariableExpansion.h"

// Cuts the line that starts at text; returns where the next one starts.
static char* cutLine(char* text)
{
    char* end = text + strcspn(text, "\r\n");
    if (*end == '\0')
        return end;
    char first = *end;
    *end++ = '\0';
    // Two equal ends in a row, as in "a\n\nb", stay two line ends, so the empty line between is
    // counted and skipped.
    if ((*end == '\r' || *end == '\n') && *end != first)
        ++end;   // CRLF or LFCR: one line end
    return end;
}

int readOptionLine(char** cursor, unsigned* lineCounter, char** value, const char* const* keys,
                   int keyCount, char** message, const bool* enabled, size_t* budget)
{
    *value = nullptr;
    if (message != nullptr)
        *message = nullptr;
    while (*cursor != nullptr && **cursor != '\0') {
        // Skipped lines are counted too, so the number in a message matches the line in the file.
        ++*lineCounter;
        char* line = skipBlanks(*cursor);
        *cursor = cutLine(line);
        if (*line == '\0' || *line == ';')
            continue;

        int index = findKeyPrefix(keys, keyCount, line, enabled);
        if (index < 0) {
            if (message != nullptr)
                *message = formatAllocated(messageText(msgOptionUnknown), line, *lineCounter);
            return -1;
        }
        bool undefined;
        // The value begins right after the key, whose '=' is part of it; without a budget the
        // largest size_t is the limit.
        char* expanded = expandVariables(line + strlen(keys[index]), nullptr, nullptr, &undefined,
                                         budget != nullptr ? *budget : (size_t)-1);
        // A null expansion is taken as the budget running out.
        if (expanded == nullptr)
            return kOptionLineTooLarge;
        if (undefined) {
            // With an undefined variable the expanded text itself is the message, freed when none
            // is wanted.
            if (message != nullptr)
                *message = expanded;
            else
                free(expanded);
            return -1;
        }
        trimTrailingBlanks(expanded);
        // The budget is charged the length after trimming.
        if (budget != nullptr)
            *budget -= strlen(expanded);
        *value = expanded;
        return index;
    }
    return -1;
}
