// FullEditWithCursorSetting.cpp -- the reports of the editor to its window.
#include "tui/editor/FullEditWithCursorSetting.h"

#include "tui/editor/FenetreEdit.h"

namespace {

const ZoneEcran kAutomaticZone = { 1, 1, 0, 0 };

}  // namespace

FullEditWithCursorSetting::FullEditWithCursorSetting(FenetreEdit* givenOwner, const char* text,
                                                     const char* lineEnd, size_t capacityHint, bool isEditable)
    : FullEdit(text, lineEnd, capacityHint, isEditable, false, kAutomaticZone, nullptr), lastLine(1),
      owner(givenOwner), lastColumn(1)
{
}

FullEditWithCursorSetting::~FullEditWithCursorSetting()
{
    if (isShown())
        hide();
}

void FullEditWithCursorSetting::handleEvent(Evenement* event)
{
    bool former = overwrite;
    FullEdit::handleEvent(event);
    if (overwrite != former && owner != nullptr)
        owner->setModeIndicator(!overwrite);
}

void FullEditWithCursorSetting::setCursorPosition(uint64_t line, uint32_t column, int mouseColumn)
{
    FullEdit::setCursorPosition(line, column, mouseColumn);
    if (cursorLine == lastLine && cursorColumn == lastColumn)
        return;
    lastLine = cursorLine;
    lastColumn = cursorColumn;
    if (owner != nullptr)
        owner->setPositionText(cursorLine, cursorColumn);
}

// During an undo the action is still on its stack: the change leaves one
// action less there (one more on the redo stack), and the reverse for a
// redo. The saved level is reached again only when it is not lost.
void FullEditWithCursorSetting::predictIndicators()
{
    if (owner == nullptr)
        return;
    size_t undoCount = getUndoCount();
    size_t level = getSavedLevel();
    bool modified = true;
    bool undoPossible = true;
    bool redoPossible = false;
    if (isUndoing()) {
        if (undoCount == level + 1)
            modified = isSavedLevelLost();
        undoPossible = undoCount > 1;
        redoPossible = true;
    } else if (isRedoing()) {
        if (undoCount + 1 == level)
            modified = isSavedLevelLost();
        redoPossible = getRedoCount() > 1;
    }
    owner->setIndicators(modified, undoPossible, redoPossible);
}

void FullEditWithCursorSetting::removeText(uint32_t startLine, uint32_t startColumn, uint32_t endLine,
                                           uint32_t endColumn)
{
    predictIndicators();
    FullEdit::removeText(startLine, startColumn, endLine, endColumn);
}

void FullEditWithCursorSetting::insertText(const char* text, uint32_t line, uint32_t column)
{
    predictIndicators();
    FullEdit::insertText(text, line, column);
}
