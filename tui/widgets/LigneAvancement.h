// LigneAvancement.h -- a progress bar: blank cells whose background fills
// from the left by quarters of a cell as the done count nears the total.
// It never takes the focus.
#ifndef TARVELKIT_TUI_WIDGETS_LIGNE_AVANCEMENT_H
#define TARVELKIT_TUI_WIDGETS_LIGNE_AVANCEMENT_H

#include <cstdint>

#include "tui/toolkit/ObjetEcran.h"

class LigneAvancement : public ObjetEcran
{
public:
    // Without a rectangle the bar is 50 cells by 1, fixed, centred
    // vertically.
    LigneAvancement(uint64_t total, const ZoneEcran& zone, CouleursEcran* colours);

    // Starts again from nothing done; drawn when shown.
    void setTotal(uint64_t newTotal);
    // Only forward and never past the total; the cells that changed are
    // drawn when shown.
    void setDone(uint64_t newDone);
    uint64_t getTotal() const { return total; }
    uint64_t getDone() const { return done; }

    void draw() override;

private:
    // Full: the whole bar. Otherwise only the newly filled cells and the
    // partial cell, and nothing when neither changed.
    void drawBar(bool full);

    // Byte counts, 64-bit in every build.
    uint64_t total;
    uint64_t done;
    // What the screen shows: full cells, then quarters (0-3) of the next.
    uint32_t drawnCells;
    uint32_t drawnQuarter;
};

#endif
