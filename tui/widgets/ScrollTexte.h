// ScrollTexte.h -- a text of one or more lines in a scrolling view. Only a
// selectable one takes the focus and scrolls; another is sized by its text
// and never shows bars.
#ifndef TARVELKIT_TUI_WIDGETS_SCROLL_TEXTE_H
#define TARVELKIT_TUI_WIDGETS_SCROLL_TEXTE_H

#include "tui/widgets/ScrollObject.h"

class ScrollTexte : public ScrollObject
{
public:
    // The text is copied (null allowed); lines end with '\n'.
    ScrollTexte(const char* text, bool selectable, const ZoneEcran& zone, CouleursEcran* colours);
    ~ScrollTexte() override;

    bool isEnabled() override;
    void enable() override;
    void disable() override;
    void drawContent() override;
    T_ColourRole getContentColour() override;

    // Copies the text, goes back to its start and measures it again.
    virtual void setText(const char* newText);
    const char* getText() const { return text; }
    bool isSelectable() const { return selectable; }

private:
    char* text;
    bool selectable;
};

#endif
