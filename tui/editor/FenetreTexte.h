// FenetreTexte.h -- a dialog holding a text editor, with an optional check
// box under it.
#ifndef TARVELKIT_TUI_EDITOR_FENETRE_TEXTE_H
#define TARVELKIT_TUI_EDITOR_FENETRE_TEXTE_H

#include "tui/widgets/Dialogue.h"

class CaseACocher;
class FullEdit;

class FenetreTexte : public Dialogue
{
public:
    // The text above the editor, the initial content and the check box's
    // label are optional (null). Lines end with "\n"; tabs are refused.
    FenetreTexte(const char* title, const char* text, const char* content, const char* checkLabel, bool checked,
                 uint32_t buttonMask, size_t ownButtonCount, Bouton* const* ownButtons, CouleursEcran* colours,
                 const ZoneEcran& zone);

    // False without a check box.
    bool isChecked() const;
    // A child of the dialog.
    FullEdit* getEditor() const { return editor; }

private:
    FullEdit* editor;
    CaseACocher* checkBox;
};

#endif
