// TypeAhead.h -- the characters typed into lists to find an item by its
// first letters: one buffer for the whole program, so that moving from one
// list to another does not carry a half-typed search along.
#ifndef TARVELKIT_TUI_WIDGETS_TYPE_AHEAD_H
#define TARVELKIT_TUI_WIDGETS_TYPE_AHEAD_H

#include <cstddef>

// The most characters kept; later ones are dropped until the buffer is
// cleared.
const size_t kTypeAheadLongest = 127;

// Adds a typed character, after clearing a buffer whose last character is
// older than the type-ahead pause. Returns true when the character starts
// a new buffer (it is the only one held).
bool addTypeAheadCharacter(char character);
// The characters typed so far, zero-terminated.
const char* typeAheadText();
size_t typeAheadLength();
// Any event but a typed character ends the search.
void clearTypeAhead();

#endif
