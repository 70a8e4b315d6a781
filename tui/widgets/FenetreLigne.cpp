// FenetreLigne.cpp -- the one-line entry dialog.
#include "tui/widgets/FenetreLigne.h"

#include "tui/widgets/LigneNum.h"
#include "tui/widgets/Texte.h"

namespace {

// An empty rectangle (x2 before x1): the text and the line are made unplaced.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

}  // namespace

// Default button 0: buildDialogBody focuses no button by default.
FenetreLigne::FenetreLigne(const char* title, const char* text, bool digitsOnly, uint32_t buttonMask,
                           size_t ownButtonCount, Bouton* const* ownButtons, CouleursEcran* colours,
                           const ZoneEcran& zone, uint32_t fieldWidth)
    : Dialogue(title, colours), line(nullptr)
{
    // Room for the optional text and the line.
    ObjetEcran* objects[2];
    size_t count = makeEntryObjects(text, digitsOnly, fieldWidth, objects);
    buildDialogBody(count, objects, buttonMask, ownButtonCount, ownButtons, 0, zone);
}

size_t FenetreLigne::makeEntryObjects(const char* text, bool digitsOnly, uint32_t fieldWidth,
                                      ObjetEcran** objects)
{
    size_t count = 0;
    if (text != nullptr)
        objects[count++] = new Texte(text, kNotPlaced, nullptr);
    if (digitsOnly) {
        line = new LigneNum(kNotPlaced, nullptr);
        line->setGrowWeights(kWeightFixed, kWeightFixed);
    } else {
        line = new Ligne(true, kNotPlaced, nullptr);
    }
    // With a width of 0 the line keeps its own minimum and preferred widths.
    if (fieldWidth != 0) {
        line->setMinWidth(fieldWidth);
        line->setPreferredWidth(fieldWidth);
    }
    // Fixed on both axes, the digits line's width rule keeps all three
    // widths at the preferred one.
    if (digitsOnly)
        line->setPreferredWidth(line->getPreferredWidth());
    // The line comes last, under the text, so count is 1 or 2.
    objects[count++] = line;
    return count;
}
