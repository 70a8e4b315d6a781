// ObjetEcran.h -- the base of everything shown on the full-screen
// interface: placement rectangle and sizes, margins, grow weights,
// alignment and state flags, parent and colour scheme, and the virtual
// operations of placement, focus, enabling, drawing and events.
#ifndef TARVELKIT_TUI_TOOLKIT_OBJET_ECRAN_H
#define TARVELKIT_TUI_TOOLKIT_OBJET_ECRAN_H

#include <cstdint>

#include "foundation/UserInterface.h"
#include "tui/screen/Evenement.h"
#include "tui/toolkit/CouleursEcran.h"

// Flag bits of an object.
enum T_ObjectFlag
{
    kFlagFocused = 0x01,
    kFlagShown = 0x02,
    kFlagEnabled = 0x04,          // may take the focus
    kFlagCentreHorizontally = 0x08,
    kFlagCentreVertically = 0x10,
    kFlagAlignRight = 0x20,       // when not centred horizontally
    kFlagAlignBottom = 0x40       // when not centred vertically
};

// Grow weights: 0 fixed, 1-253 proportional, and two one-way forms that
// count as 128 in the allowed direction.
enum T_GrowWeight
{
    kWeightFixed = 0,
    kWeightNormal = 128,
    kWeightNeverShrinks = 254,
    kWeightNeverGrows = 255
};

// Which child a container focuses when it takes the focus itself.
enum T_FocusEntry
{
    kFocusLastFocused = 0,        // else the first enabled one
    kFocusThisOnly = 1,
    kFocusLastEnabled = 2,
    kFocusFirstEnabled = 3
};

// A stored maximum that stands for the screen's current width or height.
const uint32_t kSizeOfScreen = 0x80000000u;

class ObjetEcran
{
public:
    // The object owns colours (null: its parent's scheme). A real rectangle
    // fixes the size; the empty {1, 1, 0, 0} leaves it to the widget.
    ObjetEcran(const ZoneEcran& zone, CouleursEcran* colours);
    virtual ~ObjetEcran();

    // The virtual operations, in the order every class keeps.
    virtual void placeHorizontally(int column, int width);
    virtual void placeVertically(int line, int height);
    virtual void resetPlacement();
    virtual uint32_t getMinWidth();
    virtual uint32_t getMinHeight();
    virtual uint32_t getMaxWidth();
    virtual uint32_t getMaxHeight();
    virtual uint32_t getPreferredWidth();
    virtual uint32_t getPreferredHeight();
    virtual void setParent(ObjetEcran* newParent);
    virtual bool hasFocus();
    virtual void takeFocus(int entry);
    virtual void loseFocus();
    virtual bool isEnabled();
    // The operations with an object argument find it anywhere below.
    virtual bool isChildEnabled(ObjetEcran* object);
    virtual bool giveFocusToChild(ObjetEcran* object, int entry);
    virtual bool removeFocusFromChild(ObjetEcran* object, bool keepOwnFocus);
    virtual ObjetEcran* getFocusedObject();
    virtual bool enableChild(ObjetEcran* object);
    virtual bool disableChild(ObjetEcran* object);
    virtual void enable();
    virtual void disable();
    virtual void setShown(bool shown);
    virtual void draw();
    virtual void hide();
    virtual void drawContent();
    virtual void handleEvent(Evenement* event);

    // Hides, places anew in the rectangle, and draws again when shown.
    void setZone(const ZoneEcran& newZone);
    const ZoneEcran& getZone() const { return zone; }
    // The rectangle on the screen: the zone moved by every parent's corner.
    ZoneEcran getScreenZone() const;
    int zoneWidth() const { return zone.x2 - zone.x1 + 1; }
    int zoneHeight() const { return zone.y2 - zone.y1 + 1; }

    void setMinWidth(uint32_t width);
    void setMinHeight(uint32_t height);
    // Return the screen's width or height.
    uint32_t setMaxWidth(uint32_t width);
    uint32_t setMaxHeight(uint32_t height);
    // Return the new preferred size.
    uint32_t setPreferredWidth(uint32_t width);
    uint32_t setPreferredHeight(uint32_t height);
    // The value between the stored minimum and the stored maximum.
    uint32_t clampWidth(uint32_t width);
    uint32_t clampHeight(uint32_t height);

    // The scheme in force: this object's, a parent's, or null for an
    // object that no one gave one; schemeInForce never gives null.
    CouleursEcran* getColours();
    const CouleursEcran& schemeInForce();

    ObjetEcran* getParent() const { return parent; }
    ObjetEcran* getFocusedLeaf();
    bool isOnFocusPath(ObjetEcran* object);
    // Draws; an object without the focus leaves a visible cursor where the
    // focused one put it.
    void redraw();
    // A mouse event inside the object with the button asked for (0: any);
    // a wrong button is consumed, and a key read during a drag is pushed
    // back for the next read.
    bool isMouseEventInside(Evenement* event, int32_t button, bool acceptDoubleClick);
    // The modal loop: focus, wait, handle, until the event is a command,
    // whose number it returns.
    int32_t runEventLoop();


    uint8_t getFlags() const { return flags; }
    bool isShown() const { return (flags & kFlagShown) != 0; }
    void setFlags(uint8_t bits) { flags |= bits; }
    void clearFlags(uint8_t bits) { flags &= (uint8_t)~bits; }
    uint8_t getHorizontalWeight() const { return horizontalWeight; }
    uint8_t getVerticalWeight() const { return verticalWeight; }
    void setGrowWeights(uint8_t horizontal, uint8_t vertical)
    {
        horizontalWeight = horizontal;
        verticalWeight = vertical;
    }
    uint8_t marginTop() const { return margins[0]; }
    uint8_t marginLeft() const { return margins[1]; }
    uint8_t marginBottom() const { return margins[2]; }
    uint8_t marginRight() const { return margins[3]; }
    void setMargins(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);

protected:
    ObjetEcran* parent;
    CouleursEcran* colours;
    ZoneEcran zone;
    uint32_t minWidth;
    uint32_t minHeight;
    uint32_t preferredWidth;
    uint32_t preferredHeight;
    uint32_t maxWidth;
    uint32_t maxHeight;
    uint8_t margins[4];           // top, left, bottom, right
    uint8_t horizontalWeight;
    uint8_t verticalWeight;
    uint8_t flags;

private:
    ObjetEcran(const ObjetEcran&) = delete;
    ObjetEcran& operator=(const ObjetEcran&) = delete;
};

#endif
