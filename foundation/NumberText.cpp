// NumberText.cpp -- number and text utilities.
#include "foundation/NumberText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Screen.h"

// ---- 128-bit arithmetic for formatFraction --------------------------------
// The numerator times 10^decimals does not fit in 64 bits for large sizes,
// and the 32-bit builds have no 128-bit type, so the product and the
// divisions are done on two 64-bit halves.

struct U128
{
    uint64_t high;
    uint64_t low;
};

static U128 multiply64(uint64_t a, uint64_t b)
{
    uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    uint64_t lowLow = aLow * bLow;
    uint64_t lowHigh = aLow * bHigh;
    uint64_t highLow = aHigh * bLow;
    uint64_t highHigh = aHigh * bHigh;
    // The middle sum holds at most three 32-bit values: no overflow.
    uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    U128 product;
    product.low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
    product.high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return product;
}

// Adds b to the low half and carries into high: after a wrap the sum is below b, so low 2^64 - 1
// plus 2 gives 1, which is less than 2, and high goes up by one.
static U128 add64(U128 a, uint64_t b)
{
    a.low += b;
    if (a.low < b)
        ++a.high;
    return a;
}

// Divides by a non-zero 64-bit divisor; the remainder goes to *remainder.
static U128 divide64(U128 a, uint64_t divisor, uint64_t* remainder)
{
    U128 quotient;
    // Dividing the high half first leaves rest below divisor, as the bit loop needs.
    quotient.high = a.high / divisor;
    uint64_t rest = a.high % divisor;
    quotient.low = 0;
    // Long division of (rest:low), rest < divisor, one bit at a time. When the
    // shift carries out of rest the true value is at least 2^64 > divisor,
    // and the wrapped subtraction still gives the right remainder.
    for (int bit = 63; bit >= 0; --bit) {
        uint64_t carry = rest >> 63;
        rest = (rest << 1) | ((a.low >> bit) & 1);
        if (carry != 0 || rest >= divisor) {
            rest -= divisor;
            quotient.low |= (uint64_t)1 << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

static const int kMostDecimals = 19;   // 10^19 is the largest power in 64 bits

char* formatFraction(uint64_t numerator, uint64_t denominator, int minimumWidth,
                     int decimals, bool rightAlign)
{
    // Out-of-range decimals are clamped, not refused, so power below stays within 64 bits.
    if (decimals < 0)
        decimals = 0;
    if (decimals > kMostDecimals)
        decimals = kMostDecimals;
    int width = minimumWidth > decimals ? minimumWidth : decimals + 1;
    // The buffer holds width plus a terminator, with a floor of 68 bytes, so the padding below
    // always stays inside it.
    size_t size = (size_t)width + 1 > 68 ? (size_t)width + 1 : 68;
    char* text = (char*)allocMemory(size);

    size_t length;
    // Caught here because divide64 needs a non-zero divisor.
    if (denominator == 0) {
        length = formatString(text, size, "+Inf");
    } else {
        uint64_t power = 1;
        for (int i = 0; i < decimals; ++i)
            power *= 10;
        // v = (n * p + d / 2) / d rounds half up. v / p is at most n (d = 1),
        // so the whole part fits in 64 bits even when v does not.
        uint64_t ignored, fraction;
        // Worked case: 5 / 3 with 2 decimals gives (500 + 1) / 3 = 167, and dividing by 100 gives
        // whole 1 and fraction 67, so "1.67".
        U128 v = divide64(add64(multiply64(numerator, power), denominator / 2),
                          denominator, &ignored);
        U128 whole = divide64(v, power, &fraction);
        // %0*llu pads the fraction with zeros to decimals digits: a fraction of 5 with 2 decimals
        // prints "05", giving 1.05 and not 1.5.
        if (decimals == 0)
            length = formatString(text, size, "%llu", (unsigned long long)whole.low);
        else
            length = formatString(text, size, "%llu.%0*llu", (unsigned long long)whole.low,
                                  decimals, (unsigned long long)fraction);
    }

    // A text already at width or longer is left alone. With width 6 and "1.67", pad is 2: right
    // alignment moves the text and its terminator 2 bytes on and blanks the front, giving "
    // 1.67"; left alignment overwrites the terminator, hence the new one at width.
    if (length < (size_t)width) {
        size_t pad = (size_t)width - length;
        if (rightAlign) {
            memmove(text + pad, text, length + 1);
            memset(text, ' ', pad);
        } else {
            memset(text + length, ' ', pad);
            text[width] = '\0';
        }
    }
    return text;
}

char* sizeText(uint64_t bytes, bool unitKB, bool unitMB)
{
    // From 10 MiB on the count is divided by 2^20, else by 1024, so 1536 bytes gives "1.50".
    bool inMB = bytes >= 0xA00000;
    char* text = formatFraction(bytes, inMB ? 0x100000 : 1024, 0, 2, false);
    // Only the flag of the unit actually chosen counts; the other is ignored.
    if (inMB ? unitMB : unitKB)
        appendString(&text, messageText(inMB ? msgSizeUnitMB : msgSizeUnitKB));
    return text;
}

void upperCase(char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
        *text = (char)toupper((unsigned char)*text);
}

void appendString(char** text, const char* piece)
{
    if (piece == nullptr || *piece == '\0')
        return;
    if (*text == nullptr) {
        *text = duplicateString(piece);
        return;
    }
    size_t length = strlen(*text);
    size_t pieceLength = strlen(piece);
    *text = (char*)reallocMemory(*text, length + pieceLength + 1);
    memcpy(*text + length, piece, pieceLength + 1);
}

int compareNoCase(const void* a, const void* b, size_t n)
{
    const unsigned char* left = (const unsigned char*)a;
    const unsigned char* right = (const unsigned char*)b;
    // Does not stop at a NUL; 'a' against 'B' compares 'A' with 'B' and returns -1.
    for (size_t i = 0; i < n; ++i) {
        int l = toupper(left[i]);
        int r = toupper(right[i]);
        if (l != r)
            return l - r;
    }
    return 0;
}

// ---- strict parsing --------------------------------------------------------

static uint64_t parseFailed(bool* error)
{
    if (error != nullptr)
        *error = true;
    // Each failure leaves errno at 0, whatever strtoull or strtoll set.
    errno = 0;
    return 0;
}

uint64_t parseUnsignedUntil(const char* text, char terminator, bool* error)
{
    if (error != nullptr)
        *error = false;
    // A leading digit is required because strtoull itself would skip blanks and accept a sign,
    // even negating after '-'.
    if (text == nullptr || *text < '0' || *text > '9')
        return parseFailed(error);
    errno = 0;
    char* end;
    unsigned long long value = strtoull(text, &end, 10);
    // The parse must stop exactly at terminator: with ':' "12:" gives 12, "12x" fails. ULLONG_MAX
    // counts as overflow only with ERANGE, which errno = 0 above makes this call's own.
    if (*end != terminator || (value == ULLONG_MAX && errno == ERANGE))
        return parseFailed(error);
    errno = 0;
    return value;
}

uint64_t parseUnsigned(const char* text, bool* error)
{
    return parseUnsignedUntil(text, '\0', error);
}

int64_t parseSigned(const char* text, bool* error)
{
    if (error != nullptr)
        *error = false;
    // A lone "-" passes this test, but strtoll then reads no digits and leaves end at text, which
    // the check below refuses.
    if (text == nullptr || ((*text < '0' || *text > '9') && *text != '-'))
        return (int64_t)parseFailed(error);
    errno = 0;
    char* end;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0'
        || ((value == LLONG_MAX || value == LLONG_MIN) && errno == ERANGE))
        return (int64_t)parseFailed(error);
    errno = 0;
    return value;
}

uint64_t parseHex(const char* text, bool* error)
{
    if (error != nullptr)
        *error = false;
    // strtoull in base 16 would accept an "0x" prefix, so a second character 'x' or 'X' is
    // refused; text[1] is readable because text[0] is a hex digit.
    if (text == nullptr || !isxdigit((unsigned char)text[0]) || text[1] == 'x' || text[1] == 'X')
        return parseFailed(error);
    errno = 0;
    char* end;
    unsigned long long value = strtoull(text, &end, 16);
    if (*end != '\0' || (value == ULLONG_MAX && errno == ERANGE))
        return parseFailed(error);
    errno = 0;
    return value;
}

// ---- hexadecimal bytes -----------------------------------------------------

static const size_t kMostHexDigits = 24;

unsigned char* parseHexBytes(const char* text, size_t* count)
{
    *count = 0;
    if (text == nullptr)
        return nullptr;
    unsigned char* bytes = (unsigned char*)allocMemory(strlen(text) + 1);
    size_t n = 0;
    const char* at = text;
    while (*at != '\0') {
        if (*at == ' ') {
            ++at;
            continue;
        }
        // Only blanks separate values, so a tab stays inside a token and parseHex fails on it.
        size_t length = strcspn(at, " ");
        char token[kMostHexDigits + 1];
        bool error = length > kMostHexDigits;
        uint64_t value = 0;
        if (!error) {
            memcpy(token, at, length);
            token[length] = '\0';
            value = parseHex(token, &error);
        }
        // Any bad token discards everything and leaves *count 0; "100" parses to 256 and fails
        // here. Worked case: "41 ff  7" gives 0x41, 0xFF, 0x07 with count 3.
        if (error || value >= 256) {
            free(bytes);
            return nullptr;
        }
        bytes[n++] = (unsigned char)value;
        at += length;
    }
    if (n == 0) {
        free(bytes);
        return nullptr;
    }
    *count = n;
    return bytes;
}

static const char kHexDigits[] = "0123456789ABCDEF";

char* hexBytesText(const unsigned char* bytes, size_t count)
{
    if (bytes == nullptr || count == 0)
        return nullptr;
    // Two digits and a blank per byte, the last blank becoming the terminator: 0x41, 0xFF give "41
    // FF" in 6 bytes.
    char* text = (char*)allocMemory(3 * count);
    for (size_t i = 0; i < count; ++i) {
        text[3 * i] = kHexDigits[bytes[i] >> 4];
        text[3 * i + 1] = kHexDigits[bytes[i] & 15];
        text[3 * i + 2] = ' ';
    }
    text[3 * count - 1] = '\0';
    return text;
}

// ---- hex-dump lines ----------------------------------------------------------

static const size_t kMostOffsetDigits = 16;

size_t hexDumpLineSize(int offsetWidth, size_t bytesPerLine)
{
    size_t offsetPart = 0;
    if (offsetWidth > 0)
        offsetPart = ((size_t)offsetWidth > kMostOffsetDigits ? (size_t)offsetWidth
                                                              : kMostOffsetDigits) + 2;
    // Each byte takes four characters (three in the hex column, one in the character column), plus
    // column separator and terminator; the division guards the product. Offset width 8 with 16
    // bytes gives 18 + 64 + 2 = 84.
    if (bytesPerLine > (SIZE_MAX - offsetPart - 2) / 4)
        return SIZE_MAX;
    return offsetPart + 4 * bytesPerLine + 2;
}

static size_t hexDigitCount(uint64_t value)
{
    size_t digits = 1;
    while (value >= 16) {
        value >>= 4;
        ++digits;
    }
    return digits;
}

// Whether a byte is shown as itself in the character columns.
static bool showsAsItself(unsigned char c)
{
    // Bytes 0, 7 to 13, from 127 up, and any not drawn in exactly one cell become '.', so each
    // byte keeps one column.
    return ((c >= 1 && c <= 6) || (c >= 14 && c <= 126)) && charDisplayWidth(c) == 1;
}

bool hexDumpLine(int offsetWidth, char offsetSeparator, char columnSeparator,
                 uint64_t offset, const unsigned char* bytes, size_t byteCount,
                 size_t bytesPerLine, char* output, size_t outputSize)
{
    // The exact length first, so a short buffer is refused before writing.
    size_t offsetPart = 0;
    if (offsetWidth > 0) {
        size_t digits = hexDigitCount(offset);
        // %0*llX prints more than offsetWidth digits when the offset needs them: width 4 with
        // offset 0x12345 takes 5.
        offsetPart = ((size_t)offsetWidth > digits ? (size_t)offsetWidth : digits)
                     + (offsetSeparator != '\0' ? 1 : 0) + 1;
    }
    size_t fixed = offsetPart + (columnSeparator != '\0' ? 1 : 0) + 1;
    // fixed covers offset part, column separator and terminator; the rest must hold four
    // characters per byte, compared by division so nothing overflows.
    if (outputSize < fixed || bytesPerLine > (outputSize - fixed) / 4) {
        if (outputSize > 0)
            output[0] = '\0';
        return false;
    }
    if (bytes == nullptr)
        byteCount = 0;

    char* at = output;
    if (offsetWidth > 0) {
        at += formatString(at, outputSize, "%0*llX", offsetWidth, (unsigned long long)offset);
        if (offsetSeparator != '\0')
            *at++ = offsetSeparator;
        *at++ = ' ';
    }
    for (size_t i = 0; i < bytesPerLine; ++i) {
        // Blanks past byteCount keep a short last line aligned with full ones.
        if (i < byteCount) {
            *at++ = kHexDigits[bytes[i] >> 4];
            *at++ = kHexDigits[bytes[i] & 15];
        } else {
            *at++ = ' ';
            *at++ = ' ';
        }
        *at++ = ' ';
    }
    if (columnSeparator != '\0')
        *at++ = columnSeparator;
    for (size_t i = 0; i < bytesPerLine; ++i) {
        if (i >= byteCount)
            *at++ = ' ';
        else
            *at++ = showsAsItself(bytes[i]) ? (char)bytes[i] : '.';
    }
    *at = '\0';
    return true;
}
