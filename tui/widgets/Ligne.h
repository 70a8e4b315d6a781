// Ligne.h -- the one-line text entry: a field that scrolls its text across,
// with a cursor, insert and overwrite modes, a selection, the clipboard, and
// Enter as a command. A read-only line can only be scrolled.
#ifndef TARVELKIT_TUI_WIDGETS_LIGNE_H
#define TARVELKIT_TUI_WIDGETS_LIGNE_H

#include <cstddef>
#include <cstdint>

#include "tui/toolkit/ObjetEcran.h"

class Ligne : public ObjetEcran
{
public:
    // On the caller's buffer of capacity bytes, emptied here; the caller
    // keeps it alive while the line holds it. The line takes a buffer of
    // its own once the text outgrows it, and leaves the caller's alone.
    Ligne(char* buffer, size_t capacity, int32_t command, bool editable, const ZoneEcran& zone,
          CouleursEcran* colours);
    Ligne(char* buffer, size_t capacity, bool editable, const ZoneEcran& zone, CouleursEcran* colours);
    // On a buffer of the line's own.
    Ligne(int32_t command, bool editable, const ZoneEcran& zone, CouleursEcran* colours);
    Ligne(bool editable, const ZoneEcran& zone, CouleursEcran* colours);
    ~Ligne() override;

    // Cuts the text to be inserted, in place: here at its first line end.
    virtual void filterInput(char* text);

    const char* getText() const { return buffer; }
    size_t getCapacity() const { return capacity; }
    size_t getCursor() const { return cursor; }
    size_t getFirstShown() const { return firstShown; }
    bool isModified() const { return (lineFlags & kModified) != 0; }
    bool isOverwriting() const { return (lineFlags & kOverwrite) != 0; }
    bool ownsBuffer() const { return (lineFlags & kLentBuffer) == 0; }

    // Null empties the line; the state goes back to that of a new line.
    void setText(const char* text);
    // 0: Enter is left to the window.
    void setCommand(int32_t number);
    // The ordered ends of the selection; false when there is none.
    bool getSelection(size_t* low, size_t* high) const;
    void copySelection();
    // False on a read-only line or without a selection.
    bool deleteSelection();
    void paste();
    // An index past the text is ignored.
    void setCursor(size_t index);
    // True when the first shown character changed.
    bool scrollToCursor();
    size_t charIndexAtColumn(int column);
    // Before a cursor move: Shift starts or keeps a selection, its absence
    // drops it.
    void updateSelection(const Evenement* event);

    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;
    void hide() override;
    void draw() override;
    void handleEvent(Evenement* event) override;

private:
    enum T_LineFlag
    {
        kEditable = 0x01,
        kModified = 0x02,
        kSelecting = 0x04,
        kOverwrite = 0x08,
        kHasCommand = 0x10,
        kLentBuffer = 0x20
    };

    void setUp(char* lent, size_t lentCapacity, int32_t command, bool hasCommand, bool editable,
               const ZoneEcran& zone);
    size_t length() const;
    // The text's cells from the first shown character to index.
    int cellsTo(size_t index) const;
    int shownCells() const;
    // A buffer of at least size bytes that the line owns.
    void growTo(size_t size);
    void insertBytes(const char* bytes, size_t count, size_t room);
    void removeBytes(size_t at, size_t count);
    void placeTerminalCursor();
    void showCursorShape();
    void drawWhenShown();
    void selectAll();
    bool handleEditKey(Evenement* event, int32_t key);
    bool handleReadOnlyKey(int32_t key);
    void typeCharacter(unsigned char c);
    void handleMouse(Evenement* event);
    void stepWithMouse(bool right);

    char* buffer;
    size_t capacity;
    size_t cursor;
    size_t firstShown;
    size_t anchor;
    int32_t command;
    uint8_t lineFlags;
};

#endif
