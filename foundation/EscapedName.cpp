// EscapedName.cpp -- escaping and decoding of names.
#include "foundation/EscapedName.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

// The worst case is every byte becoming a four-byte "<xx>", plus the NUL: a length of 3 gives 13.
// A length whose product would wrap saturates to SIZE_MAX instead.
size_t escapedNameSize(size_t length)
{
    return length > (SIZE_MAX - 1) / 4 ? SIZE_MAX : 4 * length + 1;
}

size_t escapedNameUtf16Size(size_t count)
{
    // Each 16-bit character takes at most six bytes as "<xxxx>", plus the NUL: a count of 2 gives
    // 13. A count whose product would wrap saturates to SIZE_MAX.
    return count > (SIZE_MAX - 1) / 6 ? SIZE_MAX : 6 * count + 1;
}

// Only lower-case digits are accepted, so "<4A>" is no escape and is decoded as literal text.
static bool hexDigit(char c, unsigned* value)
{
    if (c >= '0' && c <= '9')
        *value = (unsigned)(c - '0');
    else if (c >= 'a' && c <= 'f')
        *value = (unsigned)(c - 'a' + 10);
    else
        return false;
    return true;
}

// ---- escaping ------------------------------------------------------------------

static const char kLowerHex[] = "0123456789abcdef";

// Writes the escaped form of one character at output + *length when it fits
// with the final NUL in size bytes.
static bool escapeOne(unsigned c, bool keepSeparators, bool escapeBlank, char* output,
                      size_t size, size_t* length)
{
    bool separator = c == '/' || c == '\\' || c == ':';
    bool special = c == '*' || c == '<' || c == '>' || c == '?' || c == '[' || c == ']';
    // Special characters are always escaped, and so are control bytes and everything above 126.
    // For example '*' becomes "<2a>" and 0x20AC becomes "<20ac>".
    bool plain = c >= 32 && c <= 126 && !special && !(separator && !keepSeparators)
                 && !(c == ' ' && escapeBlank);
    size_t digits = plain ? 0 : c < 256 ? 2 : 4;
    size_t needed = plain ? 1 : digits + 2;
    // The extra byte keeps room for the final NUL. Since length only grows when that room exists,
    // it stays below size and the subtraction cannot wrap.
    if (size - *length < needed + 1)
        return false;
    char* at = output + *length;
    if (plain) {
        *at = (char)c;
    } else {
        *at++ = '<';
        // Nibbles are written most significant first: for 0x20ac with four digits, the shifts are
        // 12, 8, 4 and 0.
        for (size_t i = digits; i > 0; --i)
            *at++ = kLowerHex[(c >> (4 * (i - 1))) & 15];
        *at = '>';
    }
    *length += needed;
    return true;
}

// On failure the output becomes an empty text, so the caller never sees a half-escaped name.
static bool refuse(char* output, size_t outputSize)
{
    if (outputSize > 0)
        output[0] = '\0';
    return false;
}

bool escapeNameUtf16(const uint16_t* characters, size_t count, bool keepSeparators,
                     bool escapeBlank, char* output, size_t outputSize)
{
    if (outputSize == 0)
        return false;
    size_t length = 0;
    for (size_t i = 0; i < count; ++i)
        if (!escapeOne(characters[i], keepSeparators, escapeBlank, output, outputSize, &length))
            return refuse(output, outputSize);
    output[length] = '\0';
    return true;
}

bool escapeName(const char* text, bool keepSeparators, bool escapeBlank, char* output,
                size_t outputSize)
{
    if (outputSize == 0)
        return false;
    size_t length = 0;
    // A null text escapes like an empty one.
    for (const char* at = text == nullptr ? "" : text; *at != '\0'; ++at)
        if (!escapeOne((unsigned char)*at, keepSeparators, escapeBlank, output, outputSize, &length))
            return refuse(output, outputSize);
    output[length] = '\0';
    return true;
}

// ---- decoding ------------------------------------------------------------------

// Digits are checked one at a time so a short text is never read past its
// NUL.
size_t decodeEscape(const char* text, unsigned* value)
{
    if (text[0] != '<')
        return 0;
    unsigned v = 0, digit;
    size_t i = 1;
    // The loop stops at the first byte that is not a hex digit, and a NUL is one such byte. So the
    // following text[3] or text[5] is read only when all the digits before it exist.
    for (; i <= 4 && hexDigit(text[i], &digit); ++i)
        v = v << 4 | digit;
    size_t digits = i - 1;
    // Only exactly two or exactly four digits followed by '>' count. "<abc>" and "<4>" both return
    // 0, and "<2f>x" returns 4 with the value 0x2f.
    if (digits == 2 && text[3] == '>') {
        *value = v;
        return 4;
    }
    if (digits == 4 && text[5] == '>') {
        *value = v;
        return 6;
    }
    return 0;
}

void unescapeNameUtf16(const char* text, uint16_t* output, size_t* count, bool* slash)
{
    size_t n = 0;
    if (slash != nullptr)
        *slash = false;
    const char* at = text == nullptr ? "" : text;
    while (*at != '\0') {
        unsigned value = (unsigned char)*at;
        size_t taken = decodeEscape(at, &value);
        if (taken == 0) {
            value = (unsigned char)*at;
            taken = 1;
        } else {
            // A decoded 0 stops decoding, so no NUL can appear inside the result.
            if (value == 0)
                break;
            // Only an escaped "/" sets the flag; a literal "/" does not.
            if (value == '/' && slash != nullptr)
                *slash = true;
        }
        output[n++] = (uint16_t)value;
        at += taken;
    }
    *count = n;
}

bool unescapeName(const char* text, char* output, bool* slash)
{
    bool lossless = true;
    size_t n = 0;
    if (slash != nullptr)
        *slash = false;
    const char* at = text == nullptr ? "" : text;
    while (*at != '\0') {
        unsigned value = (unsigned char)*at;
        size_t taken = decodeEscape(at, &value);
        if (taken == 0) {
            value = (unsigned char)*at;
            taken = 1;
        } else {
            if (value == 0)
                break;
            if (value == '/' && slash != nullptr)
                *slash = true;
            // Values of 256 or more can only come from four-digit escapes.
            if (value >= 256) {
                value = '_';
                lossless = false;
            }
        }
        output[n++] = (char)value;
        at += taken;
    }
    output[n] = '\0';
    return lossless;
}

size_t normalizedNameSize(const char* text)
{
    // The raw length is enough. Decoding never lengthens the text, so re-escaping fits in 4 ×
    // length + 1, and the copy branch needs only length + 1.
    return escapedNameSize(text == nullptr ? 0 : strlen(text));
}

bool normalizeEscapedName(const char* text, char* output, size_t outputSize)
{
    if (text == nullptr)
        text = "";
    size_t length = strlen(text);
    // The decode buffer gets strlen(text) + 1 bytes, as unescapeName requires.
    char* decoded = (char*)allocMemory(length + 1);
    bool done;
    // A lossless decode is escaped again with separators escaped and blanks kept, so "<61>b"
    // becomes "ab".
    if (unescapeName(text, decoded, nullptr)) {
        done = escapeName(decoded, false, false, output, outputSize);
    } else {
        // A copy may be longer than four bytes per decoded character
        // ('<20ac>' decodes to one); its own length is what must fit.
        done = length < outputSize;
        if (done)
            memcpy(output, text, length + 1);
        else
            refuse(output, outputSize);
    }
    free(decoded);
    return done;
}
