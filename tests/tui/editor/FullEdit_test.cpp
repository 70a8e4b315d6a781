// Undo and redo of the full editor: typing merged into one step, Enter
// ending it, repeated Delete and Backspace, overwriting, the limit of the
// undo stack and the saved level, cut and paste as single steps.
#include "tui/editor/FullEdit.h"

#include "support/EditorKeys.h"
#include "tui/screen/Clipboard.h"

namespace {

class FullEditTest : public PacedToolkitScreenTest
{
protected:
    void TearDown() override
    {
        // The clipboard is cleared after each test, so text copied or cut in one test is not seen
        // by the next.
        clearClipboard();
        PacedToolkitScreenTest::TearDown();
    }
};

class FocusedEdit : public FullEdit
{
public:
    // The view takes focus when built, so the key presses in each test reach it; it is editable
    // unless false is passed.
    explicit FocusedEdit(const char* text, bool editable = true)
        : FullEdit(text, nullptr, 0, editable, false, zoneOf(1, 1, 30, 8), nullptr)
    {
        takeFocus(kFocusThisOnly);
    }
};

TEST_F(FullEditTest, TypedLettersAreOneStep)
{
    FocusedEdit view("start ");
    press(view, kKeyEnd);
    typeKeys(view, "abc");
    EXPECT_EQ("start abc", textOf(view));
    EXPECT_EQ(1u, view.getUndoCount());
    EXPECT_TRUE(press(view, ctrl('U')));
    EXPECT_EQ("start ", textOf(view));
    // Undoing back to the text as it was built clears the modified state.
    EXPECT_FALSE(view.isModified());
    EXPECT_EQ(1u, view.getRedoCount());
    EXPECT_TRUE(press(view, ctrl('R')));
    EXPECT_EQ("start abc", textOf(view));
    EXPECT_TRUE(view.isModified());
    EXPECT_EQ(0u, view.getRedoCount());
}

TEST_F(FullEditTest, RepeatedDeleteAndBackspaceMerge)
{
    // Delete from column 2 removes c, d, e; Backspace from column 5 removes e, d, c; either way
    // three presses leave "ab" as one undo step.
    static const struct { int32_t key; uint32_t column; const char* after; } cases[] = {
        { kKeyDelete, 2, "ab" },
        { kKeyBackspace, 5, "ab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        FocusedEdit view("abcde");
        view.setCursorPosition(0, c.column, 0);
        press(view, c.key);
        press(view, c.key);
        press(view, c.key);
        EXPECT_EQ(c.after, textOf(view));
        EXPECT_EQ(1u, view.getUndoCount());
        press(view, ctrl('U'));
        EXPECT_EQ("abcde", textOf(view));
        press(view, ctrl('R'));
        EXPECT_EQ(c.after, textOf(view));
    }
}

TEST_F(FullEditTest, EnterClosesTheTypingStep)
{
    FocusedEdit view("");
    typeKeys(view, "one\ntwo");
    // The Enter closes the first step, so the steps are "one\n" and "two", and one undo leaves
    // "one\n".
    EXPECT_EQ(2u, view.getUndoCount());
    press(view, ctrl('U'));
    EXPECT_EQ("one\n", textOf(view));
    press(view, ctrl('U'));
    EXPECT_EQ("", textOf(view));
    EXPECT_FALSE(view.isModified());
}

TEST_F(FullEditTest, OverwrittenCharactersComeBack)
{
    FocusedEdit view("abcd");
    // Insert switches to overwrite, so "xy" typed at column 1 replaces b and c.
    press(view, kKeyInsert);
    view.setCursorPosition(0, 1, 0);
    typeKeys(view, "xy");
    EXPECT_EQ("axyd", textOf(view));
    EXPECT_EQ(1u, view.getUndoCount());
    press(view, ctrl('U'));
    EXPECT_EQ("abcd", textOf(view));
    // Undo brings back the replaced letters but leaves the mode as overwrite.
    EXPECT_TRUE(view.isOverwriteMode());
    press(view, ctrl('R'));
    EXPECT_EQ("axyd", textOf(view));
}

TEST_F(FullEditTest, AnyEditForgetsRedo)
{
    FocusedEdit view("");
    typeKeys(view, "ab\ncd");
    press(view, ctrl('U'));
    EXPECT_EQ(1u, view.getRedoCount());
    press(view, 'z');
    EXPECT_EQ(0u, view.getRedoCount());
    // The key is consumed even though the redo stack is empty, and the text stays as it was.
    EXPECT_TRUE(press(view, ctrl('R')));      // rings, nothing to redo
    EXPECT_EQ("ab\nz", textOf(view));
}

TEST_F(FullEditTest, UndoPastTheLimitLosesTheOldestStepAndTheSavedLevel)
{
    FocusedEdit view("");
    // Each "w\n" is one step, as Enter closes it, so 1025 steps push the oldest out of the stack,
    // and the saved level at the empty start goes with it.
    for (int i = 0; i < 1025; ++i)
        typeKeys(view, "w\n");
    EXPECT_EQ(kUndoLimit, view.getUndoCount());
    EXPECT_TRUE(view.isSavedLevelLost());
    while (view.getUndoCount() != 0)
        press(view, ctrl('U'));
    // Undoing every kept step stops at the text of the dropped first step, which differs from the
    // saved text, so it stays modified.
    EXPECT_EQ("w\n", textOf(view));
    EXPECT_TRUE(view.isModified());
}

TEST_F(FullEditTest, ModifiedClearsOnlyAtTheSavedLevel)
{
    FocusedEdit view("");
    typeKeys(view, "a\nb\n");
    // Saving marks the current undo level, after "a\nb\n", as the saved one.
    view.setSaved();
    EXPECT_FALSE(view.isModified());
    typeKeys(view, "c");
    EXPECT_TRUE(view.isModified());
    press(view, ctrl('U'));
    EXPECT_FALSE(view.isModified());
    press(view, ctrl('U'));
    EXPECT_TRUE(view.isModified());
    press(view, ctrl('R'));
    EXPECT_FALSE(view.isModified());
    // An edit below the saved level: that level cannot come back.
    press(view, ctrl('U'));
    typeKeys(view, "x");
    press(view, ctrl('U'));
    EXPECT_TRUE(view.isSavedLevelLost());
    EXPECT_TRUE(view.isModified());
    // Setting a new text empties the undo history and makes the new text the saved state.
    view.setText("new", 0);
    EXPECT_FALSE(view.isModified());
    EXPECT_EQ(0u, view.getUndoCount());
}

TEST_F(FullEditTest, CutIsOneStep)
{
    FocusedEdit view("keep cut keep");
    view.setCursorPosition(0, 5, 0);
    // Four Shift+Right presses from column 5 select "cut ", which Shift+Delete cuts to the
    // clipboard.
    for (int i = 0; i < 4; ++i)
        press(view, kKeyRight, kModifierShift);
    EXPECT_TRUE(press(view, kKeyDelete, kModifierShift));
    EXPECT_EQ("keep keep", textOf(view));
    ASSERT_TRUE(clipboardHasText());
    EXPECT_STREQ("cut ", clipboard.content);
    typeKeys(view, "x");
    // The cut and the typed "x" are separate steps; two undos restore the original text.
    EXPECT_EQ(2u, view.getUndoCount());
    press(view, ctrl('U'));
    press(view, ctrl('U'));
    EXPECT_EQ("keep cut keep", textOf(view));
    press(view, ctrl('X'));                   // nothing selected: rings
    EXPECT_EQ("keep cut keep", textOf(view));
}

TEST_F(FullEditTest, PasteOverASelectionIsUndoneAndRedoneInOneStep)
{
    FocusedEdit view("alpha beta\ngamma");
    view.setCursorPosition(0, 0, 0);
    for (int i = 0; i < 5; ++i)
        press(view, kKeyRight, kModifierShift);
    press(view, ctrl('C'));
    view.gotoPosition(1, 0);
    press(view, kKeyEnd, kModifierShift);
    EXPECT_TRUE(press(view, ctrl('V')));
    // "alpha" was copied, and pasting over the selected "gamma" replaces it.
    EXPECT_EQ("alpha beta\nalpha", textOf(view));
    // The paste is recorded as two entries, removing the selection and inserting, yet one Ctrl+U
    // takes both back and one Ctrl+R redoes both.
    EXPECT_EQ(2u, view.getUndoCount());
    press(view, ctrl('U'));
    EXPECT_EQ("alpha beta\ngamma", textOf(view));
    EXPECT_EQ(0u, view.getUndoCount());
    EXPECT_FALSE(view.isModified());
    press(view, ctrl('R'));
    EXPECT_EQ("alpha beta\nalpha", textOf(view));
    EXPECT_EQ(0u, view.getRedoCount());
    press(view, ctrl('U'));
    EXPECT_EQ("alpha beta\ngamma", textOf(view));
}

TEST_F(FullEditTest, PasteIsItsOwnStepAfterTyping)
{
    setClipboard("X\r\nY");
    FocusedEdit view("");
    typeKeys(view, "ab");
    press(view, kKeyInsert, kModifierShift);
    typeKeys(view, "cd");
    // The clipboard text goes in as it is, "\r\n" included.
    EXPECT_EQ("abX\r\nYcd", textOf(view));
    // The paste closes the typing step, giving three steps: "ab", the paste and "cd".
    EXPECT_EQ(3u, view.getUndoCount());
    press(view, ctrl('U'));
    press(view, ctrl('U'));
    EXPECT_EQ("ab", textOf(view));
#ifdef _WIN32
    setClipboard("");     // the system clipboard's text would be pasted again
#else
    clearClipboard();
#endif
    EXPECT_TRUE(press(view, ctrl('V')));      // empty clipboard: rings
    EXPECT_EQ("ab", textOf(view));
}

TEST_F(FullEditTest, ReadOnlyEditorCopiesButNeverChanges)
{
    setClipboard("x");
    FocusedEdit view("text", false);
    // On a read-only editor, paste, undo and cut are each consumed, but none of them changes the
    // text or marks it modified.
    EXPECT_TRUE(press(view, ctrl('V')));
    EXPECT_TRUE(press(view, ctrl('U')));
    EXPECT_TRUE(press(view, ctrl('X')));
    EXPECT_EQ("text", textOf(view));
    EXPECT_FALSE(view.isModified());
}

}  // namespace
