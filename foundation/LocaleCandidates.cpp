// LocaleCandidates.cpp -- the locale names to try for the terminal, from
// the environment's value; the same rules on every system.
#include "foundation/LocaleCandidates.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

// "C" or "POSIX", alone or before a character set or modifier.
static bool isPortableLocale(const char* value)
{
    static const char* const kNames[] = { "C", "POSIX" };
    for (const char* name : kNames) {
        size_t length = strlen(name);
        if (strncmp(value, name, length) == 0
            && (value[length] == '\0' || value[length] == '.' || value[length] == '@'))
            return true;
    }
    return false;
}

static char* joinThree(const char* a, const char* b, const char* c)
{
    size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
    char* text = (char*)allocMemory(la + lb + lc + 1);
    memcpy(text, a, la);
    memcpy(text + la, b, lb);
    memcpy(text + la + lb, c, lc + 1);
    return text;
}

LocaleCandidates::LocaleCandidates(const char* environmentValue, bool french, bool utf8)
    : count_(0)
{
    static const char* const kUtf8Suffixes[] = { ".UTF-8", "" };
    static const char* const kLatinSuffixes[] = { ".ISO-8859-1", ".ISO-8859-15", "" };
    static const char* const kNoSuffix[] = { "" };

    const char* const* suffixes = utf8 ? kUtf8Suffixes : kLatinSuffixes;
    size_t suffixCount = utf8 ? 2 : 3;
    char* base;
    if (environmentValue == nullptr || isPortableLocale(environmentValue)) {
        if (french) {
            base = duplicateString("fr_FR");
        } else {
            base = duplicateString(utf8 ? "UTF-8" : "C");
            suffixes = kNoSuffix;
            suffixCount = 1;
        }
    } else {
        base = duplicateString(environmentValue);
    }

    // The modifier runs from the first '@' to its first '.'; the base loses
    // the modifier, then its character set.
    char* modifier = duplicateString("");
    char* at = strchr(base, '@');
    if (at != nullptr) {
        free(modifier);
        modifier = duplicateString(at);
        *at = '\0';
        char* dot = strchr(modifier, '.');
        if (dot != nullptr)
            *dot = '\0';
    }
    char* dot = strchr(base, '.');
    if (dot != nullptr)
        *dot = '\0';

    for (size_t i = 0; i < suffixCount; ++i)
        names_[count_++] = joinThree(base, suffixes[i], modifier);
    free(base);
    free(modifier);
}

LocaleCandidates::~LocaleCandidates()
{
    for (size_t i = 0; i < count_; ++i)
        free(names_[i]);
}
