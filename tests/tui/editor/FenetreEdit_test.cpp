// The editor window: its buttons by mask and editability, the function
// keys as commands, and the bottom line following the editor's position,
// mode, modified state, undo and redo.
#include "tui/editor/FenetreEdit.h"

#include <cstring>

#include "foundation/Language.h"
#include "support/EditorKeys.h"
#include "tui/editor/FullEditWithCursorSetting.h"
#include "tui/toolkit/Groupe.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Texte.h"

namespace {

class FenetreEditTest : public PacedToolkitScreenTest
{
protected:
    // The group of the buttons: the first child of the bottom line.
    Container* buttonRow(FenetreEdit& window)
    {
        Container* content = static_cast<Container*>(window.getContent());
        // The bottom line is the content's third child (index 2); these casts hold only while the
        // window builds its content in that order.
        Container* bottom = static_cast<Container*>(content->getChild(2));
        return static_cast<Container*>(bottom->getChild(0));
    }
    // The command a key becomes in the window, or 0.
    int32_t commandOf(FenetreEdit& window, int32_t key)
    {
        Evenement event = keyEvent(key);
        // The window writes the command into the same event it handles, so the command is read
        // back from that event afterwards.
        window.handleEvent(&event);
        return event.getCommand();
    }
    std::string indicators(FenetreEdit& window)
    {
        return std::string(window.getModeIndicator()->getText()) + window.getModifiedIndicator()->getText() +
               window.getUndoIndicator()->getText() + window.getRedoIndicator()->getText();
    }
};

// Line i is "line of text i", so on line index 12 the words "text 12" run from column 8 to column
// 14.
std::string manyLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line of text " + std::to_string(i) + "\n";
    return text;
}

