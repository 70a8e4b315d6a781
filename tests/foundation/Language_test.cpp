// Code-page conversion checked against python3's codecs, help tables
// converted apart from the messages, language detection and dates.
#include "foundation/Language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "foundation/Console.h"
#include "support/TestEnvironment.h"

namespace {

// Puts the language back as it is at start, whatever a test did.
class LanguageTest : public ::testing::Test
{
protected:
    // The help texts are converted back with the French kind before the language returns to
    // English, because setLanguage never touches them; a test that left them in the DOS code page
    // would otherwise leak into later tests.
    void TearDown() override
    {
        setLanguage(kLanguageFrench);
        convertHelpTexts(kLanguageFrench);
        setLanguage(kLanguageEnglish);
        // detectLanguage can turn UTF-8 output on, so it is cleared here for the tests that
        // follow.
        utf8Output = false;
    }
};

// The byte value of one character in ISO-8859-1 and in the two DOS code pages, one line of the
// python3 output.
struct Accent
{
    int iso;
    int cp850;
    int cp437;
};

// The eleven accented characters of the French texts, as python3 encodes
// them in ISO-8859-1 and in the two DOS code pages. Empty when python3 is
// missing.
std::vector<Accent> pythonAccents()
{
    std::vector<Accent> accents;
    // Each line prints three decimal byte values for one character; stderr is discarded, so a
    // missing python3 gives empty output and an empty vector instead of an error.
    FILE* pipe = popen("python3 -c '"
                       "import sys\n"
                       "for ch in \"\\u00e0\\u00e2\\u00e7\\u00e8\\u00e9\\u00ea\\u00ee\\u00f4\\u00f9\\u00fb\\u00b0\":\n"
                       "    print(ch.encode(\"latin-1\")[0], ch.encode(\"cp850\")[0], ch.encode(\"cp437\")[0])\n"
                       "' 2>/dev/null",
                       "r");
    if (pipe == nullptr)
        return accents;
    Accent a;
    // Reading stops at the first line that does not yield three numbers, including end of output.
    while (fscanf(pipe, "%d %d %d", &a.iso, &a.cp850, &a.cp437) == 3)
        accents.push_back(a);
    pclose(pipe);
    return accents;
}

// Byte b sits at index b - 1, which the expected tables below rely on; zero is left out.
std::string allBytes()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += (char)b;
    return bytes;
}

// The text is taken by value and converted in place through its buffer, so the caller's string is
// never changed.
std::string converted(int direction, std::string text)
{
    convertCodePage(direction, &text[0]);
    return text;
}

}  // namespace

TEST(CodePage, MovesTheElevenCharactersAsPythonDoes)
{
    std::vector<Accent> accents = pythonAccents();
    if (accents.empty())
        GTEST_SKIP() << "python3 not available";
    // Eleven is the number of characters in the python3 loop; fewer means a partial or garbled
    // answer.
    ASSERT_EQ(accents.size(), 11u);

    std::string toDos = converted(kToDosCodePage, allBytes());
    std::string toIso = converted(kToIsoCodePage, allBytes());
    std::string expectedDos = allBytes();
    std::string expectedIso = allBytes();
    for (const Accent& a : accents) {
        // The two DOS code pages must agree on every one of these characters, so a single expected
        // table serves both.
        EXPECT_EQ(a.cp850, a.cp437) << "character " << a.iso;
        // The ISO byte's slot must hold the DOS byte after conversion; the reverse line maps the
        // DOS slot back to the ISO byte.
        expectedDos[a.iso - 1] = (char)a.cp850;
        expectedIso[a.cp850 - 1] = (char)a.iso;
    }
    // Every other byte stays as it is.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ((unsigned char)toDos[b - 1], (unsigned char)expectedDos[b - 1]);
        EXPECT_EQ((unsigned char)toIso[b - 1], (unsigned char)expectedIso[b - 1]);
    }
}

TEST(CodePage, RoundTripRestoresFrenchText)
{
    const std::string text = "D\xe9j\xe0 \xe7" "a, o\xf9 \xeatre \xe2g\xe9, "
                             "\xeele, h\xf4te, s\xfbr, tr\xe8s, 90\xb0 ASCII ~!";
    std::string dos = converted(kToDosCodePage, text);
    // The conversion must change at least one byte and keep one byte per byte, so the sizes stay
    // equal.
    EXPECT_NE(dos, text);
    EXPECT_EQ(dos.size(), text.size());
    EXPECT_EQ(converted(kToIsoCodePage, dos), text);
}

TEST(CodePage, OtherDirectionsChangeNothing)
{
    // Only the two named directions convert; zero, three and minus one are all left as no-ops.
    for (int direction : { 0, 3, -1 }) {
        SCOPED_TRACE(direction);
        EXPECT_EQ(converted(direction, allBytes()), allBytes());
    }
}

// A help table of its own, converted by convertHelpTexts and never by
// setLanguage.
static char helpEnglish[] = "Help";
static char helpFrench[] = "Aide \xe0 l'\xe9" "cran";
static MessagePair helpPairs[] = { { helpEnglish, helpFrench } };
static MessageTable helpTable(helpPairs, 1, kHelpTexts, "tests/foundation/Language_test");

