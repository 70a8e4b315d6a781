// PathLineColours.cpp -- the read-only path line of the choosers.
#include "explore/windows/PathLineColours.h"

#include "tui/toolkit/CouleursEcran.h"
#include "tui/widgets/Ligne.h"

CouleursEcran* makePathLineColours()
{
    // Starts from a default-constructed scheme and overwrites only three entries with static-text
    // colours.
    CouleursEcran* colours = new CouleursEcran();
    colours->set(kColourEntryText, colours->get(kColourStaticText));
    colours->set(kColourEntryBackground, colours->get(kColourStaticBackground));
    colours->set(kColourEntryBackgroundDisabled, colours->get(kColourStaticTextDisabled));
    return colours;
}

Ligne* makePathLine(int command)
{
    static const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };
    // A command of 0 selects the constructor without one, so Enter in the line issues nothing.
    if (command != 0)
        return new Ligne(command, false, kNotPlaced, makePathLineColours());
    return new Ligne(false, kNotPlaced, makePathLineColours());
}
