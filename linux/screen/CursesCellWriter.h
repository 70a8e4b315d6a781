// CursesCellWriter.h -- the terminal's cells through curses' standard
// screen; a saved cell is curses' cell of the mode (complex character in
// wide mode, plain character with attributes otherwise).
#ifndef TARVELKIT_LINUX_SCREEN_CURSES_CELL_WRITER_H
#define TARVELKIT_LINUX_SCREEN_CURSES_CELL_WRITER_H

#include "tui/screen/CellWriter.h"

class CursesCellWriter : public CellWriter
{
public:
    CursesCellWriter();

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
    unsigned long savedAttributes_;
    short savedPair_;
};

#endif
