// FenetreCpRm.cpp -- the copy and remove dialog.
#include "explore/files/FenetreCpRm.h"

#include "explore/files/CopyDialogMessages.h"
#include "explore/files/ShortenedText.h"
#include "foundation/FormatString.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/LigneAvancement.h"
#include "tui/widgets/ListErrors.h"
#include "tui/widgets/Texte.h"

namespace {

const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
// The errors the dialog keeps in its list.
const uint32_t kKeptErrors = 8192;

// An empty one-line text that takes the dialog's whole width.
Texte* entryLine()
{
    // One line high, growing only in width.
    Texte* text = new Texte(nullptr, kNotPlaced, nullptr);
    text->setGrowWeights(kWeightNormal, kWeightFixed);
    text->setPreferredHeight(1);
    return text;
}

}  // namespace

FenetreCpRm::FenetreCpRm(bool copy, const ZoneEcran& zone)
    : Dialogue(messageText(copy ? msgCopyDialogCopyTitle : msgCopyDialogRemoveTitle), new CouleursEcran()),
      filesTotal(0), filesDone(0), directoriesTotal(0), directoriesDone(0), sourceText(nullptr),
      progressBar(nullptr), destinationText(nullptr), countersText(nullptr), errorList(nullptr), okButton(nullptr),
      cancelButton(nullptr), isCopy(copy)
{
    setGrowWeights(kWeightNormal, kWeightNormal);
    setKeyCommand(kCommandCancel, kKeyEscape);

    // Children in order from top to bottom: source, then for a copy the bar and destination,
    // counters, errors; a copy has five, a removal three.
    ObjetEcran* objects[5];
    size_t count = 0;
    sourceText = entryLine();
    objects[count++] = sourceText;
    if (isCopy) {
        progressBar = new LigneAvancement(0, kNotPlaced, nullptr);
        progressBar->clearFlags(kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
        progressBar->setFlags(kFlagCentreHorizontally);
        // The bar keeps its preferred width and is centred across the dialog.
        progressBar->setMaxWidth(progressBar->getPreferredWidth());
        objects[count++] = progressBar;
        destinationText = entryLine();
        objects[count++] = destinationText;
    }
    countersText = entryLine();
    countersText->setMargins(0, 0, 1, 0);
    objects[count++] = countersText;
    // The counters read 0/0 before any work is counted.
    updateCounters();
    errorList = new ListErrors(kKeptErrors);
    objects[count++] = errorList;

    okButton = makeOkButton();
    // Ok stays disabled until setEnded.
    okButton->disable();
    cancelButton = makeCancelButton();
    Bouton* own[] = { okButton, cancelButton };
    buildDialogBody(count, objects, 0, 2, own, 0, zone);
}

void FenetreCpRm::setCurrentEntry(const char* source, const char* destination)
{
    setShortenedText(source, sourceText);
    if (!isCopy)
        return;
    setShortenedText(destination, destinationText);
    // Each new entry restarts the bar from an empty total.
    progressBar->setTotal(0);
}

void FenetreCpRm::addFilesToTotal(unsigned long count)
{
    filesTotal += count;
    updateCounters();
}

void FenetreCpRm::countFileDone()
{
    ++filesDone;
    updateCounters();
}

void FenetreCpRm::countDirectoryFound()
{
    ++directoriesTotal;
    updateCounters();
}

void FenetreCpRm::countDirectoryDone()
{
    ++directoriesDone;
    updateCounters();
}

void FenetreCpRm::updateCounters()
{
    char line[160];
    // With 3 of 10 files and 1 of 2 directories done, the counts read 3/10 and 1/2 after their
    // labels.
    formatString(line, sizeof(line), "%s %lu/%lu - %s %lu/%lu", messageText(msgCopyDialogFiles),
                 formatWord(filesDone), formatWord(filesTotal), messageText(msgCopyDialogDirectories),
                 formatWord(directoriesDone), formatWord(directoriesTotal));
    countersText->setText(line);
}

void FenetreCpRm::setEnded(bool cancelled)
{
    // Escape is unbound, so it no longer cancels the ended operation.
    setKeyCommand(0, kKeyEscape);
    disableChild(cancelButton);
    enableChild(okButton);
    giveFocusToChild(okButton, kFocusThisOnly);
    if (isCopy)
        destinationText->setText(nullptr);
    CopyDialogMessage text;
    if (isCopy)
        text = cancelled ? msgCopyDialogCopyNotEnded : msgCopyDialogCopyEnded;
    else
        text = cancelled ? msgCopyDialogRemoveNotEnded : msgCopyDialogRemoveEnded;
    sourceText->setText(messageText(text));
}
