// Ligne.cpp -- the entry line: buffer, view, selection, keys and mouse.
#include "tui/widgets/Ligne.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/PacingClock.h"
#include "tui/screen/Clipboard.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ScreenPaint.h"

namespace {

// Keeps the text as a zero-terminated byte string in a lent or owned buffer, with byte indexes for
// the cursor, the selection anchor and the first shown byte. Most edits go through insertBytes and
// removeBytes; then scrollToCursor keeps the cursor in view and drawWhenShown repaints. The two
// outer columns hold the marks for text beyond the field, so only width minus two cells show text.
// Keys take an editable path, with selection and clipboard, or a read-only path that only moves
// the view. The mouse loop reads its own events while the left button is held.
const size_t kOwnBufferBytes = 16;

// The letter must be upper case: 'C' gives kKeyCtrlA + 2.
int32_t ctrlKey(char letter)
{
    return kKeyCtrlA + (letter - 'A');
}

}  // namespace

Ligne::Ligne(char* lent, size_t lentCapacity, int32_t givenCommand, bool editable,
             const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours)
{
    setUp(lent, lentCapacity, givenCommand, true, editable, givenZone);
}

Ligne::Ligne(char* lent, size_t lentCapacity, bool editable, const ZoneEcran& givenZone,
             CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours)
{
    setUp(lent, lentCapacity, 0, false, editable, givenZone);
}

Ligne::Ligne(int32_t givenCommand, bool editable, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours)
{
    // Without a lent buffer, setUp allocates kOwnBufferBytes, 16 bytes.
    setUp(nullptr, kOwnBufferBytes, givenCommand, true, editable, givenZone);
}

Ligne::Ligne(bool editable, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours)
{
    setUp(nullptr, kOwnBufferBytes, 0, false, editable, givenZone);
}

void Ligne::setUp(char* lent, size_t lentCapacity, int32_t givenCommand, bool hasCommand, bool editable,
                  const ZoneEcran& givenZone)
{
    cursor = firstShown = anchor = 0;
    command = givenCommand;
    lineFlags = (uint8_t)((editable ? kEditable : 0) | (hasCommand ? kHasCommand : 0));
    // A lent buffer too small for even the terminating zero is not used.
    if (lent != nullptr && lentCapacity != 0) {
        buffer = lent;
        capacity = lentCapacity;
        lineFlags |= kLentBuffer;
    } else {
        capacity = lentCapacity != 0 ? lentCapacity : kOwnBufferBytes;
        buffer = static_cast<char*>(allocMemory(capacity));
    }
    // This also empties a lent buffer, so its old content is lost.
    buffer[0] = '\0';
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // No rectangle given: one line high, at least 4 and preferably 16 cells wide.
    if (givenZone == kEmpty) {
        clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
        setGrowWeights(kWeightNormal, kWeightFixed);
        minHeight = preferredHeight = maxHeight = 1;
        setMinWidth(4);
        setPreferredWidth(16);
    }
}

Ligne::~Ligne()
{
    // Hidden while the buffer still exists.
    if (isShown())
        hide();
    // Only an owned buffer is freed; a lent one stays with the caller.
    if ((lineFlags & kLentBuffer) == 0)
        free(buffer);
}

size_t Ligne::length() const
{
    return strlen(buffer);
}

int Ligne::cellsTo(size_t index) const
{
    // An index at or before firstShown gives 0; with firstShown 3 and index 7 it is the width of
    // bytes 3 to 6.
    return index > firstShown ? stringDisplayWidthN(buffer + firstShown, index - firstShown) : 0;
}

int Ligne::shownCells() const
{
    int width = zoneWidth();
    // A width of 10 gives 8 text cells; a width of 2 or less gives none.
    return width > 2 ? width - 2 : 0;
}

// A lent buffer is never resized: the text moves to a buffer of the line's
// own, and the caller's keeps what it held.
void Ligne::growTo(size_t size)
{
    // The buffer never shrinks.
    if (size <= capacity)
        return;
    if ((lineFlags & kLentBuffer) != 0) {
        char* own = static_cast<char*>(allocMemory(size));
        // Copies the terminator too; the lent buffer keeps its content.
        memcpy(own, buffer, length() + 1);
        buffer = own;
        lineFlags &= (uint8_t)~kLentBuffer;
    } else {
        buffer = static_cast<char*>(reallocMemory(buffer, size));
    }
    capacity = size;
}

