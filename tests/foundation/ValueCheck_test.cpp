// Option values against lists and ranges, with the messages that name the
// allowed values.
#include "foundation/ValueCheck.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads a message handed out by the checks, then releases it with free, so each message is read
// exactly once through here. A null pointer becomes the text "(null)", so a missing message fails
// the comparison instead of crashing.
std::string taken(char* text)
{
    std::string copy = text == nullptr ? "(null)" : text;
    free(text);
    return copy;
}

}  // namespace

TEST(ValueCheck, FindsValuesInLists)
{
    static const bool noBoth[] = { true, true, true, false };
    // Each row looks a value up in a "|"-separated list; -1 means refused. The rows show that
    // leading blanks are skipped but trailing ones refused, and that case is kept. An entry ending
    // in the suffix character matches a value that goes on past it: "goto " takes "goto end" but
    // not "goto" or "gotoend".
    static const struct {
        const char* list;
        const char* value;
        char suffix;
        const bool* enabled;
        int index;
    } cases[] = {
        { "en|fr_2|fr", "fr", 0, nullptr, 2 },
        { "en|fr_2|fr", " \tfr", 0, nullptr, 2 },
        { "en|fr_2|fr", "FR", 0, nullptr, -1 },
        { "en|fr_2|fr", "fr ", 0, nullptr, -1 },
        { "en|fr_2|fr", "", 0, nullptr, -1 },
        { "en|fr_2|fr", nullptr, 0, nullptr, -1 },
        { "continue|end|return|exit|goto ", "goto end", ' ', nullptr, 4 },
        { "continue|end|return|exit|goto ", "goto\tend", ' ', nullptr, 4 },
        { "continue|end|return|exit|goto ", "goto", ' ', nullptr, -1 },
        { "continue|end|return|exit|goto ", "gotoend", ' ', nullptr, -1 },
        { "continue|end|return|exit|goto ", "goto end", 0, nullptr, -1 },
        { "a:|b", "a:x", ':', nullptr, 0 },
        { "a:|b", "a\tx", ':', nullptr, -1 },    // only a blank suffix takes a tab
        { "none|read|exec|both", "exec", 0, noBoth, 2 },
        { "none|read|exec|both", "both", 0, noBoth, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " <- " + (c.value ? c.value : "null"));
        // The default passed in is -1, so a refusal comes back as -1 and no message is asked for.
        EXPECT_EQ(checkValueInList(c.list, "opt", c.value, -1, nullptr, c.suffix, c.enabled), c.index);
    }
}

TEST(ValueCheck, ListMessageNamesTheEnabledValues)
{
    char* message = nullptr;
    // A refused value returns the default passed in, 7 here. The message quotes the value, the
    // option name and the whole list.
    EXPECT_EQ(checkValueInList("en|fr_2|fr", "lang=", "FR", 7, &message, 0, nullptr), 7);
    EXPECT_EQ(taken(message), "Value \"FR\" is not allowed for option lang=\n(en|fr_2|fr).");

    static const bool noRead[] = { true, false, true, true };
    // An entry whose flag is false is refused like an unlisted one and is left out of the list in
    // the message. A null option name drops both the name and its space.
    EXPECT_EQ(checkValueInList("none|read|exec|both", nullptr, "read", 0, &message, 0, noRead), 0);
    EXPECT_EQ(taken(message), "Value \"read\" is not allowed for option\n(none|exec|both).");

    EXPECT_EQ(checkValueInList("a|b", "", nullptr, 1, &message, 0, nullptr), 1);
    EXPECT_EQ(taken(message), "Value \"\" is not allowed for option\n(a|b).");

    // A non-null placeholder shows that an accepted value sets the message pointer back to null.
    message = (char*)"stale";
    EXPECT_EQ(checkValueInList("a|b", "x", "b", 0, &message, 0, nullptr), 1);
    EXPECT_EQ(message, nullptr);
}

TEST(ValueCheck, ChecksRanges)
{
    static const struct {
        const char* text;
        unsigned long result;
        bool refused;
    } cases[] = {
        { "0100", 100, false },
        { " \t5", 5, false },
        { "1", 1, false },
        { "100", 100, false },
        { "101", 1, true },
        { "0", 1, true },
        { "1e2", 1, true },
        { "5 ", 1, true },
        { "+5", 1, true },
        { "", 1, true },
        { "18446744073709551617", 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char* message = nullptr;
        // A refused text returns the lower bound, 1 here. The rows accept leading zeros and
        // blanks, and refuse signs, exponents, trailing blanks, empty text, zero and anything past
        // 100 or past 64 bits.
        EXPECT_EQ(checkValueRange(1, 100, "level=", c.text, &message), c.result);
        if (c.refused) {
            EXPECT_EQ(taken(message), "Value \"" + std::string(c.text) +
                                          "\" is not allowed for option level=\n(1..100).");
        } else {
            EXPECT_EQ(message, nullptr);
        }
    }
    char* message = (char*)"stale";
    // A null text takes the lower bound, 3, and leaves no message.
    EXPECT_EQ(checkValueRange(3, 9, "x", nullptr, &message), 3u);
    EXPECT_EQ(message, nullptr);
    // The largest 32-bit value is accepted as an upper bound, with a null name and no message
    // pointer.
    EXPECT_EQ(checkValueRange(0, 4294967295ul, nullptr, "4294967295", nullptr), 4294967295ul);
}
