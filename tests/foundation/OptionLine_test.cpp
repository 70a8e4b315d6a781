// Options text lines and %NAME% expansion: line ends, comments, counters,
// values and the messages for unknown keys and variables.
#include "foundation/OptionLine.h"
#include "foundation/VariableExpansion.h"
#include "foundation/StringArray.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/TestEnvironment.h"

namespace {

// Copies a heap text returned by the code under test and frees it; a null result becomes "(null)".
std::string taken(char* text)
{
    std::string copy = text == nullptr ? "(null)" : text;
    free(text);
    return copy;
}

// Before each test, sets one variable to a plain value, one to a %NAME% reference (to show that
// values are not expanded twice) and one to an empty value. The unknown variable is cleared so its
// lookup fails. TearDown removes only the three that were set.
class OptionLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestVariable("TK_TEST_HOME", "/root");
        setTestVariable("TK_TEST_PCT", "%TK_TEST_HOME%");
        setTestVariable("TK_TEST_EMPTY", "");
        clearTestVariable("TK_TEST_NOPE");
    }
    void TearDown() override
    {
        clearTestVariable("TK_TEST_HOME");
        clearTestVariable("TK_TEST_PCT");
        clearTestVariable("TK_TEST_EMPTY");
    }

    // Reads every line of text; each result is "index:value" or
    // "-1:message", and the line counter after each.
    std::vector<std::string> readAll(const char* text, const bool* enabled = nullptr)
    {
        // The keys include the '='. The returned index is the position in this list, so max_size=
        // is 0, a= is 1, b= is 2 and x= is 3, as the expected texts use.
        static const char* const keys[] = { "max_size=", "a=", "b=", "x=" };
        std::string buffer(text);
        // readOptionLine moves this cursor through a writable copy of the text. counter counts
        // every line read, blank and comment lines included.
        char* cursor = &buffer[0];
        unsigned counter = 0;
        std::vector<std::string> results;
        // The guard turns a reader that never reports the end into a failure after 20 reads.
        for (int guard = 0; guard < 20; ++guard) {
            char* value = nullptr;
            char* message = nullptr;
            int index = readOptionLine(&cursor, &counter, &value, keys, 4, &message, enabled);
            // The end of the text is a negative index with no message, and the value must be null.
            if (index < 0 && message == nullptr) {
                EXPECT_EQ(value, nullptr);
                results.push_back("end@" + std::to_string(counter));
                return results;
            }
            // Value and message are heap texts freed by taken; each entry records the counter
            // after the read.
            results.push_back(std::to_string(index) + ":" +
                              (index >= 0 ? taken(value) : taken(message)) + "@" +
                              std::to_string(counter));
            // A refused line gives a message and no value, and the next call goes on with the
            // following line.
            if (index < 0) {
                EXPECT_EQ(value, nullptr);
            }
        }
        ADD_FAILURE() << "no end of text";
        return results;
    }
};

}  // namespace

