// Fenetre.cpp -- the window: sizes from title and content, title line,
// saved background, key table.
#include "tui/toolkit/Fenetre.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ScreenPaint.h"

Fenetre::Fenetre(const char* givenTitle, ObjetEcran* givenContent, const ZoneEcran& givenZone,
                 CouleursEcran* givenColours)
    : GroupeContainer(givenContent, givenZone, givenColours), title(nullptr),
      savedBackground(nullptr), fixedSize(false)
{
    // Only the empty zone {1, 1, 0, 0} means size the window from its title and content. Any other
    // zone fixes the size, places the content once and skips the grow, centring and width setup
    // below.
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    fixedSize = givenZone != kEmpty;
    setMargins(1, 1, 1, 1);
    // The title is a copy owned by the window and released with free in the destructor. A null
    // title means an untitled window, and each use checks for it.
    title = duplicateString(givenTitle);
    if (fixedSize) {
        placeContentVertically();
        return;
    }
    setGrowWeights(kWeightNormal, kWeightNormal);
    setFlags(kFlagCentreHorizontally | kFlagCentreVertically);
    clearFlags(kFlagAlignRight | kFlagAlignBottom);
    if (title != nullptr) {
        // The title sets the width bounds. For example, a title of width 4 gives a minimum of 4
        // and a preferred width of 6, while an untitled window prefers 2.
        uint32_t width = (uint32_t)stringDisplayWidth(title);
        setMinWidth(width);
        setPreferredWidth(width + 2);
    } else {
        setPreferredWidth(2);
    }
}

Fenetre::~Fenetre()
{
    // Hiding comes before the buffer is dropped, so the saved cells are put back on the screen
    // while they still exist.
    if (isShown())
        hide();
    dropSavedBackground();
    free(title);
}

void Fenetre::dropSavedBackground()
{
    free(savedBackground);
    savedBackground = nullptr;
}

void Fenetre::setKeyCommand(int32_t command, int32_t key)
{
    // The table keeps one entry per key. A known key gets the new command, or is removed when the
    // command is 0; an unknown key is appended only for a nonzero command.
    for (size_t i = 0; i < keyTable.getSize(); ++i) {
        if (keyTable[i].key != key)
            continue;
        if (command != 0)
            keyTable[i].command = command;
        else
            keyTable.remove(i);
        return;
    }
    if (command != 0)
        keyTable.add(T_CommandeAssocieeATouche{ command, key });
}

bool Fenetre::findKeyCommand(int32_t key, int32_t* command) const
{
    for (size_t i = 0; i < keyTable.getSize(); ++i) {
        if (keyTable[i].key == key) {
            *command = keyTable[i].command;
            return true;
        }
    }
    return false;
}

void Fenetre::drawTitle(bool focused, bool enabled)
{
    if (title == nullptr)
        return;
    ZoneEcran area = getScreenZone();
    int width = area.x2 - area.x1 + 1;
    int titleWidth = stringDisplayWidth(title);
    // The title is centred. For example, width 20 and title width 6 give offset 7, and a title as
    // wide as the window or wider starts at offset 0.
    int offset = titleWidth < width ? (width - titleWidth) / 2 : 0;
    const CouleursEcran& scheme = schemeInForce();
    // An enabled title uses the window text when focused and the unfocused text otherwise, both on
    // the title background. A disabled title uses the window text on the disabled background.
    if (enabled)
        setColours((int)scheme.get(focused ? kColourWindowText : kColourTitleUnfocusedText),
                   (int)scheme.get(kColourTitleBackground));
    else
        setColours((int)scheme.get(kColourWindowText), (int)scheme.get(kColourTitleDisabledBackground));
    paintTextLine(area.x1, area.y1, width, offset, title);
}

// Placing the window anew: what it covered at its former place is of no
// use, and the next draw saves the new place.
void Fenetre::placeHorizontally(int column, int width)
{
    dropSavedBackground();
    GroupeContainer::placeHorizontally(column, width);
}

void Fenetre::placeVertically(int line, int height)
{
    dropSavedBackground();
    GroupeContainer::placeVertically(line, height);
}

uint32_t Fenetre::getMinWidth()
{
    if (fixedSize)
        return minWidth;
    // Content minimum plus its side margins, but never narrower than the title. For example,
    // content 10 with margins 1 and 1 gives 12, and a title of width 15 raises it to 15.
    uint32_t width = content != nullptr
                         ? content->getMinWidth() + content->marginLeft() + content->marginRight()
                         : minWidth;
    uint32_t titleWidth = title != nullptr ? (uint32_t)stringDisplayWidth(title) : 0;
    return width > titleWidth ? width : titleWidth;
}

uint32_t Fenetre::getMinHeight()
{
    if (fixedSize || content == nullptr)
        return minHeight;
    // Heights add titleLines() so the title row sits above the content's own height and margins.
    return content->getMinHeight() + content->marginTop() + content->marginBottom() + titleLines();
}

uint32_t Fenetre::getMaxWidth()
{
    if (fixedSize || content == nullptr)
        return ObjetEcran::getMaxWidth();
    return content->getMaxWidth() + content->marginLeft() + content->marginRight();
}

uint32_t Fenetre::getMaxHeight()
{
    if (fixedSize || content == nullptr)
        return ObjetEcran::getMaxHeight();
    return content->getMaxHeight() + content->marginTop() + content->marginBottom() + titleLines();
}

