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


    bool isChecked() const { return checked; }
    bool isRadioButton() const { return groupHead != nullptr; }
    CaseACocher* getNext() const { return next; }
    void check();
    // A radio button stays checked unless another of its group is.
    void uncheck();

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
