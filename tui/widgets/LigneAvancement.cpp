// LigneAvancement.cpp -- the progress bar.
#include "tui/widgets/LigneAvancement.h"

#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/ScreenPaint.h"
#include "foundation/ProgressArithmetic.h"

namespace {

// Draws the bar as background colours: full done cells, then one partial cell coloured by its
// quarters, then to-do cells. setTotal and draw repaint the whole bar. setDone repaints only from
// the last full cell drawn. drawnCells and drawnQuarter record what the screen shows, so a partial
// draw can skip when nothing visible changed.
const uint32_t kBarWidth = 50;

// Blank cells in the background of a scheme entry.
void paintCells(const CouleursEcran& scheme, T_ColourRole role, int column, int line, int count)
{
    // A count of zero or less paints nothing.
    if (count <= 0)
        return;
    int colour = (int)scheme.get(role);
    setColours(colour, colour);
    ZoneEcran cells = { column, line, column + count - 1, line };
    paintBlanks(cells);
}

}  // namespace

LigneAvancement::LigneAvancement(uint64_t givenTotal, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ObjetEcran(givenZone, givenColours), total(givenTotal), done(0), drawnCells(0), drawnQuarter(0)
{
    disable();
    static const ZoneEcran kEmpty = { 1, 1, 0, 0 };
    if (givenZone != kEmpty)
        return;
    setGrowWeights(kWeightFixed, kWeightFixed);
    clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    setFlags(kFlagCentreVertically);
    setPreferredWidth(kBarWidth);
    setPreferredHeight(1);
}

void LigneAvancement::setTotal(uint64_t newTotal)
{
    total = newTotal;
    done = 0;
    drawnCells = 0;
    drawnQuarter = 0;
    if (isShown())
        draw();
}

void LigneAvancement::setDone(uint64_t newDone)
{
    // A value that goes back, repeats or passes the total is ignored.
    if (newDone <= done || newDone > total)
        return;
    done = newDone;
    if (isShown())
        drawBar(false);
}

void LigneAvancement::draw()
{
    ObjetEcran::draw();
    drawBar(true);
}

void LigneAvancement::drawBar(bool full)
{
    ZoneEcran area = getScreenZone();
    uint32_t width = (uint32_t)(area.x2 - area.x1 + 1);
    // Quarters of a cell done.
    uint64_t quarters = progressShare(done, total, 4 * (uint64_t)width);
    // With 133 quarters: 33 full cells and one quarter of the 34th.
    uint32_t cells = (uint32_t)(quarters / 4);
    uint32_t quarter = (uint32_t)(quarters % 4);
    const CouleursEcran& scheme = schemeInForce();

    if (full) {
        paintCells(scheme, kColourProgressDone, area.x1, area.y1, (int)cells);
    } else {
        // Same full cells and the same quarters, or a zero quarter, leave the screen as it is.
        if (cells == drawnCells && (quarter == drawnQuarter || quarter == 0))
            return;
        // Also over the old partial cell. When the full cells moved, the
        // partial cell moved with them even if its quarters are the same.
        paintCells(scheme, kColourProgressDone, area.x1 + (int)drawnCells, area.y1, (int)(cells - drawnCells));
    }
    drawnCells = cells;

    static const T_ColourRole kQuarterRoles[] = { kColourProgressQuarter, kColourProgressHalf,
                                                  kColourProgressThreeQuarters };
    if (quarter != 0)
        paintCells(scheme, kQuarterRoles[quarter - 1], area.x1 + (int)cells, area.y1, 1);
    drawnQuarter = quarter;

    if (full) {
        // The to-do cells are painted only on a full draw, after the full cells and the partial
        // one.
        uint32_t used = cells + (quarter != 0 ? 1 : 0);
        paintCells(scheme, kColourProgressToDo, area.x1 + (int)used, area.y1, (int)(width - used));
    }
}
