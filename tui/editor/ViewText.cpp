// ViewText.cpp -- the text view: drawing, cursor, selection, keys, mouse
// and searching.
#include "tui/editor/ViewText.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/NumberText.h"
#include "foundation/PacingClock.h"
#include "tui/screen/Clipboard.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/KeptCursor.h"

namespace {

// The least width and height given to a view whose size is chosen automatically.
const uint32_t kSmallestView = 4;

bool isLineEndChar(char c)
{
    return c == '\n' || c == '\r';
}

// The zone {1,1,0,0}, whose end lies before its start, is taken as a request for an automatic
// size.
bool isAutomaticZone(const ZoneEcran& zone)
{
    return zone.x1 == 1 && zone.y1 == 1 && zone.x2 == 0 && zone.y2 == 0;
}

}  // namespace

// Up to two trailing line-end characters of any kind are dropped: "abc\r\n" and "abc\n" both give
// 3, and null gives 0.
size_t lineLengthWithoutEnd(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t length = strlen(text);
    if (length > 0 && isLineEndChar(text[length - 1]))
        --length;
    if (length > 0 && isLineEndChar(text[length - 1]))
        --length;
    return length;
}

// Counting stops at the first line-end character, even one in the middle of the text.
uint64_t lineDisplayWidth(const char* text)
{
    uint64_t width = 0;
    if (text != nullptr)
        for (const char* p = text; *p != '\0' && !isLineEndChar(*p); ++p)
            width += (uint64_t)charDisplayWidth((unsigned char)*p);
    return width;
}

