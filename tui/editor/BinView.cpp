// BinView.cpp -- the hexadecimal view: building, windows, lines, cursor,
// twin highlight, keys, selection, clipboard and searching.
#include "tui/editor/BinView.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FatalStop.h"
#include "foundation/NumberText.h"
#include "tui/screen/Clipboard.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/MessageBoxes.h"

namespace {

const uint32_t kBytesPerLine = 16;
// Three columns per byte, two digits and a gap: 16 × 3 = 48.
const uint32_t kHexAreaColumns = 48;
// The 48 hex columns plus one character column for each of the 16 bytes.
const uint32_t kLineColumns = 64;    // hex and character areas

// A zone from (1,1) to (0,0) ends before it starts; buildBinView takes it as a request to pick the
// preferred width and height itself.
bool isAutomaticZone(const ZoneEcran& zone)
{
    return zone.x1 == 1 && zone.y1 == 1 && zone.x2 == 0 && zone.y2 == 0;
}

// Hex digits needed to print value, at least one: 0 gives 1, 255 gives 2, 256 gives 3.
uint8_t hexDigitCount(uint64_t value)
{
    uint8_t digits = 1;
    while (value >= 16) {
        value >>= 4;
        ++digits;
    }
    return digits;
}

// Returns -1 for any key that is no hex digit; typeByte refuses such keys in hexadecimal mode.
int hexDigitValue(int32_t key)
{
    if (key >= '0' && key <= '9')
        return key - '0';
    if (key >= 'A' && key <= 'F')
        return key - 'A' + 10;
    if (key >= 'a' && key <= 'f')
        return key - 'a' + 10;
    return -1;
}

}  // namespace

