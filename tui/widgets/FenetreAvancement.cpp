// FenetreAvancement.cpp -- the progress window.
#include "tui/widgets/FenetreAvancement.h"

#include <cstdlib>

#include "foundation/PacingClock.h"
#include "imaging/streams/Flux.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/GridLayout.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/LigneAvancement.h"
#include "tui/widgets/ListErrors.h"
#include "foundation/ProgressArithmetic.h"
#include "tui/widgets/ProgressMessages.h"
#include "tui/widgets/StandardButtons.h"
#include "tui/widgets/Texte.h"

namespace {

// An empty rectangle (x2 before x1): the objects of the window are made with it, and the rectangle
// passed to the constructor places the window itself.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
// The kind of stream description made for this window.
const int kProgressDescription = 5;
// The errors the window keeps in its list.
const uint32_t kKeptErrors = 8192;
// The estimate waits for this much measured time, and is made again at
// most once in this many milliseconds.
const uint64_t kFirstEstimateMilliseconds = 10000;
// The same gate also paces the spent time, since update() returns before it; lastEstimate moves
// only when an estimate is made, so while none is made the gate stays open on every call.
const uint64_t kEstimatePeriodMilliseconds = 1000;
// Shown before the first estimate, and again whenever the estimate restarts.
const char kNoTime[] = "--:--:--";
// Under the 50-cell bars.
const char kRuler[] = "0%  |    |    |    |   50%   |    |    |    |   100%";

// Every time field of the window is in this clock's milliseconds, so differences between them are
// plain subtractions.
uint64_t now()
{
    return pacingClock()->milliseconds();
}

// A value text that may grow to the screen's width, as a spent time past
// 99 hours or a longer description does; a cell apart from its label.
Texte* valueText(const char* text)
{
    Texte* value = new Texte(text, kNotPlaced, nullptr);
    value->setMaxWidth(kSizeOfScreen);
    value->setGrowWeights(kWeightNormal, kWeightFixed);
    value->setMargins(0, 1, 0, 0);
    return value;
}

// A line of a label and a value.
InFenetreGroupe* labelledLine(const char* label, Texte* value)
{
    InFenetreGroupe* line = new InFenetreGroupe(new LineLayout(), kNotPlaced, nullptr);
    line->addChild(new Texte(label, kNotPlaced, nullptr));
    line->addChild(value);
    return line;
}

// A stream's description as a text (empty without one).
Texte* descriptionText(Flux* stream)
{
    // The buffer from getDescription is released with free() right after the Texte is made from
    // it.
    char* description = stream->getDescription(kProgressDescription);
    Texte* text = valueText(description);
    free(description);
    return text;
}

}  // namespace

