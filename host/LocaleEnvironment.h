// LocaleEnvironment.h -- the language and UTF-8 output that the locale
// environment asks for.
#ifndef TARVELKIT_HOST_LOCALE_ENVIRONMENT_H
#define TARVELKIT_HOST_LOCALE_ENVIRONMENT_H

// Clears both flags, then reads the first of LC_ALL, LC_CTYPE and LANG that
// is set: french when it begins with "fr", utf8 when its part from the
// first '.' begins with ".UTF-8" or it begins with "UTF-8" (any case).
void readLocaleEnvironment(bool& french, bool& utf8);

#endif
