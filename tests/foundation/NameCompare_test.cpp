// Name comparison by decoded characters, case folding below 256 only, and
// path joining.
#include "foundation/NameCompare.h"
#include "foundation/JoinPath.h"
#include "host/PathSeparator.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Copies a heap text that the function under test returned, then frees it, so a failed expectation
// leaks nothing; a null result becomes "(null)", which no expected text in this file equals.
std::string taken(char* text)
{
    std::string copy = text == nullptr ? "(null)" : text;
    free(text);
    return copy;
}

}  // namespace

TEST(NameCompare, ComparesDecodedCharacters)
{
    // Each row gives two names, whether case is ignored, and whether compareNames must call them
    // equal. A <hex> escape counts as one character, so an escaped name can equal its plain
    // spelling. Two nulls are equal, and a null never equals text.
    static const struct {
        const char* a;
        const char* b;
        bool ignoreCase, equal;
    } cases[] = {
        { "Abc", "a<62>C", true, true },
        { "Abc", "a<62>C", false, false },
        { "abc", "a<0062>c", false, true },
        { "ab", "abc", true, false },
        { "a<00>x", "a", false, true },          // a decoded 0 ends the name
        { "<e9>", "<c9>", true, false },         // no folding beyond the C locale
        { "<0101>", "<0100>", true, false },     // nothing folds from 256 up
        { "<20ac>", "<20ac>", true, true },
        { nullptr, nullptr, true, true },
        { "a", nullptr, true, false },
        { nullptr, "a", true, false },
        { "", "", false, true },
    };
    for (const auto& c : cases) {
        // The trace writes null as "null" because building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.a ? c.a : "null") + " / " + (c.b ? c.b : "null"));
        EXPECT_EQ(compareNames(c.a, c.b, c.ignoreCase), c.equal);
    }
}

TEST(NameCompare, FindsTheFirstMatchingEntry)
{
    // The null first entry must be skipped without a crash. The other three entries differ only in
    // case or escapes, which decides the index each lookup returns.
    const char* names[] = { nullptr, "One", "two", "T<57>O" };
    // When case is ignored, "two" at index 2 is met before index 3, and the first match wins.
    EXPECT_EQ(findName("TWO", names, 4, true), 2u);
    EXPECT_EQ(findName("TWO", names, 4, false), 3u);   // "T<57>O" decodes to "TWO"
    // No entry matches with case kept, so the result is the count passed, 4, one past the last
    // index.
    EXPECT_EQ(findName("tWO", names, 4, false), 4u);
    // A count of 2 limits the search to indices 0 and 1, so the match at index 2 is never seen.
    EXPECT_EQ(findName("TWO", names, 2, true), 2u);      // none: the count
    // The query is decoded too, so its escaped form finds index 3.
    EXPECT_EQ(findName("T<57>O", names, 4, false), 3u);
}

TEST(NameCompare, UpperCasesBelow256)
{
    // Only characters below 256 that the C locale folds are raised. Escapes whose character is not
    // folded come back exactly as written.
    EXPECT_EQ(taken(upperCaseName("ab/c d<2a><20ac><e9>")), "AB/C D<2a><20ac><e9>");
    // According to the expected text, the escape inside this name is written out as a plain
    // separator.
    EXPECT_EQ(taken(upperCaseName("a<2f>b")), "A/B");   // separators kept
    // A null name gives null, not an empty text.
    EXPECT_EQ(upperCaseName(nullptr), nullptr);
}

TEST(JoinPath, AGivenSeparatorServesEveryHost)
{
    // joinPathWith takes the separator as an argument, so these rows hold on every host, including
    // the backslash join in the last row.
    EXPECT_EQ(taken(joinPathWith("/usr", "bin", false, '/')), "/usr/bin");
    EXPECT_EQ(taken(joinPathWith("/usr/", "/bin", false, '/')), "/usr/bin");
    // With rootWhenEmpty set, an empty directory becomes the root, so the result is "/bin" rather
    // than "bin".
    EXPECT_EQ(taken(joinPathWith("", "bin", true, '/')), "/bin");
    EXPECT_EQ(taken(joinPathWith("C:", "x", false, '\\')), "C:\\x");
}

// Written with '/'; each row is checked with the host's separator in its
// place, so Windows joins with '\' by the same rules.
TEST(JoinPath, JoinsWithOneSeparator)
{
    // Rows are written with '/' and converted by onHost before the call. A null path means
    // joinPath must return null.
    static const struct {
        const char* directory;
        const char* name;
        bool rootWhenEmpty;
        const char* path;   // null for none
    } cases[] = {
        { "/usr", "bin", false, "/usr/bin" },
        { "/usr/", "/bin", false, "/usr/bin" },
        { "/usr/", "bin", false, "/usr/bin" },
        { "/usr", "/bin", false, "/usr/bin" },
        { "/usr/", "//bin", false, "/usr//bin" },   // only one "/" is dropped
        { "", "bin", true, "/bin" },
        { "", "/bin", true, "/bin" },
        { "", "bin", false, "bin" },
        { "/", "", false, "/" },
        { "/usr", "", false, "/usr/" },
        { "/usr", nullptr, false, "/usr" },
        { nullptr, "bin", true, "bin" },
        { nullptr, nullptr, true, nullptr },
    };
    // Replaces each '/' with the host separator. A null pointer becomes the text "null", which is
    // used only in the trace; the call below still passes the real null.
    auto onHost = [](const char* text) -> std::string {
        std::string path = text != nullptr ? text : "null";
        for (char& c : path)
            if (c == '/')
                c = kHostPathSeparator;
        return path;
    };
    for (const auto& c : cases) {
        std::string directory = onHost(c.directory);
        std::string name = onHost(c.name);
        SCOPED_TRACE(directory + " + " + name);
        // The converted strings are passed only when the row's pointer is set, so null directory
        // or name rows reach joinPath as null.
        char* path = joinPath(c.directory != nullptr ? directory.c_str() : nullptr,
                              c.name != nullptr ? name.c_str() : nullptr, c.rootWhenEmpty);
        if (c.path == nullptr) {
            EXPECT_EQ(path, nullptr);
        } else {
            EXPECT_EQ(taken(path), onHost(c.path));
        }
    }
}
