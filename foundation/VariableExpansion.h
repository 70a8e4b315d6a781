// VariableExpansion.h -- replacement of %NAME% in option and script lines
// by environment or script variables.
#ifndef TARVELKIT_FOUNDATION_VARIABLE_EXPANSION_H
#define TARVELKIT_FOUNDATION_VARIABLE_EXPANSION_H

#include <cstddef>

class StringArray;

// Texts expanded from variables, and the explore language's variables
// themselves, stay below this size (1 MiB).
const size_t kExpandedTextLimit = 0x100000;

// Returns an owned copy of text with every %NAME% replaced by its value:
// the entry of values at the index of NAME in names when names is given,
// else the process environment. "%%" gives "%", a "%" without a closing one
// stays, and inserted values are not expanded again. An unknown name sets
// *undefined and returns instead the owned message naming it. A null text
// gives null, and so does a text whose expansion would reach sizeLimit
// bytes (*undefined false): the work stops there.
char* expandVariables(const char* text, const StringArray* names, const StringArray* values,
                      bool* undefined, size_t sizeLimit = (size_t)-1);

#endif