ViewText::ViewText(bool isEditable, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ScrollObject(givenZone, givenColours), cursorLine(0), anchorLine(0), cursorColumn(0),
      anchorColumn(0), selecting(false), editable(isEditable), overwrite(false)
{
    // The view fills its zone as given: no centring, right or bottom alignment, and no margins.
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setMargins(0, 0, 0, 0);
    if (isAutomaticZone(givenZone)) {
        setGrowWeights(kWeightNormal, kWeightNormal);
        minWidth = kSmallestView;
        minHeight = kSmallestView;
        // The preferred size is the whole screen, so a screen spanning columns 1 to 80 asks for 80
        // columns.
        ZoneEcran screen = ::getScreenZone();
        preferredWidth = (uint32_t)(screen.x2 - screen.x1 + 1);
        preferredHeight = (uint32_t)(screen.y2 - screen.y1 + 1);
    }
    setVerticalBarMode(kBarAlways);
    setHorizontalBarMode(kBarAlways);
}

ViewText::~ViewText()
{
    // Hiding on destruction also hides the cursor when the view has focus.
    if (isShown())
        hide();
}

void ViewText::takeFocus(int entry)
{
    ScrollObject::takeFocus(entry);
    showCursor();
}

void ViewText::loseFocus()
{
    ScrollObject::loseFocus();
    // The cursor is hidden only on a shown view, and any selection ends with the focus.
    if (isShown())
        setCursorShape(kCursorHidden);
    endSelection();
}

void ViewText::hide()
{
    // Only a focused, shown view has placed the cursor, so only then is it hidden.
    if (hasFocus() && isShown())
        setCursorShape(kCursorHidden);
    ScrollObject::hide();
}

void ViewText::drawContent()
{
    ScrollObject::drawContent();
    drawLines(firstShownLine(), shownLines());
    showCursor();
}

T_ColourRole ViewText::getContentColour()
{
    return kColourViewBackground;
}

// The length is cut to 32 bits to match the column type.
uint32_t ViewText::lineLength(uint64_t line)
{
    return (uint32_t)lineLengthWithoutEnd(getLine(line));
}

// Sums the display widths of the first column characters, never past the line's end: column 9 on
// "ab" counts only two characters.
uint64_t ViewText::screenColumnOf(uint64_t line, uint32_t column)
{
    const char* text = getLine(line);
    size_t length = lineLengthWithoutEnd(text);
    uint64_t cells = 0;
    for (size_t i = 0; i < column && i < length; ++i)
        cells += (uint64_t)charDisplayWidth((unsigned char)text[i]);
    return cells;
}

// The line is printed in up to three pieces, the selected one on the
// selection's background.
void ViewText::drawLine(uint64_t line)
{
    uint64_t first = firstShownLine();
    // Lines outside the shown rows are not drawn.
    if (line < first || line - first >= shownLines())
        return;
    const char* source = getLine(line);
    size_t length = lineLengthWithoutEnd(source);
    // With no selection on the line, the first piece holds the whole line and the two others are
    // empty, so it all prints on the background.
    size_t from = length;
    size_t to = length;
    // A selection whose anchor equals the cursor is drawn as no selection.
    if (source != nullptr && selecting && (anchorLine != cursorLine || anchorColumn != cursorColumn)) {
        uint64_t startLine;
        uint32_t startColumn;
        uint64_t endLine;
        uint32_t endColumn;
        getSelectionBounds(&startLine, &startColumn, &endLine, &endColumn);
        if (line >= startLine && line <= endLine) {
            from = line == startLine ? (startColumn < length ? startColumn : length) : 0;
            to = line == endLine ? (endColumn < length ? endColumn : length) : length;
        }
    }
    // The ends are cumulative: each piece runs from the previous end to its own.
    const size_t ends[3] = { from, to, length };
    const T_ColourRole roles[3] = { kColourViewBackground, kColourViewSelection, kColourViewBackground };
    printLinePieces(line, source, length, ends, roles, 3);
}

// Each piece is the line cut at the piece's end, printed from the view
// column the previous piece reached, so that a character across the left
// edge is cut the same way in every piece.
void ViewText::printLinePieces(uint64_t line, const char* source, size_t length, const size_t* ends,
                               const T_ColourRole* roles, int count)
{
    ZoneEcran area = getScreenZone();
    const CouleursEcran& scheme = schemeInForce();
    int text = (int)scheme.get(kColourViewText);
    int background = (int)scheme.get(kColourViewBackground);
    suspendMouseInput();
    setColours(text, background);
    // The row is the line's offset from the first shown line.
    moveCursor(area.x1, area.y1 + (int)(line - firstShownLine()));
    uint32_t reached = 0;
    if (source != nullptr) {
        // The copy lets each piece be cut by writing a terminator without touching the line's own
        // storage.
        char* shown = static_cast<char*>(allocMemory(length + 1));
        memcpy(shown, source, length);
        shown[length] = '\0';
        for (int piece = 0; piece < count; ++piece) {
            setColours(text, (int)scheme.get(roles[piece]));
            // The character at the cut is saved and written back after the piece is printed.
            char kept = shown[ends[piece]];
            shown[ends[piece]] = '\0';
            reached = printShownPart(shown, reached);
            shown[ends[piece]] = kept;
        }
        free(shown);
    }
    uint32_t width = shownColumns();
    setColours(text, background);
    // The rest of the row is filled with spaces on the background: a width of 40 reached at 25
    // gets 15 spaces.
    if (reached < width)
        printScreen("%*s", (int)(width - reached), "");
    resumeMouseInput();
}

void ViewText::drawLines(uint64_t first, uint64_t count)
{
    // The cursor is put back where it was after the lines are drawn.
    KeptCursor cursor(this);
    suspendMouseInput();
    for (uint64_t i = 0; i < count; ++i)
        drawLine(first + i);
    resumeMouseInput();
    cursor.restore();
}

void ViewText::drawLineRange(uint64_t a, uint64_t b)
{
    if (a > b)
        drawLines(b, a - b + 1);
    else
        drawLines(a, b - a + 1);
}

void ViewText::setCursorPosition(uint64_t line, uint32_t column, int)
{
    uint64_t count = getContentLines();
    if (count == 0)
        line = 0;
    else if (line >= count)
        line = count - 1;
    uint32_t length = lineLength(line);
    cursorLine = line;
    cursorColumn = column < length ? column : length;
}

void ViewText::showCursor()
{
    // Only a focused, shown view places the cursor.
    if (!isShown() || !hasFocus())
        return;
    suspendMouseInput();
    const CouleursEcran& scheme = schemeInForce();
    setColours((int)scheme.get(kColourViewText), (int)scheme.get(kColourViewBackground));
    if (isPositionVisible(cursorLine, cursorColumn)) {
        ZoneEcran area = getScreenZone();
        uint64_t column = screenColumnOf(cursorLine, cursorColumn) - firstShownColumn();
        moveCursor(area.x1 + (int)column, area.y1 + (int)(cursorLine - firstShownLine()));
        // Overwrite mode shows the more visible cursor shape.
        setCursorShape(overwrite ? kCursorVeryVisible : kCursorNormal);
    } else {
        setCursorShape(kCursorHidden);
    }
    resumeMouseInput();
}

void ViewText::gotoPosition(uint64_t line, uint32_t column)
{
    // Going to a position drops the selection; the clamped cursor is then scrolled into view.
    endSelection();
    setCursorPosition(line, column, 0);
    makePositionVisible(cursorLine, cursorColumn);
}

bool ViewText::isPositionVisible(uint64_t line, uint32_t column)
{
    uint64_t first = firstShownLine();
    // Visible means on a shown row and with its starting cell inside the shown columns.
    if (line < first || line - first >= shownLines())
        return false;
    uint64_t cells = screenColumnOf(line, column);
    uint64_t firstColumn = firstShownColumn();
    return cells >= firstColumn && cells - firstColumn < shownColumns();
}

// Scrolls without drawing, then draws the content once when it moved.
void ViewText::makePositionVisible(uint64_t line, uint32_t column)
{
    // A visible position or a missing line needs no scroll, only the cursor.
    if (isPositionVisible(line, column) || getLine(line) == nullptr) {
        showCursor();
        return;
    }
    uint64_t cells = screenColumnOf(line, column);
    uintptr_t formerLine = firstShownLine();
    uintptr_t formerColumn = firstShownColumn();
    uint32_t lines = shownLines();
    uint32_t columns = shownColumns();
    if (line < formerLine)
        scrollVerticallyTo((uintptr_t)line, false);
    else if (lines != 0 && line - formerLine >= lines)
        scrollVerticallyTo((uintptr_t)(line - lines + 1), false);
    // Columns are scrolled the same way, in display cells.
    if (cells < formerColumn)
        scrollHorizontallyTo((uintptr_t)cells, false);
    else if (columns != 0 && cells - formerColumn >= columns)
        scrollHorizontallyTo((uintptr_t)(cells - columns + 1), false);
    bool scrolled = firstShownLine() != formerLine || firstShownColumn() != formerColumn;
    // A hidden view is not drawn even when it scrolled.
    if (isShown() && scrolled)
        drawContent();
    else
        showCursor();
}

void ViewText::endSelection()
{
    if (!selecting)
        return;
    selecting = false;
    // The flag is cleared first, so redrawing the lines between anchor and cursor removes their
    // highlight; a zero-width selection had none to remove.
    if (isShown() && (anchorLine != cursorLine || anchorColumn != cursorColumn)) {
        drawLineRange(anchorLine, cursorLine);
        showCursor();
    }
}

void ViewText::updateSelection(const Evenement* event)
{
    // A view that is not editable never starts a selection.
    if (!editable)
        return;
    bool shift = event->isShiftPressed();
    if (selecting && !shift) {
        endSelection();
    } else if (!selecting && shift) {
        selecting = true;
        anchorLine = cursorLine;
        anchorColumn = cursorColumn;
    }
}

void ViewText::getSelectionBounds(uint64_t* startLine, uint32_t* startColumn, uint64_t* endLine,
                                  uint32_t* endColumn)
{
    // Without a selection both ends are the cursor; with one, the earlier of anchor and cursor is
    // the start. The end pointers may be null, the start ones may not.
    uint64_t lowLine = cursorLine;
    uint32_t lowColumn = cursorColumn;
    uint64_t highLine = cursorLine;
    uint32_t highColumn = cursorColumn;
    if (selecting) {
        bool anchorFirst = anchorLine < cursorLine ||
                           (anchorLine == cursorLine && anchorColumn < cursorColumn);
        if (anchorFirst) {
            lowLine = anchorLine;
            lowColumn = anchorColumn;
        } else {
            highLine = anchorLine;
            highColumn = anchorColumn;
        }
    }
    *startLine = lowLine;
    *startColumn = lowColumn;
    if (endLine != nullptr)
        *endLine = highLine;
    if (endColumn != nullptr)
        *endColumn = highColumn;
}

// Measured in a first pass, copied in a second.
char* ViewText::getTextRange(uint64_t startLine, uint32_t startColumn, uint64_t endLine,
                             uint32_t endColumn)
{
    char* result = nullptr;
    size_t total = 0;
    // Columns count bytes, and every line but the last contributes its line-end characters: from
    // (0,1) to (1,1) over "ab\n" and "cd\n" gives "b\nc".
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            result = static_cast<char*>(allocMemory(total + 1));
        size_t at = 0;
        for (uint64_t line = startLine; line <= endLine; ++line) {
            const char* text = getLine(line);
            // The range stops at the first missing line.
            if (text == nullptr)
                break;
            size_t length = strlen(text);
            size_t from = line == startLine ? (startColumn < length ? startColumn : length) : 0;
            size_t to = line == endLine && endColumn < length ? endColumn : length;
            if (to > from) {
                if (pass == 1)
                    memcpy(result + at, text + from, to - from);
                at += to - from;
            }
            // Stops before the line counter would wrap when the end line is the largest value.
            if (line == UINT64_MAX)
                break;
        }
        total = at;
    }
    result[total] = '\0';
    return result;
}

