// StandardButtons.cpp -- the hot-key table and the button makers.
#include "tui/widgets/StandardButtons.h"

#include <cstddef>

#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/DialogMessages.h"

namespace {

// The hot letter of one language: the upper-case letter whose Alt code
// presses the button, and the byte of the label drawn as it.
struct T_HotLetter
{
    char letter;
    size_t position;
};

// One row per button kind, in T_ButtonKind order; [0] English, [1] French.
// The letters differ between languages, so each keeps its own.
struct T_ButtonEntry
{
    DialogMessage label;
    T_HotLetter hot[2];
};

const T_ButtonEntry kButtons[] = {
    { msgButtonOk, { { 'O', 0 }, { 'O', 0 } } },
    { msgButtonCancel, { { 'C', 0 }, { 'A', 0 } } },
    { msgButtonStopSimulating, { { 'S', 0 }, { 'A', 0 } } },
    { msgButtonYes, { { 'Y', 0 }, { 'O', 0 } } },
    { msgButtonNo, { { 'N', 0 }, { 'N', 0 } } },
    { msgButtonMount, { { 'M', 0 }, { 'M', 0 } } },
    { msgButtonCreateDir, { { 'D', 7 }, { 'C', 0 } } },
    { msgButtonViewFile, { { 'V', 0 }, { 'V', 0 } } },
    { msgButtonBack, { { 'B', 0 }, { 'R', 0 } } },
    { msgButtonHelp, { { 'H', 0 }, { 'I', 1 } } },
    { msgButtonNone, { { 'O', 1 }, { 'U', 1 } } },
    { msgButtonAll, { { 'A', 0 }, { 'T', 0 } } },
};

}  // namespace

Bouton* makeStandardButton(T_ButtonKind kind, int32_t command)
{
    static const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
    const T_ButtonEntry& entry = kButtons[kind];
    const T_HotLetter& hot = entry.hot[languageIndex == 1 ? 1 : 0];
    return new Bouton(command, messageText(entry.label), true, kKeyAltBase + hot.letter, hot.position,
                      kNotPlaced, nullptr);
}

Bouton* makeOkButton() { return makeStandardButton(kButtonOk, kCommandOk); }
Bouton* makeYesButton() { return makeStandardButton(kButtonYes, kCommandYes); }
Bouton* makeNoButton() { return makeStandardButton(kButtonNo, kCommandNo); }
Bouton* makeAllButton() { return makeStandardButton(kButtonAll, kCommandAll); }
Bouton* makeNoneButton() { return makeStandardButton(kButtonNone, kCommandNone); }
Bouton* makeCancelButton() { return makeStandardButton(kButtonCancel, kCommandCancel); }
Bouton* makeBackButton() { return makeStandardButton(kButtonBack, kCommandBack); }
Bouton* makeHelpButton() { return makeStandardButton(kButtonHelp, kCommandHelp); }
