// FullEdit.h -- the edit text with undo and redo: every change is recorded
// as the action that reverses it, typing merges into one step, the stack
// keeps the last 1024 steps, and a saved level tells whether the text
// differs from the one last saved. Adds the clipboard keys.
#ifndef TARVELKIT_TUI_EDITOR_FULL_EDIT_H
#define TARVELKIT_TUI_EDITOR_FULL_EDIT_H

#include <cstddef>
#include <cstdint>

#include "foundation/DeleteArray.h"
#include "tui/editor/EditText.h"
#include "tui/editor/UndoAction.h"

// The most actions the undo stack keeps; the oldest goes first.
const size_t kUndoLimit = 1024;

class FullEdit : public EditText
{
public:
    FullEdit(const char* text, const char* lineEnd, size_t capacityHint, bool editable, bool tabsRefused,
             const ZoneEcran& zone, CouleursEcran* colours);
    ~FullEdit() override;

    void handleEvent(Evenement* event) override;
    void setText(const char* text, size_t capacityHint) override;
    void removeText(uint32_t startLine, uint32_t startColumn, uint32_t endLine, uint32_t endColumn) override;
    void insertText(const char* text, uint32_t line, uint32_t column) override;

    // Takes the action: merged into the top when it continues it (and then
    // deleted), else pushed, the oldest dropped past the limit.
    void pushUndoAction(UndoAction* action);
    void undo();
    void redo();
    void cut();
    void paste();
    void setSaved();
    void setModified();
    // The next change starts a new step.
    void closeUndoGroup();

    bool isModified() const { return modified; }
    bool isUndoing() const { return undoing; }
    bool isRedoing() const { return redoing; }
    bool isSavedLevelLost() const { return savedLevelLost; }
    size_t getSavedLevel() const { return savedLevel; }
    size_t getUndoCount() const { return undoStack.getSize(); }
    size_t getRedoCount() const { return redoStack.getSize(); }
    const UndoAction* getUndoTop() const
    {
        return undoStack.getSize() != 0 ? undoStack[undoStack.getSize() - 1] : nullptr;
    }

private:
    // Before a recorded change: redo is forgotten, and an edit below the
    // saved level makes that level unreachable.
    void beforeRecordedChange();
    // Applies the top of from, puts its inverse on to, and goes on while
    // the applied action was joined to the one below.
    void replay(DeleteArray<UndoAction>& from, DeleteArray<UndoAction>& to);

    DeleteArray<UndoAction> undoStack;
    DeleteArray<UndoAction> redoStack;
    size_t savedLevel;
    bool modified;
    bool undoing;
    bool redoing;
    bool savedLevelLost;
    // The next pushed action makes one step with the one below it.
    bool joinNextPush;
};

#endif