char* ViewText::getSelectedText()
{
    // No selection, or an empty one, gives null.
    if (!selecting || (anchorLine == cursorLine && anchorColumn == cursorColumn))
        return nullptr;
    uint64_t startLine;
    uint32_t startColumn;
    uint64_t endLine;
    uint32_t endColumn;
    getSelectionBounds(&startLine, &startColumn, &endLine, &endColumn);
    return getTextRange(startLine, startColumn, endLine, endColumn);
}

bool ViewText::copySelection()
{
    char* text = getSelectedText();
    if (text == nullptr) {
        // Copying with nothing selected beeps and leaves the clipboard as it was.
        terminalBeep();
        return false;
    }
    setClipboard(text);
    free(text);
    return true;
}

void ViewText::handleEvent(Evenement* event)
{
    // Events other than keys go to the scroll object; keys are handled only with the focus.
    if (event->kind != Evenement::kKey) {
        ScrollObject::handleEvent(event);
        return;
    }
    if (!hasFocus())
        return;
    // The event is consumed only when the key was one the view handles.
    if (handleKey(event))
        event->consume();
}

void ViewText::selectAll()
{
    uint64_t count = getContentLines();
    if (!editable || count == 0)
        return;
    uint64_t last = count - 1;
    uint32_t end = lineLength(last);
    // A single empty line has nothing to select.
    if (last == 0 && end == 0)
        return;
    // The whole text already selected, in either direction, needs no change.
    if (selecting && ((anchorLine == 0 && anchorColumn == 0 && cursorLine == last && cursorColumn == end) ||
                      (cursorLine == 0 && cursorColumn == 0 && anchorLine == last && anchorColumn == end)))
        return;
    uint64_t formerLine = cursorLine;
    selecting = true;
    anchorLine = 0;
    anchorColumn = 0;
    setCursorPosition(last, end, 0);
    if (isPositionVisible(cursorLine, cursorColumn)) {
        if (isShown()) {
            // The lines from the top down to the lower of the former and new cursor lines are
            // drawn with the new highlight.
            drawLineRange(0, formerLine > cursorLine ? formerLine : cursorLine);
            showCursor();
        }
    } else {
        // Scrolling draws the whole content when the end is out of view.
        makePositionVisible(cursorLine, cursorColumn);
    }
}

