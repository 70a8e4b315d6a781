// FenetreLigneAvecListe.cpp -- the entry line with proposed values.
#include "tui/widgets/FenetreLigneAvecListe.h"

#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/DialogMessages.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/Texte.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

}  // namespace

// Both arrays are copied: the items by the list, the values into the member.
FenetreLigneAvecListe::FenetreLigneAvecListe(const char* title, const char* text, bool digitsOnly,
                                             const StringArray& items, const StringArray& givenValues,
                                             uint32_t buttonMask, size_t ownButtonCount,
                                             Bouton* const* ownButtons, CouleursEcran* colours,
                                             const ZoneEcran& zone)
    : FenetreLigne(title, colours), list(nullptr), values(givenValues)
{
    // Room for the text, the line, the prompt and the list.
    ObjetEcran* objects[4];
    size_t count = makeEntryObjects(text, digitsOnly, 0, objects);
    // Without items, list stays null and handleEvent() passes every event on unchanged.
    if (items.getSize() != 0) {
        objects[count++] = new Texte(messageText(msgDialogChooseDefault), kNotPlaced, nullptr);
        list = new SimpleListe(kCommandItemChosen, &items, kNotPlaced, nullptr);
        objects[count++] = list;
        // The line starts with the first item's value.
        line->setText(valueOf(0));
    }
    buildDialogBody(count, objects, buttonMask, ownButtonCount, ownButtons, 0, zone);
}

const char* FenetreLigneAvecListe::valueOf(size_t index)
{
    // An index past the values falls back to the item's text: with one value, item 2 puts
    // list->getItem(2) into the line.
    const char* value = index < values.getSize() ? values[index] : nullptr;
    if (value != nullptr && *value != '\0')
        return value;
    return list->getItem(index);
}

// The line follows the list while the user moves in it; choosing an item
// then becomes what Enter does in the window.
void FenetreLigneAvecListe::handleEvent(Evenement* event)
{
    if (!hasFocus() || list == nullptr) {
        FenetreLigne::handleEvent(event);
        return;
    }
    // Space would start a search by the first letters.
    if (list->hasFocus() && event->kind == Evenement::kKey && event->getKey() == kKeySpace) {
        event->consume();
        return;
    }
    // A mouse event counts as if the list had the focus, since a click may move the focus into it.
    bool listHadFocus = list->hasFocus() || event->kind == Evenement::kMouse;
    FenetreLigne::handleEvent(event);
    bool chosen = event->kind == Evenement::kCommand && event->getCommand() == kCommandItemChosen;
    // An event handled by the list comes back as kNone; with the focus still in the list, the
    // current item may have moved.
    bool moved = listHadFocus && list->hasFocus() && event->kind == Evenement::kNone;
    if (moved || chosen)
        line->setText(valueOf(list->getCurrentIndex()));
    if (!chosen)
        return;
    int32_t command;
    // Without a command bound to Enter, the choice is consumed and goes no further.
    if (findKeyCommand(kKeyEnter, &command))
        event->setCommand(command);
    else
        event->consume();
}
