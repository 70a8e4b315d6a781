// ScrollObject.h -- a view onto a content of some lines and columns, with a
// vertical bar in its right column and a horizontal bar in its bottom line
// that hold the first shown line and column. Subclasses draw the content.
#ifndef TARVELKIT_TUI_WIDGETS_SCROLL_OBJECT_H
#define TARVELKIT_TUI_WIDGETS_SCROLL_OBJECT_H

#include <cstddef>
#include <cstdint>

#include "tui/widgets/HorizScrollBar.h"
#include "tui/widgets/VertScrollBar.h"

// When a bar shows.
enum T_ScrollBarMode
{
    kBarNever = 0,
    kBarWhenNeeded = 1,   // when there is something to scroll
    kBarAlways = 2
};

// Results of setContentSize.
enum T_ContentSizeResult
{
    kContentUnchanged = 0,
    kContentBarsChanged = 1,    // a bar came or went: the whole object was redrawn
    kContentScrolled = 2        // a scroll position moved: the content was redrawn
};

class ScrollObject : public ObjetEcran
{
public:
    ScrollObject(const ZoneEcran& zone, CouleursEcran* colours);
    ~ScrollObject() override;

    void placeHorizontally(int column, int width) override;
    void placeVertically(int line, int height) override;
    void resetPlacement() override;
    void setParent(ObjetEcran* newParent) override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;
    void setShown(bool shown) override;
    void draw() override;
    void hide() override;
    // Only marks the object shown; subclasses draw their content here.
    void drawContent() override;
    void handleEvent(Evenement* event) override;

    virtual void scrollVerticallyTo(uintptr_t line, bool redrawOwner);
    virtual void scrollHorizontallyTo(uintptr_t column, bool redrawOwner);
    // A mouse event inside the content; nothing here.
    virtual void handleContentMouse(Evenement* event);
    // The colour role of the content's background.
    virtual T_ColourRole getContentColour() = 0;

    // Called whenever the content changes; a T_ContentSizeResult.
    int setContentSize(uintptr_t lines, uintptr_t columns, bool redrawChanged);
    bool isVerticalBarShown();
    bool isHorizontalBarShown();
    void setVerticalBarMode(uint32_t mode);
    void setHorizontalBarMode(uint32_t mode);

    // Index of the character of a line shown under a screen column: 0 left
    // of the view or for a null text, the text's length right of it.
    size_t charIndexAtColumn(const char* text, bool stopAtLineEnd, int screenColumn);
    // Writes at the cursor the part of a line that shows from view column
    // on: a character across the left edge is cut, nothing is padded.
    // Returns the view column reached.
    uint32_t printShownPart(const char* text, uint32_t viewColumn);

    uintptr_t getContentLines() const { return contentLines; }
    uintptr_t getContentColumns() const { return contentColumns; }
    uintptr_t firstShownLine() const { return verticalBar.getPosition(); }
    uintptr_t firstShownColumn() const { return horizontalBar.getPosition(); }
    uint32_t shownLines() { return verticalBar.getPageSize(); }
    uint32_t shownColumns() { return horizontalBar.getPageSize(); }
    VertScrollBar& getVerticalBar() { return verticalBar; }
    HorizScrollBar& getHorizontalBar() { return horizontalBar; }

private:
    uintptr_t contentLines;
    uintptr_t contentColumns;
    VertScrollBar verticalBar;
    HorizScrollBar horizontalBar;
    uint32_t verticalMode;
    uint32_t horizontalMode;
};

#endif
