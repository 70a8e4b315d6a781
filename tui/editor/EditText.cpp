// EditText.cpp -- the line array, its changes and the editing keys.
#include "tui/editor/EditText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// Line and column counts are capped at 2^32 - 1, so they still fit the 32-bit sizes and columns
// they are cast to.
const uint64_t kLargestCount = 0xFFFFFFFFu;
// A reserve hint above this would overflow when multiplied by the size of a line pointer, so
// larger hints are cut down to it.
const size_t kLargestHint = SIZE_MAX / sizeof(char*);
const uint32_t kSmallestView = 4;

bool isLineEndChar(char c)
{
    return c == '\n' || c == '\r';
}

// Length of the line end that starts at p: "\r\n" and "\n\r" are one end,
// two equal characters are two ends. 0 when p holds no line end.
size_t lineEndAt(const char* p)
{
    // Reading p[1] stays inside the string, because p[0] is a line end and not the terminator. For
    // example, "\r\n" gives 2, "\n\n" gives 1, and "\r" followed by the terminator gives 1.
    if (!isLineEndChar(p[0]))
        return 0;
    return isLineEndChar(p[1]) && p[1] != p[0] ? 2 : 1;
}

uint64_t cappedCount(size_t count)
{
    return (uint64_t)count > kLargestCount ? kLargestCount : (uint64_t)count;
}

}  // namespace

