// FenetreLigne.h -- a dialog asking for one line of text, or of digits.
#ifndef TARVELKIT_TUI_WIDGETS_FENETRE_LIGNE_H
#define TARVELKIT_TUI_WIDGETS_FENETRE_LIGNE_H

#include "tui/widgets/Dialogue.h"

class Ligne;

class FenetreLigne : public Dialogue
{
public:
    // The text above the line is optional (null). A digits-only line keeps
    // its size; another grows across. A field width other than 0 is the
    // line's minimum and preferred width.
    FenetreLigne(const char* title, const char* text, bool digitsOnly, uint32_t buttonMask,
                 size_t ownButtonCount, Bouton* const* ownButtons, CouleursEcran* colours,
                 const ZoneEcran& zone, uint32_t fieldWidth);

    // The entry line, a child of the dialog.
    Ligne* getLine() const { return line; }

protected:
    // The window without body, for a derived dialog that builds it.
    FenetreLigne(const char* title, CouleursEcran* colours) : Dialogue(title, colours), line(nullptr) {}
    // Makes the text (when any) and the line into objects (room for two);
    // returns their number.
    size_t makeEntryObjects(const char* text, bool digitsOnly, uint32_t fieldWidth, ObjetEcran** objects);

    Ligne* line;
};

#endif
