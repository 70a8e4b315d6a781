// UndoAction.h -- a change of an edit text kept for undo and redo: insert
// a text, remove a range, or write a text over a range. The undo stack
// holds, for each edit, the action that reverses it.
#ifndef TARVELKIT_TUI_EDITOR_UNDO_ACTION_H
#define TARVELKIT_TUI_EDITOR_UNDO_ACTION_H

#include <cstdint>

class EditText;

// The kinds of action.
enum T_UndoKind
{
    kUndoInsert = 0,
    kUndoRemove = 1,
    kUndoOverwrite = 2
};

class UndoAction
{
public:
    // view is not owned and outlives the action; text is copied (null stays
    // null).
    UndoAction(EditText* view, bool open, int kind, const char* text, uint32_t startLine,
               uint32_t startColumn, uint32_t endLine, uint32_t endColumn);
    virtual ~UndoAction();

    // Performs the change on the view.
    virtual void apply() = 0;
    // Absorbs other, a later action of the same kind that continues this
    // one, when this one is still open; the caller then deletes other.
    virtual bool merge(const UndoAction* other) = 0;
    // A new closed action that reverses this one, made from the text as it
    // is before this one is applied.
    virtual UndoAction* createInverse() = 0;

    int getKind() const { return kind; }
    bool isOpen() const { return open; }
    void close() { open = false; }
    const char* getText() const { return text; }
    uint32_t getStartLine() const { return startLine; }
    uint32_t getStartColumn() const { return startColumn; }
    uint32_t getEndLine() const { return endLine; }
    uint32_t getEndColumn() const { return endColumn; }
    // The action was recorded with the one below it as one step: undo and
    // redo go on with that one.
    bool isJoinedToPrevious() const { return joinedToPrevious; }
    void setJoinedToPrevious(bool joined) { joinedToPrevious = joined; }

protected:
    // Inserts the text at the start with overwrite mode set as asked, drawn
    // once when the end of the range is out of view.
    void insertWithMode(bool overwriteMode);

    EditText* view;
    bool open;
    bool joinedToPrevious;
    int kind;
    char* text;
    uint32_t startLine;
    uint32_t startColumn;
    uint32_t endLine;
    uint32_t endColumn;

private:
    UndoAction(const UndoAction&) = delete;
    UndoAction& operator=(const UndoAction&) = delete;
};

// Reverses removed text: inserts it again.
class InsertAction : public UndoAction
{
public:
    InsertAction(EditText* view, bool open, const char* text, uint32_t startLine, uint32_t startColumn,
                 uint32_t endLine, uint32_t endColumn);
    void apply() override;
    // Repeated Delete (equal starts) appends; repeated Backspace (this
    // start at the other's end) prepends.
    bool merge(const UndoAction* other) override;
    UndoAction* createInverse() override;
};

// Reverses typed text: removes its range.
class RemoveAction : public UndoAction
{
public:
    RemoveAction(EditText* view, bool open, uint32_t startLine, uint32_t startColumn, uint32_t endLine,
                 uint32_t endColumn);
    void apply() override;
    bool merge(const UndoAction* other) override;
    UndoAction* createInverse() override;
};

// Reverses characters typed over others: writes the former ones back.
class OverwriteAction : public UndoAction
{
public:
    OverwriteAction(EditText* view, bool open, const char* text, uint32_t startLine, uint32_t startColumn,
                    uint32_t endLine, uint32_t endColumn);
    void apply() override;
    bool merge(const UndoAction* other) override;
    UndoAction* createInverse() override;
};

#endif
