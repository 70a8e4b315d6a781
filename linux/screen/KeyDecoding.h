// KeyDecoding.h -- turning the codes of the terminal into the program's key
// codes: escape sequences curses leaves undecoded, control codes and
// modified keys.
#ifndef TARVELKIT_LINUX_SCREEN_KEY_DECODING_H
#define TARVELKIT_LINUX_SCREEN_KEY_DECODING_H

#include <cstdint>

// The modifiers a key carries while the keyboard must still be asked for
// them (Home and End of some sequences).
extern const int32_t kModifiersToAsk;

// The key of an escape sequence of count codes (Escape first, at most six
// kept); false when it gives no event.
bool decodeEscapeSequence(const int32_t* codes, int count, int32_t* key, int32_t* modifiers);

// The escape sequences of the table as text (at most 6 bytes, terminated
// in out of 7): the terminal library must leave these undecoded.
int escapeSequenceCount();
void escapeSequenceText(int index, char* out);

// The rewrites of a key event, in order: Ctrl+Insert, DEL, modified Tab,
// then the control-code or the shifted-key table.
void rewriteKey(int32_t* key, int32_t* modifiers);

// The console's shift-state bits as modifiers (3 Shift, 4 Ctrl, 8 Alt).
int32_t modifiersFromShiftState(unsigned state);

#endif
