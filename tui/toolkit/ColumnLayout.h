// ColumnLayout.h -- children stacked from top to bottom, each across the
// group's whole width.
#ifndef TARVELKIT_TUI_TOOLKIT_COLUMN_LAYOUT_H
#define TARVELKIT_TUI_TOOLKIT_COLUMN_LAYOUT_H

#include "tui/toolkit/Layout.h"

class ColumnLayout : public Layout
{
public:
    ColumnLayout() : Layout(false) {}

    uint32_t computeMinWidth() override;
    uint32_t computeMinHeight() override;
    uint32_t computePreferredWidth() override;
    uint32_t computePreferredHeight() override;
    void placeChildrenHorizontally(int column, int width) override;
    void placeChildrenVertically(int line, int height) override;
};

#endif