void Ligne::filterInput(char* text)
{
    // strcspn stops at the first CR, LF or terminator, so text without a line end is left whole.
    text[strcspn(text, "\r\n")] = '\0';
}

void Ligne::setText(const char* text)
{
    // setText(getText()) skips the copy and only resets the state.
    if (text != buffer) {
        // Null needs one byte, for the terminator.
        size_t size = text != nullptr ? strlen(text) + 1 : 1;
        growTo(size);
        if (text != nullptr)
            memcpy(buffer, text, size);
        else
            buffer[0] = '\0';
    }
    lineFlags &= (uint8_t)~(kModified | kSelecting);
    cursor = firstShown = anchor = 0;
    drawWhenShown();
}

void Ligne::setCommand(int32_t number)
{
    command = number;
    if (number != 0)
        lineFlags |= kHasCommand;
    else
        lineFlags &= (uint8_t)~kHasCommand;
}

// Both ends are written even when the result is false.
bool Ligne::getSelection(size_t* low, size_t* high) const
{
    *low = anchor < cursor ? anchor : cursor;
    *high = anchor < cursor ? cursor : anchor;
    return (lineFlags & kSelecting) != 0 && anchor != cursor;
}

void Ligne::copySelection()
{
    size_t low;
    size_t high;
    if (!getSelection(&low, &high))
        return;
    // One extra byte for the terminator; the selection is not empty here.
    char* text = static_cast<char*>(allocMemory(high - low + 1));
    memcpy(text, buffer + low, high - low);
    text[high - low] = '\0';
    setClipboard(text);
    free(text);
}

void Ligne::removeBytes(size_t at, size_t count)
{
    // Moves the tail and its terminator; "abcdef" with at 1 and count 2 moves the 4 bytes "def\0"
    // to index 1, giving "adef". at + count must not pass length().
    memmove(buffer + at, buffer + at + count, length() - at - count + 1);
}

bool Ligne::deleteSelection()
{
    size_t low;
    size_t high;
    if ((lineFlags & kEditable) == 0 || !getSelection(&low, &high))
        return false;
    removeBytes(low, high - low);
    // The cursor and the anchor both land on the start of the removed range.
    cursor = anchor = low;
    lineFlags &= (uint8_t)~kSelecting;
    lineFlags |= kModified;
    scrollToCursor();
    drawWhenShown();
    return true;
}

// Inserts at the cursor; room is the buffer size asked for when it is full.
void Ligne::insertBytes(const char* bytes, size_t count, size_t room)
{
    // used counts the terminator.
    size_t used = length() + 1;
    // With 16 bytes used, count 1 and capacity 16, the buffer grows to room.
    if (used + count > capacity)
        growTo(room > used + count ? room : used + count);
    // Moves the used - cursor bytes from the cursor on, terminator included, to make the gap.
    memmove(buffer + cursor + count, buffer + cursor, used - cursor);
    memcpy(buffer + cursor, bytes, count);
    // The caller sets kModified, scrolls and redraws.
    cursor += count;
}

void Ligne::paste()
{
    if ((lineFlags & kEditable) == 0)
        return;
    // A selection is replaced by the pasted text, and it is removed even when the clipboard is
    // empty.
    deleteSelection();
    if (!clipboardHasText())
        return;
    // Copied because filterInput cuts the text in place.
    char* text = duplicateString(clipboard.content);
    bool hadText = text[0] != '\0';
    filterInput(text);
    size_t count = strlen(text);
    if (count != 0) {
        insertBytes(text, count, length() + count + 1);
        lineFlags |= kModified;
        scrollToCursor();
        drawWhenShown();
    } else if (hadText) {
        terminalBeep();
    }
    free(text);
}

void Ligne::setCursor(size_t index)
{
    if (index > length())
        return;
    cursor = index;
    bool scrolled = scrollToCursor();
    // A view move or a visible selection needs a full redraw; otherwise only the terminal cursor
    // moves.
    if (scrolled || (lineFlags & kSelecting) != 0)
        drawWhenShown();
    else if (isShown())
        placeTerminalCursor();
}

// The cursor stays in view: when it leaves on the right, the view moves so
// that it stands in the field's last cell.
bool Ligne::scrollToCursor()
{
    size_t former = firstShown;
    int shown = shownCells();
    if (cursor < firstShown) {
        firstShown = cursor;
    } else if (cellsTo(cursor) + 1 > shown) {
        firstShown = cursor;
        // Walks back while each earlier byte fits strictly; with 8 shown cells, one-cell bytes and
        // cursor 20, it stops at firstShown 13, and cellsTo(20) = 7 puts the cursor in the last
        // cell.
        int free = shown;
        while (firstShown > 0) {
            int cell = stringDisplayWidthN(buffer + firstShown - 1, 1);
            if (cell >= free)
                break;
            free -= cell;
            --firstShown;
        }
    }
    return firstShown != former;
}

