// The hexadecimal view window: its buttons by mask and editability, the
// status text during a byte search, and going to an offset.
#include "tui/editor/FenetreBinView.h"

#include <string>
#include <vector>

#include "imaging/io/IO_File.h"
#include "support/EditorKeys.h"
#include "support/MemoryDriver.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Texte.h"

namespace {

// The window with its content group reachable.
class ProbedWindow : public FenetreBinView
{
public:
    using FenetreBinView::FenetreBinView;
    using GroupeContainer::contentContainer;
};

class FenetreBinViewTest : public PacedToolkitScreenTest
{
protected:
    void SetUp() override
    {
        PacedToolkitScreenTest::SetUp();
        driver_.addFile("/DATA.BIN", std::string(300 * 1024, 'x'));
        file_ = driver_.openFile("/DATA.BIN", 1, nullptr, nullptr);
        ASSERT_NE(nullptr, file_);
    }
    void TearDown() override
    {
        driver_.closeFile(&file_);
        PacedToolkitScreenTest::TearDown();
    }

    // The labels of the buttons in the window's bottom row.
    static std::vector<std::string> buttonLabels(ProbedWindow& window)
    {
        std::vector<std::string> labels;
        Container* column = window.contentContainer();
        Container* row = static_cast<Container*>(column->getChild(column->getChildCount() - 1));
        for (size_t i = 0; i < row->getChildCount(); ++i) {
            Bouton* button = dynamic_cast<Bouton*>(row->getChild(i));
            if (button != nullptr)
                labels.push_back(button->getLabel());
        }
        return labels;
    }

    MemoryDriver driver_;
    IO_File* file_ = nullptr;
};

TEST_F(FenetreBinViewTest, SaveButtonOnlyWhenEditable)
{
    const std::vector<std::string> all = { "1 help", "2 save", "3 position", "4 search", "5 next",
                                           "6 search (bin)", "10 close" };
    ProbedWindow editable("/DATA.BIN", file_, 300 * 1024, nullptr, true, kBinButtonsAll, emptyZone());
    EXPECT_EQ(all, buttonLabels(editable));
    ProbedWindow viewer("/DATA.BIN", file_, 300 * 1024, nullptr, false, kBinButtonsAll, emptyZone());
    std::vector<std::string> withoutSave = all;
    withoutSave.erase(withoutSave.begin() + 1);
    EXPECT_EQ(withoutSave, buttonLabels(viewer));
    ProbedWindow some("/DATA.BIN", file_, 300 * 1024, nullptr, true, 0x41, emptyZone());
    EXPECT_EQ(std::vector<std::string>({ "1 help", "10 close" }), buttonLabels(some));
}

// Content margins 0: the title on the first line, the rows of bytes from
// the second line at the left edge, no frame; the buttons, their label
// run together as their margins 0 give them, under a one-line gap.
TEST_F(FenetreBinViewTest, ViewFillsTheWindowBetweenTitleAndButtons)
{
    FenetreBinView window("/DATA.BIN", file_, 300 * 1024, nullptr, false, kBinButtonsAll, zoneOf(1, 1, 80, 24));
    window.draw();
    std::string screen = screenText();
    EXPECT_EQ("/DATA.BIN", line(1).substr(1, 9)) << screen;
    int rows = 0;
    for (int y = 2; y <= 24 && line(y).size() > 6 && line(y)[5] == ':'; ++y)
        ++rows;
    EXPECT_EQ(0u, line(2).find("00000: 78 78")) << screen;
    EXPECT_GE(rows, 20) << screen;
    EXPECT_EQ("", line(24 - 1)) << screen;
    EXPECT_EQ(0u, line(24).find("1 help3 position4 search5 next6 search (bin)10 close")) << screen;
}

TEST_F(FenetreBinViewTest, StatusShowsSearchingOnlyWhileSearching)
{
    FenetreBinView window("/DATA.BIN", file_, 300 * 1024, nullptr, false, kBinButtonsAll, zoneOf(1, 1, 80, 24));
    std::vector<std::string> seen;
    input_.watch([&](int) { seen.push_back(window.getStatus()->getText()); });
    input_.add("\x1b");
    const uint8_t pattern[] = { 'y' };
    bool cancelled = false;
    EXPECT_FALSE(window.searchBytes(pattern, 1, false, true, false, &cancelled));
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("Searching ...", seen[0]);
    EXPECT_EQ("", std::string(window.getStatus()->getText()));
}

TEST_F(FenetreBinViewTest, GoingBeyondTheContentStopsAfterTheLastByte)
{
    FenetreBinView window("/DATA.BIN", file_, 300 * 1024, nullptr, false, kBinButtonsAll, zoneOf(1, 1, 80, 24));
    window.gotoPosition(10 * 1024 * 1024);
    EXPECT_EQ(300u * 1024, window.getView()->getCursorOffset());
    EXPECT_EQ(300u * 1024 / 16, window.getView()->getCursorLine());
}

}  // namespace
