// Texte.cpp -- the fixed text.
#include "tui/widgets/Texte.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/ScreenPaint.h"
#include "tui/toolkit/TextWrap.h"

Texte::Texte(const char* givenText, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours), text(duplicateString(givenText))
{
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setMargins(0, 0, 0, 0);
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    if (givenZone == kEmpty) {
        int width;
        int lines;
        measureText(text, &width, &lines);
        // A dialog as wide as the screen keeps a column round its content:
        // a wider line would be cut at the edge, so it wraps at its blanks.
        int widest = ::getScreenZone().x2 - 2;
        if (width > widest && widest > 0) {
            char* wrapped = wrapTextToWidth(text, widest);
            free(text);
            text = wrapped;
            measureText(text, &width, &lines);
            // A word wider than that stays whole on its line, cut there.
            if (width > widest)
                width = widest;
        }
        if (width != 0)
            minWidth = preferredWidth = (uint32_t)width;
        if (lines != 0)
            minHeight = preferredHeight = (uint32_t)lines;
    }
    minWidth = maxWidth = preferredWidth;
    minHeight = maxHeight = preferredHeight;
    setGrowWeights(kWeightFixed, kWeightFixed);
}

Texte::~Texte()
{
    free(text);
}

bool Texte::isEnabled()
{
    return false;
}

void Texte::redrawWhenShown()
{
    if (isShown())
        redraw();
}

void Texte::enable()
{
    ObjetEcran::enable();
    redrawWhenShown();
}

void Texte::disable()
{
    ObjetEcran::disable();
    redrawWhenShown();
}

void Texte::setText(const char* newText)
{
    if (newText == text)
        return;
    free(text);
    text = duplicateString(newText);
    redrawWhenShown();
}

// One line of the text per row, cut and padded to the width; the rows
// below the text are blank.
void Texte::draw()
{
    ObjetEcran::draw();
    ZoneEcran area = getScreenZone();
    const CouleursEcran& scheme = schemeInForce();
    bool enabled = (flags & kFlagEnabled) != 0;
    setColours((int)scheme.get(enabled ? kColourStaticText : kColourStaticTextDisabled),
               (int)scheme.get(enabled ? kColourStaticBackground : kColourStaticBackgroundDisabled));
    int width = area.x2 - area.x1 + 1;
    const char* line = text;
    for (int row = area.y1; row <= area.y2; ++row) {
        bool more = line != nullptr && *line != '\0';
        paintTextLine(area.x1, row, width, 0, more ? line : nullptr);
        if (!more)
            continue;
        const char* end = strchr(line, '\n');
        line = end != nullptr ? end + 1 : nullptr;
    }
}
