// FormatString.cpp -- the formatted-output engine. One pass over the format,
// no allocation; the rules differ from printf on purpose in a few places
// (zero padding with a precision, the "#" prefix inside the width, "(null)").
#include "foundation/FormatString.h"

#include <cstdint>
#include <cstring>

namespace {

// Widths and precisions saturate here instead of overflowing.
const size_t kLargestField = 0x7FFFFFFF;

// A directive's flags, field sizes and length modifiers.
struct Directive
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    char pad = ' ';
    size_t width = 0;
    bool precisionGiven = false;
    size_t precision = 0;
    int shortCount = 0;   // 'h', and 'I8'/'I16'
    int longCount = 0;    // 'l', and 'I32'/'I64'
    bool word = false;    // 'z'
};

// Counts what it hands on: the count is the engine's result.
class Counter
{
public:
    explicit Counter(FormatOutput& output) : output_(output), count_(0) {}

    void put(unsigned char c)
    {
        output_.put(c);
        ++count_;
    }

    void repeat(unsigned char c, size_t n)
    {
        for (; n != 0; --n)
            put(c);
    }

    void text(const char* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            put((unsigned char)s[i]);
    }

    size_t count() const { return count_; }

private:
    FormatOutput& output_;
    size_t count_;
};

// Reads the decimal digits at *p (the first one included), saturating.
size_t readNumber(const char*& p)
{
    size_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (size_t)(*p - '0');
        if (value > kLargestField)
            value = kLargestField;
        ++p;
    }
    return value;
}

// The argument of an integer directive, by its length modifiers (the first
// that applies wins), sign-extended or zero-extended to 64 bits. One 'l'
// reads a machine word (FormatWord), whatever width the compiler gives
// long; two read 64 bits.
int64_t readSigned(va_list* ap, const Directive& d)
{
    if (d.word)
        return (int64_t)va_arg(*ap, ptrdiff_t);
    if (d.shortCount >= 2)
        return (signed char)va_arg(*ap, int);
    if (d.shortCount == 1)
        return (short)va_arg(*ap, int);
    if (d.longCount == 1)
        return (int64_t)va_arg(*ap, FormatSignedWord);
    if (d.longCount >= 2)
        return va_arg(*ap, long long);
    return va_arg(*ap, int);
}

uint64_t readUnsigned(va_list* ap, const Directive& d)
{
    if (d.word)
        return va_arg(*ap, size_t);
    if (d.shortCount >= 2)
        return (unsigned char)va_arg(*ap, unsigned);
    if (d.shortCount == 1)
        return (unsigned short)va_arg(*ap, unsigned);
    if (d.longCount == 1)
        return (uint64_t)va_arg(*ap, FormatWord);
    if (d.longCount >= 2)
        return va_arg(*ap, unsigned long long);
    return va_arg(*ap, unsigned);
}

// Digits of value in base, most significant first, into digits (room for
// 64 bits in octal); returns their count. 0 gives "0".
size_t toDigits(uint64_t value, unsigned base, bool upper, char* digits)
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    size_t n = 0;
    do {
        reversed[n++] = set[value % base];
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        digits[i] = reversed[n - 1 - i];
    return n;
}

// Writes an integer field. sign is 0 or the sign character; prefix is ""
// or the "#" prefix already decided by the caller, whose width it has
// already taken off d.width. Order with zero padding: sign, prefix, pad,
// precision zeros, digits; with blank padding the blanks come first; with
// the left flag last.
void putInteger(Counter& out, const Directive& d, uint64_t magnitude, char sign,
                const char* prefix, unsigned base, bool upper)
{
    char digits[24];
    size_t digitCount = 0;
    if (magnitude != 0 || !d.precisionGiven || d.precision != 0)
        digitCount = toDigits(magnitude, base, upper, digits);

    size_t width = d.width;
    bool padded = true;
    if (sign != 0) {
        // The sign takes a column; with no width there is no padding at all.
        if (width == 0)
            padded = false;
        else
            --width;
    }
    size_t core = d.precisionGiven && d.precision > digitCount ? d.precision : digitCount;
    size_t padding = padded && width > core ? width - core : 0;
    size_t zeros = core - digitCount;
    size_t prefixLength = strlen(prefix);

    if (!d.left && d.pad != '0')
        out.repeat(' ', padding);
    if (sign != 0)
        out.put((unsigned char)sign);
    out.text(prefix, prefixLength);
    if (!d.left && d.pad == '0')
        out.repeat('0', padding);
    out.repeat('0', zeros);
    out.text(digits, digitCount);
    if (d.left)
        out.repeat(' ', padding);
}

// Blanks around a text of length n, on the left unless the left flag is set.
void putPadded(Counter& out, const Directive& d, const char* s, size_t n)
{
    size_t padding = d.width > n ? d.width - n : 0;
    if (!d.left)
        out.repeat(' ', padding);
    out.text(s, n);
    if (d.left)
        out.repeat(' ', padding);
}

}  // namespace