size_t Ligne::charIndexAtColumn(int column)
{
    ZoneEcran area = getScreenZone();
    size_t end = length();
    // A column on the left mark or before it gives 0; a column on the right mark or past it gives
    // the end.
    if (column <= area.x1)
        return 0;
    if (column >= area.x2)
        return end;
    // Returns the first byte whose cells pass target; with one-cell bytes, firstShown 5 and column
    // x1 + 3, target is 2 and the result is 7.
    int target = column - (area.x1 + 1);
    int cells = 0;
    for (size_t i = firstShown; i < end; ++i) {
        int cell = stringDisplayWidthN(buffer + i, 1);
        if (cells + cell > target)
            return i;
        cells += cell;
    }
    return end;
}

void Ligne::updateSelection(const Evenement* event)
{
    // A read-only line never selects by key.
    if ((lineFlags & kEditable) == 0)
        return;
    bool shift = event->isShiftPressed();
    // Without Shift a selection ends, and it is redrawn only if it was not empty; with Shift a new
    // one is anchored at the cursor before it moves.
    if ((lineFlags & kSelecting) != 0 && !shift) {
        lineFlags &= (uint8_t)~kSelecting;
        if (anchor != cursor)
            drawWhenShown();
    } else if ((lineFlags & kSelecting) == 0 && shift) {
        lineFlags |= kSelecting;
        anchor = cursor;
    }
}

void Ligne::placeTerminalCursor()
{
    ZoneEcran area = getScreenZone();
    suspendMouseInput();
    // One column past the left mark plus the cells up to the cursor.
    moveCursor(area.x1 + 1 + cellsTo(cursor), area.y1);
    resumeMouseInput();
}

void Ligne::showCursorShape()
{
    setCursorShape((lineFlags & kOverwrite) != 0 ? kCursorVeryVisible : kCursorNormal);
}

void Ligne::drawWhenShown()
{
    if (isShown())
        redraw();
}

void Ligne::takeFocus(int entry)
{
    ObjetEcran::takeFocus(entry);
    if (!isShown())
        return;
    if ((lineFlags & kEditable) != 0) {
        setForegroundColour((int)schemeInForce().get(kColourEntryText));
        placeTerminalCursor();
        showCursorShape();
    } else {
        // A read-only line shows the focus by the colours that draw swaps.
        draw();
    }
}

void Ligne::loseFocus()
{
    ObjetEcran::loseFocus();
    if ((lineFlags & kEditable) != 0 && isShown())
        setCursorShape(kCursorHidden);
    // Losing the focus drops the selection, and the redraw clears its colours.
    lineFlags &= (uint8_t)~kSelecting;
    if (isShown())
        draw();
}

void Ligne::enable()
{
    ObjetEcran::enable();
    drawWhenShown();
}

void Ligne::disable()
{
    ObjetEcran::disable();
    drawWhenShown();
}

void Ligne::hide()
{
    // The cursor shape is hidden only when this line showed it.
    if ((lineFlags & kEditable) != 0 && hasFocus() && isShown())
        setCursorShape(kCursorHidden);
    ObjetEcran::hide();
}