uint32_t Fenetre::getPreferredWidth()
{
    if (fixedSize || content == nullptr)
        return preferredWidth;
    uint32_t width = content->getPreferredWidth() + content->marginLeft() + content->marginRight();
    // The preferred width never falls below the window's own value, which the constructor set from
    // the title.
    return width > preferredWidth ? width : preferredWidth;
}

uint32_t Fenetre::getPreferredHeight()
{
    if (fixedSize || content == nullptr)
        return preferredHeight;
    uint32_t height = content->getPreferredHeight() + content->marginTop() + content->marginBottom() +
                      titleLines();
    return height > preferredHeight ? height : preferredHeight;
}

void Fenetre::takeFocus(int entry)
{
    if (isShown())
        drawTitle(true, (flags & kFlagEnabled) != 0);
    GroupeContainer::takeFocus(entry);
}

void Fenetre::loseFocus()
{
    if (isShown())
        drawTitle(false, (flags & kFlagEnabled) != 0);
    GroupeContainer::loseFocus();
}

// A titled window can take the focus without any enabled child.
bool Fenetre::isEnabled()
{
    // A titled window counts as enabled through its own flag alone, whatever its children are.
    if ((flags & kFlagEnabled) != 0 && title != nullptr)
        return true;
    return GroupeContainer::isEnabled();
}

void Fenetre::enable()
{
    // The title is drawn with enabled passed as true, so drawing before setting the flag gives the
    // same result.
    if (isShown())
        drawTitle(hasFocus(), true);
    setFlags(kFlagEnabled);
}

// Disabling takes the focus away first, which draws the title of an enabled
// window without the focus; the disabled title is drawn after it so that
// it is the one that stays.
void Fenetre::disable()
{
    GroupeContainer::disable();
    if (isShown())
        drawTitle(false, false);
}

void Fenetre::draw()
{
    ZoneEcran area = getScreenZone();
    // The background is saved only while the window is not yet shown. The buffer of width × height
    // × screenCellBytes() is allocated once and reused until placing drops it. Mouse input is
    // suspended around the screen read.
    if (!isShown()) {
        int width = area.x2 - area.x1 + 1;
        int height = area.y2 - area.y1 + 1;
        if (savedBackground == nullptr)
            savedBackground = allocMemory((size_t)width * (size_t)height * (size_t)screenCellBytes());
        suspendMouseInput();
        saveScreenRect(area.x1, area.y1, area.x2, area.y2, savedBackground);
        resumeMouseInput();
    }
    const CouleursEcran& scheme = schemeInForce();
    setColours((int)scheme.get(kColourWindowText), (int)scheme.get(kColourWindowBackground));
    ZoneEcran body = area;
    // Blanks cover only the area below the title rows, and the title is then drawn on its own
    // line.
    body.y1 += titleLines();
    paintBlanks(body);
    drawTitle(hasFocus(), (flags & kFlagEnabled) != 0);
    GroupeContainer::draw();
}

void Fenetre::hide()
{
    // The zone is read before the base class hides the window.
    ZoneEcran area = getScreenZone();
    GroupeContainer::hide();
    // The window puts back the saved cells when there are any. Otherwise it paints blanks in the
    // hidden-background colours.
    if (savedBackground != nullptr) {
        suspendMouseInput();
        restoreScreenRect(area.x1, area.y1, area.x2, area.y2, savedBackground);
        resumeMouseInput();
    } else {
        const CouleursEcran& scheme = schemeInForce();
        setColours((int)scheme.get(kColourWindowText), (int)scheme.get(kColourHiddenBackground));
        paintBlanks(area);
    }
}

// The content sees every key first; arrows and Tab that it leaves wrap the
// focus round inside the window; then the key table.
void Fenetre::handleEvent(Evenement* event)
{
    // Events that are not keys, or keys sent to a window without focus, go to the group unchanged.
    if (!hasFocus() || event->kind != Evenement::kKey) {
        GroupeContainer::handleEvent(event);
        return;
    }
    GroupeContainer::handleEvent(event);
    // The content used the key, either consuming it or turning it into a command, so nothing more
    // is done.
    if (event->kind != Evenement::kKey)
        return;
    int32_t key = event->getKey();
    // Forward keys the content left alone restart the focus at its first enabled child, and
    // backward keys at its last. Either way the key is consumed.
    if (key == kKeyTab || key == kKeyDown || key == kKeyRight) {
        if (content != nullptr)
            content->takeFocus(kFocusFirstEnabled);
        event->consume();
    } else if (key == kKeyUp || key == kKeyLeft || key == kKeyShiftTab) {
        if (content != nullptr)
            content->takeFocus(kFocusLastEnabled);
        event->consume();
    } else {
        int32_t command;
        // The key table is checked last. A match turns the key into a command event for the
        // handlers above.
        if (findKeyCommand(key, &command))
            event->setCommand(command);
    }
}

// Below the title line, the content within its margins when they fit.
void Fenetre::placeContentVertically()
{
    if (content == nullptr)
        return;
    int line;
    int height;
    placeInside(zoneHeight() - titleLines(), 1 + titleLines(), content->getMinHeight(),
                content->marginTop(), content->marginBottom(), &line, &height);
    content->placeVertically(line, height);
}
