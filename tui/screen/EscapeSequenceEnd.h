// EscapeSequenceEnd.h -- where a terminal's escape sequence ends, so that
// the keys typed after it in the same burst stay keys of their own.
#ifndef TARVELKIT_TUI_SCREEN_ESCAPE_SEQUENCE_END_H
#define TARVELKIT_TUI_SCREEN_ESCAPE_SEQUENCE_END_H

#include <cstdint>

// The milliseconds a sequence's next byte is awaited after the one before
// it, as curses' own default escape delay: a byte later than that is a key
// typed of its own.
extern const int kEscapeDelayMilliseconds;

// True when the count codes read (Escape first) make a whole sequence: an
// Escape and one key, an SS3 key (Escape 'O' and one), or a control
// sequence (Escape '[' to its final byte). Sequences longer than any key
// are ended too, so that a stray stream of bytes cannot hold the reader.
bool escapeSequenceEnded(const int32_t* codes, int count);

#endif
