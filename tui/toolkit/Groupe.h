// Groupe.h -- a container of several children: it keeps which child has
// the focus, moves the focus between the enabled ones, and places them
// through its layout (or its own default rules without one).
#ifndef TARVELKIT_TUI_TOOLKIT_GROUPE_H
#define TARVELKIT_TUI_TOOLKIT_GROUPE_H

#include "foundation/DeleteArray.h"
#include "tui/toolkit/Container.h"

class Layout;

class Groupe : public Container
{
public:
    // The index of no child.
    static constexpr long kNoChild = -1;

    // Owns the layout (null allowed) and every child added.
    Groupe(Layout* layout, const ZoneEcran& zone, CouleursEcran* colours);
    ~Groupe() override;

    Layout* getLayout() const { return layout; }

    void placeHorizontally(int column, int width) override;
    void placeVertically(int line, int height) override;
    void resetPlacement() override;
    uint32_t getMinWidth() override;
    uint32_t getMinHeight() override;
    uint32_t getMaxWidth() override;
    uint32_t getMaxHeight() override;
    uint32_t getPreferredWidth() override;
    uint32_t getPreferredHeight() override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    bool isEnabled() override;
    bool isChildEnabled(ObjetEcran* object) override;
    bool giveFocusToChild(ObjetEcran* object, int entry) override;
    bool removeFocusFromChild(ObjetEcran* object, bool keepOwnFocus) override;
    ObjetEcran* getFocusedObject() override;
    bool enableChild(ObjetEcran* object) override;
    bool disableChild(ObjetEcran* object) override;
    void enable() override;
    void disable() override;
    void setShown(bool shown) override;
    void draw() override;
    void hide() override;
    void handleEvent(Evenement* event) override;
    bool addChild(ObjetEcran* child) override;
    bool removeChild(ObjetEcran* child) override;
    ObjetEcran* getChild(size_t index) override;
    size_t getChildCount() override;

    // kNoChild when none, or when the index no longer names a child. A
    // derived group may answer with something of its own (a table: its
    // current row); the group's focus keeping always reads this answer.
    virtual long getCurrentIndex();
    virtual long getPreviousIndex();
    // The next (previous) enabled child after (before) the current one, or
    // from the first (last) child; false at the end, without wrapping.
    virtual bool focusNext(bool fromStart);
    virtual bool focusPrevious(bool fromEnd);
    // What the group does without a layout: the base object's rules.
    virtual uint32_t defaultMinWidth();
    virtual uint32_t defaultMinHeight();
    virtual uint32_t defaultMaxWidth();
    virtual uint32_t defaultMaxHeight();
    virtual uint32_t defaultPreferredWidth();
    virtual uint32_t defaultPreferredHeight();
    virtual void defaultPlaceHorizontally(int column, int width);
    virtual void defaultPlaceVertically(int line, int height);

protected:
    // The index of a child, or kNoChild.
    long indexOf(ObjetEcran* child) const;
    // The current child becomes the previous one and loses the focus.
    void dropCurrentChild();
    void resetLayout();

    DeleteArray<ObjetEcran> children;
    long currentIndex;
    long previousIndex;
    Layout* layout;
};

#endif
