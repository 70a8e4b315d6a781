// ListErrors.cpp -- the error pane.
#include "tui/widgets/ListErrors.h"

#include "foundation/FormatString.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/ProgressMessages.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/Texte.h"

namespace {

// Liste::setUpSizes treats exactly this zone as not placed: a list built with it takes grow
// weights and preferred sizes from its items instead of a fixed place.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

}  // namespace

ListErrors::ListErrors(uint32_t givenCapacity)
    : InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr), counterText(nullptr), list(nullptr),
      capacity(givenCapacity), count(0)
{
    InFenetreGroupe* title = new InFenetreGroupe(new LineLayout(), kNotPlaced, nullptr);
    title->setMargins(0, 0, 0, 0);
    title->setGrowWeights(kWeightNormal, kWeightFixed);
    title->addChild(new Texte(messageText(msgProgressErrorsList), kNotPlaced, nullptr));
    counterText = new Texte("0", kNotPlaced, nullptr);
    counterText->setMaxWidth(kSizeOfScreen);
    counterText->setGrowWeights(kWeightNormal, kWeightFixed);
    counterText->setMargins(0, 1, 0, 0);
    title->addChild(counterText);
    addChild(title);

    list = new SimpleListe(nullptr, kNotPlaced, nullptr);
    addChild(list);
}

void ListErrors::addError(const char* text)
{
    // The counter counts every error, including those the list has since dropped, so it can exceed
    // the capacity.
    ++count;
    char number[16];
    formatString(number, sizeof(number), "%u", count);
    counterText->setText(number);

    // A list that is not on the screen is only filled.
    bool shown = list->isShown();
    // Hidden first, the list skips drawing inside removeItem and insertItem, and draw() paints the
    // result once.
    if (shown)
        list->hide();
    // Count grows by one per call and one item goes per call past the capacity. For example, with
    // capacity 3 the fourth error drops the first, leaving errors two to four.
    if (count > capacity)
        list->removeItem(0);
    list->insertItem(list->getItemCount(), text);
    list->setCurrentItem(list->getItemCount() - 1);
    if (shown)
        list->draw();
}
