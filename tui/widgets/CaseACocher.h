// CaseACocher.h -- a check box, or a radio button when boxes are linked
// into one group: then checking one unchecks the others.
#ifndef TARVELKIT_TUI_WIDGETS_CASE_A_COCHER_H
#define TARVELKIT_TUI_WIDGETS_CASE_A_COCHER_H

#include <cstdint>

#include "foundation/StringArray.h"
#include "tui/toolkit/Container.h"

class CaseACocher : public ObjetEcran
{
public:
    // The label is copied (null allowed). Linked to a box, the new box
    // heads a radio group over that box's chain and is the checked one.
    CaseACocher(const char* label, bool checked, CaseACocher* link, const ZoneEcran& zone,
                CouleursEcran* colours);
    ~CaseACocher() override;

    // Radio buttons for the labels in their order, the one at index
    // checked; appended to an existing group when one is given (exclusive
    // with it, placed apart). Returns the new chain's head, null without
    // labels. Weights of 0 fix that axis.
    static CaseACocher* createGroup(const StringArray& labels, long index, uint8_t horizontalWeight,
                                    uint8_t verticalWeight, uint8_t top, uint8_t left, uint8_t bottom,
                                    uint8_t right, CaseACocher* existing);

    bool isChecked() const { return checked; }
    bool isRadioButton() const { return groupHead != nullptr; }
    CaseACocher* getNext() const { return next; }
    void check();
    // A radio button stays checked unless another of its group is.
    void uncheck();
    // From the group's head (the box itself when plain), the first checked
    // box; -1 when none.
    long getCheckedIndex();
    // Checks the box index steps from the group's head; none past the end.
    void checkIndex(long index);
    // The boxes of this chain, or the box alone, into or out of a
    // container (which owns them while they are in it).
    void addToContainer(Container* container);
    void removeFromContainer(Container* container);

    void setParent(ObjetEcran* newParent) override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;
    void draw() override;
    void handleEvent(Evenement* event) override;

private:
    // The first box of the group, or this box alone.
    CaseACocher* firstOfGroup() { return groupHead != nullptr ? groupHead : this; }
    // The next box of the same chain, or null. Static: removing a chain
    // destroys the box it is asked from.
    static CaseACocher* nextInChain(CaseACocher* box);
    void toggle();
    void setGroupEnabled(bool enabled);
    void setEnabledFlag(bool enabled);
    void redrawWhenShown();

    char* label;
    bool checked;
    CaseACocher* next;
    CaseACocher* groupHead;
    CaseACocher* chainHead;
};

#endif
