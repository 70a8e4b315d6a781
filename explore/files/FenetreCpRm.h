// FenetreCpRm.h -- the dialog that follows a copy or a removal of files:
// the entry being handled (for a copy its destination too, with a bar for
// the file's data), the counts of files and directories done and to do,
// the errors met, and Ok (enabled at the end) and Cancel (also Escape).
#ifndef TARVELKIT_EXPLORE_FILES_FENETRE_CP_RM_H
#define TARVELKIT_EXPLORE_FILES_FENETRE_CP_RM_H

#include "tui/widgets/Dialogue.h"

class LigneAvancement;
class ListErrors;
class Texte;

class FenetreCpRm : public Dialogue
{
public:
    // A copy dialog when copy is set, else a removal dialog; placed in the
    // rectangle unless it is the empty one.
    FenetreCpRm(bool copy, const ZoneEcran& zone);

    // Shows the entry (and for a copy its destination), cut to the width;
    // a copy's bar starts again from nothing.
    void setCurrentEntry(const char* source, const char* destination);
    void addFilesToTotal(unsigned long count);
    void countFileDone();
    void countDirectoryFound();
    void countDirectoryDone();
    void updateCounters();
    // The end state: Escape no longer cancels, only Ok is enabled and it is
    // focused, and the entry line says whether the operation ended.
    void setEnded(bool cancelled);

    LigneAvancement* getProgressBar() const { return progressBar; }
    ListErrors* getErrorList() const { return errorList; }

private:
    unsigned long filesTotal;
    unsigned long filesDone;
    unsigned long directoriesTotal;
    unsigned long directoriesDone;
    // Children of the dialog, destroyed with it; the bar and destination
    // exist for a copy only.
    Texte* sourceText;
    LigneAvancement* progressBar;
    Texte* destinationText;
    Texte* countersText;
    ListErrors* errorList;
    Bouton* okButton;
    Bouton* cancelButton;
    bool isCopy;
};

#endif
