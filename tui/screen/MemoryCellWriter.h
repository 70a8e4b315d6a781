// MemoryCellWriter.h -- a screen of cells in memory, for the tests of the
// screen back end and of the widgets drawn through it.
#ifndef TARVELKIT_TUI_SCREEN_MEMORY_CELL_WRITER_H
#define TARVELKIT_TUI_SCREEN_MEMORY_CELL_WRITER_H

#include "tui/screen/CellWriter.h"

class MemoryCellWriter : public CellWriter
{
public:
    // One memory cell: the character (a byte, or the number of a wide
    // character or symbol), its colours and boldness.
    struct T_Cell
    {
        uint32_t character;
        uint8_t foreground;
        uint8_t background;
        uint8_t bold;
        uint8_t symbol;
    };

    // A screen of blanks, white on black, cursor at 1, 1.
    MemoryCellWriter(int columns, int lines);
    ~MemoryCellWriter() override;

    int columns() const { return columns_; }
    int lines() const { return lines_; }
    // The cell at a position; a position off the screen gives a blank.
    T_Cell cellAt(int column, int line) const;
    // The characters of a line from column 1, as bytes (wide characters
    // above 255 as '?'), into out of size bytes, terminated.
    void lineText(int line, char* out, size_t size) const;
    // How many times the screen scrolled, and the bell rang.
    int scrolls() const { return scrolls_; }
    int beeps() const { return beeps_; }

    int cellBytes() override;
    void moveTo(int column, int line) override;
    void cursor(int* column, int* line) override;
    void writeText(const char* text, size_t length, bool wide) override;
    void insertCharacter(unsigned char c, bool wide) override;
    void writeSymbol(uint32_t symbol, bool wide) override;
    void insertSymbol(uint32_t symbol, bool wide) override;
    void readCell(void* cell) override;
    void writeCell(const void* cell) override;
    void setColours(int foreground, int background) override;
    void pushAttributes() override;
    void popAttributes() override;
    void allowScrolling(bool allowed) override;
    bool setCursorShape(int shape) override;
    void refresh() override;
    void beep() override;

private:
    MemoryCellWriter(const MemoryCellWriter&) = delete;
    MemoryCellWriter& operator=(const MemoryCellWriter&) = delete;

    T_Cell* at(int column, int line) { return &cells_[(line - 1) * columns_ + (column - 1)]; }
    void put(uint32_t character, bool symbol);
    void insert(uint32_t character, bool symbol);

    int columns_;
    int lines_;
    T_Cell* cells_;
    int column_;
    int line_;
    T_Cell attributes_;      // colours and boldness of what is written next
    T_Cell savedAttributes_;
    bool scrolling_;
    int scrolls_;
    int beeps_;
};

#endif