TEST_F(LanguageTest, HelpTextsConvertApartFromMessages)
{
    const std::string iso = helpFrench;
    const std::string dos = converted(kToDosCodePage, iso);

    // setLanguage with the DOS French kind leaves this help table in ISO form, with state 2.
    setLanguage(kLanguageFrenchDos);
    EXPECT_EQ(helpFrench, iso);
    EXPECT_EQ(helpTable.codePageState, 2);

    int language = languageIndex;
    // The second call must not convert the text back: the state check makes the conversion happen
    // once, and the language index is left alone.
    convertHelpTexts(kLanguageFrenchDos);
    convertHelpTexts(kLanguageFrenchDos);
    EXPECT_EQ(helpFrench, dos);
    EXPECT_EQ(helpTable.codePageState, 1);
    EXPECT_EQ(languageIndex, language);

    // The English kind and the unknown kind 7 leave the help text in whatever code page it already
    // has.
    convertHelpTexts(kLanguageEnglish);
    convertHelpTexts(7);
    EXPECT_EQ(helpFrench, dos);

    convertHelpTexts(kLanguageFrench);
    EXPECT_EQ(helpFrench, iso);
    EXPECT_EQ(helpTable.codePageState, 2);
    // Only the French half of a pair is converted.
    EXPECT_STREQ(helpEnglish, "Help");
}

TEST_F(LanguageTest, KindsSetTheLanguageIndex)
{
    // The cases run in order on one shared language; each expected index follows from the previous
    // step, because both French kinds give index 1 and unknown kinds keep the index as it was.
    const struct
    {
        int kind;
        int index;
    } cases[] = {
        { kLanguageFrenchDos, 1 },
        { kLanguageEnglish, 0 },
        { kLanguageFrench, 1 },
        { 3, 1 },    // unknown kinds change nothing
        { kLanguageEnglish, 0 },
        { -1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        setLanguage(c.kind);
        EXPECT_EQ(languageIndex, c.index);
    }
}

// Detection sets the language and UTF-8 output and converts nothing.
TEST_F(LanguageTest, DetectionReadsTheLocaleAndConvertsNothing)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows builds read the user's language settings, not the locale variables";
#endif
    // The pointer only records whether the variable was set; the text is copied because changing
    // the environment can invalidate what getenv returned.
    const char* saved[3];
    static const char* const names[] = { "LC_ALL", "LC_CTYPE", "LANG" };
    std::string copies[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = getenv(names[i]);
        copies[i] = saved[i] != nullptr ? saved[i] : "";
        // All three variables are cleared so a value from the environment running the tests cannot
        // decide the outcome.
        clearTestVariable(names[i]);
    }
    const std::string iso = helpFrench;

    setTestVariable("LANG", "fr_FR.UTF-8");
    detectLanguage();
    EXPECT_EQ(languageIndex, 1);
    EXPECT_TRUE(utf8Output);
    EXPECT_EQ(helpFrench, iso);
    // Every registered table, the help table included, must still be in ISO form after detection.
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next)
        EXPECT_EQ(table->codePageState, 2) << table->listName;

    setTestVariable("LANG", "en_GB");
    detectLanguage();
    EXPECT_EQ(languageIndex, 0);
    EXPECT_FALSE(utf8Output);

    // Variables are restored to their saved text, or cleared if they were unset.
    for (int i = 0; i < 3; ++i) {
        if (saved[i] != nullptr)
            setTestVariable(names[i], copies[i].c_str());
        else
            clearTestVariable(names[i]);
    }
}

TEST_F(LanguageTest, DateFieldsFollowTheLanguage)
{
    const struct
    {
        int kind;
        // The fields are unsigned so the last case can pass the largest 32-bit value.
        unsigned day, month, year;
        bool fourDigits;
        const char* expected;
    } cases[] = {
        { kLanguageEnglish, 31, 12, 1999, false, "12/31/99" },
        { kLanguageFrench, 31, 12, 1999, false, "31/12/99" },
        { kLanguageEnglish, 5, 3, 2011, true, "03/05/2011" },
        { kLanguageFrench, 5, 3, 2011, true, "05/03/2011" },
        { kLanguageFrenchDos, 5, 3, 2011, true, "05/03/2011" },
        { kLanguageEnglish, 1, 1, 2000, false, "01/01/00" },
        { kLanguageEnglish, 1, 1, 5, true, "01/01/0005" },
        // Fields past their digits are taken modulo, so the text fits.
        { kLanguageEnglish, 105, 212, 12345, true, "12/05/2345" },
        { kLanguageFrench, 4294967295u, 4294967295u, 4294967295u, false, "95/95/95" },
    };
    // English prints month/day/year and both French kinds day/month/year. Two-digit years are
    // taken modulo 100, so 1999 gives 99 and 2000 gives 00. In the modulo case, 105 gives day 05,
    // 212 gives month 12 and 12345 gives year 2345.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        setLanguage(c.kind);
        char* text = formatDate(c.day, c.month, c.year, c.fourDigits);
        EXPECT_STREQ(text, c.expected);
        // formatDate returns an allocated string that the caller frees.
        free(text);
    }
}