// The marks in the outer columns, the text between with the selection in
// its own colours, and the terminal cursor where the line's cursor is.
void Ligne::draw()
{
    ObjetEcran::draw();
    const CouleursEcran& scheme = schemeInForce();
    int text = (int)scheme.get(kColourEntryText);
    int background = (int)scheme.get(kColourEntryBackground);
    // Disabled: another background. Read-only and focused: text and background swap.
    if ((flags & kFlagEnabled) == 0) {
        background = (int)scheme.get(kColourEntryBackgroundDisabled);
    } else if ((lineFlags & kEditable) == 0 && hasFocus()) {
        int swapped = text;
        text = background;
        background = swapped;
    }
    ZoneEcran area = getScreenZone();
    setColours(text, background);
    // The whole field is blanked first, so no old cells remain.
    paintBlanks(area);
    int shown = shownCells();
    if (shown > 0) {
        size_t end = length();
        if (firstShown != 0) {
            setColours((int)scheme.get(kColourEntryBeyondSigns), background);
            suspendMouseInput();
            moveCursor(area.x1, area.y1);
            putSymbolChar(kSymbolArrowLeft);
            resumeMouseInput();
        }
        // The bytes from the first shown one that fit in the field.
        size_t last = firstShown;
        // With 8 shown cells, one-cell bytes, firstShown 13 and end 30, last becomes 21.
        while (last < end && cellsTo(last + 1) <= shown)
            ++last;
        size_t low;
        size_t high;
        // Without a selection, both ends sit at last, so the last two pieces are empty.
        if (!getSelection(&low, &high))
            low = high = last;
        // Clamps the selection into the range from firstShown to last, so each of the three pieces
        // lies inside the view.
        low = low < firstShown ? firstShown : low > last ? last : low;
        high = high < low ? low : high > last ? last : high;
        setColours(text, background);
        paintPiece(area.x1 + 1, area.y1, buffer + firstShown, low - firstShown);
        setColours((int)scheme.get(kColourEntrySelectionText), (int)scheme.get(kColourEntrySelectionBackground));
        paintPiece(area.x1 + 1 + cellsTo(low), area.y1, buffer + low, high - low);
        setColours(text, background);
        paintPiece(area.x1 + 1 + cellsTo(high), area.y1, buffer + high, last - high);
        // The right mark shows while text goes on past the field.
        if (cellsTo(end) > shown) {
            setColours((int)scheme.get(kColourEntryBeyondSigns), background);
            suspendMouseInput();
            moveCursor(area.x2, area.y1);
            putSymbolChar(kSymbolArrowRight);
            resumeMouseInput();
        }
    }
    setColours(text, background);
    placeTerminalCursor();
    if ((lineFlags & kEditable) != 0 && hasFocus())
        showCursorShape();
}

void Ligne::selectAll()
{
    anchor = 0;
    cursor = length();
    lineFlags |= kSelecting;
    scrollToCursor();
    drawWhenShown();
}

void Ligne::typeCharacter(unsigned char c)
{
    deleteSelection();
    lineFlags |= kModified;
    size_t end = length();
    // Overwrite replaces the byte under the cursor; at the end of the text it inserts.
    if ((lineFlags & kOverwrite) != 0 && cursor < end) {
        buffer[cursor] = (char)c;
        ++cursor;
    } else {
        char byte = (char)c;
        // room is double the capacity, so a full buffer grows from 16 to 32 bytes.
        insertBytes(&byte, 1, capacity * 2);
    }
    scrollToCursor();
    drawWhenShown();
}

// Returns true when the key was taken.
bool Ligne::handleEditKey(Evenement* event, int32_t key)
{
    size_t end = length();
    if (key == ctrlKey('A')) {
        size_t low;
        size_t high;
        bool all = getSelection(&low, &high) && low == 0 && high == end;
        // Ctrl+A on empty text, or with everything already selected, is left unconsumed.
        if (end == 0 || all)
            return false;
        selectAll();
        return true;
    }
    // Copy is taken even without a selection.
    if (key == ctrlKey('C') || key == kKeyCtrlInsert) {
        copySelection();
        return true;
    }
    if (key == ctrlKey('V')) {
        paste();
        return true;
    }
    if (key == ctrlKey('X')) {
        copySelection();
        deleteSelection();
        return true;
    }
    // The selection is updated before the move, so Shift extends it from the old cursor; a key at
    // a limit is still taken.
    if (key == kKeyLeft || key == kKeyRight || key == kKeyHome || key == kKeyEnd) {
        updateSelection(event);
        if (key == kKeyLeft && cursor > 0)
            setCursor(cursor - 1);
        else if (key == kKeyRight && cursor < end)
            setCursor(cursor + 1);
        else if (key == kKeyHome)
            setCursor(0);
        else if (key == kKeyEnd)
            setCursor(end);
        return true;
    }
    if (key == kKeyBackspace || key == kKeyDelete) {
        // Shift+Delete copies the selection before deleting it.
        if (key == kKeyDelete && event->isShiftPressed())
            copySelection();
        if (!deleteSelection()) {
            // at is used only when inside holds, so Backspace at 0 removes nothing.
            size_t at = key == kKeyBackspace ? cursor - 1 : cursor;
            bool inside = key == kKeyBackspace ? cursor > 0 : cursor < end;
            if (inside) {
                removeBytes(at, 1);
                cursor = at;
                lineFlags |= kModified;
                scrollToCursor();
                drawWhenShown();
            }
        }
        return true;
    }
    if (key == kKeyInsert) {
        if (event->isShiftPressed()) {
            paste();
        } else {
            // Insert toggles overwrite; the cursor shape changes only when the line is focused and
            // shown.
            lineFlags ^= kOverwrite;
            if (hasFocus() && isShown())
                showCursorShape();
        }
        return true;
    }
    // Keys 32 to 255 are typed as one byte.
    if (key >= 32 && key <= 255) {
        typeCharacter((unsigned char)key);
        return true;
    }
    return false;
}

