// The formatting engine against the C library's snprintf wherever the two
// are meant to agree, and against its own rules where they are not.
#include "foundation/FormatString.h"

#include "foundation/FoundationMessages.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

namespace {

// Our output of a format, through the variadic form, as a string (the
// output may hold NULs).
std::string ours(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    size_t n = formatStringV(buffer, sizeof(buffer), format, args);
    va_end(args);
    EXPECT_LT(n, sizeof(buffer));
    return std::string(buffer, n < sizeof(buffer) ? n : sizeof(buffer) - 1);
}

// Compares one format and value with snprintf; reports the first mismatches
// only, so a broken rule does not flood the log.
class LibraryComparison
{
public:
    template <typename T>
    void check(const char* format, T value)
    {
        char mine[512];
        char theirs[512];
        size_t n = formatString(mine, sizeof(mine), format, value);
        int m = snprintf(theirs, sizeof(theirs), format, value);
        ++checked;
        if (m >= 0 && n == (size_t)m && n < sizeof(mine) && memcmp(mine, theirs, n + 1) == 0)
            return;
        if (++mismatches <= 20) {
            ADD_FAILURE() << "format '" << format << "' of " << +value << ": ours '"
                          << std::string(mine, n < sizeof(mine) ? n : 0) << "' (" << n
                          << "), C library '" << theirs << "' (" << m << ")";
        }
    }

    size_t checked = 0;
    size_t mismatches = 0;
};

const char* const kFlagCharacters = "-+ #0";
const char* const kWidths[] = { "", "1", "2", "5", "12" };
const char* const kPrecisions[] = { "", ".", ".0", ".1", ".3", ".8" };

}  // namespace