TEST_F(FenetreEditTest, ButtonsFollowTheMaskAndTheFunctionKeysIssueTheirCommands)
{
    // Each case gives the window's editability, its button mask and the number of buttons
    // expected; mask 63 sets the six low bits.
    static const struct { bool editable; uint32_t mask; size_t buttons; } cases[] = {
        { true, 63, 6 },
        { false, 63, 5 },     // no save-as on a read-only text
        { true, 1 | 32, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editable << " " << c.mask);
        FenetreEdit window("title", "text", nullptr, 0, c.editable, c.mask, zoneOf(1, 1, 80, 24));
        EXPECT_EQ(c.buttons, buttonRow(window)->getChildCount());
        // F1 becomes command 10 only when bit 1 of the mask is set; otherwise the key stays
        // unmapped and the command reads 0.
        EXPECT_EQ((c.mask & 1) != 0 ? 10 : 0, commandOf(window, kKeyF0 + 1));
        // F2 needs both an editable text and bit 2; the read-only case with mask 63 has bit 2 set
        // but still gets 0.
        EXPECT_EQ(c.editable && (c.mask & 2) != 0 ? 11 : 0, commandOf(window, kKeyF0 + 2));
        EXPECT_EQ(15, commandOf(window, kKeyF0 + 10));
    }
    FenetreEdit all("title", "text", nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    static const int32_t kCommands[] = { 10, 11, 12, 13, 14, 15 };
    // The two arrays pair by index: F1 to F5 give commands 10 to 14, and F10 gives 15.
    static const int kKeys[] = { 1, 2, 3, 4, 5, 10 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kCommands[i], commandOf(all, kKeyF0 + kKeys[i]));
}

TEST_F(FenetreEditTest, BottomLineShowsButtonsIndicatorsAndPosition)
{
    // The language is global, so it is set before the window is built and put back to English at
    // the end for the tests that follow.
    setLanguage(kLanguageEnglish);
    FenetreEdit window("my title", "abc", nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    window.draw();
    EXPECT_EQ("my title", line(1).substr(1, 8));
    std::string bottom = line(24);
    EXPECT_NE(std::string::npos, bottom.find("1 help")) << bottom;
    EXPECT_NE(std::string::npos, bottom.find("10 close")) << bottom;
    // A fresh window is in insert mode, unmodified, with nothing to undo or redo.
    EXPECT_NE(std::string::npos, bottom.find("I---")) << bottom;
    EXPECT_NE(std::string::npos, bottom.find("L1:C1")) << bottom;

    setLanguage(kLanguageFrench);
    FenetreEdit french("titre", "abc", nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    EXPECT_STREQ("2 sauve sous", static_cast<Bouton*>(buttonRow(french)->getChild(1))->getLabel());
    setLanguage(kLanguageEnglish);
}

TEST_F(FenetreEditTest, PositionTextFollowsTheCursorFromOne)
{
    std::string text = manyLines(30);
    FenetreEdit window("t", text.c_str(), nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    FullEditWithCursorSetting* editor = window.getEditor();
    EXPECT_STREQ("L1:C1", window.getPositionText()->getText());
    editor->setCursorPosition(11, 4, 0);
    EXPECT_STREQ("L12:C5", window.getPositionText()->getText());
    window.draw();
    // An unchanged position does not write the text again.
    ZoneEcran area = window.getPositionText()->getScreenZone();
    moveCursor(area.x1, area.y1);
    // The '#' is written straight to the screen over the position text's first cell, so any
    // rewrite of that text would replace it.
    printScreen("%s", "#");
    editor->setCursorPosition(11, 4, 0);
    EXPECT_EQ('#', (char)cells_.cellAt(area.x1, area.y1).character);
    // A real move to line index 12 changes the text to L13:C5 and writes it over the '#'.
    press(*editor, kKeyDown);
    EXPECT_STREQ("L13:C5", window.getPositionText()->getText());
    EXPECT_EQ('L', (char)cells_.cellAt(area.x1, area.y1).character);
}

TEST_F(FenetreEditTest, FirstPlacementAtTheStartStillWritesThePosition)
{
    FenetreEdit window("t", "abc", nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    // The text is made stale on purpose: the placement at 0,0 equals the window's starting
    // position, yet the window must still write L1:C1.
    window.getPositionText()->setText("x");
    window.getEditor()->setCursorPosition(0, 0, 0);
    EXPECT_STREQ("L1:C1", window.getPositionText()->getText());
}

TEST_F(FenetreEditTest, IndicatorsFollowTypingUndoRedoAndTheMode)
{
    FenetreEdit window("t", "abc", nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    FullEditWithCursorSetting* editor = window.getEditor();
    EXPECT_EQ("I---", indicators(window));
    // The modified indicator is disabled while the text is unmodified and enabled once typing
    // changes it.
    EXPECT_FALSE(window.getModifiedIndicator()->getFlags() & kFlagEnabled);

    typeKeys(*editor, "xy");
    // The two typed letters form one undo step, so undo shows U and redo stays empty.
    EXPECT_EQ("IMU-", indicators(window));
    EXPECT_TRUE(window.getModifiedIndicator()->getFlags() & kFlagEnabled);
    press(*editor, ctrl('U'));
    EXPECT_EQ("I--R", indicators(window));      // back at the saved level
    press(*editor, ctrl('R'));
    EXPECT_EQ("IMU-", indicators(window));
    window.setSaved();
    // Saving clears M but keeps the undo step, so U stays.
    EXPECT_EQ("I-U-", indicators(window));
    press(*editor, ctrl('U'));
    EXPECT_EQ("IM-R", indicators(window));      // below the saved level
    press(*editor, 'z');
    EXPECT_EQ("IMU-", indicators(window));      // redo gone, saved level lost
    press(*editor, ctrl('U'));
    EXPECT_EQ("IM-R", indicators(window));
    // The editor itself reports the text as modified, matching the M kept once the saved level is
    // lost.
    EXPECT_TRUE(editor->isModified());

    // Insert toggles between insert (I) and overwrite (O) mode and is consumed by the editor.
    EXPECT_TRUE(press(*editor, kKeyInsert));
    EXPECT_EQ('O', indicators(window)[0]);
    press(*editor, kKeyInsert);
    EXPECT_EQ('I', indicators(window)[0]);
}

TEST_F(FenetreEditTest, SearchLeavesThePositionShownWhateverItsEnd)
{
    std::string text = manyLines(30);
    FenetreEdit window("t", text.c_str(), nullptr, 0, true, 63, zoneOf(1, 1, 80, 24));
    // The match on line index 12 spans columns 8 to 14 and the cursor ends after it, at column 15:
    // L13:C16.
    EXPECT_TRUE(window.searchText("text 12", false, true, nullptr));
    EXPECT_STREQ("L13:C16", window.getPositionText()->getText());
    // A search from the cursor that finds nothing leaves the cursor and the shown position where
    // they were.
    EXPECT_FALSE(window.searchText("absent", false, false, nullptr));
    EXPECT_STREQ("L13:C16", window.getPositionText()->getText());
    // The queued Escape is read while the search runs, which stops it and sets the cancelled flag.
    input_.add("\x1b");
    bool cancelled = false;
    EXPECT_FALSE(window.searchText("absent", false, true, &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_STREQ("L13:C16", window.getPositionText()->getText());
}

}  // namespace
