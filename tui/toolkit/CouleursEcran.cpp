// CouleursEcran.cpp -- the colour scheme, filled from the back end's
// defaults (the platforms number colours differently).
#include "tui/toolkit/CouleursEcran.h"

#include "tui/screen/ScreenConstants.h"

CouleursEcran::CouleursEcran()
{
    for (int i = 0; i < kColourRoleCount; ++i)
        colours[i] = i < kColourSchemeEntries ? kDefaultColourScheme[i] : 0;
}

const CouleursEcran& CouleursEcran::defaults()
{
    static const CouleursEcran scheme;
    return scheme;
}
