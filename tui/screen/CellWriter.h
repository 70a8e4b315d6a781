// CellWriter.h -- the cells under the screen back end: the terminal in the
// program, a grid in memory in the tests. Positions are 1-based.
#ifndef TARVELKIT_TUI_SCREEN_CELL_WRITER_H
#define TARVELKIT_TUI_SCREEN_CELL_WRITER_H

#include <cstddef>
#include <cstdint>

class CellWriter
{
public:
    virtual ~CellWriter();

    // Bytes of one saved cell; buffers of saved rectangles are sized by it.
    virtual int cellBytes() = 0;

    virtual void moveTo(int column, int line) = 0;
    // Where the writer's own cursor is.
    virtual void cursor(int* column, int* line) = 0;

    // Writes bytes at the cursor, which moves on. In wide mode each byte is
    // the character of the same number. The writer wraps, and scrolls only
    // when scrolling is allowed.
    virtual void writeText(const char* text, size_t length, bool wide) = 0;
    // Writes one character at the cursor by inserting it, which moves
    // neither the cursor nor anything before it, and never scrolls.
    virtual void insertCharacter(unsigned char c, bool wide) = 0;
    // The same two for a symbol of the back end's (kSymbolArrowUp...).
    virtual void writeSymbol(uint32_t symbol, bool wide) = 0;
    virtual void insertSymbol(uint32_t symbol, bool wide) = 0;

    // The cell under the cursor, with its colours, into cellBytes() bytes;
    // writes such a cell back at the cursor, which moves on.
    virtual void readCell(void* cell) = 0;
    virtual void writeCell(const void* cell) = 0;

    // Colours of what is written next: foreground 0-15 (above 7 in bold),
    // background below kBackgroundColours. Colours off: the writer's plain
    // attributes.
    virtual void setColours(int foreground, int background) = 0;
    // Keeps and clears the current attributes, and puts them back.
    virtual void pushAttributes() = 0;
    virtual void popAttributes() = 0;

    virtual void allowScrolling(bool allowed) = 0;
    // False when the writer cannot show that shape.
    virtual bool setCursorShape(int shape) = 0;
    virtual void refresh() = 0;
    virtual void beep() = 0;
};

// How many colours a cell's background can take (a power of two): a colour
// used as a background keeps only its low bits. The back end defines it.
extern const int kBackgroundColours;

// A rectangle (1-based, both ends included) cell by cell, line by line
// from the top, cellBytes() per cell, into or from buffer.
void readCellRect(CellWriter* writer, int x1, int y1, int x2, int y2, void* buffer);
void writeCellRect(CellWriter* writer, int x1, int y1, int x2, int y2, const void* buffer);

#endif
