// Dialogue.h -- a window whose content is a column of objects above a
// centred row of buttons: the standard buttons of a mask, the caller's own
// buttons, and Help last. Its size is its preferred size, and placed in the
// whole screen it is centred.
#ifndef TARVELKIT_TUI_WIDGETS_DIALOGUE_H
#define TARVELKIT_TUI_WIDGETS_DIALOGUE_H

#include <cstddef>
#include <cstdint>

#include "tui/toolkit/Fenetre.h"
#include "tui/widgets/StandardButtons.h"

class Bouton;

class Dialogue : public Fenetre
{
public:
    // The title is copied; the objects, own buttons and colours are owned by
    // the dialog (the two arrays stay the caller's). The default button is
    // 0, one standard bit of the mask, or kDefaultOwnButton + an index of
    // the own buttons.
    Dialogue(const char* title, size_t objectCount, ObjetEcran* const* objects, uint32_t buttonMask,
             size_t ownButtonCount, Bouton* const* ownButtons, uint32_t defaultButton,
             CouleursEcran* colours, const ZoneEcran& zone);
    // The window and its empty column; the derived dialog builds the body.
    Dialogue(const char* title, CouleursEcran* colours);

    // Adds the objects and the button row to the column, makes the default
    // button the one focused when the dialog takes the focus, and places
    // the dialog in the rectangle unless it is the empty one.
    void buildDialogBody(size_t objectCount, ObjetEcran* const* objects, uint32_t buttonMask,
                         size_t ownButtonCount, Bouton* const* ownButtons, uint32_t defaultButton,
                         const ZoneEcran& zone);

    // Fixed to the preferred size on both axes.
    uint32_t getMinWidth() override;
    uint32_t getMinHeight() override;
    uint32_t getMaxWidth() override;
    uint32_t getMaxHeight() override;
    uint32_t getPreferredWidth() override;

protected:
    // The column the body goes into.
    Container* getColumn();
};

#endif
