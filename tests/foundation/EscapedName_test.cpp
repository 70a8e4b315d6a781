// Escaped names: the escape set, strict lower-case decoding, the slash flag,
// malformed escapes left literal and buffers that are never overrun.
#include "foundation/EscapedName.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sizes the buffer with escapedNameSize for the text's length and expects escapeName to succeed in
// it. The string is taken up to the first NUL, so "a*b" comes back as "a<2a>b".
std::string escaped(const char* text, bool keepSeparators, bool escapeBlank)
{
    std::vector<char> out(escapedNameSize(strlen(text)));
    EXPECT_TRUE(escapeName(text, keepSeparators, escapeBlank, out.data(), out.size()));
    return out.data();
}

}  // namespace

// Each case sets the two flags. keepSeparators keeps '/', ':' and '\\' as they are, and
// escapeBlank escapes the space. Control bytes, bytes from 0x7f up and "<>?[]" are escaped
// whatever the flags, as two lower-case hex digits in angle brackets.
TEST(EscapedName, EscapesUnsafeBytes)
{
    static const struct {
        const char* text;
        bool keepSeparators, escapeBlank;
        const char* escaped;
    } cases[] = {
        { "a*b", false, false, "a<2a>b" },
        { "x/y", false, false, "x<2f>y" },
        { "x/y", true, false, "x/y" },
        { "c:\\d", false, false, "c<3a><5c>d" },
        { "c:\\d", true, false, "c:\\d" },
        { "a b", false, true, "a<20>b" },
        { "a b", false, false, "a b" },
        { "\xe9\x7f\x01", true, false, "<e9><7f><01>" },
        { "<>?[]", true, false, "<3c><3e><3f><5b><5d>" },
        { "~!@#$%^&()_+{}|;'\",.=`", true, false, "~!@#$%^&()_+{}|;'\",.=`" },
        { "", false, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escaped(c.text, c.keepSeparators, c.escapeBlank), c.escaped);
    }
}

TEST(EscapedName, EscapesSixteenBitCharacters)
{
    // A value that fits in eight bits gets two digits ("<e9>") and a wider one gets four
    // ("<0100>"). With keepSeparators false, '/' becomes "<2f>".
    const uint16_t name[] = { 0x20AC, 'a', 0xE9, '/', 0x0100, 0xFFFF };
    char out[64];
    ASSERT_TRUE(escapeNameUtf16(name, 6, false, false, out, sizeof(out)));
    EXPECT_STREQ(out, "<20ac>a<e9><2f><0100><ffff>");
}

// Every byte value escaped in a buffer of exactly the documented size, then
// decoded back to the same bytes.
TEST(EscapedName, RoundTripsEveryByteInTheDocumentedSize)
{
    // Bytes 1 to 255 followed by a terminating NUL; byte 0 cannot sit inside a C string.
    char all[256];
    for (int i = 1; i < 256; ++i)
        all[i - 1] = (char)i;
    all[255] = '\0';
    for (int keep = 0; keep < 2; ++keep) {
        for (int blank = 0; blank < 2; ++blank) {
            size_t size = escapedNameSize(255);
            // One guard byte past the documented size shows whether escapeName writes beyond the
            // size it was given.
            std::vector<char> out(size + 1, 'x');
            ASSERT_TRUE(escapeName(all, keep != 0, blank != 0, out.data(), size));
            EXPECT_EQ(out[size], 'x');
            std::vector<char> back(strlen(out.data()) + 1);
            // A null slash pointer is accepted when the caller does not want the flag.
            EXPECT_TRUE(unescapeName(out.data(), back.data(), nullptr));
            EXPECT_STREQ(back.data(), all);
        }
    }
}

TEST(EscapedName, RefusesABufferTooSmall)
{
    char out[8];
    memset(out, 'x', sizeof(out));
    // "a<2a>" takes five characters and a NUL, so six bytes fit exactly. With five the call fails,
    // leaves an empty string and does not touch out[5].
    EXPECT_TRUE(escapeName("a*", true, false, out, 6));   // "a<2a>" and NUL
    EXPECT_STREQ(out, "a<2a>");
    memset(out, 'x', sizeof(out));
    EXPECT_FALSE(escapeName("a*", true, false, out, 5));
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[5], 'x');
    // A zero size is refused even for a single safe character.
    EXPECT_FALSE(escapeName("a", true, false, out, 0));

    const uint16_t name[] = { 0x20AC };
    memset(out, 'x', sizeof(out));
    // "<20ac>" needs seven bytes with its NUL, so six are refused.
    EXPECT_FALSE(escapeNameUtf16(name, 1, true, false, out, 6));
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[6], 'x');
    EXPECT_TRUE(escapeNameUtf16(name, 1, true, false, out, 7));
    EXPECT_STREQ(out, "<20ac>");
}

