// ConsoleCellWriter.h -- the cells of the Win32 console: 8-bit characters of
// the console code page written with WriteConsoleA, cells read and written
// as CHAR_INFO records (4 bytes).
#ifndef TARVELKIT_WINDOWS_CONSOLE_CONSOLE_CELL_WRITER_H
#define TARVELKIT_WINDOWS_CONSOLE_CONSOLE_CELL_WRITER_H

#include "tui/screen/CellWriter.h"

class ConsoleCellWriter : public CellWriter
{
public:
    ConsoleCellWriter();

    // The standard handles; false when either is missing.
    bool takeHandles();
    void* outputHandle() const { return output_; }
    void* inputHandle() const { return input_; }

    // Whole rectangles of cells (1-based, both ends included), row by row
    // into or from buffer, in slices that keep each call below 16384
    // cells, the most the console is sure to move in one call.
    void readRect(int x1, int y1, int x2, int y2, void* buffer);
    void writeRect(int x1, int y1, int x2, int y2, const void* buffer);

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
    void moveRect(int x1, int y1, int x2, int y2, void* buffer, bool toConsole);

    void* output_;
    void* input_;
    int attributes_;
    int savedAttributes_;
};

// The rows of one slice of a rectangle width cells wide.
int rowsPerConsoleCall(int width, int height);

#endif
