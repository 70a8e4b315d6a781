// LineLayout.h -- children side by side from left to right, each over the
// group's whole height.
#ifndef TARVELKIT_TUI_TOOLKIT_LINE_LAYOUT_H
#define TARVELKIT_TUI_TOOLKIT_LINE_LAYOUT_H

#include "tui/toolkit/Layout.h"

class LineLayout : public Layout
{
public:
    LineLayout() : Layout(false) {}

    uint32_t computeMinWidth() override;
    uint32_t computeMinHeight() override;
    uint32_t computePreferredWidth() override;
    uint32_t computePreferredHeight() override;
    void placeChildrenHorizontally(int column, int width) override;
    void placeChildrenVertically(int line, int height) override;
};

#endif
