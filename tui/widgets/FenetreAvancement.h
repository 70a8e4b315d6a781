// FenetreAvancement.h -- the progress window of a running operation: time
// spent and estimated time left, the state, a bar for the source stream and
// one for the destination, the errors met, and Ok (enabled at the end) and
// Cancel (also Escape while it runs).
#ifndef TARVELKIT_TUI_WIDGETS_FENETRE_AVANCEMENT_H
#define TARVELKIT_TUI_WIDGETS_FENETRE_AVANCEMENT_H

#include <cstdint>

#include "tui/toolkit/Fenetre.h"

class Bouton;
class Flux;
class LigneAvancement;
class ListErrors;
class Texte;

class FenetreAvancement : public Fenetre
{
public:
    // The streams stay the operation's and must outlive the window; the
    // destination may be null. Without one the estimate follows the source
    // whatever estimateFromSource says. Placed in the rectangle.
    FenetreAvancement(const char* title, Flux* source, Flux* destination, bool estimateFromSource,
                      const ZoneEcran& zone);

    // One progress step: the bars follow the streams; at most about once a
    // second the spent time, and the remaining time once ten seconds are
    // measured and the bar moved.
    void update();
    // The next file of a set was opened on one side: its description and a
    // new bar; the estimate starts again when it follows that side. Called
    // while the timer is paused.
    void restartBar(bool sourceSide);
    // The finished state: only Ok enabled, focused; Escape no longer bound.
    void end();
    // Done and total of the bar the estimate follows.
    void getEstimateBarProgress(uint64_t* done, uint64_t* total);
    // Questions asked during the run are not counted in the times.
    void pauseTimer();
    void resumeTimer();

    ListErrors* getErrorList() const { return errorList; }
    LigneAvancement* getSourceBar() const { return sourceBar; }
    LigneAvancement* getDestinationBar() const { return destinationBar; }

private:
    // The bar the estimate follows.
    LigneAvancement* estimatedBar() const;
    void showDescription(Flux* stream, Texte* text);

    uint64_t shownSpentSeconds;
    uint64_t shownRemainingSeconds;
    LigneAvancement* sourceBar;
    LigneAvancement* destinationBar;
    Texte* sourceText;
    Texte* destinationText;
    Flux* source;
    Flux* destination;
    Texte* spentTimeText;
    Texte* remainingTimeText;
    Texte* stateText;
    ListErrors* errorList;
    Bouton* okButton;
    Bouton* cancelButton;
    // Milliseconds of the clock.
    uint64_t estimateStart;
    uint64_t start;
    uint64_t pausedSince;     // 0 while the timer runs
    uint64_t lastEstimate;
    bool estimateFromSource;
};

#endif