// estimateFromSource is forced true without a destination, so estimatedBar() never returns the
// null destinationBar.
FenetreAvancement::FenetreAvancement(const char* title, Flux* givenSource, Flux* givenDestination,
                                     bool givenEstimateFromSource, const ZoneEcran& zone)
    : Fenetre(title, new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr), kNotPlaced,
              new CouleursEcran()),
      shownSpentSeconds(0), shownRemainingSeconds(0), sourceBar(nullptr), destinationBar(nullptr),
      sourceText(nullptr), destinationText(nullptr), source(givenSource), destination(givenDestination),
      spentTimeText(nullptr), remainingTimeText(nullptr), stateText(nullptr), errorList(nullptr),
      okButton(nullptr), cancelButton(nullptr), estimateStart(0), start(0), pausedSince(0), lastEstimate(0),
      estimateFromSource(givenEstimateFromSource || givenDestination == nullptr)
{
    // Three cells in one grid, in this order: spent time, state, remaining time.
    InFenetreGroupe* times = new InFenetreGroupe(new GridLayout(0, 0, true, false, 1, 1), kNotPlaced, nullptr);
    spentTimeText = valueText(kNoTime);
    times->addChild(labelledLine(messageText(msgProgressSpentTime), spentTimeText));
    stateText = valueText(messageText(msgProgressRunning));
    stateText->setGrowWeights(stateText->getHorizontalWeight(), kWeightFixed);
    times->addChild(stateText);
    remainingTimeText = valueText(kNoTime);
    times->addChild(labelledLine(messageText(msgProgressRemainingTime), remainingTimeText));

    sourceText = descriptionText(source);
    InFenetreGroupe* sourceLine = labelledLine(messageText(msgProgressSource), sourceText);

    InFenetreGroupe* bars = new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr);
    bars->setMargins(0, 0, 0, 0);
    bars->setGrowWeights(kWeightFixed, kWeightFixed);
    bars->clearFlags(kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    bars->setFlags(kFlagCentreHorizontally);
    // The bar starts at the source's size now; update() resets the total whenever the stream's
    // size changes.
    sourceBar = new LigneAvancement(source->getSize(), kNotPlaced, nullptr);
    bars->addChild(sourceBar);
    bars->addChild(new Texte(kRuler, kNotPlaced, nullptr));
    InFenetreGroupe* destinationLine = nullptr;
    // Without a destination, destinationBar, destinationText and destinationLine stay null;
    // update() and restartBar() test destination before touching them.
    if (destination != nullptr) {
        destinationBar = new LigneAvancement(destination->getSize(), kNotPlaced, nullptr);
        bars->addChild(destinationBar);
        destinationText = descriptionText(destination);
        destinationLine = labelledLine(messageText(msgProgressDestination), destinationText);
    }

    // The list keeps up to kKeptErrors errors.
    errorList = new ListErrors(kKeptErrors);

    InFenetreGroupe* buttons = new InFenetreGroupe(new GridLayout(0, 0, false, false, 1, 1), kNotPlaced, nullptr);
    buttons->setGrowWeights(kWeightNormal, kWeightFixed);
    buttons->setFlags(kFlagCentreHorizontally | kFlagCentreVertically);
    okButton = makeOkButton();
    // Ok stays disabled until end() enables and focuses it.
    okButton->disable();
    cancelButton = makeCancelButton();
    buttons->addChild(okButton);
    buttons->addChild(cancelButton);

    // From top to bottom: times, source line, bars (source bar, ruler, destination bar),
    // destination line, errors, buttons.
    Container* column = contentContainer();
    column->addChild(times);
    column->addChild(sourceLine);
    column->addChild(bars);
    if (destinationLine != nullptr)
        column->addChild(destinationLine);
    column->addChild(errorList);
    column->addChild(buttons);

    // Escape issues Cancel until end() unbinds it.
    setKeyCommand(kCommandCancel, kKeyEscape);
    // The rectangle's bounds are inclusive: x1 = 5 and x2 = 74 give a width of 70.
    placeHorizontally(zone.x1, zone.x2 - zone.x1 + 1);
    placeVertically(zone.y1, zone.y2 - zone.y1 + 1);
    // All three marks start together, so the first estimate waits kFirstEstimateMilliseconds from
    // construction.
    estimateStart = start = lastEstimate = now();
}

LigneAvancement* FenetreAvancement::estimatedBar() const
{
    return estimateFromSource ? sourceBar : destinationBar;
}

void FenetreAvancement::getEstimateBarProgress(uint64_t* done, uint64_t* total)
{
    *done = estimatedBar()->getDone();
    *total = estimatedBar()->getTotal();
}

