// CouleursEcran.h -- the colour scheme every screen object draws with: one
// colour number (setColours) for each role of the toolkit's widgets.
#ifndef TARVELKIT_TUI_TOOLKIT_COULEURS_ECRAN_H
#define TARVELKIT_TUI_TOOLKIT_COULEURS_ECRAN_H

#include <cstdint>

// The roles, as indices into a scheme. The widget that draws a role says
// exactly where it uses it.
enum T_ColourRole
{
    kColourHiddenBackground = 0,        // left by a window hidden with nothing saved
    kColourWindowText = 1,              // also the title text, focused or disabled
    kColourTitleDisabledBackground = 2,
    kColourTitleUnfocusedText = 3,
    kColourWindowBackground = 4,
    kColourTitleBackground = 5,
    kColourStaticText = 6,
    kColourStaticTextDisabled = 7,
    kColourStaticBackground = 8,        // also the content of a scrolling text
    kColourStaticBackgroundDisabled = 9,
    kColourButtonLabel = 10,
    kColourButtonLabelDisabled = 11,
    kColourButtonHotLetter = 12,
    kColourButtonBackground = 13,
    kColourButtonBackgroundFocused = 14,
    kColourButtonShadow = 15,           // no build draws button shadows
    kColourEntryText = 16,              // background while the line is edited
    kColourEntryBackground = 17,        // text while the line is edited
    kColourEntrySelectionText = 18,
    kColourEntrySelectionBackground = 19,
    kColourEntryBackgroundDisabled = 20,
    kColourEntryBeyondSigns = 21,
    kColourListText = 22,
    kColourListTextDisabled = 23,
    kColourListSelectedText = 24,
    kColourListBackground = 25,
    kColourListBar = 26,
    kColourListBarFocused = 27,
    kColourListSelectedBackground = 28,
    kColourScrollSymbols = 29,
    kColourScrollSymbolsFocused = 30,
    kColourScrollBackground = 31,
    kColourProgressToDo = 32,
    kColourProgressQuarter = 33,
    kColourProgressHalf = 34,
    kColourProgressThreeQuarters = 35,
    kColourProgressDone = 36,
    kColourCheckBoxBackground = 37,
    kColourCheckBoxTextFocused = 38,
    kColourCheckBoxText = 39,
    kColourCheckBoxTextDisabled = 40,
    kColourViewBackground = 41,
    kColourViewText = 42,
    kColourViewSelection = 43,
    kColourViewSecondSelection = 44,
    kColourRoleCount = 45
};

// A plain record: copied value by value. Built with the back end's
// defaults; a widget that wants other colours changes entries of its own
// scheme and hands it to its constructor, which keeps it.
class CouleursEcran
{
public:
    CouleursEcran();

    uint32_t get(T_ColourRole role) const { return colours[role]; }
    void set(T_ColourRole role, uint32_t colour) { colours[role] = colour; }

    // The one scheme drawing falls back on when an object and all its
    // parents have none.
    static const CouleursEcran& defaults();

    uint32_t colours[kColourRoleCount];
};

#endif
