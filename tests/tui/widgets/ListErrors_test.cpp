// The error pane: the counter counts every error, the list keeps the
// newest up to its capacity with the last one current.
#include "tui/widgets/ListErrors.h"

#include <cstdio>

#include "support/ToolkitScreen.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/Texte.h"

namespace {

// Nothing is added to the screen fixture.
class ListErrorsTest : public ToolkitScreenTest
{
};

// With room for 8192 entries, 8193 errors push out "error 1": the list holds errors 2 to 8193, the
// last one is current at index 8191, and the counter still shows 8193.
TEST_F(ListErrorsTest, ListKeepsTheNewestWhileTheCounterCountsAll)
{
    ListErrors errors(8192);
    EXPECT_STREQ("0", errors.getCounterText()->getText());
    EXPECT_EQ(0u, errors.getList()->getItemCount());
    for (int i = 1; i <= 8193; ++i) {
        char text[32];
        snprintf(text, sizeof(text), "error %d", i);
        errors.addError(text);
    }
    EXPECT_EQ(8193u, errors.getCount());
    EXPECT_STREQ("8193", errors.getCounterText()->getText());
    SimpleListe* list = errors.getList();
    ASSERT_EQ(8192u, list->getItemCount());
    EXPECT_STREQ("error 2", list->getItem(0));
    EXPECT_STREQ("error 8193", list->getItem(8191));
    EXPECT_EQ(8191u, list->getCurrentIndex());
}

TEST_F(ListErrorsTest, ShownPaneDrawsTheNewestError)
{
    ListErrors errors(2);
    errors.placeHorizontally(1, 40);
    errors.placeVertically(1, 6);
    errors.draw();
    EXPECT_EQ("Errors list: 0", line(1));
    errors.addError("first");
    errors.addError("second");
    errors.addError("third");
    EXPECT_EQ("Errors list: 3", line(1));
    EXPECT_NE(std::string::npos, line(2).find("second"));
    EXPECT_NE(std::string::npos, line(3).find("third"));
}

}  // namespace