// The estimate below is the average rate since the estimate start; it is
// made only when the bar moved since the previous update, so a stalled
// operation keeps its last estimate instead of one that grows each second.
void FenetreAvancement::update()
{
    // The movement test uses the destination bar whenever there is one, whatever bar the estimate
    // follows.
    LigneAvancement* followed = destinationBar != nullptr ? destinationBar : sourceBar;
    uint64_t before = followed->getDone();
    if (sourceBar->getTotal() != source->getSize())
        sourceBar->setTotal(source->getSize());
    sourceBar->setDone(source->getPosition());
    if (destination != nullptr) {
        if (destinationBar->getTotal() != destination->getSize())
            destinationBar->setTotal(destination->getSize());
        destinationBar->setDone(destination->getPosition());
    }
    uint64_t after = followed->getDone();

    // While paused, the clock is frozen at the pause, so the paused time counts in neither the
    // spent nor the remaining time.
    uint64_t moment = pausedSince != 0 ? pausedSince : now();
    // Example: lastEstimate at 20000 and a call at 20400 returns here with only the bars updated.
    if (moment - lastEstimate < kEstimatePeriodMilliseconds)
        return;

    char text[32];
    // Whole seconds, truncated: 65400 ms since start show as 65 s.
    uint64_t spent = (moment - start) / 1000;
    if (spent != shownSpentSeconds) {
        shownSpentSeconds = spent;
        formatDuration(spent, text, sizeof(text));
        spentTimeText->setText(text);
    }

    // Both the ten measured seconds since estimateStart and a movement of the followed bar in this
    // very call are needed.
    if (moment - estimateStart < kFirstEstimateMilliseconds || after == before)
        return;
    uint64_t done;
    uint64_t total;
    getEstimateBarProgress(&done, &total);
    uint64_t remaining = remainingSeconds(done, total, moment - estimateStart);
    // Set only when an estimate is made: a stalled bar leaves it behind, and each later call
    // passes the gate again.
    lastEstimate = moment;
    // The text is rewritten only when the value changed, as for the spent time.
    if (remaining != shownRemainingSeconds) {
        shownRemainingSeconds = remaining;
        formatDuration(remaining, text, sizeof(text));
        remainingTimeText->setText(text);
    }
}

void FenetreAvancement::showDescription(Flux* stream, Texte* text)
{
    char* description = stream->getDescription(kProgressDescription);
    text->setText(description);
    free(description);
}

// With sourceSide false and no destination, nothing changes.
void FenetreAvancement::restartBar(bool sourceSide)
{
    if (sourceSide) {
        showDescription(source, sourceText);
        sourceBar->setTotal(source->getSize());
    } else if (destination != nullptr) {
        showDescription(destination, destinationText);
        destinationBar->setTotal(destination->getSize());
    } else {
        return;
    }
    // Restarting the side the estimate does not follow keeps the running estimate.
    if (sourceSide != estimateFromSource)
        return;
    shownRemainingSeconds = 0;
    // Taken from pausedSince while paused, the marks are shifted by resumeTimer(): paused at 5000
    // and resumed at 8000, they become 8000, so the ten seconds count from the resume.
    estimateStart = lastEstimate = pausedSince != 0 ? pausedSince : now();
    remainingTimeText->setText(kNoTime);
}

void FenetreAvancement::end()
{
    // Command 0 removes the binding of Escape.
    setKeyCommand(0, kKeyEscape);
    disableChild(cancelButton);
    enableChild(okButton);
    giveFocusToChild(okButton, kFocusThisOnly);
    stateText->setText(messageText(msgProgressEnded));
    char text[32];
    // The final spent time comes from the clock itself, not from the last update.
    formatDuration((now() - start) / 1000, text, sizeof(text));
    spentTimeText->setText(text);
    remainingTimeText->setText("00:00:00");
}

void FenetreAvancement::pauseTimer()
{
    pausedSince = now();
}

void FenetreAvancement::resumeTimer()
{
    // All three marks move forward by the pause: start 1000, paused at 5000 and resumed at 8000
    // makes start 4000, so at 8000 the spent time reads 4 s, as it did at the pause.
    uint64_t pause = now() - pausedSince;
    pausedSince = 0;
    estimateStart += pause;
    start += pause;
    lastEstimate += pause;
}
