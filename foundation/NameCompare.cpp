// NameCompare.cpp -- comparison and case folding of escaped names.
#include "foundation/NameCompare.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"

// Decodes name into a new buffer of 16-bit characters; the caller frees it.
static uint16_t* decodeName(const char* name, size_t* count)
{
    uint16_t* characters = (uint16_t*)allocMemory((strlen(name) + 1) * sizeof(uint16_t));
    unescapeNameUtf16(name, characters, count, nullptr);
    return characters;
}

static bool sameCharacter(uint16_t a, uint16_t b, bool ignoreCase)
{
    // Case folding needs both characters below 256: 'a' (0x61) and 'A' (0x41) match, but
    // characters from 256 up must be identical.
    return a == b || (ignoreCase && a < 256 && b < 256 && toupper(a) == toupper(b));
}

bool compareNames(const char* name1, const char* name2, bool ignoreCase)
{
    // The same pointer, including two nulls, is equal without decoding.
    if (name1 == name2)
        return true;
    if (name1 == nullptr || name2 == nullptr)
        return false;
    size_t count1, count2;
    uint16_t* characters1 = decodeName(name1, &count1);
    uint16_t* characters2 = decodeName(name2, &count2);
    // Comparison is on decoded characters, so two different escapings of the same characters are
    // equal; differing counts skip the loop.
    bool equal = count1 == count2;
    for (size_t i = 0; equal && i < count1; ++i)
        equal = sameCharacter(characters1[i], characters2[i], ignoreCase);
    free(characters1);
    free(characters2);
    return equal;
}

size_t findName(const char* name, const char* const* names, size_t count, bool ignoreCase)
{
    // Null entries are skipped; a return equal to count means no match.
    for (size_t i = 0; i < count; ++i)
        if (names[i] != nullptr && compareNames(name, names[i], ignoreCase))
            return i;
    return count;
}

char* upperCaseName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    size_t count;
    uint16_t* characters = decodeName(name, &count);
    for (size_t i = 0; i < count; ++i)
        if (characters[i] < 256)
            characters[i] = (uint16_t)toupper(characters[i]);
    // The output is sized from the decoded count by escapedNameUtf16Size, not from the input's
    // length.
    size_t size = escapedNameUtf16Size(count);
    char* upper = (char*)allocMemory(size);
    escapeNameUtf16(characters, count, true, false, upper, size);
    // Only the decoded buffer is freed here; the escaped copy belongs to the caller.
    free(characters);
    return upper;
}
