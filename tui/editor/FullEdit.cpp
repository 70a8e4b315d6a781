// FullEdit.cpp -- recording, merging, undo and redo, cut and paste.
#include "tui/editor/FullEdit.h"

#include <cstring>

#include "tui/screen/Clipboard.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// Records every edit as the action that reverses it, on an undo stack whose top can merge with the
// next action until it is closed. Undo and redo replay the top actions of one stack onto the
// other. While a replay applies actions, the undoing and redoing flags stop insertText and
// removeText from recording. savedLevel and savedLevelLost tell when replaying brings the text
// back to its saved state. cut and paste close the top around their changes so that each is one
// step, and handleEvent maps the clipboard and undo keys before passing other events on to
// EditText.
int32_t ctrlKey(char letter)
{
    return kKeyCtrlA + (letter - 'A');
}

}  // namespace

FullEdit::FullEdit(const char* text, const char* lineEnd, size_t capacityHint, bool isEditable,
                   bool refuseTabs, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : EditText(text, lineEnd, capacityHint, isEditable, refuseTabs, givenZone, givenColours), savedLevel(0),
      modified(false), undoing(false), redoing(false), savedLevelLost(false), joinNextPush(false)
{
}

FullEdit::~FullEdit()
{
    if (isShown())
        hide();
}

void FullEdit::setText(const char* text, size_t capacityHint)
{
    undoStack.removeAll();
    redoStack.removeAll();
    savedLevel = 0;
    modified = false;
    undoing = false;
    redoing = false;
    savedLevelLost = false;
    joinNextPush = false;
    EditText::setText(text, capacityHint);
}

void FullEdit::beforeRecordedChange()
{
    redoStack.removeAll();
    // Example: saved at level 5, undone to 3, then typing replaces the steps that led to level 5,
    // so that level can no longer mean saved.
    if (undoStack.getSize() < savedLevel)
        savedLevelLost = true;
}

// A single character typed over another inside the line keeps the one it
// replaces; any other insertion is reversed by removing what it added.
void FullEdit::insertText(const char* text, uint32_t line, uint32_t column)
{
    // Set for replayed changes too; replay clears it again once it reaches the saved level.
    modified = true;
    if (undoing || redoing) {
        EditText::insertText(text, line, column);
        return;
    }
    beforeRecordedChange();
    const char* given = text != nullptr ? text : "";
    // Exactly one character that is not a line break, e.g. "a" is single while "ab" and "\n" are
    // not.
    bool single = given[0] != '\0' && given[1] == '\0' && given[0] != '\n' && given[0] != '\r';
    uint32_t length = (uint32_t)lineLengthWithoutEnd(getLine(line));
    // Typing "x" over "a" at column 2 records an action that holds "a" for columns 2 to 3.
    if (overwrite && single && column < length) {
        char* former = getTextRange(line, column, line, column + 1);
        pushUndoAction(new OverwriteAction(this, true, former, line, column, line, column + 1));
        free(former);
        EditText::insertText(text, line, column);
        return;
    }
    EditText::insertText(text, line, column);
    bool endsGroup = strcmp(given, getLineEnd()) == 0;
    // The recorded removal runs from the insertion point to the cursor as it stands after the
    // insertion.
    pushUndoAction(new RemoveAction(this, !endsGroup, line, column, (uint32_t)cursorLine, cursorColumn));
}

void FullEdit::removeText(uint32_t startLine, uint32_t startColumn, uint32_t endLine, uint32_t endColumn)
{
    modified = true;
    if (!undoing && !redoing) {
        beforeRecordedChange();
        char* removed = getTextRange(startLine, startColumn, endLine, endColumn);
        // True only for one character within a line, e.g. columns 4 to 5 of the same line.
        bool one = startLine == endLine && endColumn == startColumn + 1;
        pushUndoAction(new InsertAction(this, one, removed, startLine, startColumn, endLine, endColumn));
        free(removed);
    }
    EditText::removeText(startLine, startColumn, endLine, endColumn);
}

void FullEdit::pushUndoAction(UndoAction* action)
{
    // A joined push never merges, and the flag is cleared at once, so it affects one push only.
    bool joined = joinNextPush;
    joinNextPush = false;
    size_t count = undoStack.getSize();
    if (count != 0 && !joined && undoStack[count - 1]->merge(action)) {
        delete action;
        return;
    }
    // The former top is closed, so no later action can merge into it.
    if (count != 0)
        undoStack[count - 1]->close();
    // When the oldest action is dropped, the stack depths shift by one, so savedLevel no longer
    // matches and is marked lost.
    if (count >= kUndoLimit) {
        savedLevelLost = true;
        undoStack.remove(0);
    }
    action->setJoinedToPrevious(joined);
    undoStack.add(action);
}

void FullEdit::replay(DeleteArray<UndoAction>& from, DeleteArray<UndoAction>& to)
{
    bool first = true;
    bool goOn;
    do {
        // The stack is never empty here: undo and redo check it first, and the loop checks it
        // before going on.
        UndoAction* action = from[from.getSize() - 1];
        goOn = action->isJoinedToPrevious();
        UndoAction* inverse = action->createInverse();
        // The first action replayed ends up lowest on the other stack.
        inverse->setJoinedToPrevious(!first);
        action->apply();
        from.remove(from.getSize() - 1);
        to.add(inverse);
        // Checked after each step: saved at level 3 with 5 actions, undoing two steps reaches
        // depth 3 and clears modified.
        if (undoStack.getSize() == savedLevel && !savedLevelLost)
            modified = false;
        first = false;
    } while (goOn && from.getSize() != 0);
}

void FullEdit::undo()
{
    if (!editable)
        return;
    // With nothing to undo, the terminal beeps.
    if (undoStack.getSize() == 0) {
        terminalBeep();
        return;
    }
    undoing = true;
    replay(undoStack, redoStack);
    undoing = false;
}

void FullEdit::redo()
{
    if (!editable)
        return;
    if (redoStack.getSize() == 0) {
        terminalBeep();
        return;
    }
    redoing = true;
    replay(redoStack, undoStack);
    redoing = false;
}

void FullEdit::closeUndoGroup()
{
    if (undoStack.getSize() != 0)
        undoStack[undoStack.getSize() - 1]->close();
}

// The top is closed before and after, so that the cut is one step of its
// own.
void FullEdit::cut()
{
    // Without a selection nothing happens; a read-only text still copies but keeps its text.
    if (!copySelection() || !editable)
        return;
    closeUndoGroup();
    removeSelection();
    closeUndoGroup();
}

// A paste over a selection is one step: the removal of the selection and
// the insertion are recorded joined, and undo and redo take both.
void FullEdit::paste()
{
    if (!clipboardHasText()) {
        terminalBeep();
        return;
    }
    if (!editable)
        return;
    uint64_t startLine;
    uint32_t startColumn;
    getSelectionBounds(&startLine, &startColumn, nullptr, nullptr);
    // When the paste point is off the visible part, the editor is hidden during the change and
    // fully redrawn afterward.
    bool redraw = isShown() && !isPositionVisible(startLine, startColumn);
    if (redraw)
        hide();
    bool former = overwrite;
    // Overwrite is off during the paste so that the clipboard text is inserted rather than typed
    // over; it is restored below.
    overwrite = false;
    closeUndoGroup();
    // The top is closed, so the removal was pushed as an action of its own.
    if (removeSelection())
        joinNextPush = true;
    // The clipboard may change while the text goes in: take a copy.
    char* text = duplicateString(clipboard.content);
    insertText(text, (uint32_t)cursorLine, cursorColumn);
    free(text);
    // Cleared, so that no later push is joined.
    joinNextPush = false;
    closeUndoGroup();
    overwrite = former;
    if (redraw)
        draw();
    else if (overwrite)
        showCursor();
}

void FullEdit::setSaved()
{
    // The current undo depth becomes the saved level.
    savedLevel = undoStack.getSize();
    modified = false;
    savedLevelLost = false;
}

void FullEdit::setModified()
{
    modified = true;
    // Once lost, no undo or redo step clears modified until the next save.
    savedLevelLost = true;
}

void FullEdit::handleEvent(Evenement* event)
{
    if (event->kind == Evenement::kKey && hasFocus()) {
        int32_t key = event->getKey();
        bool shift = event->isShiftPressed();
        bool handled = true;
        // Ctrl+C or Ctrl+Insert copies, Ctrl+X or Shift+Delete cuts, Ctrl+V or Shift+Insert
        // pastes, Ctrl+U undoes, and Ctrl+R redoes; only these keys are consumed, and every other
        // event goes to EditText.
        if (key == ctrlKey('C') || key == kKeyCtrlInsert)
            copySelection();
        else if (key == ctrlKey('X') || (key == kKeyDelete && shift))
            cut();
        else if (key == ctrlKey('V') || (key == kKeyInsert && shift))
            paste();
        else if (key == ctrlKey('U'))
            undo();
        else if (key == ctrlKey('R'))
            redo();
        else
            handled = false;
        if (handled) {
            event->consume();
            return;
        }
    }
    EditText::handleEvent(event);
}
