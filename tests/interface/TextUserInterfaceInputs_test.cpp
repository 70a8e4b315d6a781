// The full-screen inputs: numbers refused outside their range, strings
// refused when empty, the text editor with its check box, and what Escape
// and help do in each, driven by keys over the memory screen.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "InterfaceFixture.h"
#include "foundation/StringArray.h"

namespace {

// The same text for every refused number, the empty entry included.
const char kRefusal[] = "Given number is not correct. It must be between 1 and 10.";
const char kEmptyRefusal[] = "Given string cannot be empty. Please enter a new string:";

class InputsTest : public InterfaceFixture
{
protected:
    // Replaces the entry's whole text: Ctrl+A selects it, Backspace clears.
    void typeInEntry(const char* text)
    {
        // With an empty text this leaves an empty entry, which the refusal checks use.
        input_.addKeyCode(kKeyCtrlA);
        input_.addKeyCode(kKeyBackspace);
        type(text);
    }
};

TEST_F(InputsTest, NumberInputStartsAtTheMaximumAndRefusesWhatIsOutOfRange)
{
    // No given value and no example values, so the entry starts at the maximum, 10.
    ui().openNumberInput("Units", "How many units?", 1, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(shows("How many units?"));
    EXPECT_TRUE(shows("Value shall be between 1 and 10:"));

    recordScreens();
    // Enter alone accepts the initial 10, and the first recorded screen shows it in the entry.
    type("\r");
    bool cancelled = true;
    EXPECT_EQ(10u, ui().getNumberInput(&cancelled));
    EXPECT_FALSE(cancelled);
    ASSERT_FALSE(screens_.empty());
    EXPECT_NE(std::string::npos, screens_[0].find("10"));

    // Each refusal is one error box; the dialog then runs again.
    static const char* const refused[] = { "0", "11", "" };
    for (const char* text : refused) {
        typeInEntry(text);
        type("\r");
    }
    typeInEntry("7");
    type("\r");
    EXPECT_EQ(7u, ui().getNumberInput(&cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(input_.empty());
    // Three refusals, then 7 was accepted with no further error.
    ASSERT_EQ(3u, errorsShown().size());
    for (const std::string& error : errorsShown())
        EXPECT_EQ(kRefusal, error);
    ui().closeNumberInput();
    EXPECT_FALSE(shows("How many units?"));
}

TEST_F(InputsTest, NumberInputSkipsLeadingBlanksOfAnExampleValue)
{
    StringArray lines;
    lines.add("five units");
    lines.add("two units");
    StringArray values;
    // The first value gives the initial entry; its leading blank is skipped, so Enter gives 5.
    values.add(" 5");
    values.add("2");
    ui().openNumberInput("Units", nullptr, 1, 10, nullptr, &lines, &values, nullptr);
    EXPECT_TRUE(shows("Value shall be between 1 and 10:"));
    EXPECT_TRUE(shows("two units"));
    // Escape only matters when the value is refused.
    type("\r");
    type("\x1b");
    bool cancelled = true;
    EXPECT_EQ(5u, ui().getNumberInput(&cancelled));
    EXPECT_FALSE(cancelled);
    // A value that is accepted shows no error box.
    EXPECT_TRUE(errorsShown().empty());
    ui().closeNumberInput();
}

TEST_F(InputsTest, NumberInputKeepsTheGivenValue)
{
    const uint64_t given = 3;
    // A given value takes the place of the maximum as the initial entry.
    ui().openNumberInput("Units", "", 1, 10, &given, nullptr, nullptr, nullptr);
    type("\r");
    EXPECT_EQ(3u, ui().getNumberInput(nullptr));
    ui().closeNumberInput();
}

TEST_F(InputsTest, StringInputTakesBlanksAndRefusesAnEmptyLine)
{
    ui().openStringInput("Name", "Give a name:", nullptr);
    EXPECT_TRUE(shows("Give a name:"));
    EXPECT_TRUE(shows("Cancel"));
    EXPECT_FALSE(shows("Help"));
    // A line with only a blank is not empty, and it is returned as typed.
    type(" \r");
    const char* text = ui().getStringInput(false);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ(" ", text);

    // The emptied entry is refused with kEmptyRefusal, and then "disk" is typed for the dialog's
    // next run.
    typeInEntry("");
    type("\r");
    type("disk\r");
    text = ui().getStringInput(false);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("disk", text);
    ASSERT_EQ(1u, errorsShown().size());
    EXPECT_EQ(kEmptyRefusal, errorsShown()[0]);

    // With false as the argument, Escape gives null instead of ending the run.
    type("\x1b");
    EXPECT_EQ(nullptr, ui().getStringInput(false));
    ui().closeStringInput();
    EXPECT_FALSE(shows("Give a name:"));
}

TEST_F(InputsTest, InputsShowTheirHelpAndRunAgain)
{
    ui().openStringInput("Name", "Give a name:", "Names are free");
    EXPECT_TRUE(shows("Help"));
    EXPECT_EQ("Names are free", helpContext());
    type("x");
    input_.addKeyCode(kKeyF0 + 1);
    type("\r");
    const char* text = ui().getStringInput(false);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("x", text);
    ui().closeStringInput();
    // Closing the input clears the help context.
    EXPECT_EQ("", helpContext());

    ui().openNumberInput("Units", nullptr, 1, 10, nullptr, nullptr, nullptr, "Units are sectors");
    input_.addKeyCode(kKeyF0 + 1);
    type("\r");
    EXPECT_EQ(10u, ui().getNumberInput(nullptr));
    ui().closeNumberInput();

    ui().openTextInput("Comment", nullptr, nullptr, false, "Comments are kept");
    input_.addKeyCode(kKeyF0 + 1);
    // In the editor Enter makes a new line, so the text input is confirmed with "\x1bo".
    type("\x1bo");
    char* comment = ui().getTextInput(false, nullptr);
    free(comment);
    ui().closeTextInput();

    ASSERT_EQ(3u, helpShown().size());
    EXPECT_EQ("Names are free", helpShown()[0]);
    EXPECT_EQ("Units are sectors", helpShown()[1]);
    EXPECT_EQ("Comments are kept", helpShown()[2]);

    // Without a help text F1 is no command and no Help button is offered.
    ui().openStringInput("Name", "Give a name:", nullptr);
    EXPECT_FALSE(shows("Help"));
    input_.addKeyCode(kKeyF0 + 1);
    type("y\r");
    text = ui().getStringInput(false);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("y", text);
    // F1 without a help text shows nothing, so the count stays at three.
    EXPECT_EQ(3u, helpShown().size());
    ui().closeStringInput();
}

TEST_F(InputsTest, TextInputGivesTheEditorsTextAndTheCheckBox)
{
    static const struct {
        const char* name;
        const char* label;
        bool state;
        bool answer;
    } cases[] = {
        { "no check box", nullptr, true, false },
        { "a box left unticked", "Full names", false, false },
        { "a box left ticked", "Full names", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui().openTextInput("Comment", "Write a comment:", c.label, c.state, nullptr);
        EXPECT_TRUE(shows("Write a comment:"));
        if (c.label != nullptr) {
            EXPECT_TRUE(shows(c.label));
        }
        type("first\rsecond");
        type("\x1bo");
        // The answer is set to the opposite of the expected value so the test can see that the
        // call writes it; with no check box it is written as false even though the state given was
        // true.
        bool answer = !c.answer;
        char* text = ui().getTextInput(false, &answer);
        ASSERT_NE(nullptr, text);
        // Enter in the editor becomes "\n" in the text that is returned.
        EXPECT_STREQ("first\nsecond", text);
        free(text);
        EXPECT_EQ(c.answer, answer);
        ui().closeTextInput();
    }

    ui().openTextInput("Comment", nullptr, nullptr, false, nullptr);
    type("\x1bo");
    // An empty editor gives an empty string, not null; null comes only from Escape.
    char* empty = ui().getTextInput(false, nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty);
    free(empty);
    type("\x1b");
    EXPECT_EQ(nullptr, ui().getTextInput(false, nullptr));
    ui().closeTextInput();
}

}  // namespace
