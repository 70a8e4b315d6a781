// EscapeSequenceEnd.h -- where a terminal's escape sequence ends, so that
// the keys typed after it in the same burst stay keys of their own.
#ifndef TARVELKIT_TUI_SCREEN_ESCAPE_SEQUENCE_END_H
#define TARVELKIT_TUI_SCREEN_ESCAPE_SEQUENCE_END_H

#include <cstdint>

// The one escape delay of both interfaces, in milliseconds: how long the
// byte after an Escape, and each next byte of a sequence, is awaited. A
// byte later than that is a key typed of its own. Short, as terminal
// programs keep it: a lone Escape acts that long after it is pressed,
// while a sequence's bytes come from the terminal in one burst.
extern const int kEscapeDelayMilliseconds;

// True when the count codes read (Escape first) make a whole sequence: an
// Escape and one key, an SS3 key (Escape 'O' and one), or a control
// sequence (Escape '[' to its final byte). Sequences longer than any key
// are ended too, so that a stray stream of bytes cannot hold the reader.
bool escapeSequenceEnded(const int32_t* codes, int count);

#endif
