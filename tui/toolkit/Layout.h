// Layout.h -- how a group sizes and places its children. The plain layout
// leaves both to the group's own rules, or in overlay mode stacks every
// child on the group's whole area. Sizes are cached between resets.
#ifndef TARVELKIT_TUI_TOOLKIT_LAYOUT_H
#define TARVELKIT_TUI_TOOLKIT_LAYOUT_H

#include <cstdint>

class Groupe;

class Layout
{
public:
    explicit Layout(bool overlay);
    virtual ~Layout();

    // Drops the cached sizes; the mode bits stay.
    virtual void reset();
    virtual uint32_t computeMinWidth();
    virtual uint32_t computeMinHeight();
    virtual uint32_t computePreferredWidth();
    virtual uint32_t computePreferredHeight();
    virtual void placeChildrenHorizontally(int column, int width);
    virtual void placeChildrenVertically(int line, int height);

    // The cached sizes, computed on first use after a reset.
    uint32_t preferredWidth();
    uint32_t maximumWidth();
    uint32_t minimumWidth();
    uint32_t preferredHeight();
    uint32_t maximumHeight();
    uint32_t minimumHeight();
    // Places the group and its children on one axis, then resets.
    void placeHorizontally(int column, int width);
    void placeVertically(int line, int height);
    // The group owns the layout; the layout only points back.
    void attach(Groupe* owner);

protected:
    enum T_LayoutFlag
    {
        kValidMinWidth = 0x01,
        kValidMaxWidth = 0x02,
        kValidPreferredWidth = 0x04,
        kValidMinHeight = 0x08,
        kValidMaxHeight = 0x10,
        kValidPreferredHeight = 0x20,
        kOverlay = 0x40,
        kKeptByReset = 0x80
    };

    // The plain operations with the overlay bit set for the call: the
    // largest of the group's default and the children's sizes, and every
    // child across the group's whole width or height.
    uint32_t overlayMinWidth();
    uint32_t overlayMinHeight();
    uint32_t overlayPreferredWidth();
    uint32_t overlayPreferredHeight();
    void overlayPlaceHorizontally(int column, int width);
    void overlayPlaceVertically(int line, int height);
    // The plain operations with the overlay bit clear for the call.
    void plainPlaceHorizontally(int column, int width);
    void plainPlaceVertically(int line, int height);

    Groupe* group;
    uint32_t cachedMinWidth;
    uint32_t cachedMinHeight;
    uint32_t cachedMaxWidth;
    uint32_t cachedMaxHeight;
    uint32_t cachedPreferredWidth;
    uint32_t cachedPreferredHeight;
    uint8_t flags;

private:
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

#endif
