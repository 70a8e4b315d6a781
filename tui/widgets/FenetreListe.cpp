// FenetreListe.cpp -- the list dialog.
#include "tui/widgets/FenetreListe.h"

#include "foundation/StringArray.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/Texte.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

}  // namespace

FenetreListe::FenetreListe(int32_t command, const char* title, const char* text, const StringArray& items,
                           uint32_t buttonMask, size_t ownButtonCount, Bouton* const* ownButtons,
                           CouleursEcran* colours, const ZoneEcran& zone)
    : Dialogue(title, colours), list(nullptr)
{
    // Both constructors differ only in the list they give build(): this one issues command when an
    // item is chosen.
    build(new SimpleListe(command, &items, kNotPlaced, nullptr), text, buttonMask, ownButtonCount, ownButtons,
          zone);
}

FenetreListe::FenetreListe(const char* title, const char* text, const StringArray& items, uint32_t buttonMask,
                           size_t ownButtonCount, Bouton* const* ownButtons, CouleursEcran* colours,
                           const ZoneEcran& zone)
    : Dialogue(title, colours), list(nullptr)
{
    build(new SimpleListe(&items, kNotPlaced, nullptr), text, buttonMask, ownButtonCount, ownButtons, zone);
}

void FenetreListe::build(SimpleListe* newList, const char* text, uint32_t buttonMask, size_t ownButtonCount,
                         Bouton* const* ownButtons, const ZoneEcran& zone)
{
    // The member is set before buildDialogBody makes the list a child of the dialog.
    list = newList;
    ObjetEcran* objects[2];
    size_t count = 0;
    if (text != nullptr)
        objects[count++] = new Texte(text, kNotPlaced, nullptr);
    objects[count++] = list;
    buildDialogBody(count, objects, buttonMask, ownButtonCount, ownButtons, 0, zone);
}

long FenetreListe::getSelectedIndex()
{
    // Both a dialog without a list and an empty list give -1.
    if (list == nullptr || list->getItemCount() == 0)
        return -1;
    return (long)list->getCurrentIndex();
}

void FenetreListe::setSelectedIndex(size_t index)
{
    // Example: with three items, index 3 or more leaves the current item unchanged.
    if (index < list->getItemCount())
        list->setCurrentItem(index);
}

const char* FenetreListe::getSelectedText()
{
    if (list == nullptr)
        return nullptr;
    // The text of the current index, as the list returns it.
    return list->getItem(list->getCurrentIndex());
}

void FenetreListe::addItem(const char* text)
{
    // Inserting at index getItemCount() appends the item after the last one.
    list->insertItem(list->getItemCount(), text);
}
