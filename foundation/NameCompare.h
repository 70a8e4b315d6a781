// NameCompare.h -- comparison and case folding of escaped names: two
// escapings of the same characters are the same name.
#ifndef TARVELKIT_FOUNDATION_NAME_COMPARE_H
#define TARVELKIT_FOUNDATION_NAME_COMPARE_H

#include <cstddef>

// Whether two escaped names hold the same characters; with ignoreCase,
// characters below 256 compare through toupper. Two nulls are equal, one
// null is not.
bool compareNames(const char* name1, const char* name2, bool ignoreCase);

// Index of the first non-null entry of names equal to name by
// compareNames; count when there is none.
size_t findName(const char* name, const char* const* names, size_t count, bool ignoreCase);

// Returns an owned escaped copy of name with its characters below 256
// upper-cased (separators kept, blanks not escaped); null for null.
char* upperCaseName(const char* name);

#endif
