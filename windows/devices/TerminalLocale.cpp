// TerminalLocale.cpp -- the Windows console has no locale to set: only the
// language choice is kept.
#include "host/TerminalLocale.h"

static bool languageChosen;

void markLanguageChosen(bool chosen) { languageChosen = chosen; }

bool isLanguageChosen() { return languageChosen; }

void setTerminalLocale(bool chosen, bool french, bool utf8)
{
    (void)chosen;
    (void)french;
    (void)utf8;
}
