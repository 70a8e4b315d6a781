// Texte.h -- a fixed text of one or more lines: never focused, sized by
// its text when built without a rectangle, and unable to grow.
#ifndef TARVELKIT_TUI_WIDGETS_TEXTE_H
#define TARVELKIT_TUI_WIDGETS_TEXTE_H

#include "tui/toolkit/ObjetEcran.h"

class Texte : public ObjetEcran
{
public:
    // The text is copied (null allowed); lines end with '\n'.
    Texte(const char* text, const ZoneEcran& zone, CouleursEcran* colours);
    ~Texte() override;

    // The enabled flag only chooses the colours.
    bool isEnabled() override;
    void enable() override;
    void disable() override;
    void draw() override;

    // Copies the text and draws it again when shown; the size stays.
    virtual void setText(const char* newText);
    const char* getText() const { return text; }

private:
    void redrawWhenShown();

    char* text;
};

#endif
