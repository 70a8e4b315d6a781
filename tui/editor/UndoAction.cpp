// UndoAction.cpp -- applying, merging and reversing the three kinds.
#include "tui/editor/UndoAction.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/editor/EditText.h"

UndoAction::UndoAction(EditText* givenView, bool isOpen, int givenKind, const char* givenText,
                       uint32_t fromLine, uint32_t fromColumn, uint32_t toLine, uint32_t toColumn)
    : view(givenView), open(isOpen), joinedToPrevious(false), kind(givenKind),
      text(duplicateString(givenText)), startLine(fromLine), startColumn(fromColumn), endLine(toLine),
      endColumn(toColumn)
{
}

UndoAction::~UndoAction()
{
    free(text);
}

// A shown view whose range end is out of view is hidden for the change and
// drawn once after it, so that the scroll costs one drawing.
void UndoAction::insertWithMode(bool overwriteMode)
{
    // Without a text there is nothing to insert, so the selection, the view and its cursor are
    // left exactly as they were.
    if (text == nullptr)
        return;
    // Any selection is ended before the text changes, so its highlight is cleared while its old
    // positions still hold.
    view->endSelection();
    bool redraw = view->isShown() && !view->isPositionVisible(endLine, endColumn);
    if (redraw)
        view->hide();
    // The view's own mode is saved and put back around the insert, so undoing an overwrite writes
    // over characters while the mode the user types in is kept.
    bool former = view->isOverwriteMode();
    view->setOverwriteMode(overwriteMode);
    view->insertText(text, startLine, startColumn);
    view->setOverwriteMode(former);
    // When no full drawing follows but the mode was switched and switched back, showCursor sets
    // the cursor shape again from the restored mode.
    if (redraw)
        view->draw();
    else if (former != overwriteMode)
        view->showCursor();
}

InsertAction::InsertAction(EditText* givenView, bool isOpen, const char* givenText, uint32_t fromLine,
                           uint32_t fromColumn, uint32_t toLine, uint32_t toColumn)
    : UndoAction(givenView, isOpen, kUndoInsert, givenText, fromLine, fromColumn, toLine, toColumn)
{
}

void InsertAction::apply()
{
    // Insert mode pushes the following text right instead of writing over it.
    insertWithMode(false);
}

bool InsertAction::merge(const UndoAction* other)
{
    // Only an open action absorbs others; once closed it stays a separate undo step.
    if (other == nullptr || other->getKind() != kind || !open)
        return false;
    // A null text in the other action counts as an empty one.
    const char* added = other->getText() != nullptr ? other->getText() : "";
    // Example: this holds "a" from (3,5) to (3,6); another Delete at (3,5) with "b" gives "ab"
    // from (3,5) to (3,7).
    if (startLine == other->getStartLine() && startColumn == other->getStartColumn()) {
        // Delete pressed again at the same place: its character followed.
        size_t length = text != nullptr ? strlen(text) : 0;
        size_t extra = strlen(added);
        // The terminator of the added text is copied too, hence extra + 1 bytes.
        text = static_cast<char*>(reallocMemory(text, length + extra + 1));
        memcpy(text + length, added, extra + 1);
        // The end column moves by the number of bytes added; the end line is kept.
        endColumn += (uint32_t)extra;
    } else if (startLine == other->getEndLine() && startColumn == other->getEndColumn()) {
        // Backspace pressed again: its character came before.
        size_t length = text != nullptr ? strlen(text) : 0;
        size_t extra = strlen(added);
        char* joined = static_cast<char*>(allocMemory(extra + length + 1));
        memcpy(joined, added, extra);
        if (length != 0)
            memcpy(joined + extra, text, length);
        joined[extra + length] = '\0';
        free(text);
        text = joined;
        startLine = other->getStartLine();
        startColumn = other->getStartColumn();
    } else {
        return false;
    }
    // The merged action stays open only as long as the absorbed one is, so a closing action ends
    // the run.
    open = other->isOpen();
    return true;
}

UndoAction* InsertAction::createInverse()
{
    // Reversing a reinsertion means removing the same range; no text is needed, so the view is not
    // read.
    return new RemoveAction(view, false, startLine, startColumn, endLine, endColumn);
}

RemoveAction::RemoveAction(EditText* givenView, bool isOpen, uint32_t fromLine, uint32_t fromColumn,
                           uint32_t toLine, uint32_t toColumn)
    : UndoAction(givenView, isOpen, kUndoRemove, nullptr, fromLine, fromColumn, toLine, toColumn)
{
}

void RemoveAction::apply()
{
    view->endSelection();
    // The start is tested because it is the end of the range that still exists once the text is
    // removed.
    bool redraw = view->isShown() && !view->isPositionVisible(startLine, startColumn);
    if (redraw)
        view->hide();
    view->removeText(startLine, startColumn, endLine, endColumn);
    if (redraw)
        view->draw();
}

bool RemoveAction::merge(const UndoAction* other)
{
    if (other == nullptr || other->getKind() != kind || !open)
        return false;
    // Only a range that begins where this one ends continues it: typing "ab" records (1,0)-(1,1)
    // then (1,1)-(1,2), merged into (1,0)-(1,2).
    if (endLine != other->getStartLine() || endColumn != other->getStartColumn())
        return false;
    endLine = other->getEndLine();
    endColumn = other->getEndColumn();
    open = other->isOpen();
    return true;
}

UndoAction* RemoveAction::createInverse()
{
    // The inverse needs the text the range holds now; the new action duplicates it in its
    // constructor, so this copy is freed here.
    char* removed = view->getTextRange(startLine, startColumn, endLine, endColumn);
    UndoAction* inverse = new InsertAction(view, false, removed, startLine, startColumn, endLine, endColumn);
    free(removed);
    return inverse;
}

OverwriteAction::OverwriteAction(EditText* givenView, bool isOpen, const char* givenText, uint32_t fromLine,
                                 uint32_t fromColumn, uint32_t toLine, uint32_t toColumn)
    : UndoAction(givenView, isOpen, kUndoOverwrite, givenText, fromLine, fromColumn, toLine, toColumn)
{
}

void OverwriteAction::apply()
{
    insertWithMode(true);
}

bool OverwriteAction::merge(const UndoAction* other)
{
    if (other == nullptr || other->getKind() != kind || !open)
        return false;
    // As for removal, only a range starting at this one's end continues it; its former characters
    // are appended to this text.
    if (endLine != other->getStartLine() || endColumn != other->getStartColumn())
        return false;
    const char* added = other->getText() != nullptr ? other->getText() : "";
    size_t length = text != nullptr ? strlen(text) : 0;
    size_t extra = strlen(added);
    text = static_cast<char*>(reallocMemory(text, length + extra + 1));
    memcpy(text + length, added, extra + 1);
    endLine = other->getEndLine();
    endColumn = other->getEndColumn();
    open = other->isOpen();
    return true;
}

UndoAction* OverwriteAction::createInverse()
{
    // The characters present now are kept so that the inverse writes them back over the same
    // range.
    char* current = view->getTextRange(startLine, startColumn, endLine, endColumn);
    UndoAction* inverse =
        new OverwriteAction(view, false, current, startLine, startColumn, endLine, endColumn);
    free(current);
    return inverse;
}
