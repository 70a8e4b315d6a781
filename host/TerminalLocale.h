// TerminalLocale.h -- the process locale and locale variables that match
// the language and character set the run uses, so that the terminal and a
// relaunched program agree with it.
#ifndef TARVELKIT_HOST_TERMINAL_LOCALE_H
#define TARVELKIT_HOST_TERMINAL_LOCALE_H

#include <cstddef>

// The C library's setlocale of LC_ALL; tests put their own in place.
class LocaleHost
{
public:
    virtual ~LocaleHost() {}
    // True when the system accepts name ("" takes it from the environment).
    virtual bool setLocale(const char* name) = 0;
};

// Installs a host (null: the C library); returns the previous one.
LocaleHost* setLocaleHost(LocaleHost* host);

// Whether an option chose the language or the UTF-8 output.
void markLanguageChosen(bool chosen);
bool isLanguageChosen();

// True until the first setTerminalLocale of the run.
bool isTerminalLocaleNeverSet();

// The first of LC_ALL, LC_CTYPE and LANG that holds a value, or null. An
// empty variable counts as unset, as it does for the C library.
const char* localeEnvironmentValue();

// Without chosen, takes the locale from the environment. Otherwise sets
// the process locale to the first candidate the system accepts (else the
// first candidate) and exports it in LC_CTYPE, LC_ALL and LANG.
void setTerminalLocale(bool chosen, bool french, bool utf8);

#endif
