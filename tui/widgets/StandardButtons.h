// StandardButtons.h -- the buttons every dialog offers, with their command
// numbers, the bits that choose them in a dialog's button mask, and the
// labels and hot letters of each language.
#ifndef TARVELKIT_TUI_WIDGETS_STANDARD_BUTTONS_H
#define TARVELKIT_TUI_WIDGETS_STANDARD_BUTTONS_H

#include <cstdint>

class Bouton;

// The commands the standard buttons issue.
enum T_DialogCommand
{
    kCommandYes = 1,
    kCommandNo = 2,
    kCommandOk = 3,
    kCommandCancel = 4,
    kCommandBack = 5,
    kCommandAll = 6,
    kCommandNone = 7,
    kCommandHelp = 8
};

// The bits of a dialog's button mask; also the values of its default-button
// argument.
enum T_ButtonMask : uint32_t
{
    kMaskOk = 1,
    kMaskYes = 2,
    kMaskNo = 4,
    kMaskAll = 8,
    kMaskNone = 16,
    kMaskCancel = 32,
    kMaskBack = 64,
    kMaskHelp = 128,
    kMaskStandardButtons = 0xFF,
    // Set with the index of one of the caller's own buttons in the low bits.
    kDefaultOwnButton = 0x80000000u
};

// The kinds of button that have a label and hot letter in each language.
enum T_ButtonKind
{
    kButtonOk = 0,
    kButtonCancel = 1,
    kButtonStopSimulating = 2,
    kButtonYes = 3,
    kButtonNo = 4,
    kButtonMount = 5,
    kButtonCreateDir = 6,
    kButtonViewFile = 7,
    kButtonBack = 8,
    kButtonHelp = 9,
    kButtonNone = 10,
    kButtonAll = 11
};

// A new button of that kind in the running language issuing command, its
// hot key active, not placed, with its parent's colours.
Bouton* makeStandardButton(T_ButtonKind kind, int32_t command);

Bouton* makeOkButton();
Bouton* makeYesButton();
Bouton* makeNoButton();
Bouton* makeAllButton();
Bouton* makeNoneButton();
Bouton* makeCancelButton();
Bouton* makeBackButton();
Bouton* makeHelpButton();

#endif
