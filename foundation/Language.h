// Language.h -- the language of the messages, the DOS code page of "fr_2",
// the language taken from the locale, and dates in the language's order.
#ifndef TARVELKIT_FOUNDATION_LANGUAGE_H
#define TARVELKIT_FOUNDATION_LANGUAGE_H

#include "foundation/MessagePair.h"

// Kinds of setLanguage and convertHelpTexts, in the order of the "en|fr_2|fr"
// option values.
enum {
    kLanguageEnglish = 0,
    kLanguageFrenchDos = 1,   // French texts in the DOS code page
    kLanguageFrench = 2       // French texts in ISO-8859-1
};

// Selects the language and brings every message table to the code page of
// the kind; a table already there is left alone. Other kinds change nothing.
void setLanguage(int kind);

// Brings every help-text table to the code page of kind 1 or 2; leaves the
// language alone. Other kinds change nothing.
void convertHelpTexts(int kind);

// Sets languageIndex and utf8Output from the locale environment; converts
// nothing (detected French is the ISO-8859-1 form).
void detectLanguage();

// Directions of convertCodePage.
enum {
    kToDosCodePage = 1,
    kToIsoCodePage = 2
};

// Moves the eleven accented characters of the French texts between
// ISO-8859-1 and the DOS code page, in place; every other byte stays.
// Other directions change nothing.
void convertCodePage(int direction, char* text);

// Returns an owned text (free it) of the date: "dd/mm/yy" in French,
// "mm/dd/yy" in English, with four year digits when fourDigitYear is set.
char* formatDate(unsigned day, unsigned month, unsigned year, bool fourDigitYear);

#endif
