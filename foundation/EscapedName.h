// EscapedName.h -- the escaped 8-bit form in which names cross the
// filesystem interface: characters that cannot be shown or typed safely, or
// that would disturb path handling, are written '<xx>' or '<xxxx>' with
// lower-case hexadecimal digits.
#ifndef TARVELKIT_FOUNDATION_ESCAPED_NAME_H
#define TARVELKIT_FOUNDATION_ESCAPED_NAME_H

#include <cstddef>
#include <cstdint>

// Buffer sizes, NUL included, that always hold the escaped form of an 8-bit
// text of the given length, or of count 16-bit characters. Names come from
// disks we do not trust: size every escaping buffer with these.
size_t escapedNameSize(size_t length);
size_t escapedNameUtf16Size(size_t count);


// Write the escaped form of a name, NUL-terminated, into output. "/", "\"
// and ":" are escaped unless keepSeparators; a blank only with escapeBlank.
// Returns false, writing an empty text when it can, when the result does
// not fit in outputSize bytes (it always fits in escapedNameSize and
// escapedNameUtf16Size).
bool escapeNameUtf16(const uint16_t* characters, size_t count, bool keepSeparators,
                     bool escapeBlank, char* output, size_t outputSize);
bool escapeName(const char* text, bool keepSeparators, bool escapeBlank, char* output,
                size_t outputSize);

// Reads one escape '<xx>' or '<xxxx>' at text: returns the bytes it takes
// (4 or 6) with its value, or 0 when text does not start with one.
size_t decodeEscape(const char* text, unsigned* value);

// Decode an escaped name into strlen(text) 16-bit characters at most, with
// no terminator; *count receives their number. *slash (optional) is set
// when an escape decoded to "/". A decoded 0 ends the name; a malformed
// escape stays literal.
void unescapeNameUtf16(const char* text, uint16_t* output, size_t* count, bool* slash);

// The same into 8-bit output of strlen(text) + 1 bytes, NUL-terminated. A
// character of 256 or more becomes "_" and the result is then false.
bool unescapeName(const char* text, char* output, bool* slash);

// Bytes that always hold normalizeEscapedName's output for this text.
size_t normalizedNameSize(const char* text);

// Rewrites an escaped name in the canonical escaping (separators escaped,
// blanks kept), or copies it when decoding would lose characters. Returns
// false, writing an empty text when it can, when it does not fit.
bool normalizeEscapedName(const char* text, char* output, size_t outputSize);

#endif