EditText::EditText(const char* text, const char* givenLineEnd, size_t capacityHint, bool isEditable,
                   bool refuseTabs, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ViewText(isEditable, givenZone, givenColours),
      lineEnd(duplicateString(givenLineEnd != nullptr ? givenLineEnd : "\n")), widest(0),
      tabsRefused(refuseTabs)
{
    setText(text, capacityHint);
    // Only for this zone does the view set a 4 by 4 minimum and prefer its content size plus one.
    // For example, 10 lines give a preferred height of 11. Contents of 3 lines or columns or fewer
    // keep the preferred size they had.
    if (givenZone.x1 == 1 && givenZone.y1 == 1 && givenZone.x2 == 0 && givenZone.y2 == 0) {
        minWidth = kSmallestView;
        minHeight = kSmallestView;
        uint64_t width = getContentColumns();
        uint64_t count = getContentLines();
        if (width > 3)
            preferredWidth = (uint32_t)(width + 1 > kLargestCount ? kLargestCount : width + 1);
        if (count > 3)
            preferredHeight = (uint32_t)(count + 1 > kLargestCount ? kLargestCount : count + 1);
    }
}

EditText::~EditText()
{
    if (isShown())
        hide();
    free(lineEnd);
}

const char* EditText::getLine(uint64_t line)
{
    // Lines past the end give null.
    return line < lines.getSize() ? lines[(size_t)line] : nullptr;
}

void EditText::splitIntoLines(const char* text, size_t capacityHint, uint64_t* widestWidth)
{
    // Each line is copied with its line end included. The text after the last line end, even if
    // empty, becomes one more line. So "ab\ncd" gives "ab\n" and "cd", "ab\n" gives "ab\n" and "",
    // and "" gives one empty line.
    lines.removeAll();
    lines.reserve(capacityHint > kLargestHint ? kLargestHint : capacityHint);
    uint64_t widestSeen = 0;
    const char* start = text;
    const char* p = text;
    for (;;) {
        size_t end = *p != '\0' ? lineEndAt(p) : 0;
        if (*p != '\0' && end == 0) {
            ++p;
            continue;
        }
        size_t length = (size_t)(p - start) + end;
        char* line = static_cast<char*>(allocMemory(length + 1));
        memcpy(line, start, length);
        line[length] = '\0';
        // An empty slot is added, then the line's own allocation is stored straight into it.
        lines.add(nullptr);
        lines[lines.getSize() - 1] = line;
        uint64_t width = lineDisplayWidth(line);
        if (width > widestSeen)
            widestSeen = width;
        if (end == 0)
            break;
        p += end;
        start = p;
    }
    *widestWidth = widestSeen > kLargestCount ? kLargestCount : widestSeen;
}

void EditText::setText(const char* text, size_t capacityHint)
{
    if (text == nullptr) {
        text = "";
        capacityHint = 0;
    }
    splitIntoLines(text, capacityHint, &widest);
    // Any old selection is dropped, since its bounds point into the replaced lines.
    selecting = false;
    // A new text is shown from its start, where its cursor is.
    scrollVerticallyTo(0, false);
    scrollHorizontallyTo(0, false);
    setContentSize((uintptr_t)cappedCount(lines.getSize()), (uintptr_t)(widest + 1), false);
    setCursorPosition(0, 0, 0);
    if (isShown())
        draw();
}

char* EditText::getText()
{
    // The total is checked after each line, so it stops at 2^32 - 1 long before the 64-bit sum
    // could overflow.
    uint64_t total = 0;
    for (size_t i = 0; i < lines.getSize(); ++i) {
        total += strlen(lines[i]);
        if (total >= kLargestCount)
            return nullptr;
    }
    // This uses malloc rather than the project allocator, so the caller releases it with free.
    char* text = static_cast<char*>(malloc((size_t)total + 1));
    if (text == nullptr)
        return nullptr;
    size_t at = 0;
    for (size_t i = 0; i < lines.getSize(); ++i) {
        size_t length = strlen(lines[i]);
        memcpy(text + at, lines[i], length);
        at += length;
    }
    text[at] = '\0';
    return text;
}

uint64_t EditText::widthAfterChange(uint64_t formerWidest, uint64_t newWidest)
{
    // If the changed lines held the widest width and are now narrower, some other line may be
    // widest, so 0 asks for a full measure. For example, with widest 40, a 40-cell line shrinking
    // to 30 gives 0. A 20-cell line growing to 50 sets widest to 50 and gives 51.
    if (formerWidest >= widest && newWidest < widest)
        return 0;
    if (newWidest > widest)
        widest = newWidest > kLargestCount ? kLargestCount : newWidest;
    return widest + 1;
}

// The text goes in segments, each up to and including its line end. A
// segment with a line end splits the current line: what follows the
// insertion point (or, typing over, what follows the characters the
// segment covers) starts a new line, which the next segment goes into.
// New lines gather apart and join the array in one move.
void EditText::insertText(const char* text, uint32_t line, uint32_t column)
{
    if (text == nullptr)
        text = "";
    // An empty array gets one empty line, and the line and column are clamped, so the insertion
    // always lands in an existing line before its line end.
    if (lines.getSize() == 0)
        lines.add("");
    if (line >= lines.getSize())
        line = (uint32_t)(lines.getSize() - 1);
    size_t at = column;
    size_t length = lineLengthWithoutEnd(lines[line]);
    if (at > length)
        at = length;
    uint64_t formerWidth = lineDisplayWidth(lines[line]);
    // New lines gather here and join the array after the edited line in one move.
    StringArray added;
    // This is the slot being written: first the edited line, then the last added line. It is set
    // again after each add, so it never points into an array that has moved.
    char** cell = &lines[line];
    const char* p = text;
    for (;;) {
        const char* end = p;
        while (*end != '\0' && !isLineEndChar(*end))
            ++end;
        size_t run = (size_t)(end - p);
        size_t endLength = *end != '\0' ? lineEndAt(end) : 0;
        char* current = *cell;
        size_t full = strlen(current);
        size_t shortLength = lineLengthWithoutEnd(current);
        // In insert mode the kept remainder starts at the insertion point. In overwrite mode it
        // starts after the covered characters, capped before the line end. For example, typing
        // "XY" over "abcdef\n" at column 2 gives tail 4 and "abXYef\n".
        size_t tail = at;
        if (overwrite)
            tail = at + run < shortLength ? at + run : shortLength;
        if (endLength == 0) {
            // The remainder, with its terminator, is moved before the new characters are copied
            // in, since they would otherwise overwrite it.
            current = static_cast<char*>(reallocMemory(current, at + run + (full - tail) + 1));
            memmove(current + at + run, current + tail, full - tail + 1);
            memcpy(current + at, p, run);
            *cell = current;
            at += run;
            break;
        }
        // The remainder, line end included, is copied to the new line before the reallocation
        // shortens the current one. For example, inserting "X\nY" into "abcd\n" at column 2 gives
        // "abX\n" and "Ycd\n", with the cursor at column 1 of the next line.
        char* next = duplicateString(current + tail);
        current = static_cast<char*>(reallocMemory(current, at + run + endLength + 1));
        memcpy(current + at, p, run + endLength);
        current[at + run + endLength] = '\0';
        *cell = current;
        added.add(nullptr);
        added[added.getSize() - 1] = next;
        cell = &added[added.getSize() - 1];
        at = 0;
        p = end + endLength;
    }
    // The new width is the widest of the edited line and the added lines.
    uint64_t newWidth = lineDisplayWidth(lines[line]);
    for (size_t i = 0; i < added.getSize(); ++i) {
        uint64_t width = lineDisplayWidth(added[i]);
        if (width > newWidth)
            newWidth = width;
    }
    size_t addedCount = added.getSize();
    added.moveTo(0, lines, (size_t)line + 1, addedCount);
    uint64_t width = widthAfterChange(formerWidth, newWidth);
    // With nothing added, the first and last lines are the same, so only that line is redrawn.
    updateAfterChange(width, line, (uint64_t)line + addedCount, (uint64_t)line + addedCount, (uint32_t)at);
}

void EditText::removeText(uint32_t startLine, uint32_t startColumn, uint32_t endLine, uint32_t endColumn)
{
    size_t count = lines.getSize();
    if (startLine >= count)
        return;
    // An end past the last line is clamped to the end of the last line. Empty or reversed ranges
    // change nothing.
    if (endLine >= count) {
        endLine = (uint32_t)(count - 1);
        endColumn = (uint32_t)strlen(lines[endLine]);
    }
    if (endLine < startLine || (endLine == startLine && endColumn <= startColumn))
        return;
    char* first = lines[startLine];
    size_t firstFull = strlen(first);
    // Columns are clamped to each line's full length, line end included.
    size_t from = startColumn < firstFull ? startColumn : firstFull;
    const char* last = lines[endLine];
    size_t lastFull = strlen(last);
    size_t to = endColumn < lastFull ? endColumn : lastFull;
    uint64_t formerWidth = 0;
    // The widest width among the affected lines is measured before they change.
    for (size_t i = startLine; i <= endLine; ++i) {
        uint64_t width = lineDisplayWidth(lines[i]);
        if (width > formerWidth)
            formerWidth = width;
    }
    if (startLine == endLine) {
        if (to > from)
            memmove(first + from, first + to, firstFull - to + 1);
    } else {
        first = static_cast<char*>(reallocMemory(first, from + (lastFull - to) + 1));
        memcpy(first + from, last + to, lastFull - to + 1);
        lines[startLine] = first;
        StringArray removed;
        lines.moveTo((size_t)startLine + 1, removed, 0, (size_t)(endLine - startLine));
    }
    uint64_t width = widthAfterChange(formerWidth, lineDisplayWidth(lines[startLine]));
    updateAfterChange(width, startLine, endLine, startLine, (uint32_t)from);
}

bool EditText::removeSelection()
{
    if (!selecting)
        return false;
    uint64_t startLine;
    uint32_t startColumn;
    uint64_t endLine;
    uint32_t endColumn;
    getSelectionBounds(&startLine, &startColumn, &endLine, &endColumn);
    // An empty selection is also cleared, but nothing is removed.
    selecting = false;
    if (startLine == endLine && startColumn == endColumn)
        return false;
    removeText((uint32_t)startLine, startColumn, (uint32_t)endLine, endColumn);
    return true;
}

void EditText::drawToPageEnd(uint64_t first)
{
    uint64_t top = firstShownLine();
    uint64_t bottom = top + shownLines();
    // Only lines between the given line and the page bottom are drawn; a line below the page draws
    // nothing.
    if (first < top)
        first = top;
    if (first < bottom)
        drawLines(first, bottom - first);
}

void EditText::updateAfterChange(uint64_t width, uint64_t firstLine, uint64_t lastLine, uint64_t cursorAt,
                                 uint32_t columnAt)
{
    // Width 0 measures every line again; an empty array gets width 1.
    if (width == 0) {
        widest = 0;
        for (size_t i = 0; i < lines.getSize(); ++i) {
            uint64_t lineWidth = lineDisplayWidth(lines[i]);
            if (lineWidth > widest)
                widest = lineWidth > kLargestCount ? kLargestCount : lineWidth;
        }
        width = lines.getSize() == 0 ? 1 : widest + 1;
    }
    uint64_t count = cappedCount(lines.getSize());
    int result = kContentUnchanged;
    // The content size is set only when it changed, and its result decides how much is redrawn.
    bool sizeChanged = count != getContentLines() || width != getContentColumns();
    if (sizeChanged)
        result = setContentSize((uintptr_t)count, (uintptr_t)width, false);
    setCursorPosition(cursorAt, columnAt, 0);
    bool visible = isPositionVisible(cursorLine, cursorColumn);
    // When the cursor stays visible, new bars mean a full draw and a scroll means a content draw.
    // Otherwise only the changed line, or every line down to the page end, is drawn. When the
    // cursor has left the view and the bars changed, the view is hidden, scrolled and drawn once.
    if (visible) {
        if (!isShown())
            return;
        if (result == kContentBarsChanged) {
            draw();
        } else if (result == kContentScrolled) {
            drawContent();
        } else {
            if (firstLine == lastLine)
                drawLines(firstLine, 1);
            else
                drawToPageEnd(firstLine);
            showCursor();
        }
    } else if (result == kContentBarsChanged && isShown()) {
        hide();
        makePositionVisible(cursorLine, cursorColumn);
        draw();
    } else {
        makePositionVisible(cursorLine, cursorColumn);
    }
}

void EditText::typeText(const char* text, bool isLineEnd)
{
    uint64_t startLine;
    uint32_t startColumn;
    // Only the selection start matters, since the removal puts the cursor there.
    getSelectionBounds(&startLine, &startColumn, nullptr, nullptr);
    bool reached;
    // This checks whether the place the text reaches stays in view: the next line's start for a
    // line end, otherwise the cell after the typed text. For example, with columns 0 to 79 shown,
    // cursor cell 79 plus one cell gives 80, which is out of view.
    if (isLineEnd) {
        reached = isPositionVisible(startLine + 1, 0);
    } else {
        uint64_t first = firstShownLine();
        uint64_t cells = screenColumnOf(startLine, startColumn) + (uint64_t)stringDisplayWidth(text);
        uint64_t firstColumn = firstShownColumn();
        reached = startLine >= first && startLine - first < shownLines() && cells >= firstColumn &&
                  cells - firstColumn < shownColumns();
    }
    // When either place is out of view, the view is hidden and drawn once after the change,
    // instead of partial draws.
    bool redraw = isShown() && (!isPositionVisible(startLine, startColumn) || !reached);
    if (redraw)
        hide();
    removeSelection();
    insertText(text, (uint32_t)cursorLine, cursorColumn);
    if (redraw)
        draw();
}

void EditText::eraseBefore()
{
    if (cursorColumn > 0)
        removeText((uint32_t)cursorLine, cursorColumn - 1, (uint32_t)cursorLine, cursorColumn);
    else if (cursorLine > 0)
        removeText((uint32_t)cursorLine - 1, (uint32_t)lineLengthWithoutEnd(lines[cursorLine - 1]),
                   (uint32_t)cursorLine, 0);
}

void EditText::eraseAt()
{
    uint32_t length = (uint32_t)lineLengthWithoutEnd(getLine(cursorLine));
    if (cursorColumn < length)
        removeText((uint32_t)cursorLine, cursorColumn, (uint32_t)cursorLine, cursorColumn + 1);
    else if (cursorLine + 1 < lines.getSize())
        removeText((uint32_t)cursorLine, length, (uint32_t)cursorLine + 1, 0);
}

void EditText::handleEvent(Evenement* event)
{
    if (event->kind != Evenement::kKey) {
        ViewText::handleEvent(event);
        return;
    }
    // Keys without focus are dropped, not passed on.
    if (!hasFocus())
        return;
    int32_t key = event->getKey();
    if (key == kKeyEnter) {
        // On a read-only view Enter is left unconsumed.
        if (!editable)
            return;
        event->consume();
        typeText(lineEnd, true);
        return;
    }
    if (key == kKeyBackspace || key == kKeyDelete) {
        // Backspace and Delete are consumed even on a read-only view. A selection is removed
        // first; otherwise one character or one line end goes.
        event->consume();
        if (editable && !removeSelection()) {
            if (key == kKeyBackspace)
                eraseBefore();
            else
                eraseAt();
        }
        return;
    }
    if (key == kKeyInsert) {
        event->consume();
        if (editable) {
            overwrite = !overwrite;
            showCursor();
        }
        return;
    }
    // Codes 32 to 255 are typed as one byte. Refused tabs and typing on a read-only view go on to
    // the base handler.
    bool typed = (key >= 32 && key <= 255) || (key == kKeyTab && !tabsRefused);
    if (typed && editable) {
        event->consume();
        char text[2] = { (char)key, '\0' };
        typeText(text, false);
        return;
    }
    ViewText::handleEvent(event);
}
