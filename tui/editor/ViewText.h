// ViewText.h -- a view of numbered text lines with a text cursor, a
// selection made with Shift or the mouse, copying and searching. The lines
// belong to the subclass, which gives each through getLine.
#ifndef TARVELKIT_TUI_EDITOR_VIEW_TEXT_H
#define TARVELKIT_TUI_EDITOR_VIEW_TEXT_H

#include <cstddef>
#include <cstdint>

#include "tui/widgets/ScrollObject.h"

// Length of a line text without its line end: one trailing '\n' or '\r',
// and one more '\n' or '\r' before it. Null gives 0.
size_t lineLengthWithoutEnd(const char* text);
// Screen cells of a line text up to its first '\r', '\n' or end.
uint64_t lineDisplayWidth(const char* text);

class ViewText : public ScrollObject
{
public:
    // An editable view lets the user select (and subclasses change the text).
    ViewText(bool editable, const ZoneEcran& zone, CouleursEcran* colours);
    ~ViewText() override;

    void takeFocus(int entry) override;
    void loseFocus() override;
    void hide() override;
    void drawContent() override;
    void handleEvent(Evenement* event) override;
    void handleContentMouse(Evenement* event) override;
    T_ColourRole getContentColour() override;

    // Draws one line when it is among the shown ones.
    virtual void drawLine(uint64_t line);
    // Places the cursor, clamped to the text; mouseColumn is the screen
    // column of the mouse event that asked for it, 0 for none.
    virtual void setCursorPosition(uint64_t line, uint32_t column, int mouseColumn);
    // The terminal cursor on the text cursor, when shown and focused.
    virtual void showCursor();
    // A line with its line end, or null beyond the last line. The text
    // lives until the next call or change.
    virtual const char* getLine(uint64_t line) = 0;

    void drawLines(uint64_t first, uint64_t count);
    // The lines between a and b inclusive, in either order.
    void drawLineRange(uint64_t a, uint64_t b);
    void gotoPosition(uint64_t line, uint32_t column);
    bool isPositionVisible(uint64_t line, uint32_t column);
    void makePositionVisible(uint64_t line, uint32_t column);
    void endSelection();
    // Shift starts or keeps a selection, its absence ends it (editable only).
    void updateSelection(const Evenement* event);
    // The selection in text order; both ends are the cursor without one.
    // The end outputs may be null.
    void getSelectionBounds(uint64_t* startLine, uint32_t* startColumn, uint64_t* endLine,
                            uint32_t* endColumn);
    // Owned text (checked allocation, free): the characters from start to
    // end, the line ends of the inner lines included.
    char* getTextRange(uint64_t startLine, uint32_t startColumn, uint64_t endLine, uint32_t endColumn);
    // Owned text, or null without a selection or with an empty one.
    char* getSelectedText();
    // Rings and returns false without a selected text.
    bool copySelection();
    // Selects the next match (from the start or from the cursor). With a
    // cancelled output, Escape read between lines stops the search.
    bool findText(const char* text, bool ignoreCase, bool fromStart, bool* cancelled);

    uint64_t getCursorLine() const { return cursorLine; }
    uint32_t getCursorColumn() const { return cursorColumn; }
    uint64_t getAnchorLine() const { return anchorLine; }
    uint32_t getAnchorColumn() const { return anchorColumn; }
    bool isSelecting() const { return selecting; }
    bool isEditable() const { return editable; }
    bool isOverwriteMode() const { return overwrite; }
    void setOverwriteMode(bool on) { overwrite = on; }

protected:
    // What a held left button remembers from one event to the next.
    struct T_MouseDrag
    {
        int verticalDirection;      // -1 up, 1 down, 0 not yet moved
        int horizontalDirection;    // -1 left, 1 right, 0 not yet moved
    };
    // One event of a held left button inside the view: moves the cursor
    // under the pointer, a line or a column further at the edges.
    void followMouse(Evenement* event, T_MouseDrag* drag);

    // The selection is cleared without drawing (the text under it changes).
    void dropSelection() { selecting = false; }
    void setAnchor(uint64_t line, uint32_t column)
    {
        anchorLine = line;
        anchorColumn = column;
    }
    void startSelection() { selecting = true; }
    // Prints a shown line's text (length characters, null for none) in
    // pieces: piece i ends at ends[i] and lies on the background of
    // roles[i]; the rest of the view's width is padded.
    void printLinePieces(uint64_t line, const char* text, size_t length, const size_t* ends,
                         const T_ColourRole* roles, int count);
    // Screen column of a column of a line, from the start of the line.
    uint64_t screenColumnOf(uint64_t line, uint32_t column);

    uint64_t cursorLine;
    uint64_t anchorLine;
    uint32_t cursorColumn;
    uint32_t anchorColumn;
    bool selecting;
    bool editable;
    bool overwrite;

private:
    bool handleKey(Evenement* event);
    void selectAll();
    void moveTo(Evenement* event, uint64_t line, uint32_t column);
    uint32_t lineLength(uint64_t line);
};

#endif
