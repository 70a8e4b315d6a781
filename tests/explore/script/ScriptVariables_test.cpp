// The variables: copy of the environment, set, unset, shiftvar and the
// capture of a command's output.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExploreTestSetup.h"
#include "support/TestEnvironment.h"

namespace {

// Checks the variables of a ScriptContext: how a new context copies the process environment, the
// forms of set, unset and shiftvar, the size limit on values and how set stores a command's output
// captured with <. Most checks type lines through the fixture and then read values straight from
// the context with variableValue, which gives null for an unset name. Names starting with a digit,
// # or @ are kept for script arguments, so none are copied from the environment and set, unset and
// shiftvar refuse them.
typedef ExploreScript Variables;

TEST_F(Variables, TheEnvironmentIsCopiedWithoutArgumentNames)
{
    // Both variables are cleared before any lookup, so the values found show the context kept its
    // own copy taken when it was built.
    ASSERT_TRUE(setTestVariable("TK3_PROBE", "hello"));
    ASSERT_TRUE(setTestVariable("7", "seven"));
    ScriptContext fresh(explored);
    clearTestVariable("TK3_PROBE");
    clearTestVariable("7");
    EXPECT_STREQ(fresh.variableValue("TK3_PROBE"), "hello");
    EXPECT_EQ(fresh.variableValue("7"), nullptr);
    EXPECT_EQ(fresh.variableValue("#"), nullptr);
    EXPECT_EQ(fresh.variableValue("@"), nullptr);
}

TEST_F(Variables, SetForms)
{
    // += appends and creates a missing variable, -- lets a name begin with a dash, and in C =
    // spaced the space before = leaves the name while the one after stays in the value.
    EXPECT_TRUE(type({ "set A=1", "set A+=2", "set B+=new", "set -- -dash=d", "set C = spaced" }));
    EXPECT_STREQ(context->variableValue("A"), "12");
    EXPECT_STREQ(context->variableValue("B"), "new");
    EXPECT_STREQ(context->variableValue("-dash"), "d");
    EXPECT_STREQ(context->variableValue("C"), " spaced");
    // The output of a command, its trailing line ends dropped.
    EXPECT_TRUE(type({ "set E<echo abc", "set E+<expr 1 + 1", "set H<help exit" }));
    EXPECT_STREQ(context->variableValue("E"), "abc2");
    std::string help = context->variableValue("H");
    EXPECT_EQ(help.rfind("exit [<status>]", 0), 0u);
    EXPECT_NE(help.back(), '\n');
    // A failing command fails set, and the value is still stored.
    EXPECT_FALSE(type({ "set F<expr 1 / 0" }));
    EXPECT_STREQ(context->variableValue("F"), "");
    EXPECT_TRUE(shown().empty());

    ui.clearCalls();
    // set with only a name shows its value.
    EXPECT_TRUE(type({ "set A" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ "12" });
    static const char kNameRefused[] =
        "\"set\" and \"shiftvar\" cannot be used with a variable starting with \"#\",\n\"@\" or a number.";
    static const struct { const char* line; const char* error; } refused[] = {
        { "set 1=x", kNameRefused },
        { "set #=x", kNameRefused },
        { "set @<echo x", kNameRefused },
        { "set NOPE", "Environment variable \"NOPE\" is unknown." },
        { "unset NOPE", "Environment variable \"NOPE\" is unknown." },
        { "unset", "\"unset\" shall be followed by name of variable to remove." },
        { "unset 3", kNameRefused },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        ui.clearCalls();
        EXPECT_FALSE(type({ c.line }));
        EXPECT_EQ(errors(), std::vector<std::string>{ c.error });
        EXPECT_TRUE(shown().empty());
    }
    // The refused set 1=x made no variable named 1.
    EXPECT_EQ(context->variableValue("1"), nullptr);
    EXPECT_TRUE(type({ "unset A" }));
    EXPECT_EQ(context->variableValue("A"), nullptr);
}

// Values stay below 1 MiB, however they are made: a line that its
// variables would make bigger is not run, an append or a capture that
// would pass the limit fails, and the variable keeps its value.
TEST_F(Variables, ValuesStayBelowTheLimit)
{
    const size_t half = kExpandedTextLimit / 2;
    // Each pushed line doubles A from one x, so A reaches the first power of two not below half,
    // which is checked to be half exactly.
    std::vector<std::string> doublings = { "set A=x" };
    for (size_t length = 1; length < half; length *= 2)
        doublings.push_back("set A=%A%%A%");
    ASSERT_TRUE(type(doublings));
    ASSERT_EQ(strlen(context->variableValue("A")), half);
    // twice echoes A two times, so its captured output would be longer than the full limit.
    ASSERT_TRUE(type({ "func twice", "echo %A%", "echo %A%", "endfunc" }));
    static const struct { const char* line; const char* error; } cases[] = {
        { "set A=%A%%A%", "Line is too big once its variables are replaced." },
        { "echo %A%%A%", "Line is too big once its variables are replaced." },
        { "set A+=%A%", "Output is too big to be set in an environment variable." },
        { "set A<fcall twice", "Output is too big to be set in an environment variable." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ui.clearCalls();
        EXPECT_FALSE(type({ c.line }));
        EXPECT_EQ(errors(), std::vector<std::string>{ c.error });
        EXPECT_TRUE(shown().empty());
        // Every refusal leaves A at its half-limit length.
        EXPECT_EQ(strlen(context->variableValue("A")), half);
    }
}

TEST_F(Variables, ListingIsSortedWithoutRegardToCase)
{
    // Only the variables set here are checked, in the order they come.
    type({ "set tk3b=2", "set TK3A=1", "set Tk3c=3" });
    ui.clearCalls();
    EXPECT_TRUE(type({ "set" }));
    ASSERT_EQ(shown().size(), 1u);
    // The listing is one shown text with a NAME=value line per variable.
    std::string listing = shown()[0];
    size_t a = listing.find("TK3A=1\n");
    size_t b = listing.find("tk3b=2\n");
    size_t c = listing.find("Tk3c=3\n");
    ASSERT_NE(a, std::string::npos);
    // Sorting ignores case: TK3A, tk3b, Tk3c, whereas byte order would put tk3b last since lower
    // case sorts after upper.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(c, std::string::npos);
}

TEST_F(Variables, ShiftvarTakesWordsOff)
{
    // shiftvar skips leading blanks and takes one word by default, keeping the rest with its own
    // tab and spaces; asking 5 with one word left takes it and leaves L empty.
    type({ "set L=  one two\tthree  four" });
    EXPECT_TRUE(type({ "set W<shiftvar L" }));
    EXPECT_STREQ(context->variableValue("W"), "one");
    EXPECT_STREQ(context->variableValue("L"), "two\tthree  four");
    EXPECT_TRUE(type({ "set W<shiftvar L 2" }));
    EXPECT_STREQ(context->variableValue("W"), "two\tthree");
    EXPECT_STREQ(context->variableValue("L"), "four");
    EXPECT_TRUE(type({ "set W<shiftvar L 5" }));
    EXPECT_STREQ(context->variableValue("W"), "four");
    EXPECT_STREQ(context->variableValue("L"), "");
    ui.clearCalls();
    // Zero words give an empty line as output.
    EXPECT_TRUE(type({ "shiftvar L 0" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ "\n" });
    ui.clearCalls();
    EXPECT_FALSE(type({ "shiftvar" }));
    EXPECT_FALSE(type({ "shiftvar L x" }));
    // An unknown variable has its own message, unlike the two malformed forms.
    EXPECT_FALSE(type({ "shiftvar NOPE" }));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "\"shiftvar\" shall be followed by name of variable to shift and an optional\n"
                            "number of words to shift.",
                            "\"shiftvar\" shall be followed by name of variable to shift and an optional\n"
                            "number of words to shift.",
                            "Variable to shift is unknown." }));
}

}  // namespace