TEST(EscapedName, DecodesToEightBits)
{
    // Only two or four lower-case hex digits between '<' and '>' make an escape; anything else
    // stays literal, so "<<41>>" gives "<A>". A value above 0xff decodes to '_' and makes the
    // result false. A decoded NUL ends the output.
    static const struct {
        const char* text;
        const char* decoded;
        bool lossless, slash;
    } cases[] = {
        { "<2F>", "<2F>", true, false },         // upper-case digits are no escape
        { "<41>", "A", true, false },
        { "<0041>", "A", true, false },
        { "<20ac>", "_", false, false },
        { "a<00>b", "a", true, false },
        { "a<0000>b", "a", true, false },
        { "x<2f>y", "x/y", true, true },
        { "x<002f>y", "x/y", true, true },
        { "x/y", "x/y", true, false },           // only a decoded "/" sets the flag
        { "<", "<", true, false },
        { "<4", "<4", true, false },
        { "<41", "<41", true, false },
        { "<004", "<004", true, false },
        { "<0041", "<0041", true, false },
        { "<041>", "<041>", true, false },
        { "<<41>>", "<A>", true, false },
        { "<e9><20ac><3c>", "\xe9_<", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<char> out(strlen(c.text) + 1);
        // The flag starts at the opposite of the expected value, so each case proves that
        // unescapeName writes it whether it ends up true or false.
        bool slash = !c.slash;
        EXPECT_EQ(unescapeName(c.text, out.data(), &slash), c.lossless);
        EXPECT_STREQ(out.data(), c.decoded);
        EXPECT_EQ(slash, c.slash);
    }
}

TEST(EscapedName, DecodesToSixteenBits)
{
    static const struct {
        const char* text;
        std::vector<uint16_t> decoded;
        bool slash;
    } cases[] = {
        { "a<20ac>b", { 'a', 0x20AC, 'b' }, false },
        { "<2f><e9>", { '/', 0xE9 }, true },
        { "a<0000>b", { 'a' }, false },
        { "<4", { '<', '4' }, false },
        { "", {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The filler 0x5555 and the count 99 expose stale values. The count ends at a decoded NUL,
        // so "a<0000>b" gives a count of 1.
        std::vector<uint16_t> out(strlen(c.text) + 1, 0x5555);
        size_t count = 99;
        bool slash = !c.slash;
        unescapeNameUtf16(c.text, out.data(), &count, &slash);
        out.resize(count);
        EXPECT_EQ(out, c.decoded);
        EXPECT_EQ(slash, c.slash);
    }
}

TEST(EscapedName, NormalizesToTheCanonicalEscaping)
{
    // Normalizing decodes a name and escapes it again with separators escaped and blanks kept, so
    // "<002a>" becomes "<2a>". Text that is not an escape gets its brackets escaped.
    static const struct {
        const char* text;
        const char* normalized;
    } cases[] = {
        { "<41>b", "Ab" },
        { "a<0062>", "ab" },
        { "a/b", "a<2f>b" },        // separators escaped
        { "a b", "a b" },           // blanks kept
        { "<2a>", "<2a>" },
        { "<002a>", "<2a>" },
        { "<E9>", "<3c>E9<3e>" },   // not an escape: its "<" and ">" are escaped
        { "x<20ac>", "x<20ac>" },   // lossy: copied unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The buffer is sized by normalizedNameSize, and the call must succeed in it.
        std::vector<char> out(normalizedNameSize(c.text));
        ASSERT_TRUE(normalizeEscapedName(c.text, out.data(), out.size()));
        EXPECT_STREQ(out.data(), c.normalized);
    }
}

// A lossy name is copied whole; its copy can be longer than four bytes per
// decoded character, and a buffer sized by that count must be refused, not
// overrun.
TEST(EscapedName, NormalizeRefusesAShortBuffer)
{
    char out[8];
    memset(out, 'x', sizeof(out));
    // The lossy "<20ac>" is copied whole, which needs seven bytes. Five are refused, leaving an
    // empty string with out[5] untouched.
    EXPECT_FALSE(normalizeEscapedName("<20ac>", out, 5));
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[5], 'x');
    EXPECT_TRUE(normalizeEscapedName("<20ac>", out, 7));
    EXPECT_STREQ(out, "<20ac>");
}
