// ScrollTexte.cpp -- the scrolling text.
#include "tui/widgets/ScrollTexte.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/screen/InputEvents.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/ScreenPaint.h"
#include "tui/widgets/KeptCursor.h"

namespace {

// The smallest width and height of a selectable text built with the empty zone.
const uint32_t kSmallestSelectable = 4;

}  // namespace

ScrollTexte::ScrollTexte(const char* givenText, bool isSelectable, const ZoneEcran& givenZone,
                         CouleursEcran* givenColours)
    : ScrollObject(givenZone, givenColours), text(duplicateString(givenText)),
      selectable(isSelectable)
{
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setMargins(0, 0, 0, 0);
    int width;
    int lines;
    measureText(text, &width, &lines);
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    // The zone {1,1,0,0} marks an unplaced object, and only then does the text's measure set the
    // sizes: "ab\ncde" measures 3 wide and 2 lines.
    bool sizedByText = givenZone == kEmpty;
    if (!selectable) {
        // A zero measure, from an empty or null text, keeps the preferred sizes already there.
        if (sizedByText && width != 0)
            minWidth = preferredWidth = (uint32_t)width;
        if (sizedByText && lines != 0)
            minHeight = preferredHeight = (uint32_t)lines;
        // A text that is not selectable is fixed at its preferred size with no bars, and returns
        // before setContentSize is reached.
        setVerticalBarMode(kBarNever);
        setHorizontalBarMode(kBarNever);
        minWidth = maxWidth = preferredWidth;
        minHeight = maxHeight = preferredHeight;
        setGrowWeights(kWeightFixed, kWeightFixed);
        return;
    }
    if (sizedByText) {
        minWidth = kSmallestSelectable;
        minHeight = kSmallestSelectable;
        if (width != 0)
            preferredWidth = (uint32_t)width + 1;
        if (lines != 0)
            preferredHeight = (uint32_t)lines + 1;
    }
    setContentSize((uintptr_t)lines, (uintptr_t)width, false);
}

ScrollTexte::~ScrollTexte()
{
    free(text);
}

bool ScrollTexte::isEnabled()
{
    // A text that is not selectable never counts as enabled, whatever its flag says.
    return selectable && (flags & kFlagEnabled) != 0;
}

void ScrollTexte::enable()
{
    ScrollObject::enable();
    // Drawn again only when shown, so that the colours follow the new state.
    if (isShown())
        redraw();
}

void ScrollTexte::disable()
{
    ScrollObject::disable();
    if (isShown())
        redraw();
}

T_ColourRole ScrollTexte::getContentColour()
{
    return kColourStaticBackground;
}

void ScrollTexte::setText(const char* newText)
{
    // Given its own pointer, freeing first would make the copy read freed memory.
    if (newText == text)
        return;
    free(text);
    text = duplicateString(newText);
    // Scrolling to the start without redrawing the owner lets the new text be drawn just once
    // below.
    scrollHorizontallyTo(0, false);
    scrollVerticallyTo(0, false);
    int width;
    int lines;
    measureText(text, &width, &lines);
    // When setContentSize returns another result it has already redrawn, so the content is drawn
    // here only when nothing changed.
    if (setContentSize((uintptr_t)lines, (uintptr_t)width, true) == kContentUnchanged && isShown())
        drawContent();
}

// The shown lines from the first shown column, padded to the view's width;
// the rows past the text are blank.
void ScrollTexte::drawContent()
{
    ScrollObject::drawContent();
    KeptCursor cursor(this);
    ZoneEcran area = getScreenZone();
    const CouleursEcran& scheme = schemeInForce();
    bool enabled = (flags & kFlagEnabled) != 0;
    uint32_t width = shownColumns();
    uint32_t height = shownLines();
    const char* line = text;
    // Skips firstShownLine lines by their newlines; a text with fewer lines leaves line null.
    for (uintptr_t skipped = 0; line != nullptr && skipped < firstShownLine(); ++skipped) {
        const char* end = strchr(line, '\n');
        line = end != nullptr ? end + 1 : nullptr;
    }
    suspendMouseInput();
    setColours((int)scheme.get(enabled ? kColourStaticText : kColourStaticTextDisabled),
               (int)scheme.get(kColourStaticBackground));
    for (uint32_t row = 0; row < height; ++row) {
        moveCursor(area.x1, area.y1 + (int)row);
        bool more = line != nullptr && *line != '\0';
        // The row is padded with blanks after the columns printed: with width 10 and 4 columns
        // reached, 6 blanks follow.
        uint32_t reached = more ? printShownPart(line, 0) : 0;
        if (reached < width)
            printScreen("%*s", (int)(width - reached), "");
        // Once the text runs out, line stays as it is, so every later row is blank too.
        if (!more)
            continue;
        const char* end = strchr(line, '\n');
        line = end != nullptr ? end + 1 : nullptr;
    }
    resumeMouseInput();
    cursor.restore();
}
