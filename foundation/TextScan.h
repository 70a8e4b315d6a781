// TextScan.h -- in-place scanning of NUL-terminated 8-bit texts: blanks,
// words and key prefixes of option and script lines.
#ifndef TARVELKIT_FOUNDATION_TEXT_SCAN_H
#define TARVELKIT_FOUNDATION_TEXT_SCAN_H

// The first position of text that is neither a blank nor a tab.
char* skipBlanks(char* text);
const char* skipBlanks(const char* text);

// Cuts trailing blanks and tabs by writing NULs.
void trimTrailingBlanks(char* text);


// Index of the first of count keys that begins line (byte comparison), or
// -1 when none does or, with enabled given, when that key's entry is false.
// A key that is a prefix of another must come after it in the table.
int findKeyPrefix(const char* const* keys, int count, const char* line, const bool* enabled);

#endif
