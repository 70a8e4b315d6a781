// NumberText.h -- small number and text utilities: rounded division,
// fractions and sizes as text, case-free comparison, strict number parsing,
// hexadecimal byte lists and hex-dump lines. Returned texts are owned by the
// caller (free).
#ifndef TARVELKIT_FOUNDATION_NUMBER_TEXT_H
#define TARVELKIT_FOUNDATION_NUMBER_TEXT_H

#include <cstddef>
#include <cstdint>


// Returns an owned text of numerator / denominator with the given decimals
// (0 to 19; more are taken as 19), rounded half up, padded with blanks to
// the minimum width (on the left when rightAlign). A denominator of 0 gives
// "+Inf". Exact for every 64-bit numerator.
char* formatFraction(uint64_t numerator, uint64_t denominator, int minimumWidth,
                     int decimals, bool rightAlign);

// Returns an owned text of a byte count with two decimals: in kB below
// 10 MiB, in MB from there, followed by the unit word when the flag of the
// unit chosen is set.
char* sizeText(uint64_t bytes, bool unitKB, bool unitMB);

// toupper on every byte, in place; null is ignored.
void upperCase(char* text);

// Appends piece to the owned text *text (a null *text starts a new one);
// a null or empty piece changes nothing.
void appendString(char** text, const char* piece);


// Compares n bytes ignoring case, through NULs too: 0 when they match,
// else the difference of the first pair that differs in upper case.
int compareNoCase(const void* a, const void* b, size_t n);

// Strict parsing: no blank or sign in front ('-' only for parseSigned, no
// "0x" for parseHex), the number must end at the terminator (the end of the
// text for the others), no overflow. On failure *error is set and 0
// returned; errno is 0 on return. error may be null.
uint64_t parseUnsignedUntil(const char* text, char terminator, bool* error);
uint64_t parseUnsigned(const char* text, bool* error);
int64_t parseSigned(const char* text, bool* error);
uint64_t parseHex(const char* text, bool* error);

// Returns the owned bytes of a text of hexadecimal values below 256
// separated by blanks, with their number in *count; null when the text
// holds no value or anything else (a tab too).
unsigned char* parseHexBytes(const char* text, size_t* count);

// Returns an owned text "41 42 FF" of the bytes; null for none.
char* hexBytesText(const unsigned char* bytes, size_t count);

// Bytes that always hold a line of hexDumpLine with this offset width and
// bytes per line, whatever the offset and separators.
size_t hexDumpLineSize(int offsetWidth, size_t bytesPerLine);

// Writes one dump line: the offset in upper-case hexadecimal, zero-padded
// to offsetWidth (none when 0), then offsetSeparator (when not 0) and a
// blank; "XX " for each of the bytesPerLine positions (blanks past
// byteCount); columnSeparator (when not 0); then each byte as itself when
// printable in one screen cell, else '.'. Returns false, writing an empty
// text when it can, when the line does not fit in outputSize bytes.
bool hexDumpLine(int offsetWidth, char offsetSeparator, char columnSeparator,
                 uint64_t offset, const unsigned char* bytes, size_t byteCount,
                 size_t bytesPerLine, char* output, size_t outputSize);

#endif