// Every moving key computes its target first; the column keeps the cursor
// column, clamped to the target line. A key without a target is still
// consumed.
bool ViewText::handleKey(Evenement* event)
{
    int32_t key = event->getKey();
    uint64_t count = getContentLines();
    uint64_t last = count == 0 ? 0 : count - 1;
    uint64_t line = cursorLine;
    uint32_t column = cursorColumn;
    uint32_t page = shownLines();
    bool move = true;
    // Ctrl+A selects everything and is consumed whatever it changes.
    if (key == kKeyCtrlA) {
        selectAll();
        return true;
    }
    if (key == kKeyDown) {
        // At the last line there is no target; the stepped line is then not used.
        move = line < last;
        ++line;
    } else if (key == kKeyUp) {
        move = line > 0;
        --line;
    } else if (key == kKeyLeft) {
        // Left at column 0 goes to the end of the previous line, and Right at a line's end to the
        // start of the next.
        if (column > 0) {
            --column;
        } else if (line > 0) {
            --line;
            column = lineLength(line);
        } else {
            move = false;
        }
    } else if (key == kKeyRight) {
        if (column < lineLength(line)) {
            ++column;
        } else if (line < last) {
            ++line;
            column = 0;
        } else {
            move = false;
        }
    } else if (key == kKeyHome) {
        move = column != 0;
        column = 0;
    } else if (key == kKeyEnd) {
        uint32_t end = lineLength(line);
        move = column != end;
        column = end;
    } else if (key == kKeyPageDown) {
        if (count >= page && last - line > page)
            line += page;
        else if (line != last)
            line = last;
        else
            move = false;
    } else if (key == kKeyPageUp) {
        if (line >= page && page != 0 && line - page > 0)
            line -= page;
        else if (line != 0)
            line = 0;
        else
            move = false;
    } else {
        // Other keys are left unconsumed for the caller.
        return false;
    }
    if (move) {
        uint32_t length = lineLength(line);
        // The kept column is clamped to the target line: column 10 on a line of 3 becomes 3.
        moveTo(event, line, column < length ? column : length);
    }
    return true;
}

