// CellWriter.cpp -- the cell writer's out-of-line destructor, and
// rectangles moved one cell at a time.
#include "tui/screen/CellWriter.h"

CellWriter::~CellWriter() {}

void readCellRect(CellWriter* writer, int x1, int y1, int x2, int y2, void* buffer)
{
    // Cells go line by line from y1, each cellBytes further into the buffer: a 3 by 2 rectangle
    // with 4-byte cells takes 24 bytes. The cursor is moved to every cell rather than left to
    // advance.
    size_t cellBytes = (size_t)writer->cellBytes();
    char* cell = (char*)buffer;
    for (int line = y1; line <= y2; ++line)
        for (int column = x1; column <= x2; ++column, cell += cellBytes) {
            writer->moveTo(column, line);
            writer->readCell(cell);
        }
}

// Walks the cells in the same order as readCellRect, so a buffer read by it goes back into the
// same cells.
void writeCellRect(CellWriter* writer, int x1, int y1, int x2, int y2, const void* buffer)
{
    size_t cellBytes = (size_t)writer->cellBytes();
    const char* cell = (const char*)buffer;
    for (int line = y1; line <= y2; ++line)
        for (int column = x1; column <= x2; ++column, cell += cellBytes) {
            writer->moveTo(column, line);
            writer->writeCell(cell);
        }
}
