// Wildcard.h -- matching escaped names against patterns with "*", "?" and
// "[...]" sets, as directory listings and the explore commands use them.
#ifndef TARVELKIT_FOUNDATION_WILDCARD_H
#define TARVELKIT_FOUNDATION_WILDCARD_H

// Whether the whole escaped name matches the pattern. "*" takes any run of
// characters, "?" one; "[...]" is a set ("!" first negates, "]" first is a
// member, "x-y" a range, a last "-" a member) when a "]" follows later in
// the pattern; an escape in the pattern is always a literal. With
// ignoreCase, characters below 256 compare through toupper, and a range of
// two lower-case ends also matches by the upper-case forms. A null or empty
// name or pattern never matches.
bool matchWildcard(const char* name, const char* pattern, bool ignoreCase);

// Whether text holds "*", "?", or a "[" with a "]" somewhere after it.
bool hasWildcard(const char* text);

#endif