// As the constructor below, and Enter then carries command on the key event (see handleKey).
BinView::BinView(uint64_t addressRange, uint64_t size, const uint8_t* bytes, uint32_t command,
                 bool isEditable, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : BinView(addressRange, size, bytes, isEditable, givenZone, givenColours)
{
    enterCommand = command;
    setBinFlags(kBinEnterCommand);
}

// All window state starts empty; buildBinView then chooses between an in-memory copy and windows.
BinView::BinView(uint64_t addressRange, uint64_t size, const uint8_t* bytes, bool isEditable,
                 const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ViewText(isEditable, givenZone, givenColours), contentSize(size), windowPosition(0),
      lineBuffer(nullptr), lineBufferSize(0), windowLength(0), data(nullptr), windowCapacity(0),
      enterCommand(0), twinLine(0), twinColumn(0), savedCursorColumn(0), savedCursorLine(0),
      binFlags(0), hexStart(0), savedCursorShape(0), twinCharacter(' ')
{
    buildBinView(addressRange, bytes);
}

// The size serves as both address range and content size.
BinView::BinView(uint64_t size, const uint8_t* bytes, uint32_t command, bool isEditable,
                 const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : BinView(size, size, bytes, command, isEditable, givenZone, givenColours)
{
}

BinView::BinView(uint64_t size, const uint8_t* bytes, bool isEditable, const ZoneEcran& givenZone,
                 CouleursEcran* givenColours)
    : BinView(size, size, bytes, isEditable, givenZone, givenColours)
{
}

// data holds either the in-memory copy or the window buffer, whichever buildBinView or loadWindow
// set up.
BinView::~BinView()
{
    free(data);
    free(lineBuffer);
}

void BinView::buildBinView(uint64_t addressRange, const uint8_t* bytes)
{
    clearBinFlags(kBinInMemory);
    // An empty content counts as in memory with no buffer, so loadWindow never reads for it.
    if (contentSize == 0) {
        data = nullptr;
        windowLength = 0;
        setBinFlags(kBinInMemory);
    } else if (bytes != nullptr && addressRange != 0 && addressRange <= kLargestContent &&
               contentSize <= kLargestInMemory) {
        // The copy is one the view can do without: windows take over when
        // the C allocator refuses it.
        data = static_cast<uint8_t*>(malloc((size_t)contentSize));
        // When malloc fails the in-memory flag stays clear and the capacity below is computed for
        // windows instead.
        if (data != nullptr) {
            memcpy(data, bytes, (size_t)contentSize);
            windowCapacity = (uint32_t)contentSize;
            windowLength = contentSize;
            setBinFlags(kBinInMemory);
        }
    }
    uint64_t addresses = addressRange;
    // Past kLargestContent the address range must equal the content size; the content is then cut
    // to kLargestContent and one more address is counted for the lines.
    if (addressRange > kLargestContent) {
        if (addressRange != contentSize)
            unexpectedCall("void BinView::buildBinView(uint64_t, const uint8_t*)");
        contentSize = kLargestContent;
        addresses = kLargestContent + 1;
    }
    if ((binFlags & kBinInMemory) == 0) {
        ZoneEcran screen = ::getScreenZone();
        // Capacity is four times the screen's cells, rounded up to 16 bytes, then to whole blocks
        // and doubled: cells needing three blocks give six. Never less than two blocks, so a
        // search can cross a block boundary.
        uint64_t cells = 4ull * (uint64_t)(screen.x2 - screen.x1 + 1) * (uint64_t)(screen.y2 - screen.y1 + 1);
        cells = (cells + 15) / 16 * 16;
        windowCapacity = (uint32_t)(2 * kBlockBytes * ((cells + kBlockBytes - 1) / kBlockBytes));
        if (windowCapacity < 2 * kBlockBytes)
            windowCapacity = 2 * kBlockBytes;
    }
    // Address digits plus two columns for the ':' and a space: 300 bytes is 0x12C, three digits,
    // so hex starts at column 5.
    uint8_t start = (uint8_t)(hexDigitCount(contentSize) + 2);
    // The buffer is replaced only when the address grows wider or none exists, so a rebuild for a
    // smaller size keeps the larger buffer; its size covers the view's text with terminator and
    // whatever hexDumpLine needs.
    if (start > hexStart || lineBuffer == nullptr) {
        free(lineBuffer);
        size_t dumpSize = hexDumpLineSize(start - 2, kBytesPerLine);
        lineBufferSize = (size_t)start + kLineColumns + 1;
        if (lineBufferSize < dumpSize)
            lineBufferSize = dumpSize;
        lineBuffer = static_cast<char*>(allocMemory(lineBufferSize));
    }
    hexStart = start;
    // One line more than the full lines: 32 bytes give 3 lines, the last holding only the end
    // position after the final byte, where the cursor may rest.
    uint64_t lines = addresses / kBytesPerLine + 1;
    if (isAutomaticZone(zone)) {
        ZoneEcran screen = ::getScreenZone();
        uint64_t screenLines = (uint64_t)(screen.y2 - screen.y1 + 1);
        preferredWidth = (uint32_t)hexStart + kLineColumns + 1;
        // One extra line of height when the content fits the screen, else the whole screen height.
        preferredHeight = (uint32_t)(lines < screenLines ? lines + 1 : screenLines);
    }
    setContentSize((uintptr_t)lines, (uintptr_t)hexStart + kLineColumns, false);
    // The cursor starts on the first digit of byte 0.
    cursorLine = 0;
    cursorColumn = hexStart;
}

void BinView::setCharacterMode(bool on)
{
    if (on)
        setBinFlags(kBinCharacterMode);
    else
        clearBinFlags(kBinCharacterMode);
}

// True only when every byte of [offset, offset + count) is loaded; with no buffer none is. An
// in-memory content is one window at 0 of its full length.
bool BinView::isInWindow(uint64_t offset, uint64_t count) const
{
    return data != nullptr && offset >= windowPosition && offset - windowPosition + count <= windowLength;
}

// Takes ownership of error and frees it. The focus is dropped while the box shows and given back
// after; during reads and writes kBinBusy makes loseFocus and takeFocus count these nestings.
void BinView::showFailure(char* error)
{
    bool focused = hasFocus();
    if (focused)
        loseFocus();
    showErrorBox(error);
    if (focused)
        takeFocus(kFocusThisOnly);
    free(error);
}

void BinView::loadWindow(uint64_t offset)
{
    // A box shown while reading could lead back here; kBinBusy stops that, and an in-memory
    // content has nothing to load.
    if ((binFlags & (kBinBusy | kBinInMemory)) != 0)
        return;
    // Windows start on a block boundary: with blocks of B bytes, offset 2B + 10 gives 2B.
    uint64_t start = offset / kBlockBytes * kBlockBytes;
    if (start > contentSize)
        start = contentSize;
    if (data != nullptr && windowPosition == start && windowLength != 0)
        return;
    // Moving forward onto a block the clean window already holds keeps the
    // blocks from there on: a search or a page down reads each block once.
    // A modified window is written back and a failed one read again whole.
    uint64_t kept = 0;
    if (data != nullptr && (binFlags & (kBinModified | kBinReadFailed)) == 0 && start > windowPosition
        && start < windowPosition + windowLength) {
        // Example: a window at 0 holding four blocks, moved to block 2: the last two blocks slide
        // to the front and only two are read.
        kept = windowPosition + windowLength - start;
        memmove(data, data + (start - windowPosition), (size_t)kept);
    } else {
        // Any other move first writes back a modified window, since its buffer is about to be
        // overwritten.
        writeBackWindow(kWriteSwapOut);
        clearBinFlags(kBinModified);
    }
    // Allocated on the first load only; later windows reuse the buffer.
    if (data == nullptr)
        data = static_cast<uint8_t*>(allocMemory(windowCapacity));
    windowPosition = start;
    uint64_t left = contentSize - start;
    // Near the end the window holds less than its capacity.
    uint64_t length = left < windowCapacity ? left : windowCapacity;
    windowLength = kept;
    // Everything needed was kept: no read and no busy state.
    if (length == kept)
        return;
    // Set before the read so focus changes and loads caused by error boxes take the busy paths.
    setBinFlags(kBinBusy);
    memset(data + kept, 0, (size_t)(length - kept));
    // Only the part after the kept bytes is read, from its own content offset.
    char* error = internalUpdateContent(data + kept, start + kept, (size_t)(length - kept));
    // What cannot be read stays loaded as zeros; the window is never written back.
    if (error != nullptr) {
        setBinFlags(kBinReadFailed);
        showFailure(error);
    } else {
        clearBinFlags(kBinReadFailed);
    }
    clearBinFlags(kBinBusy);
    // Until the read ends windowLength covers only the kept bytes, so isInWindow does not report
    // the bytes being read.
    windowLength = length;
}

void BinView::writeBackWindow(T_WriteContentReason reason)
{
    // Nothing is written unless modified, never during another read or write, never from a window
    // whose read failed (it holds zeros), and never without data.
    if ((binFlags & kBinModified) == 0 || (binFlags & (kBinBusy | kBinReadFailed)) != 0 ||
        data == nullptr || windowLength == 0)
        return;
    // An in-memory content is never swapped out, so it is never written for that.
    if (reason == kWriteSwapOut && (binFlags & kBinInMemory) != 0)
        return;
    setBinFlags(kBinBusy);
    // The whole window goes back from its content offset, with the reason handed to the subclass.
    char* error = internalWriteContentBack(data, windowPosition, (size_t)windowLength, reason);
    // A failed write keeps the window modified: the next swap, save or close asks again.
    if (error != nullptr)
        showFailure(error);
    else
        clearBinFlags(kBinModified);
    clearBinFlags(kBinBusy);
}

char* BinView::internalUpdateContent(uint8_t*, uint64_t, size_t)
{
    // A content not held in memory must come from a subclass overriding this; the base class hands
    // the call to unexpectedCall.
    unexpectedCall("virtual char* BinView::internalUpdateContent(uint8_t*, uint64_t, size_t)");
}

char* BinView::internalWriteContentBack(const uint8_t*, uint64_t, size_t, T_WriteContentReason)
{
    // Writing back likewise needs a subclass override.
    unexpectedCall("virtual char* BinView::internalWriteContentBack(const uint8_t*, uint64_t, size_t, "
                   "BinView::T_WriteContentReason)");
}

void BinView::positionToCell(uint64_t offset, uint64_t* line, uint32_t* column)
{
    if (offset > contentSize)
        offset = contentSize;
    *line = offset / kBytesPerLine;
    *column = hexStart + 3 * (uint32_t)(offset % kBytesPerLine);
}

// Inverse of positionToCell: any of a byte's three columns maps to that byte, so column 16 with
// hexStart 5 gives (16 − 5) / 3 = 3. Columns outside the hex area give the line's first byte;
// results never pass contentSize.
uint64_t BinView::cellToPosition(uint64_t line, uint32_t column)
{
    if (line > contentSize / kBytesPerLine)
        return contentSize;
    uint64_t offset = kBytesPerLine * line;
    if (column >= hexStart && column < (uint32_t)hexStart + kHexAreaColumns)
        offset += (column - hexStart) / 3;
    return offset < contentSize ? offset : contentSize;
}

// Character-area column of the byte at the given hex column: with hexStart 5, column 14 is byte 3
// and gives 5 + 48 + 3 = 56.
uint32_t BinView::characterColumn(uint32_t hexColumn) const
{
    uint32_t index = hexColumn >= hexStart ? (hexColumn - hexStart) / 3 : 0;
    return (uint32_t)hexStart + kHexAreaColumns + index;
}

// The page is made from one window when it can be: the window goes on the
// block of the first shown line unless this line does not fit from there.
const char* BinView::getLine(uint64_t line)
{
    // Past the last line there is no text.
    if (line >= getContentLines())
        return nullptr;
    uint64_t offset = line > contentSize / kBytesPerLine ? contentSize : kBytesPerLine * line;
    // An empty content shows just address 0.
    if (contentSize == 0) {
        snprintf(lineBuffer, lineBufferSize, "0: ");
        return lineBuffer;
    }
    // The extra line at the end position, or any line past the data, shows blank address columns
    // only.
    if (offset >= contentSize) {
        snprintf(lineBuffer, lineBufferSize, "%*s", (int)hexStart, "");
        return lineBuffer;
    }
    uint64_t left = contentSize - offset;
    uint64_t count = left < kBytesPerLine ? left : kBytesPerLine;
    if (!isInWindow(offset, count)) {
        // First a window on the block of the first shown line is tried, so the whole page comes
        // from one load; otherwise the window goes on this line.
        uint64_t pageStart = (uint64_t)firstShownLine() * kBytesPerLine / kBlockBytes * kBlockBytes;
        if (offset >= pageStart && offset + count <= pageStart + windowCapacity)
            loadWindow(pageStart);
        if (!isInWindow(offset, count))
            loadWindow(offset);
    }
    size_t shown = 0;
    const uint8_t* bytes = nullptr;
    // If loading failed the line is printed with no bytes, or with those the window still holds.
    if (data != nullptr && offset >= windowPosition && offset < windowPosition + windowLength) {
        uint64_t inWindow = windowPosition + windowLength - offset;
        shown = (size_t)(inWindow < count ? inWindow : count);
        bytes = data + (offset - windowPosition);
    }
    // The address takes hexStart − 2 columns and is followed by ':'.
    hexDumpLine(hexStart - 2, ':', 0, offset, bytes, shown, kBytesPerLine, lineBuffer, lineBufferSize);
    return lineBuffer;
}

bool BinView::hasSelection() const
{
    // An anchor equal to the cursor is no selection.
    return selecting && (anchorLine != cursorLine || anchorColumn != cursorColumn);
}

void BinView::normalizeSelection()
{
    bool anchorFirst = anchorLine < cursorLine || (anchorLine == cursorLine && anchorColumn < cursorColumn);
    uint64_t* earlyLine = anchorFirst ? &anchorLine : &cursorLine;
    uint32_t* earlyColumn = anchorFirst ? &anchorColumn : &cursorColumn;
    uint64_t* lateLine = anchorFirst ? &cursorLine : &anchorLine;
    uint32_t* lateColumn = anchorFirst ? &cursorColumn : &anchorColumn;
    positionToCell(cellToPosition(*earlyLine, *earlyColumn), earlyLine, earlyColumn);
    uint32_t column = *lateColumn;
    uint64_t late = cellToPosition(*lateLine, column);
    if (column >= hexStart && (column - hexStart) % 3 != 0 && late < contentSize)
        ++late;
    positionToCell(late, lateLine, lateColumn);
}

// The line goes out in pieces cut at the selection's edges in both areas,
// each printed from the view column the previous piece reached.
void BinView::drawLine(uint64_t line)
{
    // Redrawing the twin's line paints over the twin, so its flags are cleared and showCursor
    // paints it again.
    if (line == twinLine)
        clearBinFlags(kBinTwinHexColours | kBinTwinCharColours);
    uint64_t first = firstShownLine();
    // Lines outside the view are not drawn.
    if (line < first || line - first >= shownLines())
        return;
    bool selected = hasSelection();
    if (selected)
        normalizeSelection();
    size_t ends[5];
    T_ColourRole roles[5];
    size_t length = 0;
    const char* source = getLine(line);
    if (source != nullptr)
        length = strlen(source);
    // By default every piece ends at the line's end: one background piece.
    for (int i = 0; i < 5; ++i) {
        ends[i] = length;
        roles[i] = kColourViewBackground;
    }
    if (selected) {
        uint64_t startLine;
        uint32_t startColumn;
        uint64_t endLine;
        uint32_t endColumn;
        getSelectionBounds(&startLine, &startColumn, &endLine, &endColumn);
        uint64_t from = cellToPosition(startLine, startColumn);
        uint64_t to = cellToPosition(endLine, endColumn);
        uint64_t lineStart = line * kBytesPerLine;
        uint64_t a = from > lineStart ? from - lineStart : 0;
        uint64_t b = to > lineStart ? to - lineStart : 0;
        if (a > kBytesPerLine)
            a = kBytesPerLine;
        if (b > kBytesPerLine)
            b = kBytesPerLine;
        if (b > a) {
            // Hex area from the first selected digit to the last one, then
            // the characters; the area where the user works takes the
            // first selection colour.
            size_t pieces[5] = { hexStart + 3 * (size_t)a, hexStart + 3 * (size_t)b - 1,
                                 hexStart + kHexAreaColumns + (size_t)a,
                                 hexStart + kHexAreaColumns + (size_t)b, length };
            // With a = 4, b = 16 and hexStart 5 the ends are 17, 52, 57, 69 and the line length,
            // each held to the length; the selected digits stop before the last byte's gap.
            for (int i = 0; i < 5; ++i)
                ends[i] = pieces[i] < length ? pieces[i] : length;
            roles[1] = isCharacterMode() ? kColourViewSecondSelection : kColourViewSelection;
            roles[3] = isCharacterMode() ? kColourViewSelection : kColourViewSecondSelection;
        }
    }
    printLinePieces(line, source, length, ends, roles, 5);
}

void BinView::setCursorPosition(uint64_t line, uint32_t column, int mouseColumn)
{
    // kBinMouse, set by handleEvent only during a mouse event, lets a click choose the mode by the
    // area hit.
    bool mouse = (binFlags & kBinMouse) != 0;
    uint32_t characterStart = (uint32_t)hexStart + kHexAreaColumns;
    // A column in the character area becomes the same byte's first hex digit, at most byte 15, and
    // turns character mode on unless a selection is being made.
    if (column >= characterStart) {
        uint32_t index = column - characterStart;
        if (index >= kBytesPerLine)
            index = kBytesPerLine - 1;
        column = hexStart + 3 * index;
        if (!selecting)
            setCharacterMode(true);
    } else {
        if (column < hexStart)
            column = hexStart;
        else if ((column - hexStart) % 3 == 2)
            column -= isCharacterMode() ? 2 : 1;
        if (mouse && !selecting)
            setCharacterMode(false);
    }
    // Character mode keeps the cursor on first digits only.
    if (isCharacterMode())
        column = hexStart + 3 * ((column - hexStart) / 3);
    uint64_t offset = cellToPosition(line, column);
    // At or past the end the cursor rests on the end position; a click there in the character area
    // still selects character mode. A mouseColumn of 0 means no click column is given.
    if (offset >= contentSize) {
        positionToCell(contentSize, &cursorLine, &cursorColumn);
        if (mouse && mouseColumn != 0) {
            ZoneEcran area = getScreenZone();
            uint64_t viewColumn = (uint64_t)(mouseColumn - area.x1) + firstShownColumn();
            if (viewColumn >= characterStart)
                setCharacterMode(true);
        }
        return;
    }
    cursorLine = offset / kBytesPerLine;
    cursorColumn = column;
}

void BinView::eraseTwin()
{
    // Nothing to do when no twin is drawn; the flags are cleared before the visibility checks, so
    // a twin out of view is not repainted later.
    if ((binFlags & (kBinTwinHexColours | kBinTwinCharColours)) == 0)
        return;
    clearBinFlags(kBinTwinHexColours | kBinTwinCharColours);
    if (!isShown())
        return;
    uint64_t first = firstShownLine();
    uint64_t firstColumn = firstShownColumn();
    // A twin scrolled out of view needs no repaint.
    if (twinLine < first || twinLine - first >= shownLines() || twinColumn < firstColumn ||
        twinColumn - firstColumn >= shownColumns())
        return;
    ZoneEcran area = getScreenZone();
    const CouleursEcran& scheme = schemeInForce();
    // Mouse input is held while the saved character is repainted in plain colours.
    suspendMouseInput();
    setColours((int)scheme.get(kColourViewText), (int)scheme.get(kColourViewBackground));
    moveCursor(area.x1 + (int)(twinColumn - firstColumn), area.y1 + (int)(twinLine - first));
    printScreen("%c", twinCharacter);
    resumeMouseInput();
}

void BinView::showCursor()
{
    // The twin is the cursor byte's cell in the character area, painted in a selection colour; it
    // shows only without a selection, while shown and focused, and with the cursor line in view.
    bool wanted = !hasSelection() && isShown() && hasFocus();
    uint64_t first = firstShownLine();
    uint32_t column = characterColumn(cursorColumn);
    uint64_t firstColumn = firstShownColumn();
    wanted = wanted && cursorLine >= first && cursorLine - first < shownLines();
    uint16_t mode = isCharacterMode() ? kBinTwinCharColours : kBinTwinHexColours;
    // drawnHere avoids repainting a twin already on the right cell in the right mode.
    bool drawnHere = (binFlags & mode) != 0 && twinLine == cursorLine && twinColumn == column;
    if (!wanted || !drawnHere)
        eraseTwin();
    if (wanted && !drawnHere) {
        const char* text = getLine(cursorLine);
        // The character under the twin is saved from the line text so eraseTwin can repaint it.
        twinCharacter = text != nullptr && column < strlen(text) ? text[column] : ' ';
        twinLine = cursorLine;
        twinColumn = column;
        setBinFlags(mode);
        // The flags are set even when the column is scrolled out of view; only the painting is
        // skipped.
        if (column >= firstColumn && column - firstColumn < shownColumns()) {
            ZoneEcran area = getScreenZone();
            const CouleursEcran& scheme = schemeInForce();
            // Character mode uses the first selection colour, hexadecimal mode the second, as
            // drawLine colours the selected characters.
            T_ColourRole role = isCharacterMode() ? kColourViewSelection : kColourViewSecondSelection;
            suspendMouseInput();
            setColours((int)scheme.get(kColourViewText), (int)scheme.get(role));
            moveCursor(area.x1 + (int)(column - firstColumn), area.y1 + (int)(cursorLine - first));
            printScreen("%c", twinCharacter);
            resumeMouseInput();
        }
    }
    ViewText::showCursor();
}

// Message boxes shown while a window is read or written take the focus
// away: the first loss keeps the mode and the terminal cursor, nested ones
// are counted, and the last return puts them back. The selection survives
// because only the scrolling part loses the focus.
void BinView::loseFocus()
{
    // Only while busy: the count lives in the kBinFocusLossMask bits of binFlags and stops at its
    // largest value.
    if ((binFlags & kBinBusy) != 0) {
        uint16_t count = (uint16_t)((binFlags & kBinFocusLossMask) / kBinFocusLossUnit);
        if (count == 0) {
            if (isCharacterMode())
                setBinFlags(kBinKeptCharacterMode);
            else
                clearBinFlags(kBinKeptCharacterMode);
            int column;
            int line;
            getCursorPosition(&column, &line);
            ZoneEcran area = getScreenZone();
            // The terminal cursor is kept relative to the view's zone, then hidden while the box
            // shows.
            savedCursorColumn = column - area.x1;
            savedCursorLine = line - area.y1;
            savedCursorShape = getCursorShape();
            setCursorShape(kCursorHidden);
        }
        if (count < kBinFocusLossMask / kBinFocusLossUnit)
            ++count;
        binFlags = (uint16_t)((binFlags & ~kBinFocusLossMask) | (count * kBinFocusLossUnit));
        ScrollObject::loseFocus();
        return;
    }
    // An ordinary loss erases the twin before the text view loses the focus.
    eraseTwin();
    ViewText::loseFocus();
}

void BinView::takeFocus(int entry)
{
    uint16_t count = (uint16_t)((binFlags & kBinFocusLossMask) / kBinFocusLossUnit);
    // Each return pays back one counted loss; only the last restores the mode, cursor position and
    // cursor shape, so nested boxes leave the view as the first one found it.
    if (count > 0) {
        --count;
        binFlags = (uint16_t)((binFlags & ~kBinFocusLossMask) | (count * kBinFocusLossUnit));
        ScrollObject::takeFocus(entry);
        if (count == 0) {
            setCharacterMode((binFlags & kBinKeptCharacterMode) != 0);
            ZoneEcran area = getScreenZone();
            moveCursor(area.x1 + savedCursorColumn, area.y1 + savedCursorLine);
            setCursorShape(savedCursorShape);
        }
        return;
    }
    // Outside a read or write, the view enters character mode only when the focus arrives as
    // kFocusLastEnabled.
    if ((binFlags & kBinBusy) == 0)
        setCharacterMode(entry == kFocusLastEnabled);
    ViewText::takeFocus(entry);
}

void BinView::gotoOffset(uint64_t offset)
{
    uint64_t line;
    uint32_t column;
    positionToCell(offset, &line, &column);
    gotoPosition(line, column);
}

uint64_t BinView::getCursorOffset()
{
    return cellToPosition(cursorLine, cursorColumn);
}

// Pointer into the window, valid until the next window load; null past the end or when the byte
// could not be loaded.
uint8_t* BinView::byteAt(uint64_t offset)
{
    if (offset >= contentSize)
        return nullptr;
    if (!isInWindow(offset, 1))
        loadWindow(offset);
    if (!isInWindow(offset, 1))
        return nullptr;
    return data + (offset - windowPosition);
}

void BinView::markModified()
{
    // A window whose read failed holds zeros and is never marked, so writeBackWindow never sends
    // those zeros back.
    if ((binFlags & kBinReadFailed) == 0)
        setBinFlags(kBinModified);
}

// Returns a malloc'd copy of [from, to) for the caller to free, or null with length 0 when the
// clamped range is empty, over kLargestInMemory, unallocatable or unloadable. The copy goes window
// by window, each byteAt loading the next; a modified window swapped out on the way is written
// back.
uint8_t* BinView::readBytes(uint64_t from, uint64_t to, size_t* length)
{
    *length = 0;
    if (from > contentSize)
        from = contentSize;
    if (to > contentSize)
        to = contentSize;
    if (to <= from || to - from > kLargestInMemory)
        return nullptr;
    size_t total = (size_t)(to - from);
    uint8_t* bytes = static_cast<uint8_t*>(malloc(total));
    if (bytes == nullptr)
        return nullptr;
    size_t done = 0;
    while (done < total) {
        uint64_t at = from + done;
        if (byteAt(at) == nullptr) {
            free(bytes);
            return nullptr;
        }
        uint64_t inWindow = windowPosition + windowLength - at;
        size_t part = (size_t)(inWindow < total - done ? inWindow : total - done);
        memcpy(bytes + done, data + (at - windowPosition), part);
        done += part;
    }
    *length = total;
    return bytes;
}

uint8_t* BinView::getSelectedBytes(size_t* length)
{
    *length = 0;
    if (!hasSelection())
        return nullptr;
    // Normalizing first makes both bounds byte starts, with the end exclusive.
    normalizeSelection();
    uint64_t startLine;
    uint32_t startColumn;
    uint64_t endLine;
    uint32_t endColumn;
    getSelectionBounds(&startLine, &startColumn, &endLine, &endColumn);
    return readBytes(cellToPosition(startLine, startColumn), cellToPosition(endLine, endColumn), length);
}

bool BinView::copySelection()
{
    size_t length;
    uint8_t* bytes = getSelectedBytes(&length);
    // Nothing selected or nothing readable: a beep only.
    if (bytes == nullptr) {
        terminalBeep();
        return false;
    }
    setClipboardBytes(bytes, length);
    free(bytes);
    return true;
}

// The view is hidden by its flag while windows are swapped (a question may
// show), and drawn once at the end.
void BinView::writeBytes(uint64_t offset, size_t length, const uint8_t* bytes, bool moveCursor)
{
    if (!editable)
        return;
    bool wasShown = isShown();
    if (wasShown)
        clearFlags(kFlagShown);
    size_t done = 0;
    // Writing stops at the content's end and never grows it: 5 bytes at offset 98 of 100 write 2
    // and leave the cursor at 100.
    while (done < length && offset + done < contentSize) {
        uint64_t at = offset + done;
        uint8_t* target = byteAt(at);
        // A window that cannot load ends the write early; done counts only the bytes copied.
        if (target == nullptr)
            break;
        uint64_t inWindow = windowPosition + windowLength - at;
        // Each step copies up to the end of the current window.
        size_t part = (size_t)(inWindow < length - done ? inWindow : length - done);
        memcpy(target, bytes + done, part);
        markModified();
        done += part;
    }
    // With moveCursor the selection is dropped and the cursor goes after the last byte written.
    if (moveCursor) {
        dropSelection();
        positionToCell(offset + done, &cursorLine, &cursorColumn);
    }
    if (wasShown) {
        setFlags(kFlagShown);
        drawContent();
        makePositionVisible(cursorLine, cursorColumn);
    }
}

void BinView::paste()
{
    if (!editable)
        return;
    if (!clipboardHasContent()) {
        terminalBeep();
        return;
    }
    // The clipboard's bytes overwrite the content from the cursor; nothing is inserted.
    writeBytes(getCursorOffset(), clipboard.length, reinterpret_cast<const uint8_t*>(clipboard.content), true);
}

// Each window is searched at every offset where the whole pattern fits;
// the next one starts at the first offset not tried, so a match across a
// block boundary is found (the window holds at least two blocks).
bool BinView::searchBytes(const uint8_t* bytes, size_t length, bool ignoreCase, bool fromStart, bool next,
                          bool* cancelled)
{
    if (cancelled != nullptr)
        *cancelled = false;
    // With next the search starts one byte past the cursor, so a repeated search skips the match
    // the cursor stands on.
    uint64_t start = fromStart ? 0 : getCursorOffset();
    if (next)
        ++start;
    if (bytes == nullptr || length == 0 || length > kLargestPattern) {
        terminalBeep();
        return false;
    }
    endSelection();
    uint8_t* pattern = static_cast<uint8_t*>(allocMemory(length));
    // With ignoreCase the pattern is uppercased once here; each content byte is uppercased as it
    // is compared.
    for (size_t i = 0; i < length; ++i)
        pattern[i] = ignoreCase ? (uint8_t)toupper(bytes[i]) : bytes[i];
    bool modifiedBefore = isModified();
    uint64_t windowBefore = windowPosition;
    uint64_t at = start;
    while (at < contentSize && contentSize - at >= length) {
        // The window must hold the whole pattern at the first offset tried.
        if (!isInWindow(at, length))
            loadWindow(at);
        // No window could be loaded here (busy or a failed load), so the search gives up.
        if (!isInWindow(at, length))
            break;
        uint64_t end = windowPosition + windowLength;
        // Every offset where the whole pattern still fits before the window's end is tried.
        for (uint64_t candidate = at; candidate + length <= end; ++candidate) {
            const uint8_t* here = data + (candidate - windowPosition);
            size_t i = 0;
            if (ignoreCase) {
                while (i < length && (uint8_t)toupper(here[i]) == pattern[i])
                    ++i;
            } else {
                // The first byte is looked for at memory speed: most of a
                // big file holds none.
                size_t left = (size_t)(end - length - candidate + 1);
                // left counts the candidate offsets still to try: end 100, length 4 and candidate
                // 90 give 7 (90 to 96). A first-byte hit that is no full match leaves i at 0 and
                // the loop resumes at the byte after it.
                const uint8_t* first = static_cast<const uint8_t*>(memchr(here, pattern[0], left));
                if (first == nullptr)
                    break;
                candidate += (uint64_t)(first - here);
                i = memcmp(first, pattern, length) == 0 ? length : 0;
            }
            if (i == length) {
                free(pattern);
                // A match moves the cursor to its first byte.
                gotoOffset(candidate);
                return true;
            }
        }
        // The next window starts at the first offset not yet tried: end 100 and length 4 give 97.
        at = end - length + 1;
        if (at >= contentSize || contentSize - at < length)
            break;
        // Escape is checked only between windows; a cancel leaves the cursor where the search
        // stopped.
        if (cancelled != nullptr) {
            Evenement pending;
            if (readEvent(&pending) && pending.getKey() == kKeyEscape) {
                *cancelled = true;
                terminalBeep();
                free(pattern);
                gotoOffset(at);
                return false;
            }
        }
    }
    free(pattern);
    // The content is redrawn only when the modified state changed while the window ended where it
    // began.
    if (isModified() != modifiedBefore && windowPosition == windowBefore && isShown())
        drawContent();
    terminalBeep();
    return false;
}

uint8_t* BinView::getContentData(uint64_t* length, bool includeWindow)
{
    // In memory the whole content is returned; otherwise only the current window, and only when
    // includeWindow is set. Null and 0 otherwise; the buffer stays owned by the view.
    if ((binFlags & kBinInMemory) != 0 || (includeWindow && data != nullptr && windowLength != 0)) {
        *length = windowLength;
        return data;
    }
    *length = 0;
    return nullptr;
}

void BinView::handleEvent(Evenement* event)
{
    if (event->kind == Evenement::kMouse) {
        // Hexadecimal mode first; the placement sets character mode again
        // for a click in the character area.
        setCharacterMode(false);
        // kBinMouse lets setCursorPosition choose the mode from the column clicked; it holds only
        // during this call.
        setBinFlags(kBinMouse);
        ViewText::handleEvent(event);
        clearBinFlags(kBinMouse);
        return;
    }
    // Keys reach the hex handling only while focused; other events go to the text view.
    if (event->kind != Evenement::kKey || !hasFocus()) {
        ViewText::handleEvent(event);
        return;
    }
    // The event is consumed only when handleKey reports it handled.
    if (handleKey(event))
        event->consume();
}

// Moves end as in the text view: a target out of view is reached with the
// shown flag cleared and the content drawn once.
void BinView::moveToCell(Evenement* event, uint64_t line, uint32_t column)
{
    // Same cell: no move and no selection update.
    if (line == cursorLine && column == cursorColumn)
        return;
    // In character mode the cursor is seen in the character area, so visibility is judged there.
    uint32_t shownColumn = isCharacterMode() ? characterColumn(column) : column;
    bool drawAfter = false;
    if (!isPositionVisible(line, shownColumn) && isShown()) {
        clearFlags(kFlagShown);
        drawAfter = true;
    }
    // updateSelection sees the event before the move, so Shift starts or extends the selection
    // from the old position.
    updateSelection(event);
    uint64_t formerLine = cursorLine;
    setCursorPosition(line, column, 0);
    makePositionVisible(cursorLine, isCharacterMode() ? characterColumn(cursorColumn) : cursorColumn);
    if (drawAfter) {
        setFlags(kFlagShown);
        drawContent();
    } else if (selecting && isShown()) {
        // A selection changes every line between the old and new cursor lines.
        drawLineRange(formerLine, cursorLine);
        showCursor();
    }
}

bool BinView::handleKey(Evenement* event)
{
    int32_t key = event->getKey();
    bool selectingNow = selecting || event->isShiftPressed();
    // The cursor is on the low digit of a byte.
    bool secondDigit = cursorColumn >= hexStart && (cursorColumn - hexStart) % 3 == 1;
    uint64_t offset = getCursorOffset();
    uint64_t line;
    uint32_t column;
    // Ctrl+C, written as its offset from kKeyCtrlA, or Ctrl+Insert copies; Ctrl+V or Shift+Insert
    // pastes.
    if (key == kKeyCtrlA + 'C' - 'A' || key == kKeyCtrlInsert) {
        copySelection();
        return true;
    }
    if (key == kKeyCtrlA + 'V' - 'A' || (key == kKeyInsert && event->isShiftPressed())) {
        paste();
        return true;
    }
    if (key == kKeyTab) {
        // Tab in character mode is left unhandled so the event can go on; otherwise it moves to
        // the character area on the same byte.
        if (isCharacterMode())
            return false;
        setCharacterMode(true);
        cursorColumn = hexStart + 3 * ((cursorColumn - hexStart) / 3);
        endSelection();
        makePositionVisible(cursorLine, characterColumn(cursorColumn));
        return true;
    }
    if (key == kKeyShiftTab) {
        // Shift+Tab mirrors Tab: only from character mode back to hexadecimal.
        if (!isCharacterMode())
            return false;
        setCharacterMode(false);
        endSelection();
        makePositionVisible(cursorLine, cursorColumn);
        return true;
    }
    if (key == kKeyEnter) {
        // Enter stays unconsumed; when a command was given it travels with the event.
        if ((binFlags & kBinEnterCommand) == 0)
            return false;
        event->setCommand((int32_t)enterCommand);
        return false;
    }
    if (key == kKeyLeft) {
        // Hexadecimal mode without selection steps digit by digit: low to high digit, or a high
        // digit to the previous byte's low digit. Selecting or in character mode, whole bytes.
        if (!isCharacterMode() && !selectingNow && secondDigit) {
            moveToCell(event, cursorLine, cursorColumn - 1);
        } else if (offset > 0) {
            positionToCell(offset - 1, &line, &column);
            if (!isCharacterMode() && !selectingNow)
                ++column;
            moveToCell(event, line, column);
        }
        return true;
    }
    if (key == kKeyRight) {
        // At the end position Right does nothing but is still consumed.
        if (offset >= contentSize)
            return true;
        if (!isCharacterMode() && !selectingNow && !secondDigit) {
            moveToCell(event, cursorLine, cursorColumn + 1);
        } else {
            positionToCell(offset + 1, &line, &column);
            moveToCell(event, line, column);
        }
        return true;
    }
    if (key == kKeyHome) {
        positionToCell(offset / kBytesPerLine * kBytesPerLine, &line, &column);
        moveToCell(event, line, column);
        return true;
    }
    if (key == kKeyEnd) {
        // Last byte of the line, held to the content's last byte: with 20 bytes and offset 17, 31
        // becomes 19.
        uint64_t last = offset / kBytesPerLine * kBytesPerLine + kBytesPerLine - 1;
        if (contentSize != 0 && last > contentSize - 1)
            last = contentSize - 1;
        positionToCell(contentSize == 0 ? 0 : last, &line, &column);
        moveToCell(event, line, column);
        return true;
    }
    // Keys 32 to 255 are typed over bytes before the end of an editable content.
    if (key >= 32 && key <= 255 && editable && offset < contentSize)
        return typeByte(event, key);
    ViewText::handleEvent(event);
    // Other keys go to the text view and count as handled if it consumed them.
    return event->kind == Evenement::kNone;
}

bool BinView::typeByte(Evenement* event, int32_t key)
{
    // Typing ends and drops any selection first.
    bool wasSelecting = hasSelection();
    endSelection();
    dropSelection();
    uint64_t offset = getCursorOffset();
    bool secondDigit = (cursorColumn - hexStart) % 3 == 1;
    int digit = hexDigitValue(key);
    // A non-hex key in hexadecimal mode writes nothing and counts as handled only if it dropped a
    // selection.
    if (!isCharacterMode() && digit < 0)
        return wasSelecting;
    uint8_t* byte = byteAt(offset);
    // An unloadable byte swallows the key.
    if (byte == nullptr)
        return true;
    if (isCharacterMode())
        *byte = (uint8_t)key;
    else if (secondDigit)
        *byte = (uint8_t)((*byte & 0xF0) | digit);
    else
        *byte = (uint8_t)((*byte & 0x0F) | (digit << 4));
    markModified();
    if (isShown())
        drawLine(cursorLine);
    uint64_t line;
    uint32_t column;
    // After a high digit the cursor goes to the low digit; after a low digit or a character, to
    // the next byte's start.
    if (!isCharacterMode() && !secondDigit) {
        line = cursorLine;
        column = cursorColumn + 1;
    } else {
        positionToCell(offset + 1, &line, &column);
    }
    Evenement plain = *event;
    // Modifiers are cleared so a Shift-typed character moves the cursor without starting a
    // selection.
    plain.modifiers = 0;
    moveToCell(&plain, line, column);
    showCursor();
    return true;
}