// A target out of view is reached with the shown flag cleared, so that the
// scrolls draw nothing, and the content is drawn once at the end.
void ViewText::moveTo(Evenement* event, uint64_t line, uint32_t column)
{
    bool drawAfter = false;
    if (!isPositionVisible(line, column) && isShown()) {
        clearFlags(kFlagShown);
        drawAfter = true;
    }
    // The selection is updated before the cursor moves, so Shift anchors at the old position.
    updateSelection(event);
    uint64_t formerLine = cursorLine;
    setCursorPosition(line, column, 0);
    makePositionVisible(cursorLine, cursorColumn);
    if (drawAfter) {
        drawContent();
    } else if (selecting && isShown()) {
        drawLineRange(formerLine, cursorLine);
        showCursor();
    }
}

void ViewText::handleContentMouse(Evenement* event)
{
    // Shift decides whether the press extends a selection or starts anew.
    updateSelection(event);
    T_MouseDrag drag = { 0, 0 };
    // The drag is followed while the left button stays pressed inside; when no event can be read,
    // the last one is consumed and the loop stops.
    while (isMouseEventInside(event, kMouseButtonLeft, false)) {
        followMouse(event, &drag);
        if (!readEvent(event)) {
            event->consume();
            break;
        }
    }
    // A click without a drag leaves an empty selection, which is dropped.
    if (anchorLine == cursorLine && anchorColumn == cursorColumn)
        selecting = false;
}

