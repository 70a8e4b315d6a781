// Wildcard.cpp -- wildcard matching of escaped names.
#include "foundation/Wildcard.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"

namespace {

enum ItemKind { kLiteral, kAnyOne, kStar, kSet };

struct Item
{
    ItemKind kind;
    bool negate;            // sets
    unsigned value;         // literals
    size_t firstMember;     // sets: members[firstMember, firstMember + memberCount)
    size_t memberCount;
};

struct Member
{
    unsigned low;
    unsigned high;
    bool isRange;
};

// A pattern read into items; a set's members live in one shared array.
// Neither array can outgrow the pattern's length.
struct Pattern
{
    Item* items;
    size_t itemCount;
    Member* members;
    size_t memberCount;
};

// Reads one character of the pattern at *at, decoding an escape.
unsigned readCharacter(const char*& at)
{
    unsigned value;
    size_t taken = decodeEscape(at, &value);
    if (taken == 0) {
        value = (unsigned char)*at;
        taken = 1;
    }
    at += taken;
    return value;
}

// Reads the members of a set whose "[" is just before at, up to its "]" or,
// for a set that no "]" closes, up to the end of the pattern.
const char* readSet(const char* at, Item* item, Pattern* pattern)
{
    item->kind = kSet;
    item->negate = *at == '!';
    if (item->negate)
        ++at;
    item->firstMember = pattern->memberCount;
    bool first = true;
    while (*at != '\0') {
        if (*at == ']' && !first) {
            ++at;
            break;
        }
        first = false;
        Member member;
        member.low = readCharacter(at);
        member.high = member.low;
        member.isRange = false;
        // "-" before the "]" (or the end) is a member of its own.
        if (at[0] == '-' && at[1] != ']' && at[1] != '\0') {
            ++at;
            member.high = readCharacter(at);
            member.isRange = true;
        }
        pattern->members[pattern->memberCount++] = member;
    }
    item->memberCount = pattern->memberCount - item->firstMember;
    return at;
}

void readPattern(const char* text, Pattern* pattern)
{
    size_t length = strlen(text);
    pattern->items = (Item*)allocMemory(length * sizeof(Item));
    pattern->members = (Member*)allocMemory(length * sizeof(Member));
    pattern->itemCount = 0;
    pattern->memberCount = 0;
    const char* at = text;
    while (*at != '\0') {
        Item item = {};
        if (*at == '*') {
            ++at;
            if (pattern->itemCount > 0 && pattern->items[pattern->itemCount - 1].kind == kStar)
                continue;   // consecutive stars count as one
            item.kind = kStar;
        } else if (*at == '?') {
            ++at;
            item.kind = kAnyOne;
        } else if (*at == '[' && strchr(at + 1, ']') != nullptr) {
            at = readSet(at + 1, &item, pattern);
        } else {
            item.kind = kLiteral;
            item.value = readCharacter(at);
        }
        pattern->items[pattern->itemCount++] = item;
    }
}

bool sameCharacter(unsigned a, unsigned b, bool ignoreCase)
{
    return a == b || (ignoreCase && a < 256 && b < 256 && toupper((int)a) == toupper((int)b));
}

bool inMember(const Member& member, unsigned c, bool ignoreCase)
{
    if (!member.isRange)
        return sameCharacter(member.low, c, ignoreCase);
    if (c >= member.low && c <= member.high)
        return true;
    // Only a range of two lower-case ends folds: "[a-z]" takes "Q", while
    // "[A-Z]" does not take "q".
    if (!ignoreCase || member.low >= 256 || member.high >= 256 || c >= 256)
        return false;
    int low = toupper((int)member.low), high = toupper((int)member.high);
    int upper = toupper((int)c);
    return low != (int)member.low && high != (int)member.high && upper >= low && upper <= high;
}

bool matchesOne(const Pattern& pattern, const Item& item, unsigned c, bool ignoreCase)
{
    switch (item.kind) {
    case kAnyOne:
        return true;
    case kLiteral:
        return sameCharacter(item.value, c, ignoreCase);
    case kSet: {
        bool found = false;
        for (size_t i = 0; i < item.memberCount && !found; ++i)
            found = inMember(pattern.members[item.firstMember + i], c, ignoreCase);
        return found != item.negate;
    }
    case kStar:
        break;
    }
    return false;
}

}  // namespace

bool matchWildcard(const char* name, const char* patternText, bool ignoreCase)
{
    if (name == nullptr || patternText == nullptr || *name == '\0' || *patternText == '\0')
        return false;
    size_t count;
    uint16_t* characters = (uint16_t*)allocMemory((strlen(name) + 1) * sizeof(uint16_t));
    unescapeNameUtf16(name, characters, &count, nullptr);
    Pattern pattern;
    readPattern(patternText, &pattern);

    // Every item but a star takes exactly one character, so remembering the
    // latest star is enough: on a mismatch it takes one more character and
    // matching resumes after it; earlier stars never need to change.
    size_t n = 0, p = 0;
    size_t starItem = SIZE_MAX, starName = 0;
    bool matched = true;
    while (n < count) {
        if (p < pattern.itemCount && pattern.items[p].kind == kStar) {
            starItem = p++;
            starName = n;
        } else if (p < pattern.itemCount
                   && matchesOne(pattern, pattern.items[p], characters[n], ignoreCase)) {
            ++p;
            ++n;
        } else if (starItem != SIZE_MAX) {
            p = starItem + 1;
            n = ++starName;
        } else {
            matched = false;
            break;
        }
    }
    while (matched && p < pattern.itemCount && pattern.items[p].kind == kStar)
        ++p;
    matched = matched && p == pattern.itemCount;

    free(characters);
    free(pattern.items);
    free(pattern.members);
    return matched;
}

bool hasWildcard(const char* text)
{
    if (text == nullptr)
        return false;
    if (strpbrk(text, "*?") != nullptr)
        return true;
    const char* open = strchr(text, '[');
    return open != nullptr && strchr(open + 1, ']') != nullptr;
}
