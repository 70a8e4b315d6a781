// Dialogue.cpp -- the dialog window and its button row.
#include "tui/widgets/Dialogue.h"

#include "tui/screen/ScreenBackEnd.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/GridLayout.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/widgets/Bouton.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// The standard buttons of the row in their order, Help apart since it goes
// after the own buttons.
struct T_MaskButton
{
    uint32_t bit;
    Bouton* (*make)();
};

const T_MaskButton kRowButtons[] = {
    { kMaskOk, makeOkButton },         { kMaskYes, makeYesButton },
    { kMaskNo, makeNoButton },         { kMaskAll, makeAllButton },
    { kMaskNone, makeNoneButton },     { kMaskCancel, makeCancelButton },
    { kMaskBack, makeBackButton },
};

}  // namespace

Dialogue::Dialogue(const char* title, size_t objectCount, ObjetEcran* const* objects, uint32_t buttonMask,
                   size_t ownButtonCount, Bouton* const* ownButtons, uint32_t defaultButton,
                   CouleursEcran* colours, const ZoneEcran& zone)
    : Dialogue(title, colours)
{
    buildDialogBody(objectCount, objects, buttonMask, ownButtonCount, ownButtons, defaultButton, zone);
}

Dialogue::Dialogue(const char* title, CouleursEcran* colours)
    : Fenetre(title, new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr), kNotPlaced, colours)
{
    setGrowWeights(kWeightFixed, kWeightFixed);
    setFlags(kFlagCentreHorizontally | kFlagCentreVertically);
}

Container* Dialogue::getColumn()
{
    return contentContainer();
}

void Dialogue::buildDialogBody(size_t objectCount, ObjetEcran* const* objects, uint32_t buttonMask,
                               size_t ownButtonCount, Bouton* const* ownButtons, uint32_t defaultButton,
                               const ZoneEcran& zone)
{
    Container* column = getColumn();
    for (size_t i = 0; i < objectCount; ++i)
        column->addChild(objects[i]);

    if ((buttonMask & kMaskStandardButtons) != 0 || ownButtonCount != 0) {
        InFenetreGroupe* row = new InFenetreGroupe(new GridLayout(0, 0, false, false, 1, 1), kNotPlaced, nullptr);
        row->setGrowWeights(kWeightNormal, kWeightFixed);
        row->setFlags(kFlagCentreHorizontally | kFlagCentreVertically);
        Bouton* focused = nullptr;
        for (const T_MaskButton& entry : kRowButtons) {
            if ((buttonMask & entry.bit) == 0)
                continue;
            Bouton* button = entry.make();
            row->addChild(button);
            if (defaultButton == entry.bit)
                focused = button;
        }
        if ((defaultButton & kDefaultOwnButton) != 0 && (defaultButton & ~kDefaultOwnButton) < ownButtonCount)
            focused = ownButtons[defaultButton & ~kDefaultOwnButton];
        for (size_t i = 0; i < ownButtonCount; ++i)
            row->addChild(ownButtons[i]);
        if ((buttonMask & kMaskHelp) != 0) {
            Bouton* help = makeHelpButton();
            row->addChild(help);
            if (defaultButton == kMaskHelp)
                focused = help;
        }
        column->addChild(row);
        // Focused now and released at once, the default button is the one
        // the column gives the focus back to when the dialog takes it.
        if (focused != nullptr) {
            bool wasFocused = hasFocus();
            column->giveFocusToChild(focused, kFocusThisOnly);
            if (wasFocused)
                column->loseFocus();
            else
                loseFocus();
        }
    }

    if (zone != kNotPlaced) {
        placeHorizontally(zone.x1, zone.x2 - zone.x1 + 1);
        placeVertically(zone.y1, zone.y2 - zone.y1 + 1);
    }
}

// A dialog may take the whole screen width (the screen's group of windows
// places its windows without margins), never more: what is wider then
// scrolls inside instead of losing the edge.
uint32_t Dialogue::getPreferredWidth()
{
    uint32_t width = Fenetre::getPreferredWidth();
    int widest = ::getScreenZone().x2;
    return widest > 0 && width > (uint32_t)widest ? (uint32_t)widest : width;
}

uint32_t Dialogue::getMinWidth() { return getPreferredWidth(); }
uint32_t Dialogue::getMinHeight() { return getPreferredHeight(); }
uint32_t Dialogue::getMaxWidth() { return getPreferredWidth(); }
uint32_t Dialogue::getMaxHeight() { return getPreferredHeight(); }
