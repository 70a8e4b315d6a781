// Bouton.cpp -- the push button.
#include "tui/widgets/Bouton.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ScreenPaint.h"

Bouton::Bouton(int32_t givenCommand, const char* givenLabel, bool givenHotKeyActive, int32_t givenHotKey,
               size_t givenHotLetter, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours), label(duplicateString(givenLabel)),
      hotLetter(givenHotLetter), command(givenCommand), hotKey(givenHotKey),
      hotKeyActive(givenHotKeyActive), pressed(false)
{
    setMargins(1, 1, 1, 1);
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // A zone equal to kEmpty means none was given, so the size comes from the label's display
    // width, or 0 for a null label.
    if (givenZone == kEmpty)
        sizeFromLabel(label != nullptr ? (uint32_t)stringDisplayWidth(label) : 0);
}

Bouton::~Bouton()
{
    // The label was copied with duplicateString in the constructor and is freed here.
    free(label);
}

// A button grows across but keeps its one line; the label fits with a cell
// on each side for the focus marks.
void Bouton::sizeFromLabel(uint32_t labelWidth)
{
    setMargins(1, 1, 1, 1);
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setGrowWeights(kWeightNormal, kWeightFixed);
    minHeight = preferredHeight = maxHeight = 1;
    // A label of 4 cells gives a minimum width of 4 and a preferred width of 6, one cell for each
    // focus mark; with no label the minimum is left alone and the preferred width is 2.
    if (labelWidth != 0) {
        setMinWidth(labelWidth);
        setPreferredWidth(labelWidth + 2);
    } else {
        setPreferredWidth(2);
    }
}

void Bouton::takeFocus(int entry)
{
    ObjetEcran::takeFocus(entry);
    // The background colour depends on focus, so the whole button is drawn again, but only while
    // it is shown.
    if (isShown())
        draw();
}

void Bouton::loseFocus()
{
    ObjetEcran::loseFocus();
    if (isShown())
        draw();
}

void Bouton::enable()
{
    ObjetEcran::enable();
    // Only the label's colour depends on the enabled state, so only the label is redrawn.
    if (isShown())
        drawLabel();
}

void Bouton::disable()
{
    ObjetEcran::disable();
    if (isShown())
        drawLabel();
}

void Bouton::draw()
{
    ObjetEcran::draw();
    // Without focus, a visible cursor belongs to another widget; its position is read before
    // painting and restored afterwards.
    bool keepCursor = !hasFocus() && getCursorShape() != kCursorHidden;
    int column;
    int line;
    getCursorPosition(&column, &line);
    const CouleursEcran& scheme = schemeInForce();
    setColours((int)scheme.get(kColourButtonLabel),
               (int)scheme.get(hasFocus() ? kColourButtonBackgroundFocused : kColourButtonBackground));
    ZoneEcran area = getScreenZone();
    paintBlanks(area);
    drawLabel();
    if (keepCursor) {
        suspendMouseInput();
        moveCursor(column, line);
        resumeMouseInput();
    }
}

