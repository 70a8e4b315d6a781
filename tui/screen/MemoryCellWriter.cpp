// MemoryCellWriter.cpp -- a screen of cells in memory. It behaves as the
// terminal does where the back end relies on it: writing wraps at the right
// edge, a line feed clears the rest of the line, and the last line scrolls
// only when scrolling is allowed (the scrolls are counted, so a test sees
// one that should not have happened).
#include "tui/screen/MemoryCellWriter.h"

#include <cstring>

#include "foundation/Allocation.h"

namespace {

MemoryCellWriter::T_Cell blankCell(const MemoryCellWriter::T_Cell& colours)
{
    MemoryCellWriter::T_Cell cell = colours;
    cell.character = ' ';
    cell.symbol = 0;
    return cell;
}

}  // namespace

MemoryCellWriter::MemoryCellWriter(int columns, int lines)
    : columns_(columns), lines_(lines), column_(1), line_(1), scrolling_(false), scrolls_(0), beeps_(0)
{
    attributes_ = T_Cell{ ' ', 7, 0, 0, 0 };
    savedAttributes_ = attributes_;
    cells_ = (T_Cell*)allocMemory(sizeof(T_Cell) * (size_t)columns * (size_t)lines);
    for (int i = 0; i < columns * lines; ++i)
        cells_[i] = attributes_;
}

MemoryCellWriter::~MemoryCellWriter()
{
    operator delete(cells_);
}

MemoryCellWriter::T_Cell MemoryCellWriter::cellAt(int column, int line) const
{
    if (column < 1 || column > columns_ || line < 1 || line > lines_)
        return T_Cell{ ' ', 7, 0, 0, 0 };
    return cells_[(line - 1) * columns_ + (column - 1)];
}

void MemoryCellWriter::lineText(int line, char* out, size_t size) const
{
    if (size == 0)
        return;
    size_t n = 0;
    for (int column = 1; column <= columns_ && n + 1 < size; ++column) {
        uint32_t c = cellAt(column, line).character;
        out[n++] = c < 256 ? (char)c : '?';
    }
    out[n] = '\0';
}

int MemoryCellWriter::cellBytes()
{
    return (int)sizeof(T_Cell);
}

void MemoryCellWriter::moveTo(int column, int line)
{
    if (column >= 1 && column <= columns_ && line >= 1 && line <= lines_) {
        column_ = column;
        line_ = line;
    }
}

void MemoryCellWriter::cursor(int* column, int* line)
{
    *column = column_;
    *line = line_;
}

// Goes to the start of the next line, scrolling at the bottom when allowed.
// Without scrolling the cursor stays on the last line.
static void nextLine(int* column, int* line, int lines, bool scrolling, bool* scrolled)
{
    *column = 1;
    if (*line < lines)
        ++*line;
    else
        *scrolled = scrolling;
}

void MemoryCellWriter::put(uint32_t character, bool symbol)
{
    T_Cell* cell = at(column_, line_);
    *cell = attributes_;
    cell->character = character;
    cell->symbol = symbol ? 1 : 0;
    if (column_ < columns_) {
        ++column_;
        return;
    }
    // The terminal's own wrap: the case the back end avoids on a full-width
    // screen by inserting the last column's character.
    bool scrolled = false;
    if (line_ == lines_ && !scrolling_)
        return;
    nextLine(&column_, &line_, lines_, scrolling_, &scrolled);
    if (scrolled) {
        memmove(cells_, cells_ + columns_, sizeof(T_Cell) * (size_t)columns_ * (size_t)(lines_ - 1));
        for (int column = 1; column <= columns_; ++column)
            *at(column, lines_) = blankCell(attributes_);
        ++scrolls_;
    }
}

void MemoryCellWriter::insert(uint32_t character, bool symbol)
{
    T_Cell* row = at(1, line_);
    memmove(row + column_, row + column_ - 1, sizeof(T_Cell) * (size_t)(columns_ - column_));
    T_Cell* cell = at(column_, line_);
    *cell = attributes_;
    cell->character = character;
    cell->symbol = symbol ? 1 : 0;
}

void MemoryCellWriter::writeText(const char* text, size_t length, bool wide)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\n') {
            for (int column = column_; column <= columns_; ++column)
                *at(column, line_) = blankCell(attributes_);
            bool scrolled = false;
            nextLine(&column_, &line_, lines_, scrolling_, &scrolled);
            if (scrolled) {
                memmove(cells_, cells_ + columns_, sizeof(T_Cell) * (size_t)columns_ * (size_t)(lines_ - 1));
                for (int column = 1; column <= columns_; ++column)
                    *at(column, lines_) = blankCell(attributes_);
                ++scrolls_;
            }
        } else if (c == '\r') {
            column_ = 1;
        } else if (c == '\b') {
            if (column_ > 1)
                --column_;
        } else {
            put(c, false);
        }
    }
    (void)wide;
}

void MemoryCellWriter::insertCharacter(unsigned char c, bool wide)
{
    insert(c, false);
    (void)wide;
}

void MemoryCellWriter::writeSymbol(uint32_t symbol, bool wide)
{
    put(symbol, true);
    (void)wide;
}

void MemoryCellWriter::insertSymbol(uint32_t symbol, bool wide)
{
    insert(symbol, true);
    (void)wide;
}

void MemoryCellWriter::readCell(void* cell)
{
    memcpy(cell, at(column_, line_), sizeof(T_Cell));
}

void MemoryCellWriter::writeCell(const void* cell)
{
    memcpy(at(column_, line_), cell, sizeof(T_Cell));
    if (column_ < columns_)
        ++column_;
}

void MemoryCellWriter::setColours(int foreground, int background)
{
    attributes_.foreground = (uint8_t)(foreground & 7);
    attributes_.bold = foreground > 7 ? 1 : 0;
    attributes_.background = (uint8_t)(background & (kBackgroundColours - 1));
}

void MemoryCellWriter::pushAttributes()
{
    savedAttributes_ = attributes_;
    attributes_ = T_Cell{ ' ', 7, 0, 0, 0 };
}

void MemoryCellWriter::popAttributes()
{
    attributes_ = savedAttributes_;
}

void MemoryCellWriter::allowScrolling(bool allowed)
{
    scrolling_ = allowed;
}

bool MemoryCellWriter::setCursorShape(int shape)
{
    return shape >= 0 && shape <= 1;
}

void MemoryCellWriter::refresh() {}

void MemoryCellWriter::beep()
{
    ++beeps_;
}