bool Ligne::handleReadOnlyKey(int32_t key)
{
    size_t end = length();
    size_t shown = (size_t)shownCells();
    if (key == kKeyLeft) {
        // Left puts the cursor on the byte before the view, and scrollToCursor moves the view to
        // it.
        if (firstShown != 0)
            setCursor(firstShown - 1);
        return true;
    }
    if (key == kKeyRight || key == kKeyEnd) {
        // Right puts the cursor shownCells bytes past firstShown; End puts it on the last byte.
        // Either scrolls the view.
        if (firstShown + shown < end)
            setCursor(key == kKeyRight ? firstShown + shown : end - 1);
        return true;
    }
    if (key == kKeyHome) {
        setCursor(0);
        return true;
    }
    // These edit keys are consumed with no effect on a read-only line.
    return key == kKeyBackspace || key == kKeyDelete || key == kKeyInsert || key == kKeyCtrlInsert;
}

void Ligne::handleEvent(Evenement* event)
{
    // An unfocused line ignores every event, the mouse included.
    if (!hasFocus())
        return;
    if (event->kind == Evenement::kMouse) {
        handleMouse(event);
        return;
    }
    if (event->kind != Evenement::kKey)
        return;
    int32_t key = event->getKey();
    // Enter is never consumed; it sets the event's command only when the line has one.
    if (key == kKeyEnter) {
        if ((lineFlags & kHasCommand) != 0)
            event->setCommand(command);
        return;
    }
    bool taken = (lineFlags & kEditable) != 0 ? handleEditKey(event, key) : handleReadOnlyKey(key);
    if (taken)
        event->consume();
}

// One step of the cursor (read-only: of the view) with the mouse held on a
// mark, paced so that holding it scrolls at a readable speed.
void Ligne::stepWithMouse(bool right)
{
    size_t end = length();
    if ((lineFlags & kEditable) != 0) {
        if (!right && cursor > 0)
            setCursor(cursor - 1);
        else if (right && cursor < end)
            setCursor(cursor + 1);
    } else {
        size_t shown = (size_t)shownCells();
        if (!right && firstShown > 0)
            setCursor(firstShown - 1);
        else if (right && firstShown + shown < end)
            setCursor(firstShown + shown);
    }
    // The pause follows every step, even one that moved nothing.
    pacingClock()->sleepMilliseconds(kMouseRepeatPauseMilliseconds);
}

// A click places the cursor and a drag selects; the events of the held
// button are followed as they come, without waiting.
void Ligne::handleMouse(Evenement* event)
{
    int column;
    int line;
    event->getMousePosition(&column, &line);
    ZoneEcran area = getScreenZone();
    // A left button or any click count starts the loop.
    bool click = event->getMouseButton() == kMouseButtonLeft || event->getClickCount() != 0;
    if (!click || !area.contains(column, line))
        return;
    if ((lineFlags & kSelecting) != 0) {
        lineFlags &= (uint8_t)~kSelecting;
        if (anchor != cursor)
            drawWhenShown();
    }
    do {
        event->getMousePosition(&column, &line);
        // A multi-click on a non-empty editable line selects everything and ends the loop.
        if (event->getClickCount() != 0) {
            if ((lineFlags & kEditable) != 0 && length() != 0) {
                selectAll();
                event->consume();
                return;
            }
        } else if (event->getMouseButton() != kMouseButtonLeft) {
            // skipped
        } else if (column == area.x1) {
            stepWithMouse(false);
        } else if (column == area.x2) {
            stepWithMouse(true);
        } else if ((lineFlags & kEditable) != 0) {
            // The first drag position anchors the selection, and later ones extend it.
            setCursor(charIndexAtColumn(column));
            if ((lineFlags & kSelecting) == 0) {
                lineFlags |= kSelecting;
                anchor = cursor;
            }
        }
        // A failed read ends the loop with the event consumed.
        if (!readEvent(event)) {
            event->consume();
            return;
        }
    } while (isMouseEventInside(event, kMouseButtonLeft, true));
}