TEST_F(OptionLineTest, SplitsLinesAtEveryKindOfLineEnd)
{
    typedef std::vector<std::string> Lines;
    // "\r\n" and "\n\r" each end one line, while "\n\n" and "\r\r" end two, as the counter after
    // b=2 shows. Blank and ';' lines are skipped but counted. Blanks before a key are skipped,
    // trailing blanks and tabs are cut, and a ';' after a value is part of the value.
    static const struct {
        const char* text;
        Lines results;
    } cases[] = {
        { "a=1\r\nb=2", { "1:1@1", "2:2@2", "end@2" } },
        { "a=1\n\rb=2", { "1:1@1", "2:2@2", "end@2" } },
        { "a=1\n\nb=2", { "1:1@1", "2:2@3", "end@3" } },
        { "a=1\r\rb=2\n", { "1:1@1", "2:2@3", "end@3" } },
        { "   \n;comment\nmax_size=", { "0:@3", "end@3" } },
        { "  a= v w \t\n", { "1: v w@1", "end@1" } },    // blanks after the key stay
        { "\tb=2;not a comment", { "2:2;not a comment@1", "end@1" } },
        { "", { "end@0" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readAll(c.text), c.results);
    }
}

TEST_F(OptionLineTest, RefusesUnknownAndDisabledKeys)
{
    // An unknown key gives a message that names its line, and reading continues with the next
    // line.
    EXPECT_EQ(readAll("a=1\n  c=3\nb=2"),
              (std::vector<std::string>{
                  "1:1@1", "-1:Option \"c=3\" is unknown (at line 2 of options file).@2",
                  "2:2@3", "end@3" }));
    // enabled is indexed like keys; false at index 1 makes "a=" refused as if it were unknown.
    static const bool noA[] = { true, false, true, true };
    EXPECT_EQ(readAll("a=1", noA),
              (std::vector<std::string>{
                  "-1:Option \"a=1\" is unknown (at line 1 of options file).@1", "end@1" }));
}

TEST_F(OptionLineTest, ExpandsValuesFromTheEnvironment)
{
    // "%%" gives one '%', a lone '%' at the end stays, an empty variable expands to nothing, and
    // an unknown variable yields a message instead of a value.
    static const struct {
        const char* text;
        const char* result;
    } cases[] = {
        { "x=%TK_TEST_HOME%/d", "3:/root/d@1" },
        { "x=100%%", "3:100%@1" },
        { "x=50%", "3:50%@1" },
        { "x=%TK_TEST_PCT%", "3:%TK_TEST_HOME%@1" },          // values are not expanded again
        { "x=a%TK_TEST_EMPTY%b  ", "3:ab@1" },
        { "x=%TK_TEST_NOPE%", "-1:Environment variable \"TK_TEST_NOPE\" is unknown.@1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The Windows runtime cannot hold a variable with an empty value.
        if (strstr(c.text, "TK_TEST_EMPTY") != nullptr && getenv("TK_TEST_EMPTY") == nullptr)
            continue;
        // Each text is a single line, so only the first result is checked.
        EXPECT_EQ(readAll(c.text)[0], c.result);
    }
}

TEST_F(OptionLineTest, ExpandsFromScriptVariables)
{
    static const char* const nameList[] = { "dir", "n" };
    static const char* const valueList[] = { "/mnt/a-long-directory", "%dir%" };
    // names and values are paired by index.
    StringArray names(2, nameList);
    StringArray values(2, valueList);
    // With name lists given, only the listed names expand. The environment variable set in SetUp
    // and "DIR" (wrong case) are reported as unknown, and the value "%dir%" of n is not expanded
    // again.
    static const struct {
        const char* text;
        const char* result;
        bool undefined;
    } cases[] = {
        { "cd %dir%/x %n%", "cd /mnt/a-long-directory/x %dir%", false },
        { "%%dir%%", "%dir%", false },
        { "%% %", "% %", false },
        { "%", "%", false },
        { "a%%", "a%", false },
        { "%%%dir%", "%/mnt/a-long-directory", false },
        { "%TK_TEST_HOME%", "Environment variable \"TK_TEST_HOME\" is unknown.", true },
        { "%DIR%", "Environment variable \"DIR\" is unknown.", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // undefined starts at the opposite of the expected result, so a call that never writes it
        // is caught.
        bool undefined = !c.undefined;
        EXPECT_EQ(taken(expandVariables(c.text, &names, &values, &undefined)), c.result);
        EXPECT_EQ(undefined, c.undefined);
    }
    bool undefined = true;
    // A null text gives null and clears undefined.
    EXPECT_EQ(expandVariables(nullptr, nullptr, nullptr, &undefined), nullptr);
    EXPECT_FALSE(undefined);
}

TEST_F(OptionLineTest, ExpansionStopsAtItsSizeLimit)
{
    static const char* const nameList[] = { "dir" };
    static const char* const valueList[] = { "/mnt/a-long-directory" };
    StringArray names(1, nameList);
    StringArray values(1, valueList);
    // The limit counts the terminating NUL. "/mnt/a-long-directory" is 21 characters, so 22 is
    // enough and 21 is refused. "%%%%" becomes "%%", which needs 3. A refused row gives null.
    static const struct {
        const char* text;
        size_t limit;
        const char* result;   // null: refused
    } cases[] = {
        { "%dir%", 22, "/mnt/a-long-directory" },   // 21 bytes
        { "%dir%", 21, nullptr },
        { "a%dir%", 22, nullptr },
        { "abc", 4, "abc" },
        { "abc", 3, nullptr },
        { "%%%%", 3, "%%" },
        { "%%%%", 2, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.limit));
        bool undefined = true;
        char* result = expandVariables(c.text, &names, &values, &undefined, c.limit);
        // Every name here is known, so undefined must be false even when the size refuses the
        // result.
        EXPECT_FALSE(undefined);
        if (c.result == nullptr)
            EXPECT_EQ(result, nullptr);
        else
            EXPECT_EQ(taken(result), c.result);
    }
}