size_t formatToOutput(FormatOutput& output, const char* format, va_list args)
{
    Counter out(output);
    // The copy is walked here and only here, so the caller's list is never
    // left half-read.
    va_list ap;
    va_copy(ap, args);

    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out.put((unsigned char)*p++);
            continue;
        }
        const char* start = p++;
        Directive d;
        bool ended = false;
        while (!ended) {
            char c = *p;
            if (c == '\0') {
                // The format ends inside the directive: show what there is.
                out.text(start, (size_t)(p - start));
                break;
            }
            ++p;
            switch (c) {
            case ' ': d.space = true; break;
            case '#': d.alternate = true; break;
            case '+': d.plus = true; break;
            case '-': d.left = true; break;
            case '0': d.pad = '0'; break;
            case '1': case '2': case '3': case '4': case '5':
            case '6': case '7': case '8': case '9':
                --p;
                d.width = readNumber(p);
                break;
            case '*': {
                int w = va_arg(ap, int);
                if (w < 0) {
                    d.left = true;
                    d.width = 0u - (unsigned)w;
                    if (d.width > kLargestField)
                        d.width = kLargestField;
                } else {
                    d.width = (size_t)w;
                }
                break;
            }
            case '.':
                d.precisionGiven = true;
                if (*p == '*') {
                    ++p;
                    int precision = va_arg(ap, int);
                    // A negative precision counts as none, as in C.
                    d.precisionGiven = precision >= 0;
                    d.precision = precision >= 0 ? (size_t)precision : 0;
                } else {
                    d.precision = readNumber(p);
                }
                break;
            case 'h': ++d.shortCount; break;
            case 'l': ++d.longCount; break;
            case 'z': d.word = true; break;
            case 'I': {
                // No digits, or other sizes, change nothing.
                size_t bits = readNumber(p);
                if (bits == 8)
                    d.shortCount += 2;
                else if (bits == 16)
                    d.shortCount += 1;
                else if (bits == 32)
                    d.longCount += 1;
                else if (bits == 64)
                    d.longCount += 2;
                break;
            }
            case 'd': case 'i': {
                int64_t value = readSigned(&ap, d);
                char sign = 0;
                if (value < 0)
                    sign = '-';
                else if (d.plus)
                    sign = '+';
                else if (d.space)
                    sign = ' ';
                uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
                putInteger(out, d, magnitude, sign, "", 10, false);
                ended = true;
                break;
            }
            case 'u': case 'o': case 'x': case 'X': case 'p': {
                uint64_t value = c == 'p' ? (uint64_t)(uintptr_t)va_arg(ap, void*)
                                          : readUnsigned(&ap, d);
                ended = true;
                if (c == 'p' && value == 0) {
                    putPadded(out, d, "(nil)", 5);
                    break;
                }
                const char* prefix = "";
                if (value != 0 && (d.alternate || c == 'p')) {
                    if (c == 'o') {
                        prefix = "0";
                        if (d.width != 0)
                            --d.width;
                    } else if (c != 'u') {
                        prefix = c == 'X' ? "0X" : "0x";
                        d.width = d.width > 2 ? d.width - 2 : 0;
                    }
                }
                unsigned base = c == 'u' ? 10 : c == 'o' ? 8 : 16;
                putInteger(out, d, value, 0, prefix, base, c == 'X');
                break;
            }
            case 'c': {
                char ch = (char)va_arg(ap, int);
                putPadded(out, d, &ch, 1);
                ended = true;
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                ended = true;
                if (s == nullptr) {
                    out.text("(null)", 6);
                    break;
                }
                size_t n;
                if (d.precisionGiven) {
                    // The string may lack a NUL past the precision.
                    const void* nul = memchr(s, '\0', d.precision);
                    n = nul != nullptr ? (size_t)((const char*)nul - s) : d.precision;
                } else {
                    n = strlen(s);
                }
                putPadded(out, d, s, n);
                break;
            }
            case '%':
                out.put('%');
                ended = true;
                break;
            default:
                // Not a directive: show it as it was written.
                out.text(start, (size_t)(p - start));
                ended = true;
                break;
            }
        }
    }
    va_end(ap);
    return out.count();
}

namespace {

// Stores what fits; the position keeps counting past the end.
class BufferOutput : public FormatOutput
{
public:
    BufferOutput(char* buffer, size_t size) : buffer_(buffer), size_(size), position_(0) {}

    void put(unsigned char c) override
    {
        if (buffer_ != nullptr && position_ < size_)
            buffer_[position_] = (char)c;
        ++position_;
    }

    void terminate()
    {
        if (buffer_ == nullptr || size_ == 0)
            return;
        buffer_[position_ < size_ ? position_ : size_ - 1] = '\0';
    }

private:
    char* buffer_;
    size_t size_;
    size_t position_;
};

}  // namespace

size_t formatStringV(char* buffer, size_t size, const char* format, va_list args)
{
    BufferOutput output(buffer, size);
    size_t length = formatToOutput(output, format, args);
    output.terminate();
    return length;
}

size_t formatString(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t length = formatStringV(buffer, size, format, args);
    va_end(args);
    return length;
}
