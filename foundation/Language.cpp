// Language.cpp -- language choice, code-page conversion of the tables and
// dates.
#include "foundation/Language.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FormatString.h"
#include "host/LocaleEnvironment.h"

int languageIndex = 0;

namespace {

// The only non-ASCII characters of the French texts, and their places in
// DOS code page 850 (the same as in 437).
const struct
{
    unsigned char iso;
    unsigned char dos;
} kAccents[] = {
    { 0xE0, 0x85 },   // a grave
    { 0xE2, 0x83 },   // a circumflex
    { 0xE7, 0x87 },   // c cedilla
    { 0xE8, 0x8A },   // e grave
    { 0xE9, 0x82 },   // e acute
    { 0xEA, 0x88 },   // e circumflex
    { 0xEE, 0x8C },   // i circumflex
    { 0xF4, 0x93 },   // o circumflex
    { 0xF9, 0x97 },   // u grave
    { 0xFB, 0x96 },   // u circumflex
    { 0xB0, 0xF8 },   // degree sign
};

// Brings the French texts of every table of that kind to the code page
// of state (1 DOS, 2 ISO-8859-1). The state words make a repeated call
// harmless: converting twice would garble the texts.
void convertTables(MessageTableKind kind, int state)
{
    int direction = state == 1 ? kToDosCodePage : kToIsoCodePage;
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next) {
        if (table->kind != kind || table->codePageState == state)
            continue;
        for (size_t i = 0; i < table->count; ++i)
            convertCodePage(direction, table->pairs[i].french);
        table->codePageState = state;
    }
}

}  // namespace

void convertCodePage(int direction, char* text)
{
    if (direction != kToDosCodePage && direction != kToIsoCodePage)
        return;
    for (unsigned char* p = (unsigned char*)text; *p != 0; ++p) {
        if (*p < 0x80)
            continue;
        for (const auto& accent : kAccents) {
            unsigned char from = direction == kToDosCodePage ? accent.iso : accent.dos;
            if (*p == from) {
                *p = direction == kToDosCodePage ? accent.dos : accent.iso;
                break;
            }
        }
    }
}

void setLanguage(int kind)
{
    switch (kind) {
    case kLanguageEnglish:
        languageIndex = 0;
        break;
    case kLanguageFrenchDos:
        convertTables(kMessageTexts, 1);
        languageIndex = 1;
        break;
    case kLanguageFrench:
        convertTables(kMessageTexts, 2);
        languageIndex = 1;
        break;
    }
}

void convertHelpTexts(int kind)
{
    if (kind == kLanguageFrenchDos)
        convertTables(kHelpTexts, 1);
    else if (kind == kLanguageFrench)
        convertTables(kHelpTexts, 2);
}

void detectLanguage()
{
    bool french;
    bool utf8;
    readLocaleEnvironment(french, utf8);
    languageIndex = french ? 1 : 0;
    utf8Output = utf8;
}

char* formatDate(unsigned day, unsigned month, unsigned year, bool fourDigitYear)
{
    size_t size = fourDigitYear ? 11 : 9;
    int yearDigits = fourDigitYear ? 4 : 2;
    int shownYear = (int)(year % (fourDigitYear ? 10000 : 100));
    int first = (int)(languageIndex == 1 ? day % 100 : month % 100);
    int second = (int)(languageIndex == 1 ? month % 100 : day % 100);
    char* text = (char*)allocMemory(size);
    formatString(text, size, "%02d/%02d/%0*d", first, second, yearDigits, shownYear);
    return text;
}
