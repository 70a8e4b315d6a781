// CaseACocher.cpp -- check boxes and radio groups.
#include "tui/widgets/CaseACocher.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ScreenPaint.h"

CaseACocher::CaseACocher(const char* givenLabel, bool givenChecked, CaseACocher* link,
                         const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours), label(duplicateString(givenLabel)), checked(givenChecked),
      next(nullptr), groupHead(nullptr), chainHead(nullptr)
{
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // Given kEmpty, the box sizes itself to one line; a label of 3 cells gives a width of 7, room
    // for the three-cell mark and a space, and with no label the minimum width is 3.
    if (givenZone == kEmpty) {
        clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
        setGrowWeights(kWeightNormal, kWeightFixed);
        minHeight = preferredHeight = maxHeight = 1;
        if (label != nullptr) {
            uint32_t width = (uint32_t)stringDisplayWidth(label) + 4;
            setMinWidth(width);
            setPreferredWidth(width);
        } else {
            setMinWidth(3);
        }
    }
    // A linked box starts a radio group: it becomes the head and the checked box, and every box
    // reached through next is pointed at it and unchecked.
    if (link == nullptr)
        return;
    next = link;
    groupHead = chainHead = this;
    checked = true;
    for (CaseACocher* box = link; box != nullptr; box = box->next) {
        box->groupHead = box->chainHead = this;
        box->checked = false;
    }
}

CaseACocher::~CaseACocher()
{
    free(label);
}

CaseACocher* CaseACocher::nextInChain(CaseACocher* box)
{
    CaseACocher* following = box->next;
    // Only a following box with the same chainHead belongs to the chain, so the walk stops where
    // another chain begins.
    return following != nullptr && following->chainHead == box->chainHead ? following : nullptr;
}

void CaseACocher::redrawWhenShown()
{
    if (isShown())
        redraw();
}

// Every other checked box of the group is unchecked: appending a chain to
// a group can leave two checked, and a radio group holds one.
void CaseACocher::check()
{
    // In a group, calling uncheck on another box finds this box already checked, so that other box
    // is cleared.
    checked = true;
    if (groupHead != nullptr)
        for (CaseACocher* box = groupHead; box != nullptr; box = box->next)
            if (box != this && box->checked)
                box->uncheck();
    redrawWhenShown();
}

void CaseACocher::uncheck()
{
    // A lone box simply clears; a box in a group clears only when another box is checked, so the
    // last checked radio stays checked.
    if (groupHead == nullptr) {
        checked = false;
    } else {
        for (CaseACocher* box = groupHead; box != nullptr; box = box->next) {
            if (box != this && box->checked) {
                checked = false;
                break;
            }
        }
    }
    redrawWhenShown();
}

void CaseACocher::setParent(ObjetEcran* newParent)
{
    // A box in a chain moves every box of its chain, starting from the head, to the new parent;
    // the qualified call goes straight to ObjetEcran and does not re-enter this override.
    if (chainHead == nullptr) {
        ObjetEcran::setParent(newParent);
        return;
    }
    for (CaseACocher* box = chainHead; box != nullptr; box = nextInChain(box))
        box->ObjetEcran::setParent(newParent);
}

void CaseACocher::takeFocus(int entry)
{
    ObjetEcran::takeFocus(entry);
    if (isShown())
        draw();
}

void CaseACocher::loseFocus()
{
    ObjetEcran::loseFocus();
    if (isShown())
        draw();
}

void CaseACocher::enable()
{
    setGroupEnabled(true);
}

void CaseACocher::disable()
{
    setGroupEnabled(false);
}

// A radio group is enabled or disabled as a whole, this box last.
void CaseACocher::setGroupEnabled(bool enabled)
{
    // Without a group the loop does nothing and only this box changes.
    for (CaseACocher* box = groupHead; box != nullptr; box = box->next)
        if (box != this)
            box->setEnabledFlag(enabled);
    setEnabledFlag(enabled);
}

void CaseACocher::setEnabledFlag(bool enabled)
{
    if (enabled)
        ObjetEcran::enable();
    else
        ObjetEcran::disable();
    // Each box redraws itself, while shown, as its own flag changes.
    redrawWhenShown();
}

void CaseACocher::draw()
{
    ObjetEcran::draw();
    bool radio = groupHead != nullptr;
    // A checked radio box shows (O) and a checked check box shows [X]; an unchecked box of either
    // kind leaves the middle cell blank.
    char mark = !checked ? ' ' : radio ? 'O' : 'X';
    char text[16];
    formatString(text, sizeof(text), "%c%c%c", radio ? '(' : '[', mark, radio ? ')' : ']');
    // With a label the shown text is the mark, a space and the label, as in "[X] Save"; it is
    // freed below, and a null label shows only the mark.
    char* shown = label != nullptr ? formatAllocated("%s %s", text, label) : nullptr;
    const CouleursEcran& scheme = schemeInForce();
    // A disabled box takes the disabled colour even when it has focus.
    T_ColourRole role = (flags & kFlagEnabled) == 0 ? kColourCheckBoxTextDisabled
                        : hasFocus()               ? kColourCheckBoxTextFocused
                                                   : kColourCheckBoxText;
    setColours((int)scheme.get(role), (int)scheme.get(kColourCheckBoxBackground));
    ZoneEcran area = getScreenZone();
    paintBlanks(area);
    paintTextLine(area.x1, area.y1, area.x2 - area.x1 + 1, 0, shown != nullptr ? shown : text);
    free(shown);
}

void CaseACocher::toggle()
{
    if (groupHead == nullptr) {
        // A check box flips; a radio box only checks, so toggling a radio that is already checked
        // does nothing.
        if (checked)
            uncheck();
        else
            check();
    } else if (!checked) {
        check();
    }
}

// A click (or a double click) toggles; the events of the same held click
// that follow are taken here, and the first other one ends it.
void CaseACocher::handleEvent(Evenement* event)
{
    // Without focus, neither keys nor clicks reach the box.
    if (!hasFocus())
        return;
    if (event->kind == Evenement::kKey) {
        if (event->getKey() == kKeySpace) {
            toggle();
            event->consume();
        }
        return;
    }
    if (event->kind != Evenement::kMouse)
        return;
    int column;
    int line;
    event->getMousePosition(&column, &line);
    // A left-button event or any counted click inside the zone toggles the box.
    bool click = event->getMouseButton() == kMouseButtonLeft || event->getClickCount() != 0;
    if (!click || !getScreenZone().contains(column, line))
        return;
    toggle();
    for (;;) {
        // With no event left, the last one read is consumed and handling ends.
        if (!readEvent(event)) {
            event->consume();
            return;
        }
        // The first event that isMouseEventInside rejects for the left button stays in event for
        // the caller.
        if (!isMouseEventInside(event, kMouseButtonLeft, true))
            return;
    }
}
