// LocaleEnvironment.cpp -- the user-interface language of the Windows
// builds, from the user's language settings.
#include "host/LocaleEnvironment.h"

#include <windows.h>

static bool isFrench(LANGID language) { return PRIMARYLANGID(language) == LANG_FRENCH; }

typedef LANGID(WINAPI* UiLanguageFunction)();

// Windows 9x has no display language of its own: bound by name, so that
// the program still loads there.
static bool isUiLanguageFrench()
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    if (kernel32 == nullptr)
        return false;
    UiLanguageFunction uiLanguage = reinterpret_cast<UiLanguageFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "GetUserDefaultUILanguage")));
    return uiLanguage != nullptr && isFrench(uiLanguage());
}

// The format language decides first, then the display language; output is
// never UTF-8 on Windows.
void readLocaleEnvironment(bool& french, bool& utf8)
{
    french = isFrench(GetUserDefaultLangID()) || isUiLanguageFrench();
    utf8 = false;
}