// The label on the middle row, centred when it fits, with the focus marks
// in the outer columns and the hot letter in its own colour.
void Bouton::drawLabel()
{
    ZoneEcran area = getScreenZone();
    int width = area.x2 - area.x1 + 1;
    // This is the middle row: for y1 = 3 and y2 = 5 the label goes on row 4.
    int row = (area.y1 + area.y2) / 2;
    const CouleursEcran& scheme = schemeInForce();
    int background = (int)scheme.get(hasFocus() ? kColourButtonBackgroundFocused : kColourButtonBackground);
    int labelColour = (int)scheme.get(kColourButtonLabel);
    // The marks are drawn only with focus and only when the zone is at least two cells wider than
    // the label.
    if (hasFocus() && label != nullptr && width >= stringDisplayWidth(label) + 2) {
        setColours(labelColour, background);
        paintPiece(area.x1, row, ">", 1);
        paintPiece(area.x2, row, "<", 1);
    }
    if (label == nullptr)
        return;
    int labelWidth = stringDisplayWidth(label);
    // The label is centred when it fits: a 2-cell label in a 10-cell zone starts at x1 + 4, while
    // a label wider than the zone starts at x1 and is cut.
    int column = labelWidth <= width ? area.x1 + (width - labelWidth) / 2 : area.x1;
    size_t length = strlen(label);
    // Bytes of the label that fit from a column on.
    auto fitting = [&](const char* from, size_t count, int at) {
        size_t n = 0;
        int used = 0;
        // The count stops at the requested number of bytes, at the end of the label, or at the
        // first byte whose cell would pass x2.
        while (n < count && from[n] != '\0') {
            int cell = stringDisplayWidthN(from + n, 1);
            if (at + used + cell > area.x2 + 1)
                break;
            used += cell;
            ++n;
        }
        return n;
    };
    bool enabled = (flags & kFlagEnabled) != 0;
    // The hot letter gets its own colour only when the hot key is active, the index lies inside
    // the label, its offset is within the width and the button is enabled; otherwise the label is
    // painted in one colour.
    if (hotKeyActive && hotLetter < length && stringDisplayWidthN(label, hotLetter) < width && enabled) {
        int at = column;
        setColours(labelColour, background);
        paintPiece(at, row, label, fitting(label, hotLetter, at));
        // Each piece starts where the display width of the bytes before it ends.
        at += stringDisplayWidthN(label, hotLetter);
        setColours((int)scheme.get(kColourButtonHotLetter), background);
        paintPiece(at, row, label + hotLetter, fitting(label + hotLetter, 1, at));
        at += stringDisplayWidthN(label + hotLetter, 1);
        setColours(labelColour, background);
        paintPiece(at, row, label + hotLetter + 1, fitting(label + hotLetter + 1, length, at));
        return;
    }
    setColours(enabled ? labelColour : (int)scheme.get(kColourButtonLabelDisabled), background);
    paintPiece(column, row, label, fitting(label, length, column));
}

void Bouton::release()
{
    pressed = false;
    if (isShown())
        draw();
}

void Bouton::handleEvent(Evenement* event)
{
    if (event->kind == Evenement::kKey) {
        int32_t key = event->getKey();
        // The hot key works without focus but only while the button is enabled; Space and Enter
        // need focus.
        if (hotKeyActive && (flags & kFlagEnabled) != 0 && key == hotKey)
            event->setCommand(command);
        else if (hasFocus() && (key == kKeySpace || key == kKeyEnter))
            event->setCommand(command);
        return;
    }
    // Mouse events count only with focus and only inside the button's zone.
    if (event->kind != Evenement::kMouse || !hasFocus())
        return;
    int column;
    int line;
    event->getMousePosition(&column, &line);
    if (!getScreenZone().contains(column, line))
        return;
    // A counted click gives the command at once, without showing the button pressed.
    if (event->getClickCount() != 0) {
        event->setCommand(command);
        return;
    }
    if (event->getMouseButton() != kMouseButtonLeft) {
        // Events from other mouse buttons are consumed without a command.
        event->consume();
        return;
    }
    // A left press shows the button down, and trackPress then decides whether it ends in the
    // command.
    pressed = true;
    if (isShown())
        draw();
    trackPress(event);
}

// The press ends with the command when the button is let go over it (no
// more events, a double click, or any other kind of event), and without it
// when the pointer leaves or another button comes in.
void Bouton::trackPress(Evenement* event)
{
    for (;;) {
        if (!readEvent(event)) {
            // With no event left, the press counts as let go over the button.
            release();
            event->setCommand(command);
            return;
        }
        if (event->kind != Evenement::kMouse) {
            release();
            event->setCommand(command);
            return;
        }
        int column;
        int line;
        event->getMousePosition(&column, &line);
        if (!getScreenZone().contains(column, line)) {
            release();
            // The pointer has left the zone, so the press is cancelled and that event is pushed
            // back rather than handled here.
            event->pushBack();
            return;
        }
        if (event->getClickCount() != 0) {
            release();
            event->setCommand(command);
            return;
        }
        if (event->getMouseButton() != kMouseButtonLeft) {
            release();
            event->consume();
            return;
        }
    }
}
