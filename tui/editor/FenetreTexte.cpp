// FenetreTexte.cpp -- the text editor dialog.
#include "tui/editor/FenetreTexte.h"

#include "tui/editor/FullEdit.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/widgets/CaseACocher.h"
#include "tui/widgets/Texte.h"

namespace {

// Builds a dialog of up to three stacked objects: an optional text, an editor over the content
// with "\n" line ends and tabs refused, and an optional check box. These go with the buttons to
// buildDialogBody.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
// An empty editor's size: the screen's width but the window's edges, ten
// lines.
const uint32_t kEmptyEditorLines = 10;

}  // namespace

FenetreTexte::FenetreTexte(const char* title, const char* text, const char* content, const char* checkLabel,
                           bool checked, uint32_t buttonMask, size_t ownButtonCount, Bouton* const* ownButtons,
                           CouleursEcran* colours, const ZoneEcran& zone)
    : Dialogue(title, colours), editor(nullptr), checkBox(nullptr)
{
    // Three slots, enough for the text, the editor and the check box together.
    ObjetEcran* objects[3];
    size_t count = 0;
    if (text != nullptr)
        objects[count++] = new Texte(text, kNotPlaced, nullptr);
    editor = new FullEdit(content, "\n", 0, true, true, kNotPlaced, nullptr);
    // With no content the editor gets a default size: the screen's width less two columns, e.g. 78
    // on an 80-column screen, by ten lines.
    if (content == nullptr) {
        ZoneEcran screen = ::getScreenZone();
        editor->setPreferredWidth((uint32_t)(screen.x2 - screen.x1 + 1 - 2));
        editor->setPreferredHeight(kEmptyEditorLines);
    }
    objects[count++] = editor;
    if (checkLabel != nullptr) {
        checkBox = new CaseACocher(checkLabel, checked, nullptr, kNotPlaced, nullptr);
        checkBox->setMargins(1, 1, 1, 1);
        objects[count++] = checkBox;
    }
    buildDialogBody(count, objects, buttonMask, ownButtonCount, ownButtons, 0, zone);
}

bool FenetreTexte::isChecked() const
{
    // False when there is no check box, without asking one.
    return checkBox != nullptr && checkBox->isChecked();
}