// Every combination of flags, width, precision and length for the
// conversions d i u o x X c s, minus the two places where the engine differs
// by design: the zero flag still pads when a precision is given, and the
// octal "0" prefix is always added before the precision zeros.
TEST(FormatString, AgreesWithTheCLibraryOutsideItsOwnRules)
{
    static const char* const lengths[] = { "", "hh", "h", "l", "ll", "z" };
    static const char conversions[] = "diuoxXcs";
    static const int intValues[] = { 0, 1, -1, 7, 42, -42, 255, 256, 70000, -70000, INT_MAX, INT_MIN };
    static const long long longValues[] = { 0, 1, -1, 42, -42, 0x7fffffffLL, 0x123456789LL,
                                            LLONG_MAX, LLONG_MIN };
    static const char* const strings[] = { "", "a", "abc", "hello world" };
    static const int chars[] = { 'a', 'Z', ' ', 0xE9, 0x141 };

    LibraryComparison comparison;
    for (unsigned flagSet = 0; flagSet < 32; ++flagSet) {
        std::string flags;
        for (unsigned bit = 0; bit < 5; ++bit)
            if (flagSet & (1u << bit))
                flags += kFlagCharacters[bit];
        bool zero = flagSet & 16;
        bool alternate = flagSet & 8;
        bool left = flagSet & 1;
        for (const char* width : kWidths) {
            for (const char* precision : kPrecisions) {
                bool precisionGiven = precision[0] != '\0';
                for (const char* conversion = conversions; *conversion; ++conversion) {
                    char c = *conversion;
                    bool integer = strchr("diuoxX", c) != nullptr;
                    if (integer && zero && precisionGiven && !left)
                        continue;
                    if (c == 'o' && alternate && precisionGiven)
                        continue;
#if defined(_WIN32)
                    // The Windows runtime's printf gives an unsigned
                    // number the sign flags' space or '+' too, against
                    // the C standard.
                    if (strchr("uoxX", c) != nullptr && (flagSet & 6) != 0)
                        continue;
#endif
                    for (const char* length : lengths) {
                        if (!integer && length[0] != '\0')
                            continue;
                        // One 'l' reads a machine word: where long is
                        // narrower (Windows x86-64) it is the engine's own
                        // rule, checked below, not the C library's.
                        if (strcmp(length, "l") == 0 && sizeof(long) != sizeof(FormatWord))
                            continue;
                        std::string format = "[%" + flags + width + precision + length + c + "]";
                        const char* f = format.c_str();
                        bool isSigned = c == 'd' || c == 'i';
                        std::string l = length;
                        if (c == 's') {
                            for (const char* s : strings)
                                comparison.check(f, s);
                        } else if (c == 'c') {
                            for (int v : chars)
                                comparison.check(f, v);
                        } else if (l == "l" || l == "ll") {
                            for (long long v : longValues) {
                                if (l == "l" && isSigned)
                                    comparison.check(f, (long)v);
                                else if (l == "l")
                                    comparison.check(f, (unsigned long)v);
                                else if (isSigned)
                                    comparison.check(f, v);
                                else
                                    comparison.check(f, (unsigned long long)v);
                            }
                        } else if (l == "z") {
                            for (long long v : longValues) {
                                if (isSigned)
                                    comparison.check(f, (ptrdiff_t)v);
                                else
                                    comparison.check(f, (size_t)v);
                            }
                        } else {
                            for (int v : intValues) {
                                if (isSigned)
                                    comparison.check(f, v);
                                else
                                    comparison.check(f, (unsigned)v);
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(comparison.mismatches, 0u) << "of " << comparison.checked << " formats";
    EXPECT_GT(comparison.checked, 100000u);
}

// The engine's own rules: where it differs from printf, what printf lacks,
// and the examples it is known by.
TEST(FormatString, FollowsItsOwnRules)
{
    int sentinel = 0;
    const struct
    {
        const char* what;
        std::string actual;
        const char* expected;
    } cases[] = {
        // The zero flag pads even with a precision.
        { "%08.3d of 5", ours("%08.3d", 5), "00000005" },
        { "%06.3x of 255", ours("%06.3x", 255), "0000ff" },
        { "%#08.3x of 255", ours("%#08.3x", 255), "0x0000ff" },
        { "%-08.3d| of 5", ours("%-08.3d|", 5), "005     |" },
        // The octal prefix comes before the precision zeros and takes a column.
        { "%#.5o of 8", ours("%#.5o", 8), "000010" },
        { "%#.0o of 0", ours("%#.0o", 0), "" },
        { "%#6.3o of 8", ours("%#6.3o", 8), "  0010" },
        { "%#o of 0", ours("%#o", 0), "0" },
        { "%#5o of 8", ours("%#5o", 8), "  010" },
        // The hexadecimal prefix inside the width.
        { "%#x of 0", ours("%#x", 0), "0" },
        { "%#x of 255", ours("%#x", 255), "0xff" },
        { "%#06x of 255", ours("%#06x", 255), "0x00ff" },
        { "%#6x of 255", ours("%#6x", 255), "  0xff" },
        { "%#2x of 255", ours("%#2x", 255), "0xff" },
        { "%#1X of 1", ours("%#1X", 1), "0X1" },
        { "%#3x of 1", ours("%#3x", 1), "0x1" },
        { "%0#18lx (crash report)", ours("%0#18lx", 0x1234UL), "0x0000000000001234" },
        // Pointers: always the prefix; null is "(nil)" padded with blanks only.
        { "%p of null", ours("%p", (void*)nullptr), "(nil)" },
        { "%8p of null", ours("%8p", (void*)nullptr), "   (nil)" },
        { "%-8p| of null", ours("%-8p|", (void*)nullptr), "(nil)   |" },
        { "%08.3p of null", ours("%08.3p", (void*)nullptr), "   (nil)" },
        { "%p of 4660", ours("%p", (void*)(uintptr_t)4660), "0x1234" },
        { "%10p of 4660", ours("%10p", (void*)(uintptr_t)4660), "    0x1234" },
        { "%010p of 4660", ours("%010p", (void*)(uintptr_t)4660), "0x00001234" },
        { "%.6p of 4660", ours("%.6p", (void*)(uintptr_t)4660), "0x001234" },
        // Null strings: the six characters, whatever the field.
        { "%5s of null", ours("%5s", (const char*)nullptr), "(null)" },
        { "%10s| of null", ours("%10s|", (const char*)nullptr), "(null)|" },
        { "%.3s of null", ours("%.3s", (const char*)nullptr), "(null)" },
        { "%.3s of abcdef", ours("%.3s", "abcdef"), "abc" },
        { "%-4s| of ab", ours("%-4s|", "ab"), "ab  |" },
        { "%05s of ab", ours("%05s", "ab"), "   ab" },
        // Signs.
        { "%+d of 5", ours("%+d", 5), "+5" },
        { "% d of 5", ours("% d", 5), " 5" },
        { "%+ d of 5", ours("%+ d", 5), "+5" },
        { "%05d of -42", ours("%05d", -42), "-0042" },
        { "%-5d| of -42", ours("%-5d|", -42), "-42  |" },
        { "%+5d of 0", ours("%+5d", 0), "   +0" },
        { "%+.0d of 0", ours("%+.0d", 0), "+" },
        { "%.0d of 0", ours("%.0d", 0), "" },
        { "%3.0d of 0", ours("%3.0d", 0), "   " },
        { "%d of INT_MIN", ours("%d", INT_MIN), "-2147483648" },
        { "%lld of LLONG_MIN", ours("%lld", LLONG_MIN), "-9223372036854775808" },
        // Widths and precisions from arguments.
        { "%*d of -4, 7", ours("%*d|", -4, 7), "7   |" },
        { "%*d of 4, 7", ours("%*d|", 4, 7), "   7|" },
        { "%.*d of 3, 7", ours("%.*d", 3, 7), "007" },
        { "%.*s of -1, abc", ours("%.*s", -1, "abc"), "abc" },
        { "%.*s of 2, abc", ours("%.*s", 2, "abc"), "ab" },
        // Argument sizes.
        { "%I64u of 2^64-1", ours("%I64u", 0xFFFFFFFFFFFFFFFFULL), "18446744073709551615" },
        { "%I64d of -2^40", ours("%I64d", -(1LL << 40)), "-1099511627776" },
        { "%I32d of -5", ours("%I32d", (FormatSignedWord)-5), "-5" },
        { "%I16d of 70000", ours("%I16d", 70000), "4464" },
        { "%I16u of -1", ours("%I16u", -1), "65535" },
        { "%I8d of 200", ours("%I8d", 200), "-56" },
        { "%I8u of 511", ours("%I8u", 511), "255" },
        { "%I7d of -5 (no change)", ours("%I7d", -5), "-5" },
        { "%Id of -5 (no change)", ours("%Id", -5), "-5" },
        { "%zd of -1", ours("%zd", (ptrdiff_t)-1), "-1" },
        { "%zu of SIZE_MAX", ours("%zu", (size_t)-1), sizeof(size_t) == 8 ? "18446744073709551615" : "4294967295" },
        { "%hhu of 263", ours("%hhu", 263), "7" },
        { "%hd of 65535", ours("%hd", 65535), "-1" },
        // Characters: low 8 bits, blank padding on either side.
        { "%c of 0x141", ours("%c", 0x141), "A" },
        { "%3c of x", ours("%3c", 'x'), "  x" },
        { "%-3c| of x", ours("%-3c|", 'x'), "x  |" },
        { "%03c of x", ours("%03c", 'x'), "  x" },
        // What is not a directive is shown as written.
        { "%%", ours("100%%"), "100%" },
        { "%5%", ours("%5%|"), "%|" },
        { "%-05%", ours("%-05%|"), "%|" },
        { "%q", ours("%q"), "%q" },
        { "%5y", ours("%5y"), "%5y" },
        { "%#-5.2hy", ours("%#-5.2hy"), "%#-5.2hy" },
        { "%\\x80", ours("a%\x80z"), "a%\x80z" },
        { "%n (no %n)", ours("%n", &sentinel), "%n" },
        { "%f (no floating point)", ours("%f|%d", 1, 2), "%f|1" },
        { "lone % at the end", ours("abc%"), "abc%" },
        { "%-5 at the end", ours("abc%-5"), "abc%-5" },
        { "%.*l at the end", ours("[%.*l", 3), "[%.*l" },
        { "%s after an echoed directive", ours("%y%s", "ok"), "%yok" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, std::string(c.expected));
    }
    EXPECT_EQ(sentinel, 0);
}

// The output stops at the end of the buffer, the last byte holds the NUL,
// nothing past the size is touched and the full length is returned.
TEST(FormatString, CutsAtTheEndOfTheBuffer)
{
    const struct
    {
        size_t size;
        const char* format;
        const char* argument;
        const char* stored;   // null: nothing stored
        size_t length;
    } cases[] = {
        { 5, "abcdef", nullptr, "abcd", 6 },
        { 6, "abcdef", nullptr, "abcde", 6 },
        { 7, "abcdef", nullptr, "abcdef", 6 },
        { 1, "abcdef", nullptr, "", 6 },
        { 0, "abcdef", nullptr, nullptr, 6 },
        { 4, "%s|%s", "xyz", "xyz", 7 },
        { 3, "%8s", "ab", "  ", 8 },
        { 3, "%-8s|", "ab", "ab", 9 },
        { 8, "%s", "", "", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " in " + std::to_string(c.size) + " bytes");
        char buffer[16];
        memset(buffer, '#', sizeof(buffer));
        size_t length = formatString(buffer, c.size, c.format, c.argument, c.argument);
        EXPECT_EQ(length, c.length);
        if (c.stored == nullptr) {
            EXPECT_EQ(buffer[0], '#');
        } else {
            EXPECT_STREQ(buffer, c.stored);
        }
        for (size_t i = c.size; i < sizeof(buffer); ++i)
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " written";
    }
}

TEST(FormatString, CountsWithoutABuffer)
{
    // Through a variable: where long is narrower than the word the
    // compiler's check would take the word for the wrong type.
    const char* wordFormat = "%s-%lu";
    EXPECT_EQ(formatString(nullptr, 100, wordFormat, "ab", formatWord(12)), 5u);
    EXPECT_EQ(formatString(nullptr, 0, "%5d%c", 1, 'x'), 6u);
}

// A character beyond the end still takes its argument, so the directives
// after it read theirs: the length counts the string, not a pointer read
// from the character.
TEST(FormatString, CharacterBeyondTheBufferTakesItsArgument)
{
    char buffer[3];
    EXPECT_EQ(formatString(buffer, sizeof(buffer), "ab%c%s%d", 'x', "long", 7), 8u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(formatString(nullptr, 0, "%c%s", 'x', "yz"), 3u);
}

// One 'l' reads a machine word, two (or 'I64') 64 bits, in every build: a
// value given at the width the directive reads leaves the "%s" after it
// intact. In the 32-bit builds a value above the word is cut by formatWord,
// never by a shift of the arguments.
TEST(FormatString, LengthModifiersReadTheWidthGivenAndLeaveTheNextArgument)
{
    const bool wide = sizeof(void*) == 8;
    const uint64_t above32 = (1ULL << 40) + 7;
    const struct
    {
        const char* what;
        std::string actual;
        const char* expected;
    } cases[] = {
        { "%lu %s of 4294967295", ours("%lu %s", formatWord(4294967295u), "x"), "4294967295 x" },
        { "%llu %s of 2^40", ours("%llu %s", 1ULL << 40, "x"), "1099511627776 x" },
        { "%I64u %s of 2^40", ours("%I64u %s", 1ULL << 40, "x"), "1099511627776 x" },
        { "%I64x %s of 2^40", ours("%I64x %s", 1ULL << 40, "x"), "10000000000 x" },
        { "%lu %s of 2^40+7", ours("%lu %s", formatWord(above32), "x"),
          wide ? "1099511627783 x" : "7 x" },
        { "%ld %s of -5", ours("%ld %s", formatWord((uint64_t)-5), "x"), "-5 x" },
        { "%lx %s of 0xdeadbeef", ours("%lx %s", formatWord(0xDEADBEEFu), "x"), "deadbeef x" },
        { "%I32u %s of 4294967295", ours("%I32u %s", formatWord(4294967295u), "x"), "4294967295 x" },
        { "%zu %s of SIZE_MAX", ours("%zu %s", (size_t)-1, "x"),
          wide ? "18446744073709551615 x" : "4294967295 x" },
        { "%lu %I64u %s", ours("%lu %I64u %s", formatWord(3), 1ULL << 33, "x"), "3 8589934592 x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, std::string(c.expected));
    }
}

// A message of the tables (which the compiler's format check cannot see)
// with a "%lu" before further arguments: its 64-bit number goes through
// formatWord, and what follows it reads its own argument.
TEST(FormatString, TableMessageTakesAWordBeforeItsNextArgument)
{
    const bool wide = sizeof(void*) == 8;
    char text[256];
    formatString(text, sizeof(text), messageText(msgValueOutOfRange), "v", " ", "-x",
                 formatWord((1ULL << 32) + 3), formatWord(1ULL << 33));
    EXPECT_STREQ(text, wide ? "Value \"v\" is not allowed for option -x\n(4294967299..8589934592)."
                            : "Value \"v\" is not allowed for option -x\n(3..0).");
    formatString(text, sizeof(text), messageText(msgNotEnoughMemory), formatWord(5000000000ULL));
    EXPECT_STREQ(text, wide ? "Not enough memory to allocate 5000000000 bytes."
                            : "Not enough memory to allocate 705032704 bytes.");
}
