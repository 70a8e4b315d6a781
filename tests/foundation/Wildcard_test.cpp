// Wildcard matching: the C library's fnmatch as an oracle for plain ASCII
// patterns, plus escapes, case rules and unclosed sets, which it does not
// share.
#include "foundation/Wildcard.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <random>
#include <string>

TEST(Wildcard, MatchesLikeFnmatchForAsciiPatterns)
{
    std::mt19937 random(20240611);
    auto pick = [&](const char* set) {
        std::string s(set);
        return s[random() % s.size()];
    };
    // Sets hold no "[" (character classes) and no "^" (another negation),
    // and always close: those are where the two matchers part on purpose.
    auto makeSet = [&]() {
        std::string set = "[";
        if (random() % 3 == 0)
            set += '!';
        if (random() % 4 == 0)
            set += ']';
        int members = 1 + random() % 3;
        for (int i = 0; i < members; ++i) {
            // A "!" right after "[" would negate instead.
            set += set == "[" ? pick("ab.*?-") : pick("ab.*?!-");
            if (random() % 3 == 0) {
                set += '-';
                set += pick("abz");
            }
        }
        if (random() % 4 == 0)
            set += '-';
        return set + "]";
    };
    auto makePattern = [&]() {
        std::string pattern;
        int items = 1 + random() % 5;
        for (int i = 0; i < items; ++i) {
            switch (random() % 6) {
            case 0: pattern += '*'; break;
            case 1: pattern += '?'; break;
            case 2: pattern += makeSet(); break;
            default: pattern += pick("ab.-!]"); break;
            }
        }
        if (random() % 8 == 0)
            pattern += "[a";   // no "]" after it: a literal "["
        return pattern;
    };
    auto makeName = [&]() {
        std::string name;
        int length = 1 + random() % 6;
        for (int i = 0; i < length; ++i)
            name += pick("ab.-!]*?[zB");
        return name;
    };

    int matches = 0;
    for (int p = 0; p < 400; ++p) {
        std::string pattern = makePattern();
        for (int n = 0; n < 60; ++n) {
            std::string name = makeName();
            bool expected = fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
            matches += expected;
            ASSERT_EQ(matchWildcard(name.c_str(), pattern.c_str(), false), expected)
                << "name '" << name << "' pattern '" << pattern << "'";
        }
    }
    EXPECT_GT(matches, 500);   // the generator does produce matches
}

TEST(Wildcard, EscapesCaseRulesAndUnclosedSets)
{
    static const struct {
        const char* name;
        const char* pattern;
        bool ignoreCase, match;
    } cases[] = {
        { "readme.txt", "*.TXT", true, true },
        { "readme.txt", "*.TXT", false, false },
        { "a", "[!a]", false, false },
        { "-", "[a-]", false, true },
        { "]", "[]]", false, true },
        { "ab", "a?", false, true },
        { "a", "a?", false, false },
        { "abc", "a**c", false, true },
        { "Q", "[a-z]", true, true },            // lower-case ends fold
        { "q", "[A-Z]", true, false },           // upper-case ends do not
        { "q", "[A-Z]", false, false },
        { "Q", "[a-z]", false, false },
        { "B", "[ab]", true, true },
        { "b", "[!B]", true, false },
        // Escapes are literals wherever they stand, and decode in names too.
        { "a*b", "a<2a>b", false, true },
        { "axb", "a<2a>b", false, false },
        { "a?", "a<3f>", false, true },
        { "ab", "a<3f>", false, false },
        { "a<2a>", "a[<2a>]", false, true },
        { "x<20ac>", "x?", false, true },        // one 16-bit character
        { "<20ac>", "<20AC>", false, false },    // upper-case digits: literal text
        { "<20AC>", "<20AC>", false, true },
        { "A", "<41>", false, true },
        { "A", "<61>", true, true },
        { "<e9>", "[<e0>-<ff>]", false, true },
        { "<e9>", "[<c0>-<cf>]", true, false },  // no folding beyond the C locale
        // Unclosed sets run to the end of the pattern.
        { "b", "[]b", false, true },
        { "]", "[]b", false, true },
        { "]b", "[]b", false, false },
        { "a", "[!]", false, true },
        { "]", "[!]", false, false },
        { "-", "[]-", false, true },
        { "[ab", "[ab", false, true },           // no "]": "[" is a literal
        { "a]", "a]", false, true },
        // Nothing matches a null or empty side.
        { "", "*", false, false },
        { "a", "", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern + (c.ignoreCase ? " (no case)" : ""));
        EXPECT_EQ(matchWildcard(c.name, c.pattern, c.ignoreCase), c.match);
    }
    EXPECT_FALSE(matchWildcard(nullptr, "*", false));
    EXPECT_FALSE(matchWildcard("a", nullptr, false));
}

TEST(Wildcard, BacktracksOverManyStars)
{
    std::string name(200, 'a');
    EXPECT_FALSE(matchWildcard(name.c_str(), "*a*a*a*a*a*a*b", false));
    EXPECT_TRUE(matchWildcard((name + "b").c_str(), "*a*a*a*a*a*a*b", false));
}

TEST(Wildcard, SaysWhetherATextHoldsWildcards)
{
    static const struct {
        const char* text;
        bool wildcard;
    } cases[] = {
        { "a]b[", false }, { "a[b]", true }, { "a*", true }, { "?", true },
        { "plain", false }, { "[", false }, { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hasWildcard(c.text), c.wildcard);
    }
    EXPECT_FALSE(hasWildcard(nullptr));
}
