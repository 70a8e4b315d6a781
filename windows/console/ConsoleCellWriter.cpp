// ConsoleCellWriter.cpp -- the Win32 console as the screen's cells.
#include "windows/console/ConsoleCellWriter.h"

#include <windows.h>

static_assert(sizeof(CHAR_INFO) == 4, "a saved console cell is 4 bytes");

namespace {

// The console takes one call of at most this many cells for sure.
const int kCellsPerCall = 0x4000;

HANDLE handleOf(void* handle)
{
    return static_cast<HANDLE>(handle);
}

COORD coordOf(int column, int line)
{
    COORD coord;
    coord.X = (SHORT)(column - 1);
    coord.Y = (SHORT)(line - 1);
    return coord;
}

}  // namespace

int rowsPerConsoleCall(int width, int height)
{
    if (width <= 0 || (long)width * height < kCellsPerCall)
        return height;
    int rows = (kCellsPerCall - 1) / width;
    return rows < 1 ? 1 : rows;
}

ConsoleCellWriter::ConsoleCellWriter()
    : output_(INVALID_HANDLE_VALUE), input_(INVALID_HANDLE_VALUE), attributes_(7), savedAttributes_(7)
{
}

bool ConsoleCellWriter::takeHandles()
{
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    return output_ != INVALID_HANDLE_VALUE && input_ != INVALID_HANDLE_VALUE;
}

int ConsoleCellWriter::cellBytes()
{
    return (int)sizeof(CHAR_INFO);
}

void ConsoleCellWriter::moveTo(int column, int line)
{
    SetConsoleCursorPosition(handleOf(output_), coordOf(column, line));
}

void ConsoleCellWriter::cursor(int* column, int* line)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handleOf(output_), &info)) {
        *column = 1;
        *line = 1;
        return;
    }
    *column = info.dwCursorPosition.X + 1;
    *line = info.dwCursorPosition.Y + 1;
}

void ConsoleCellWriter::writeText(const char* text, size_t length, bool wide)
{
    DWORD written = 0;
    WriteConsoleA(handleOf(output_), text, (DWORD)length, &written, nullptr);
    (void)wide;
}

// One cell at the cursor, which stays where it is: the console neither
// wraps nor scrolls for it.
void ConsoleCellWriter::insertCharacter(unsigned char c, bool wide)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handleOf(output_), &info))
        return;
    DWORD written = 0;
    char byte = (char)c;
    WriteConsoleOutputCharacterA(handleOf(output_), &byte, 1, info.dwCursorPosition, &written);
    FillConsoleOutputAttribute(handleOf(output_), (WORD)attributes_, 1, info.dwCursorPosition, &written);
    (void)wide;
}

// The arrows are console glyphs of one byte.
void ConsoleCellWriter::writeSymbol(uint32_t symbol, bool wide)
{
    char byte = (char)symbol;
    writeText(&byte, 1, wide);
}

void ConsoleCellWriter::insertSymbol(uint32_t symbol, bool wide)
{
    insertCharacter((unsigned char)symbol, wide);
}

void ConsoleCellWriter::readCell(void* cell)
{
    int column;
    int line;
    cursor(&column, &line);
    readRect(column, line, column, line, cell);
}

void ConsoleCellWriter::writeCell(const void* cell)
{
    int column;
    int line;
    cursor(&column, &line);
    writeRect(column, line, column, line, cell);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handleOf(output_), &info) && column < info.dwSize.X)
        moveTo(column + 1, line);
}

void ConsoleCellWriter::readRect(int x1, int y1, int x2, int y2, void* buffer)
{
    moveRect(x1, y1, x2, y2, buffer, false);
}

void ConsoleCellWriter::writeRect(int x1, int y1, int x2, int y2, const void* buffer)
{
    moveRect(x1, y1, x2, y2, const_cast<void*>(buffer), true);
}

// Slices of whole rows, each its own call; the cells of a slice start at
// its first row in the buffer.
void ConsoleCellWriter::moveRect(int x1, int y1, int x2, int y2, void* buffer, bool toConsole)
{
    int width = x2 - x1 + 1;
    int height = y2 - y1 + 1;
    if (width <= 0 || height <= 0)
        return;
    int rows = rowsPerConsoleCall(width, height);
    CHAR_INFO* cells = static_cast<CHAR_INFO*>(buffer);
    for (int first = 0; first < height; first += rows) {
        int count = height - first < rows ? height - first : rows;
        COORD size = { (SHORT)width, (SHORT)count };
        COORD origin = { 0, 0 };
        SMALL_RECT region = { (SHORT)(x1 - 1), (SHORT)(y1 - 1 + first), (SHORT)(x2 - 1),
                              (SHORT)(y1 - 1 + first + count - 1) };
        CHAR_INFO* slice = cells + (size_t)first * width;
        if (toConsole)
            WriteConsoleOutputA(handleOf(output_), slice, size, origin, &region);
        else
            ReadConsoleOutputA(handleOf(output_), slice, size, origin, &region);
    }
}

// A cell's attribute is the foreground plus 16 times the background.
void ConsoleCellWriter::setColours(int foreground, int background)
{
    attributes_ = (foreground & 15) + 16 * (background & 15);
    SetConsoleTextAttribute(handleOf(output_), (WORD)attributes_);
}

void ConsoleCellWriter::pushAttributes()
{
    savedAttributes_ = attributes_;
    attributes_ = 7;
    SetConsoleTextAttribute(handleOf(output_), (WORD)attributes_);
}

void ConsoleCellWriter::popAttributes()
{
    attributes_ = savedAttributes_;
    SetConsoleTextAttribute(handleOf(output_), (WORD)attributes_);
}

// Processed output and wrap at the line end go together: with both off
// every byte reaches the screen as its glyph and nothing scrolls.
void ConsoleCellWriter::allowScrolling(bool allowed)
{
    DWORD mode = 0;
    if (!GetConsoleMode(handleOf(output_), &mode))
        return;
    const DWORD bits = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    SetConsoleMode(handleOf(output_), allowed ? (mode | bits) : (mode & ~bits));
}

// A visible shape is the cursor's height in percent of the cell.
bool ConsoleCellWriter::setCursorShape(int shape)
{
    CONSOLE_CURSOR_INFO info;
    info.bVisible = shape != 0;
    info.dwSize = shape != 0 ? (DWORD)shape : 100;
    SetConsoleCursorInfo(handleOf(output_), &info);
    return true;
}

void ConsoleCellWriter::refresh() {}

void ConsoleCellWriter::beep()
{
    Beep(400, 100);
}
