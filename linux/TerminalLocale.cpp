// TerminalLocale.cpp -- the terminal locale, set and exported.
#include "host/TerminalLocale.h"

#include <clocale>
#include <cstdlib>

#include "foundation/LocaleCandidates.h"

// Sets every category through setlocale(LC_ALL, name); success means a non-null answer.
class HostLocale : public LocaleHost
{
public:
    bool setLocale(const char* name) override { return setlocale(LC_ALL, name) != nullptr; }
};

static HostLocale hostLocale;
static LocaleHost* localeHost = &hostLocale;
static bool languageChosen;
// Starts true; the first setTerminalLocale clears it, and the exit clean-up reads it.
static bool localeNeverSet = true;

LocaleHost* setLocaleHost(LocaleHost* host)
{
    LocaleHost* previous = localeHost;
    localeHost = host != nullptr ? host : &hostLocale;
    return previous;
}

void markLanguageChosen(bool chosen) { languageChosen = chosen; }
bool isLanguageChosen() { return languageChosen; }
bool isTerminalLocaleNeverSet() { return localeNeverSet; }

const char* localeEnvironmentValue()
{
    // Checked in this order, so LC_ALL wins over LC_CTYPE, which wins over LANG; empty values are
    // skipped.
    static const char* const kVariables[] = { "LC_ALL", "LC_CTYPE", "LANG" };
    for (const char* variable : kVariables) {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return nullptr;
}

void setTerminalLocale(bool chosen, bool french, bool utf8)
{
    localeNeverSet = false;
    // When no language was chosen, the locale comes from the environment and nothing is exported.
    if (!chosen) {
        localeHost->setLocale("");
        return;
    }

    LocaleCandidates candidates(localeEnvironmentValue(), french, utf8);
    // When no candidate is accepted, the first one is still exported.
    const char* result = candidates.name(0);
    for (size_t i = 0; i < candidates.count(); ++i) {
        // An empty name would mean "from the environment" to setlocale,
        // and exporting it would wipe the user's LANG.
        if (candidates.name(i)[0] != '\0' && localeHost->setLocale(candidates.name(i))) {
            result = candidates.name(i);
            break;
        }
    }
    // All three variables are set, so a child process picks up the same locale whichever it reads
    // first.
    setenv("LC_CTYPE", result, 1);
    setenv("LC_ALL", result, 1);
    setenv("LANG", result, 1);
    localeHost->setLocale(result);
}
