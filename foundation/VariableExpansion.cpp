// VariableExpansion.cpp -- replacement of %NAME% references.
#include "foundation/VariableExpansion.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/StringArray.h"

// The value of a NUL-terminated name, or null when it has none.
static const char* lookUp(const char* name, const StringArray* names, const StringArray* values)
{
    if (names == nullptr)
        return getenv(name);
    size_t index = names->find(name, 0);
    if (values == nullptr || index >= names->getSize() || index >= values->getSize())
        return nullptr;
    return (*values)[index];
}

char* expandVariables(const char* text, const StringArray* names, const StringArray* values,
                      bool* undefined)
{
    if (undefined != nullptr)
        *undefined = false;
    if (text == nullptr)
        return nullptr;
    char* copy = duplicateString(text);
    size_t length = strlen(copy);
    size_t from = 0;   // where the search for the next "%" starts
    for (;;) {
        char* open = strchr(copy + from, '%');
        if (open == nullptr)
            break;
        char* close = strchr(open + 1, '%');
        if (close == nullptr)
            break;
        size_t at = (size_t)(open - copy);
        if (close == open + 1) {
            memmove(open + 1, open + 2, length - at - 1);   // with the NUL
            --length;
            from = at + 1;
            continue;
        }

        *close = '\0';
        const char* value = lookUp(open + 1, names, values);
        if (value == nullptr) {
            char* message = formatAllocated(messageText(msgVariableUnknown), open + 1);
            free(copy);
            if (undefined != nullptr)
                *undefined = true;
            return message;
        }
        size_t referenceLength = (size_t)(close - open) + 1;
        size_t valueLength = strlen(value);
        size_t tail = length - at - referenceLength;   // bytes after the closing "%"
        if (valueLength > referenceLength)
            copy = (char*)reallocMemory(copy, length - referenceLength + valueLength + 1);
        memmove(copy + at + valueLength, copy + at + referenceLength, tail + 1);
        memcpy(copy + at, value, valueLength);
        length = length - referenceLength + valueLength;
        from = at + valueLength;
    }
    return copy;
}
