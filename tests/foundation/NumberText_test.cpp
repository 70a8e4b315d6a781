// Number and text utilities: exact fractions for any 64-bit size, the kB/MB
// switch, strict parsing against the C library and dump-line columns.
#include "foundation/NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "foundation/MessagePair.h"

namespace {

// Copies a heap text returned by the function under test and frees it; a null result becomes
// "(null)".
std::string taken(char* text)
{
    std::string copy = text == nullptr ? "(null)" : text;
    free(text);
    return copy;
}

// The largest 64-bit value, used to push numerators, denominators and byte counts to the top of
// their range.
const uint64_t kMax64 = UINT64_MAX;

}  // namespace

// Expected texts computed with Python integers: (n * 10^k + d // 2) // d.
TEST(NumberText, FormatsFractionsExactlyForHugeNumerators)
{
    // Each row gives numerator, denominator, minimum width, decimals, alignment and the expected
    // text. A zero denominator prints "+Inf", and rounding is half up. For example, 2/3 at 2
    // decimals is (200 + 1) // 3 = 67, giving "0.67"; 995/1000 is (99500 + 500) // 1000 = 100,
    // which carries to "1.00". The 19-decimal rows need n * 10^19, far beyond 64 bits, so a plain
    // 64-bit product would wrap and fail them.
    static const struct {
        uint64_t numerator, denominator;
        int width, decimals;
        bool right;
        const char* text;
    } cases[] = {
        { 1, 3, 0, 2, false, "0.33" },
        { 2, 3, 0, 2, false, "0.67" },
        { 5, 0, 0, 2, false, "+Inf" },
        { 1, 2, 6, 1, true, "   0.5" },
        { 1, 2, 6, 1, false, "0.5   " },
        { 5, 0, 6, 0, true, "  +Inf" },
        { 995, 1000, 0, 2, false, "1.00" },        // half up carries into the whole part
        { 5, 2, 0, 0, false, "3" },
        { 7, 2, 3, 3, false, "3.500" },            // width not above decimals: decimals + 1
        { kMax64, 1, 0, 2, false, "18446744073709551615.00" },
        { kMax64, 3, 0, 2, false, "6148914691236517205.00" },
        { kMax64, kMax64, 0, 2, false, "1.00" },
        { kMax64, 1024, 0, 2, false, "18014398509481984.00" },
        { kMax64, 7, 0, 19, false, "2635249153387078802.1428571428571428571" },
        { 10000000000000000000u, 3, 0, 19, false, "3333333333333333333.3333333333333333333" },
        { kMax64 - 1, kMax64, 0, 19, false, "0.9999999999999999999" },
        { 1, kMax64, 0, 19, false, "0.0000000000000000001" },
        { kMax64, 2, 0, 0, false, "9223372036854775808" },
        { kMax64 / 2, kMax64, 0, 1, false, "0.5" },
        { kMax64, 1, 25, 2, true, "  18446744073709551615.00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + " / " + std::to_string(c.denominator) +
                     " decimals " + std::to_string(c.decimals));
        // The returned text is heap memory, freed by taken.
        EXPECT_EQ(taken(formatFraction(c.numerator, c.denominator, c.width, c.decimals, c.right)),
                  c.text);
    }
}

TEST(NumberText, FormatsWideFieldsBeyondTheMinimumBuffer)
{
    // The field is padded on the left to exactly 100 characters, so the 4 characters of "0.25"
    // start at index 96.
    std::string text = taken(formatFraction(1, 4, 100, 2, true));
    EXPECT_EQ(text.size(), 100u);
    EXPECT_EQ(text.substr(96), "0.25");
}

