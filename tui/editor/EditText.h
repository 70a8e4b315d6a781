// EditText.h -- an editable text view: the text held in memory as one
// string per line, each with its own line end, changed through three
// operations (replace all, remove a range, insert a text), with the keys
// for typing, Enter, Backspace, Delete and Insert.
#ifndef TARVELKIT_TUI_EDITOR_EDIT_TEXT_H
#define TARVELKIT_TUI_EDITOR_EDIT_TEXT_H

#include <cstddef>
#include <cstdint>

#include "foundation/StringArray.h"
#include "tui/editor/ViewText.h"

class EditText : public ViewText
{
public:
    // The text and the line end are copied (line end null: "\n"); the hint
    // is the number of lines to reserve room for. With tabs refused, Tab is
    // left to the window.
    EditText(const char* text, const char* lineEnd, size_t capacityHint, bool editable,
             bool tabsRefused, const ZoneEcran& zone, CouleursEcran* colours);
    ~EditText() override;

    void handleEvent(Evenement* event) override;
    const char* getLine(uint64_t line) override;

    // The whole text anew (null: empty), the cursor at its start.
    virtual void setText(const char* text, size_t capacityHint);
    // Removes from start up to end; the cursor goes to the start.
    virtual void removeText(uint32_t startLine, uint32_t startColumn, uint32_t endLine,
                            uint32_t endColumn);
    // Inserts at a position, typing over the characters there in overwrite
    // mode; the cursor goes after the text.
    virtual void insertText(const char* text, uint32_t line, uint32_t column);

    // Cuts text into the line array: each line runs up to and including its
    // line end ('\n', '\r', "\r\n" or "\n\r"); what follows the last line
    // end is always one more line. *widest receives the widest line's cells.
    void splitIntoLines(const char* text, size_t capacityHint, uint64_t* widest);
    // All lines joined, from the C allocator (free); null when it cannot be
    // had or would reach 2^32 - 1 bytes.
    char* getText();
    // True when a non-empty selection was removed.
    bool removeSelection();
    // Brings the content size, the cursor and the screen up to date after a
    // change; width 0 has the widest line measured again.
    void updateAfterChange(uint64_t width, uint64_t firstLine, uint64_t lastLine, uint64_t cursorAt,
                           uint32_t columnAt);

    size_t getLineCount() const { return lines.getSize(); }
    const char* getLineEnd() const { return lineEnd; }
    bool areTabsRefused() const { return tabsRefused; }

private:
    // Removal or typing of one piece at the cursor, drawn in one go when the
    // place it reaches is out of view.
    void typeText(const char* text, bool isLineEnd);
    void eraseBefore();
    void eraseAt();
    // Lines from first to the bottom of the page.
    void drawToPageEnd(uint64_t first);
    // The content width after a change: the widest line's cells plus one,
    // or 0 when the line that was the widest became narrower.
    uint64_t widthAfterChange(uint64_t formerWidest, uint64_t newWidest);

    StringArray lines;
    char* lineEnd;
    uint64_t widest;
    bool tabsRefused;
};

#endif