void ViewText::followMouse(Evenement* event, T_MouseDrag* drag)
{
    event->consume();
    int column = event->mouseColumn;
    int row = event->mouseLine;
    ZoneEcran area = getScreenZone();
    uint64_t first = firstShownLine();
    uint32_t lines = shownLines();
    uint64_t count = getContentLines();
    uint64_t last = count == 0 ? 0 : count - 1;
    // The row under the mouse gives the target line.
    uint64_t target = first + (uint64_t)(row - area.y1);
    // On the bottom row while dragging down, or the top row while dragging up, the target steps
    // one line further so that the view scrolls.
    if (target == cursorLine) {
        if (lines != 0 && row == area.y1 + (int)lines - 1 && drag->verticalDirection > 0)
            ++target;
        else if (row == area.y1 && drag->verticalDirection < 0 && target > 0)
            --target;
    }
    if (target > last)
        target = last;
    int rightEdge = area.x1 + (int)shownColumns() - 1;
    if (column > rightEdge)
        column = rightEdge;
    // The screen column gives a character index on the target line, stepped one further at the
    // side edges in the drag's direction.
    uint64_t index = charIndexAtColumn(getLine(target), true, column);
    if (column == rightEdge && drag->horizontalDirection > 0)
        ++index;
    else if (column == area.x1 && drag->horizontalDirection < 0 && index > 0)
        --index;
    // The index is clamped to the widest content column and then to the line's length.
    uint64_t widest = getContentColumns();
    if (widest != 0 && index > widest - 1)
        index = widest - 1;
    uint32_t length = lineLength(target);
    if (index > length)
        index = length;
    // The directions are kept for the next event, so a mouse held at an edge keeps scrolling that
    // way.
    if (target != cursorLine)
        drag->verticalDirection = target > cursorLine ? 1 : -1;
    if (index != cursorColumn)
        drag->horizontalDirection = index > cursorColumn ? 1 : -1;
    // An unchanged, visible position needs nothing.
    if (target == cursorLine && index == cursorColumn && isPositionVisible(target, (uint32_t)index))
        return;
    uint64_t formerLine = cursorLine;
    setCursorPosition(target, (uint32_t)index, event->mouseColumn);
    // The first move of a drag anchors at the new position; a view that is not editable keeps the
    // anchor but never selects.
    if (!selecting) {
        anchorLine = cursorLine;
        anchorColumn = cursorColumn;
        if (editable)
            selecting = true;
    }
    if (isPositionVisible(cursorLine, cursorColumn)) {
        if (isShown()) {
            drawLineRange(formerLine, cursorLine);
            showCursor();
        }
    } else {
        makePositionVisible(cursorLine, cursorColumn);
        // The pause paces scrolling while the mouse is held beyond the view.
        pacingClock()->sleepMilliseconds(kMouseRepeatPauseMilliseconds);
    }
}

bool ViewText::findText(const char* text, bool ignoreCase, bool fromStart, bool* cancelled)
{
    if (cancelled != nullptr)
        *cancelled = false;
    // An empty or null pattern beeps and finds nothing.
    if (text == nullptr || text[0] == '\0') {
        terminalBeep();
        return false;
    }
    endSelection();
    // Searching from the cursor starts at the end of the previous match, since a match leaves the
    // cursor there.
    uint64_t line = fromStart ? 0 : cursorLine;
    size_t column = fromStart ? 0 : cursorColumn;
    char* pattern = duplicateString(text);
    // Case is ignored by upper-casing both the pattern and each line's copy.
    if (ignoreCase)
        upperCase(pattern);
    size_t patternLength = strlen(pattern);
    uint64_t count = getContentLines();
    for (; line < count; ++line, column = 0) {
        const char* source = getLine(line);
        if (source == nullptr)
            break;
        size_t length = strlen(source);
        // Only the first line searched starts at the cursor column; the others start at 0.
        size_t from = column < length ? column : length;
        char* copy = duplicateString(source + from);
        if (ignoreCase)
            upperCase(copy);
        const char* found = strstr(copy, pattern);
        // Example: "cd" sought in "abcd" from column 1 is found at offset 1 of the copy "bcd", so
        // at is 2 and the cursor goes to 4.
        size_t at = found != nullptr ? from + (size_t)(found - copy) : 0;
        free(copy);
        if (found != nullptr) {
            free(pattern);
            if (editable) {
                selecting = true;
                anchorLine = line;
                anchorColumn = (uint32_t)at;
            }
            setCursorPosition(line, (uint32_t)(at + patternLength), 0);
            if (isPositionVisible(cursorLine, cursorColumn)) {
                // A match lies within one line, so only that line is redrawn.
                if (selecting)
                    drawLine(line);
                showCursor();
            } else {
                makePositionVisible(cursorLine, cursorColumn);
            }
            return true;
        }
        // When the caller passed cancelled, one event is read after each line without a match;
        // Escape stops the search and sets cancelled.
        if (cancelled != nullptr) {
            Evenement pending;
            if (readEvent(&pending) && pending.getKey() == kKeyEscape) {
                *cancelled = true;
                free(pattern);
                return false;
            }
        }
    }
    free(pattern);
    // Reaching the end without a match beeps.
    terminalBeep();
    return false;
}