TEST(NumberText, SizeTextSwitchesToMegabytesAtTenMebibytes)
{
    // Each row gives a byte count, whether to append " kB", whether to append " MB", and the
    // expected text; the flags choose only the suffix. Below 0xA00000 (10485760 bytes) the size is
    // shown in units of 1024 bytes, so 0x9FFFFF = 10485759 bytes = 10239.999 kB, which rounds to
    // "10240.00". From 0xA00000 it is shown in units of 1048576 bytes. kMax64 is just under 2^44
    // such units, so it rounds up to 17592186044416.00.
    static const struct {
        uint64_t bytes;
        bool kB, MB;
        const char* text;
    } cases[] = {
        { 0, true, true, "0.00 kB" },
        { 1536, true, true, "1.50 kB" },
        { 0x9FFFFF, true, true, "10240.00 kB" },
        { 0x9FFFFF, false, true, "10240.00" },
        { 0xA00000, true, true, "10.00 MB" },
        { 0xA00000, true, false, "10.00" },
        { kMax64, true, true, "17592186044416.00 MB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes));
        EXPECT_EQ(taken(sizeText(c.bytes, c.kB, c.MB)), c.text);
    }
    // languageIndex 1 selects the French units "ko" and "Mo". It is set back to 0 so later tests
    // read English texts, and because EXPECT does not stop the test, the reset runs even when a
    // check fails.
    languageIndex = 1;
    EXPECT_EQ(taken(sizeText(1024, true, true)), "1.00 ko");
    EXPECT_EQ(taken(sizeText(0xA00000, true, true)), "10.00 Mo");
    languageIndex = 0;
}

TEST(NumberText, ComparesIgnoringCase)
{
    // The comparison runs over exactly the given length, past NULs, so the third byte decides. A
    // length of 0 makes any two texts equal.
    EXPECT_EQ(compareNoCase("a\0b", "A\0B", 3), 0);      // goes on past a NUL
    EXPECT_LT(compareNoCase("a\0b", "A\0c", 3), 0);
    // As an unsigned byte, 0xE9 is above 'a'; as a signed char it would be negative and sort
    // below.
    EXPECT_GT(compareNoCase("\xe9", "a", 1), 0);         // bytes compare unsigned
    EXPECT_EQ(compareNoCase("abc", "xyz", 0), 0);
}

TEST(NumberText, UpperCasesAndAppends)
{
    char word[] = "mixed Case 1";
    upperCase(word);
    EXPECT_STREQ(word, "MIXED CASE 1");
    // A null text must be accepted and left alone.
    upperCase(nullptr);

    // appendString starts from a null pointer, stays null when given null, and grows otherwise;
    // appending an empty text changes nothing.
    char* text = nullptr;
    appendString(&text, nullptr);
    EXPECT_EQ(text, nullptr);
    appendString(&text, "ab");
    appendString(&text, "");
    appendString(&text, "cd");
    EXPECT_EQ(taken(text), "abcd");
}

// Strict parsing accepts exactly what the C library reads whole, minus
// leading blanks, signs and prefixes; overflow is refused.
TEST(NumberText, ParsesStrictlyAgainstTheCLibrary)
{
    // Each row gives a text and whether parseUnsigned, parseSigned and parseHex accept it. An
    // accepted value must equal what strtoull or strtoll give with the same base, so "0100" reads
    // as decimal 100, not octal. "10000000000000000" fits as decimal, but as hex it needs 68 bits,
    // so parseHex refuses it.
    static const struct {
        const char* text;
        bool unsignedOk, signedOk, hexOk;
    } cases[] = {
        { "", false, false, false },
        { " 1", false, false, false },
        { "+5", false, false, false },
        { "-5", false, true, false },
        { "-", false, false, false },
        { "0x1F", false, false, false },
        { "1F", false, false, true },
        { "12a", false, false, true },
        { "0100", true, true, true },
        { "1 ", false, false, false },
        { "9223372036854775807", true, true, false },
        { "9223372036854775808", true, false, false },
        { "-9223372036854775808", false, true, false },
        { "-9223372036854775809", false, false, false },
        { "18446744073709551615", true, false, false },
        { "18446744073709551616", false, false, false },
        { "ffffffffffffffff", false, false, true },
        { "10000000000000000", true, true, false },
        { "10000000000000000f", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool error = false;
        // errno is set nonzero before each call, and the next checks require the parser to leave
        // it at 0 whether it accepts or refuses.
        errno = EINVAL;
        // error is not reset between the three calls, so each parser must set it both ways: true
        // on refusal and false on success.
        uint64_t u = parseUnsigned(c.text, &error);
        EXPECT_EQ(!error, c.unsignedOk);
        EXPECT_EQ(errno, 0);
        // A refused text must give 0.
        EXPECT_EQ(u, c.unsignedOk ? strtoull(c.text, nullptr, 10) : 0u);

        errno = EINVAL;
        int64_t s = parseSigned(c.text, &error);
        EXPECT_EQ(!error, c.signedOk);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(s, c.signedOk ? strtoll(c.text, nullptr, 10) : 0);

        errno = EINVAL;
        uint64_t h = parseHex(c.text, &error);
        EXPECT_EQ(!error, c.hexOk);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(h, c.hexOk ? strtoull(c.text, nullptr, 16) : 0u);
    }
    bool error = false;
    // A null text is refused and gives 0.
    EXPECT_EQ(parseUnsigned(nullptr, &error), 0u);
    EXPECT_TRUE(error);
}

TEST(NumberText, ParsesUntilATerminator)
{
    // error starts true, so the first call must clear it.
    bool error = true;
    EXPECT_EQ(parseUnsignedUntil("12-34", '-', &error), 12u);
    EXPECT_FALSE(error);
    // Digits are read up to the terminator, which must be present; "12" without one is refused
    // with 0.
    EXPECT_EQ(parseUnsignedUntil("12", '-', &error), 0u);
    EXPECT_TRUE(error);
    EXPECT_EQ(parseUnsignedUntil("12x-", '-', &error), 0u);
    EXPECT_TRUE(error);
    // This value is 2^64, one more than fits, so it is refused even though the terminator is
    // present.
    EXPECT_EQ(parseUnsignedUntil("18446744073709551616-", '-', &error), 0u);
    EXPECT_TRUE(error);
}

TEST(NumberText, ParsesHexByteLists)
{
    // Each row gives a text, the expected bytes (null when refused) and their count. Tokens are
    // separated by spaces only, and blanks may surround the whole text. A token may have up to 24
    // hex digits, leading zeros included, but its value must fit in a byte, so "100" is refused.
    // Empty and all-blank texts are refused.
    static const struct {
        const char* text;
        const char* bytes;   // null when refused
        size_t count;
    } cases[] = {
        { "41 42 ff", "AB\xff", 3 },
        { "  41   42 ", "AB", 2 },
        { "0", "\0", 1 },
        { "000000000000000000000041", "A", 1 },    // 24 digits
        { "0000000000000000000000041", nullptr, 0 },
        { "100", nullptr, 0 },
        { "41,42", nullptr, 0 },
        { "41\t42", nullptr, 0 },
        { "0x41", nullptr, 0 },
        { "", nullptr, 0 },
        { "   ", nullptr, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // count starts at 99, so a refusal that does not write 0 is caught.
        size_t count = 99;
        unsigned char* bytes = parseHexBytes(c.text, &count);
        if (c.bytes == nullptr) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(count, 0u);
        } else {
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(count, c.count);
            EXPECT_EQ(memcmp(bytes, c.bytes, count), 0);
        }
        // free accepts null, so refused rows are freed too.
        free(bytes);
    }
}

TEST(NumberText, WritesHexByteTexts)
{
    const unsigned char bytes[] = { 0x41, 0x00, 0xff };
    // Bytes print as two upper-case hex digits separated by single spaces, with no trailing space.
    // A zero count or null bytes give null.
    EXPECT_EQ(taken(hexBytesText(bytes, 3)), "41 00 FF");
    EXPECT_EQ(taken(hexBytesText(bytes, 1)), "41");
    EXPECT_EQ(hexBytesText(bytes, 0), nullptr);
    EXPECT_EQ(hexBytesText(nullptr, 3), nullptr);
}

TEST(NumberText, DumpLineColumns)
{
    // Each row gives the offset width, the separators (0 for none), the offset, the bytes, the
    // count, the bytes per line and the expected line. Absent bytes leave blank slots: with 4 per
    // line and 2 bytes, the hex part is "41 42 " plus two blank 3-character slots, and the text
    // part is "AB" plus two blanks. Apart from 0x0E on Windows, the non-printable bytes here show
    // as '.' in the text part.
    static const struct {
        int width;
        char offsetSeparator, columnSeparator;
        uint64_t offset;
        const char* bytes;
        size_t count, perLine;
        const char* line;
    } cases[] = {
        { 8, ':', '|', 16, "AB\n", 3, 16,
          "00000010: 41 42 0A                                        |AB.             " },
        { 0, 0, 0, 0, "AB", 2, 4, "41 42       AB  " },
        { 3, 0, 0, 0x12345, "z", 1, 1, "12345 7A z" },               // offset wider than its width
#if defined(_WIN32)
        // The console shows every byte in one cell: 0x0E stands as itself.
        { 2, '-', 0, 0xff, "\x00\x07\x0d\x0e\x7e\x7f\xe9", 7, 7,
          "FF- 00 07 0D 0E 7E 7F E9 ...\x0e~.." },
#else
        { 2, '-', 0, 0xff, "\x00\x07\x0d\x0e\x7e\x7f\xe9", 7, 7,
          "FF- 00 07 0D 0E 7E 7F E9 ....~.." },
#endif
        { 4, 0, '|', 0, "abc", 3, 2, "0000 61 62 |ab" },             // only one line's bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        char line[200];
        // The 200-byte buffer must hold the computed line size before anything is written.
        ASSERT_LE(hexDumpLineSize(c.width, c.perLine), sizeof(line));
        ASSERT_TRUE(hexDumpLine(c.width, c.offsetSeparator, c.columnSeparator, c.offset,
                                (const unsigned char*)c.bytes, c.count, c.perLine, line,
                                sizeof(line)));
        EXPECT_STREQ(line, c.line);
        // hexDumpLineSize must be an upper bound for the written line plus its NUL.
        EXPECT_LE(strlen(line) + 1, hexDumpLineSize(c.width, c.perLine));
    }
}

// A buffer one byte short is refused whole instead of overrun.
TEST(NumberText, DumpLineRefusesAShortBuffer)
{
    const unsigned char bytes[16] = { 0 };
    char line[80];
    memset(line, 'x', sizeof(line));
    // 76 bytes at width 8: 10 for "00000000: " (eight digits, separator, blank), 4 per byte (3 in
    // the hex part and 1 in the text part), 1 for the column separator and 1 for the NUL.
    const size_t needed = 10 + 16 * 4 + 1 + 1;
    ASSERT_TRUE(hexDumpLine(8, ':', '|', 0, bytes, 16, 16, line, needed));
    EXPECT_EQ(strlen(line) + 1, needed);

    memset(line, 'x', sizeof(line));
    // One byte short, the call is refused. The line is left as an empty text, and the bytes after
    // it are untouched, as line[1] shows.
    EXPECT_FALSE(hexDumpLine(8, ':', '|', 0, bytes, 16, 16, line, needed - 1));
    EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(line[1], 'x');
    // With about SIZE_MAX/2 bytes per line, four bytes per byte exceeds the range of size_t, and
    // the call must still refuse instead of using a wrapped small size.
    EXPECT_FALSE(hexDumpLine(8, ':', '|', 0, bytes, 16, (size_t)-1 / 2, line, sizeof(line)));
}
