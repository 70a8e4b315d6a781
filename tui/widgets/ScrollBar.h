// ScrollBar.h -- a scroll bar: a total of positions, the current one, and
// a thumb in the track between two arrow cells that shows where the
// position lies. The length of the bar along its axis is also the page.
#ifndef TARVELKIT_TUI_WIDGETS_SCROLL_BAR_H
#define TARVELKIT_TUI_WIDGETS_SCROLL_BAR_H

#include <cstdint>

#include "tui/toolkit/ObjetEcran.h"

// The largest total: keeps the 64-bit products of the thumb arithmetic
// below 2^64 for bars of up to 1024 cells. A 32-bit word never reaches it.
const uint64_t kScrollTotalCap = 0x3FF003FF003FF0ull;
// The longest bar.
const uint32_t kScrollBarLongest = 1024;

// The mouse tracking states of a press on the track.
enum T_ScrollTrackState
{
    kTrackIdle = 0,
    kTrackGrabbed = 1,
    kTrackDraggingBack = 2,
    kTrackDraggingForward = 3,
    kTrackPagingBack = 4,
    kTrackPagingForward = 5
};

class ScrollBar : public ObjetEcran
{
public:
    // The owner (may be null) is redrawn when the bar moves; a bar that
    // shares the owner's focus has the focus exactly when the owner has it.
    ScrollBar(ObjetEcran* owner, uintptr_t total, uintptr_t position, bool sharesOwnerFocus,
              const ZoneEcran& zone, CouleursEcran* colours);
    ~ScrollBar() override;

    bool hasFocus() override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    // Enabled and with something to scroll.
    bool isEnabled() override;
    void enable() override;
    void disable() override;
    void draw() override;
    void handleEvent(Evenement* event) override;

    // The length along the axis, at most 1024; the far edge moves.
    virtual void setBarLength(uint32_t length) = 0;
    virtual uint32_t getPageSize() = 0;
    // Puts the thumb where the position says, touching at most four cells.
    virtual void updateThumb();

    void setTotal(uintptr_t total);
    void setPosition(uintptr_t position, bool redrawOwner);
    uintptr_t getTotal() const { return total; }
    uintptr_t getPosition() const { return position; }
    uint32_t getThumbOffset() const { return thumbOffset; }

    // Computations on the bar; none moves it.
    uint32_t getThumbOffset(uintptr_t position);
    uintptr_t getPositionAtOffset(uint32_t offset);
    uintptr_t getFirstPositionAtOffset(uint32_t offset);
    uintptr_t getLastPositionAtOffset(uint32_t offset);
    uintptr_t getLineUpPosition();
    uintptr_t getLineDownPosition();
    uintptr_t getPageUpPosition();
    uintptr_t getPageDownPosition();
    // The position a press at offset in the track asks for; state carries
    // the press from one event to the next (T_ScrollTrackState).
    uintptr_t trackMouse(uint32_t offset, bool rightButton, int* state);

protected:
    // The preferred length of a bar built without a rectangle: room for
    // every position and the two arrows, as long as a bar can be.
    static uint32_t preferredLengthFor(uintptr_t total);
    // Whether an owner's rectangle is placed, so the bar can take its edge.
    static bool isPlaced(const ObjetEcran* object);

    // Screen cell of the bar at index along its axis (0: the first arrow).
    virtual void cellAt(uint32_t index, int* column, int* line) = 0;
    virtual uint32_t firstArrowSymbol() = 0;
    virtual uint32_t lastArrowSymbol() = 0;
    // The key that moves a line, or a page, back or forward.
    virtual int32_t lineBackKey() = 0;
    virtual int32_t lineForwardKey() = 0;
    virtual int32_t pageBackKey() = 0;
    virtual int32_t pageForwardKey() = 0;
    // Pointer's offset along the axis from the bar's first cell.
    virtual int pointerIndex(int column, int line) = 0;

    ObjetEcran* owner;

private:
    void useBarColours();
    void putAt(uint32_t index, const char* text);
    void putSymbolAt(uint32_t index, uint32_t symbol);
    void handleKey(Evenement* event);
    void handleMouse(Evenement* event);

    uintptr_t total;
    uintptr_t position;
    uint32_t thumbOffset;
    uint32_t drawnThumbOffset;
    bool sharesOwnerFocus;
    bool activeDrawn;
};

#endif
