// GridLayout.h -- children in equal cells, row by row: as many columns as
// fit, spare space spread by the group's alignment, an incomplete last row
// placed on its own.
#ifndef TARVELKIT_TUI_TOOLKIT_GRID_LAYOUT_H
#define TARVELKIT_TUI_TOOLKIT_GRID_LAYOUT_H

#include "tui/toolkit/Layout.h"

class GridLayout : public Layout
{
public:
    // minColumns applies only to a group with at least that many children;
    // 0 means none, and maxColumns 0 no limit. Stretched cells take the
    // spare space of their axis.
    GridLayout(uint32_t minColumns, uint32_t maxColumns, bool stretchHorizontally,
               bool stretchVertically, uint32_t columnGap, uint32_t rowGap);

    void reset() override;
    uint32_t computeMinWidth() override;
    uint32_t computeMinHeight() override;
    uint32_t computePreferredWidth() override;
    uint32_t computePreferredHeight() override;
    void placeChildrenHorizontally(int column, int width) override;
    void placeChildrenVertically(int line, int height) override;

    uint32_t getRows() const { return rows; }
    uint32_t getColumns() const { return columns; }

private:
    // The columns for n children, within the column counts.
    uint32_t columnsFor(uint32_t n);
    // Rows, columns and cell size for the space, unless already computed.
    void computeGrid(uint32_t width, uint32_t height);
    // Marks the grid as kept for the other axis's placement: the reset
    // that ends this placement is swallowed.
    void keepGrid();

    uint32_t minColumns;
    uint32_t maxColumns;
    uint32_t columnGap;
    uint32_t rowGap;
    uint32_t rows;
    uint32_t columns;
    uint32_t cellWidth;
    uint32_t cellHeight;
    bool computed;
    bool stretchHorizontally;
    bool stretchVertically;
    bool skipNextReset;
};

#endif
