// Expressions of expr and the conditions of if, typed at the prompt.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExploreTestSetup.h"

namespace {

// Checks, one typed line at a time, what expr prints or which exact error it reports, and how if
// evaluates its condition before running the rest of its line as a command. Each row is run
// through the fixture's type helper after clearing the recorded UI calls, so shown() and errors()
// hold only that row's output. Integer arithmetic is checked at and just past the 64-bit signed
// limits, while text operands fall back to comparison. Malformed or refused forms must fail with
// nothing shown. A last test checks that blank and comment lines keep the previous result for if
// error, while variables are still expanded in comments.
typedef ExploreScript Expressions;

TEST_F(Expressions, ValuesAndRefusals)
{
    // A row gives either value, the only text a successful line shows, or error, the only message
    // of a failed line, and the loop branches on whether value is null. Division truncates toward
    // zero (7 / -2 is -3), and 7 mod -2 is 1. Minus on two texts gives the sign of their
    // comparison: -1, 1 or 0. With a text on one side, 10 < 9x compares characters, so "1" before
    // "9" gives 1. -9223372036854775808 mod -1 yields 0, while the same division overflows. Only
    // one operator is accepted, so 1 + 2 + 3 is refused.
    static const struct { const char* line; const char* value; const char* error; } cases[] = {
        { "expr 7 / -2", "-3", nullptr },
        { "expr 7 mod -2", "1", nullptr },
        { "expr -7 / 2", "-3", nullptr },
        { "expr abc - abd", "-1", nullptr },
        { "expr abd - abc", "1", nullptr },
        { "expr abc - abc", "0", nullptr },
        { "expr 10 < 9", "0", nullptr },
        { "expr 10 < 9x", "1", nullptr },      // a text on one side: strcmp
        { "expr - 5", "-5", nullptr },
        { "expr + 5", "5", nullptr },
        { "expr not 0", "1", nullptr },
        { "expr not 7", "0", nullptr },
        { "expr 3 xor 0", "1", nullptr },
        { "expr 3 and 0", "0", nullptr },
        { "expr a = a", "1", nullptr },
        { "expr 12", "12", nullptr },
        { "expr 9223372036854775806 + 1", "9223372036854775807", nullptr },
        { "expr -9223372036854775807 - 1", "-9223372036854775808", nullptr },
        { "expr -9223372036854775808 mod -1", "0", nullptr },
        { "expr 9223372036854775807 / -1", "-9223372036854775807", nullptr },
        { "expr 9223372036854775807 + 1", nullptr, "Integer overflow." },
        { "expr -9223372036854775808 - 1", nullptr, "Integer overflow." },
        { "expr 4294967296 * 2147483648", nullptr, "Integer overflow." },
        { "expr -9223372036854775808 / -1", nullptr, "Integer overflow." },
        { "expr - -9223372036854775808", nullptr, "Integer overflow." },
        { "expr * 5", nullptr, "\"*\" operator is not allowed in an unary expression." },
        { "expr 1 not 2", nullptr, "\"not\" operator is not allowed in a binary expression." },
        { "expr 1 / 0", nullptr, "Division by 0." },
        { "expr 1 mod 0", nullptr, "Division by 0." },
        { "expr abc * 2", nullptr, "\"*\" operator can only be used with integer values." },
        { "expr - abc", nullptr, "\"-\" operator can only be used with integer values." },
        { "expr 1 ** 2", nullptr, "\"**\" operator is unknown." },
        { "expr ** 2", nullptr, "\"**\" operator is unknown." },
        { "expr abc", nullptr, "Simple expression needs to be an integer value." },
        { "expr 99999999999999999999", nullptr, "Simple expression needs to be an integer value." },
        { "expr 1 + 2 + 3", nullptr, "Wrong expression for an \"expr\" command." },
        { "expr", nullptr, "Wrong expression for an \"expr\" command." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Clearing first keeps earlier rows' texts out of this row's shown() and errors().
        ui.clearCalls();
        bool ok = type({ c.line });
        if (c.value != nullptr) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(shown(), std::vector<std::string>{ c.value });
            EXPECT_TRUE(errors().empty());
        } else {
            EXPECT_FALSE(ok);
            // A refused expression must print nothing, not even a partial value.
            EXPECT_TRUE(shown().empty());
            EXPECT_EQ(errors(), std::vector<std::string>{ c.error });
        }
    }
}

TEST_F(Expressions, ConditionsOfIf)
{
    // The file also makes /dir a directory, so efile and edir each have a real match and a
    // mismatch.
    explored->addFile("/dir/file.txt", "x");
    // ok is the expected result of the line; printed and error are its only shown text and
    // message, or none when null. if 1 exit 2 fails without any message, and a bare text as the
    // condition is refused, unlike the text comparisons of expr.
    static const struct { const char* line; bool ok; const char* printed; const char* error; } cases[] = {
        { "if 5 echo yes", true, "yes", nullptr },
        { "if 0 echo no", true, nullptr, nullptr },
        { "if not 0 echo yes", true, "yes", nullptr },
        { "if 3 > 2 echo bigger", true, "bigger", nullptr },
        { "if abc = abc echo same", true, "same", nullptr },
        { "if - 1 echo minus", true, "minus", nullptr },
        { "if not error echo fine", true, "fine", nullptr },
        { "if defined TK3_DEFINED echo set", true, "set", nullptr },
        { "if not defined TK3_MISSING echo unset", true, "unset", nullptr },
        { "if efile /dir/file.txt echo file", true, "file", nullptr },
        { "if edir /dir echo dir", true, "dir", nullptr },
        { "if efile /dir echo wrong", true, nullptr, nullptr },
        { "if eexist /nothing echo wrong", true, nullptr, nullptr },
        { "if 1 exit 2", false, nullptr, nullptr },
        { "if", false, nullptr, "Condition is missing in \"if\"." },
        { "if not", false, nullptr, "Condition is missing in \"if\"." },
        { "if 1", false, nullptr, "Command is missing in \"if\"." },
        { "if defined", false, nullptr, "\"defined\" condition shall be followed by a variable name." },
        { "if edir", false, nullptr, "\"edir\" condition shall be followed by a filename." },
        { "if abc echo x", false, nullptr, "Simple expression needs to be an integer value." },
        { "if 1 :label", false, nullptr,
          "A function or label cannot be defined inside an \"if\" or a variable or file\nredirection." },
        { "if 1 func f", false, nullptr,
          "A function or label cannot be defined inside an \"if\" or a variable or file\nredirection." },
    };
    // Set once before the loop so defined finds it; TK3_MISSING is never set.
    type({ "set TK3_DEFINED=1" });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ui.clearCalls();
        // Both fields are reset for every row, so the exit row's end state and any earlier failure
        // do not carry over; if not error relies on the last result being a success.
        context->endState = ScriptContext::kRunning;
        context->lastSucceeded = 1;
        EXPECT_EQ(type({ c.line }), c.ok);
        // A false condition must run nothing, so nothing at all may be shown.
        EXPECT_EQ(shown(), c.printed != nullptr ? std::vector<std::string>{ c.printed }
                                                : std::vector<std::string>{});
        EXPECT_EQ(errors(), c.error != nullptr ? std::vector<std::string>{ c.error }
                                               : std::vector<std::string>{});
    }
}

// Blank and comment lines keep the result of the command before them, so
// "if error" still sees it; a comment naming an unknown variable fails.
TEST_F(Expressions, BlankAndCommentLinesKeepTheLastResult)
{
    type({ "bogus", "", "   ", "; a comment", "if error echo still failed" });
    EXPECT_EQ(shown(), std::vector<std::string>{ "still failed" });
    ui.clearCalls();
    EXPECT_FALSE(type({ "; %TK3_NOT_A_VARIABLE%" }));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Environment variable \"TK3_NOT_A_VARIABLE\" is unknown." });
    ui.clearCalls();
    // A doubled percent sign stands for one literal %, inside quotes too: 100%% gives 100% and
    // "%%" gives "%".
    EXPECT_TRUE(type({ "echo 100%% \"%%\"" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ "100% \"%\"" });
}

}  // namespace
